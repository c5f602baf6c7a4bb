#include "server/ui/TfrmComputerManager.h"

#include "common/DateTime.h"
#include "server/room/SessionStart.h"
#include "server/ui/ComputerInfoPanel.h"
#include "server/ui/ComputerListModel.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <vector>

namespace brenvik {

namespace {

constexpr int StatusPanelCount = 5;
// How long changes of the rows' fields and states are gathered before they
// are shown: a room's replies come within a few dozen milliseconds.
constexpr int ShowDelayMs = 30;

// The commands each position of the rights string governs.
const QList<QStringList>& rightCommands()
{
    static const QList<QStringList> commands{
        {QStringLiteral("mnuExec")},
        {QStringLiteral("T2"), QStringLiteral("btnSet")},
        {QStringLiteral("D3"), QStringLiteral("btnRec")},
        {QStringLiteral("mnuMember"), QStringLiteral("btnMember")},
        {QStringLiteral("mnuLocalLog")},
        {QStringLiteral("mnuComputer")},
        {QStringLiteral("mnuStat"), QStringLiteral("btnStat")},
    };
    return commands;
}

// The popup items that stay usable with no computer selected.
bool usableWithoutSelection(const QString& name)
{
    static const QStringList names{QStringLiteral("mnuSelAll"),       QStringLiteral("mnuCloseAll"),
                                   QStringLiteral("mnuHideGames"),    QStringLiteral("mnuShowGames"),
                                   QStringLiteral("mnuClean"),        QStringLiteral("mnuCleanTemp"),
                                   QStringLiteral("mnuCleanIE"),      QStringLiteral("mnuCleanWallpaper"),
                                   QStringLiteral("mnuCleanHistory"), QStringLiteral("mnuCleanFavorites")};
    return names.contains(name);
}

// The popup items that address one computer only.
bool singleComputerItem(const QString& name)
{
    static const QStringList names{
        QStringLiteral("mnuChangeTime"), QStringLiteral("mnuTaskList"), QStringLiteral("mnuBootTime"),
        QStringLiteral("mnuViewMember"), QStringLiteral("mnuRename"),   QStringLiteral("mnuGrab"),
        QStringLiteral("mnuResources"),  QStringLiteral("mnuHardware"), QStringLiteral("mnuSysInfo"),
        QStringLiteral("mnuAttach"),     QStringLiteral("mnuReopen")};
    return names.contains(name);
}

// Details view cells, with grid lines when the view's "gridLines" is set.
class GridLineDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (option.widget != nullptr && option.widget->property("gridLines").toBool()) {
            painter->save();
            painter->setPen(QColor(0xd4, 0xd8, 0xde));
            const QRect r = option.rect;
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->drawLine(r.topRight(), r.bottomRight());
            painter->restore();
        }
    }
};

} // namespace

TfrmComputerManager::TfrmComputerManager(ComputerList& computers, QWidget* parent)
    : QMainWindow(parent)
    , m_computers(computers)
{
    setObjectName(QStringLiteral("frmComputerManager"));
    setWindowTitle(QStringLiteral("Quorlix专业版"));
    setWindowIcon(ComputerManagerIcons::icon(ComputerManagerIcons::Glyph::Room));
    resize(1024, 700);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("RefreshTimer"));
    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(ShowDelayMs);
    connect(m_showTimer, &QTimer::timeout, this, &TfrmComputerManager::showList);

    createList();
    createMenus();
    createToolbar();
    createStatusBar();

    auto* central = new QWidget(this);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_info);
    body->addWidget(m_views, 1);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addLayout(body, 1);
    setCentralWidget(central);

    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        if (QAbstractButton* refresh = button(QStringLiteral("btnRefresh"));
            refresh != nullptr && refresh->isEnabled()) {
            refresh->click();
        }
    });
    connect(&m_computers, &ComputerList::changed, this, &TfrmComputerManager::listChanged);

    // No operator has logged on yet.
    setShiftEnabled(false);
    applyViewOptions();
    updateCommandStates();
    updateInfoPanel();
}

TfrmComputerManager::~TfrmComputerManager() = default;

void TfrmComputerManager::createList()
{
    m_model = new ComputerListModel(m_computers, this);
    m_shownLayout = m_computers.layoutVersion();

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("lvComputers"));
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new GridLineDelegate(m_tree));
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->header()->setStretchLastSection(true);
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setSectionsClickable(true);
    connect(m_tree->header(), &QHeaderView::sectionClicked, this, &TfrmComputerManager::sortByColumn);
    static const int widths[] = {110, 130, 0, 72, 56, 96, 64, 0, 64, 64, 140};
    for (int column = 0; column < ComputerListModel::ColumnCount; ++column) {
        m_tree->setColumnWidth(column, widths[column]);
    }
    m_tree->setColumnHidden(ComputerListModel::RateSpec, true);
    m_tree->setColumnHidden(ComputerListModel::StartStamp, true);

    m_icons = new QListView(this);
    m_icons->setObjectName(QStringLiteral("lvComputersIcons"));
    m_icons->setModel(m_model);
    m_icons->setSelectionModel(m_tree->selectionModel());
    m_icons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_icons->setFrameShape(QFrame::NoFrame);
    m_icons->setUniformItemSizes(true);

    m_views = new QStackedWidget(this);
    m_views->setObjectName(QStringLiteral("pnlList"));
    m_views->setFrameShape(QFrame::StyledPanel);
    m_views->addWidget(m_tree);
    m_views->addWidget(m_icons);

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_tree), static_cast<QAbstractItemView*>(m_icons)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { m_pmOpr->popup(view->viewport()->mapToGlobal(pos)); });
        connect(view, &QAbstractItemView::doubleClicked, this, &TfrmComputerManager::rowDoubleClicked);
    }
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmComputerManager::selectionChanged);

    m_info = new ComputerInfoPanel(this);
    connect(m_info, &ComputerInfoPanel::linkActivated, this, [this](const QString& command) {
        if (command == u"btnRefresh") {
            if (QAbstractButton* refresh = button(command)) {
                refresh->click();
                return;
            }
        }
        Q_EMIT commandRequested(command);
    });
    connect(m_info, &ComputerInfoPanel::memoLeft, this, &TfrmComputerManager::memoLeft);
}

void TfrmComputerManager::createStatusBar()
{
    static const int widths[] = {80, 170, 0, 70, 130};
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    for (int panel = 0; panel < StatusPanelCount; ++panel) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        if (widths[panel] > 0) {
            label->setMinimumWidth(widths[panel]);
        }
        bar->addWidget(label, panel == 2 ? 1 : 0);
        m_statusPanels.append(label);
    }
    m_statusPanels.at(0)->setText(QStringLiteral("Velmora"));
    m_statusPanels.at(0)->setAlignment(Qt::AlignCenter);
}

QAction* TfrmComputerManager::menuItem(const QString& name) const
{
    return name.isEmpty() ? nullptr : findChild<QAction*>(name);
}

QAbstractButton* TfrmComputerManager::button(const QString& name) const
{
    return name.isEmpty() ? nullptr : findChild<QAbstractButton*>(name);
}

void TfrmComputerManager::setOperatorName(const QString& name)
{
    setWindowTitle(name.isEmpty() ? QStringLiteral("Quorlix专业版")
                                  : QStringLiteral("Brenvik网管软件通用服务端 - 操作员：") + name);
}

void TfrmComputerManager::setShiftEnabled(bool enabled)
{
    setCommandEnabled(QStringLiteral("mnuLogin"), enabled);
    setCommandEnabled(QStringLiteral("btnShift"), enabled);
}

void TfrmComputerManager::setCommandEnabled(const QString& name, bool enabled)
{
    if (QAction* action = menuItem(name)) {
        action->setEnabled(enabled);
    } else if (QAbstractButton* btn = button(name)) {
        btn->setEnabled(enabled);
    }
}

void TfrmComputerManager::applyStartupRights(const QString& rights)
{
    for (int position = 0; position < rightCommands().size(); ++position) {
        const bool granted = position < rights.size() && rights.at(position) == u'1';
        if (!granted) {
            for (const QString& name : rightCommands().at(position)) {
                setCommandEnabled(name, false);
            }
        }
    }
}

void TfrmComputerManager::applyShiftRights(const QString& rights)
{
    for (const QString& name :
         {QStringLiteral("btnUp"), QStringLiteral("btnDown"), QStringLiteral("mnuDown"), QStringLiteral("mnuUp")}) {
        setCommandEnabled(name, true);
    }
    for (int position = 0; position < rightCommands().size(); ++position) {
        // Only an explicit "1" grants: a damaged rights string never opens
        // more than it says.
        const bool enabled = position < rights.size() && rights.at(position) == u'1';
        for (const QString& name : rightCommands().at(position)) {
            setCommandEnabled(name, enabled);
        }
        if (position == 3) {
            if (QAction* find = menuItem(QStringLiteral("mnuFindMem"))) {
                find->setVisible(enabled);
            }
        }
    }
}

void TfrmComputerManager::setOptionalCommands(bool unlockVisible, bool taskVisible, bool runVisible)
{
    menuItem(QStringLiteral("mnuUnlock"))->setVisible(unlockVisible);
    button(QStringLiteral("btnUnlock"))->setVisible(unlockVisible);
    menuItem(QStringLiteral("mnuTaskList"))->setVisible(taskVisible);
    button(QStringLiteral("btnTask"))->setVisible(taskVisible);
    menuItem(QStringLiteral("mnuRun"))->setVisible(runVisible);
}

void TfrmComputerManager::setStatusText(int panel, const QString& text)
{
    if (panel >= 0 && panel < m_statusPanels.size()) {
        m_statusPanels.at(panel)->setText(text);
    }
}

QString TfrmComputerManager::statusText(int panel) const
{
    return panel >= 0 && panel < m_statusPanels.size() ? m_statusPanels.at(panel)->text() : QString();
}

QList<int> TfrmComputerManager::selectedRows() const
{
    std::vector<bool> selected(static_cast<size_t>(m_model->rowCount()), false);
    for (const QModelIndex& index : m_tree->selectionModel()->selectedIndexes()) {
        if (index.row() >= 0 && index.row() < m_model->rowCount()) {
            selected[static_cast<size_t>(index.row())] = true;
        }
    }
    QList<int> rows;
    for (size_t row = 0; row < selected.size(); ++row) {
        if (selected[row]) {
            rows.append(static_cast<int>(row));
        }
    }
    return rows;
}

QStringList TfrmComputerManager::selectedNames() const
{
    QStringList names;
    for (const int row : selectedRows()) {
        if (const ComputerEntry* entry = m_model->entryAt(row)) {
            names.append(entry->name);
        }
    }
    return names;
}

void TfrmComputerManager::selectNames(const QStringList& names)
{
    QItemSelection selection;
    for (const QString& name : names) {
        const int row = m_model->rowOf(name);
        if (row >= 0) {
            selection.select(m_model->index(row, 0), m_model->index(row, ComputerListModel::ColumnCount - 1));
        }
    }
    QItemSelectionModel* model = m_tree->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!selection.isEmpty()) {
        model->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
    }
}

void TfrmComputerManager::selectAll()
{
    if (m_model->rowCount() > 0) {
        m_tree->selectionModel()->select(
            QItemSelection(m_model->index(0, 0),
                           m_model->index(m_model->rowCount() - 1, ComputerListModel::ColumnCount - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TfrmComputerManager::sortByColumn(int column)
{
    if (column < 0 || column >= ComputerListModel::ColumnCount) {
        return;
    }
    m_sortColumn = column;
    const QCollator collator{QLocale()};
    m_computers.sort([column, &collator](const ComputerEntry& first, const ComputerEntry& second) {
        return ComputerListModel::compareRows(column, first, second, collator);
    });
}

void TfrmComputerManager::rowDoubleClicked(const QModelIndex& index)
{
    const ComputerEntry* entry = m_model->entryAt(index.row());
    if (entry == nullptr) {
        return;
    }
    if (entry->inSession()) {
        Q_EMIT checkoutRequested({entry->name});
    } else {
        Q_EMIT startRequested({entry->name});
    }
}

void TfrmComputerManager::listChanged()
{
    if (m_computers.layoutVersion() == m_shownLayout) {
        // Only fields or states changed: what changes within a moment (a
        // whole room's replies) is shown in one go.
        if (!m_showTimer->isActive()) {
            m_showTimer->start();
        }
        return;
    }
    // Rows came, went or moved: shown at once, so that the selection and
    // the rows of the view match the list for whoever acts next.
    showList();
}

void TfrmComputerManager::showList()
{
    m_showTimer->stop();
    m_shownLayout = m_computers.layoutVersion();
    const QStringList keep = selectedNames();
    const QModelIndex current = m_tree->selectionModel()->currentIndex();
    const ComputerEntry* currentEntry = current.isValid() ? m_model->entryAt(current.row()) : nullptr;
    const QString currentName = currentEntry != nullptr ? currentEntry->name : QString();
    if (m_model->sync()) {
        selectNames(keep);
        const int row = m_model->rowOf(currentName);
        if (row >= 0) {
            m_tree->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
        }
    }
    updateCommandStates();
    updateInfoPanel();
}

void TfrmComputerManager::selectionChanged()
{
    updateCommandStates();
    updateInfoPanel();
}

void TfrmComputerManager::updateCommandStates()
{
    const QList<int> rows = selectedRows();
    const ComputerEntry* single = rows.size() == 1 ? m_model->entryAt(rows.first()) : nullptr;
    const auto enable = [&](QAction* action) {
        const QString name = action->objectName();
        bool enabled = true;
        if (rows.isEmpty()) {
            enabled = usableWithoutSelection(name);
        } else if (single == nullptr) {
            enabled = !singleComputerItem(name);
        } else if (name == u"mnuChangeTime") {
            enabled = SessionStart::changeableType(single->sessionType);
        } else if (name == u"mnuAttach" || name == u"mnuReopen") {
            enabled = single->inSession();
        } else if (name == u"mnuViewMember") {
            enabled = !single->cardId.isEmpty();
        }
        action->setEnabled(enabled);
    };
    const std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            enable(action);
            if (action->menu() != nullptr) {
                walk(action->menu());
            }
        }
    };
    walk(m_pmOpr);

    // Remote commands of the main menu only.
    const bool any = !rows.isEmpty();
    for (const QString& name :
         {QStringLiteral("mnuClientPassword"), QStringLiteral("mnuUpdate"), QStringLiteral("mnuCustomUpdate")}) {
        setCommandEnabled(name, any);
    }
    setCommandEnabled(QStringLiteral("btnTask"), rows.size() == 1);
}

void TfrmComputerManager::setCloseGuard(std::function<bool()> guard)
{
    m_closeGuard = std::move(guard);
}

void TfrmComputerManager::closeEvent(QCloseEvent* event)
{
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfrmComputerManager::setClock(const Clock& clock)
{
    m_clock = &clock;
}

void TfrmComputerManager::setCharges(std::function<SessionCharges(const ComputerEntry&)> charges)
{
    m_charges = std::move(charges);
    updateInfoPanel();
}

void TfrmComputerManager::setMemberCardLookup(std::function<std::optional<MemberCardInfo>(const QString&)> lookup)
{
    m_memberCard = std::move(lookup);
    updateInfoPanel();
}

QString TfrmComputerManager::sessionDetail(const ComputerEntry& entry) const
{
    QString text;
    if (entry.inSession()) {
        text = (m_charges ? m_charges(entry) : SessionCharges()).detailText();
    }
    if (!entry.cardId.isEmpty() && m_memberCard) {
        if (const std::optional<MemberCardInfo> card = m_memberCard(entry.cardId)) {
            text += QStringLiteral("\n\n◇以下是会员卡信息:\n  有效期到:") % DateTime::shortDate(card->validUntil) %
                    QStringLiteral("\n  剩余机时:") % QString::number(card->minutes / 60) % QStringLiteral("小时") %
                    QString::number(card->minutes % 60) % QStringLiteral("分钟\n  卡上余额:") %
                    card->remain.toString() % QStringLiteral("\n  状    态:") % card->status %
                    QStringLiteral("\n  备    注:") % card->memo;
        }
    }
    return text;
}

void TfrmComputerManager::updateInfoPanel()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        m_info->showNoSelection(m_model->rowCount());
    } else if (rows.size() == 1) {
        if (const ComputerEntry* entry = m_model->entryAt(rows.first())) {
            m_info->showOne(*entry, sessionDetail(*entry));
        }
    } else {
        Result<Money> sum = Money();
        for (const int row : rows) {
            const ComputerEntry* entry = m_model->entryAt(row);
            if (entry == nullptr || !entry->inSession() || !m_charges) {
                continue;
            }
            const Result<Money> total = m_charges(*entry).total();
            sum = total ? Result<Money>(*sum + *total) : total;
            if (!sum) {
                break;
            }
        }
        m_info->showSeveral(static_cast<int>(rows.size()), sum);
    }
}

QString TfrmComputerManager::memoText() const
{
    return m_info->memoText();
}

void TfrmComputerManager::setMemoText(const QString& text)
{
    m_info->setMemoText(text);
}

bool TfrmComputerManager::memoModified() const
{
    return m_info->memoModified();
}

void TfrmComputerManager::setMemoModified(bool modified)
{
    m_info->setMemoModified(modified);
}

bool TfrmComputerManager::memoShown() const
{
    return m_info->memoShown();
}

void TfrmComputerManager::setMemoShown(bool shown)
{
    m_info->setMemoShown(shown);
}

void TfrmComputerManager::setSlideStep(int pixels)
{
    m_info->setSlideStep(pixels);
}

QList<int> TfrmComputerManager::columnWidths() const
{
    QList<int> widths;
    for (int column = 0; column < 10; ++column) {
        widths.append(m_tree->isColumnHidden(column) ? 0 : m_tree->columnWidth(column));
    }
    return widths;
}

void TfrmComputerManager::setColumnWidths(const QList<int>& widths)
{
    for (int column = 0; column < qMin<int>(10, static_cast<int>(widths.size())); ++column) {
        if (!m_tree->isColumnHidden(column) && widths.at(column) > 0) {
            m_tree->setColumnWidth(column, widths.at(column));
        }
    }
}

} // namespace brenvik
