/*
 * Main window of the computer room. It holds a model over the core's ComputerList, shown by a
 * details view and an icon view that share one selection, and it creates each child window once.
 * ComputerList::changed reaches listChanged(), which shows changes to fields after a short delay
 * and shows changes to rows at once. showList() syncs the model, restores the selection by
 * computer name, and updates the command states and the info panel. The commands are enabled from
 * the selection, the operator's rights and logon, and a close guard can veto closing.
 */
#include "server/ui/TfrmComputerManager.h"

#include "common/Registry.h"
#include "common/dialogs/Dialogs.h"
#include "server/core/ServerCore.h"
#include "server/room/ComputerList.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/ComputerInfoPanel.h"
#include "server/ui/ComputerListModel.h"
#include "server/ui/ComputerManagerCommands.h"
#include "server/ui/TfrmAttList.h"
#include "server/ui/TfrmData.h"
#include "server/ui/TfrmErns.h"
#include "server/ui/TfrmFujia.h"
#include "server/ui/TfrmGet.h"
#include "server/ui/TfrmLog.h"
#include "server/ui/TfrmMember.h"
#include "server/ui/TfrmSJDetail.h"
#include "server/ui/TfrmStart.h"
#include "server/ui/TfrmView.h"
#include "ui_TfrmComputerManager.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCollator>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <vector>

namespace brenvik {

namespace {

// How long changes of the rows' fields and states are gathered before they
// are shown: a room's replies come within a few dozen milliseconds.
constexpr int ShowDelayMs = 30;

// Details view cells, with grid lines when the view's "gridLines" is set.
class GridLineDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell is painted normally, then a bottom and a right edge are added only when the view's
    // "gridLines" property is true; neighbouring cells together form the grid.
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

TfrmComputerManager::TfrmComputerManager(ServerCore& core, Services services, QWidget* parent)
    : QMainWindow(parent)
    , m_core(core)
    , m_services(services)
    , ui(std::make_unique<Ui::TfrmComputerManager>())
{
    ui->setupUi(this);
    setWindowIcon(ComputerManagerIcons::icon(ComputerManagerIcons::Glyph::Room));

    // No interval is set here. Each timeout clicks btnRefresh only when it exists and is enabled,
    // so the timer obeys the same rights as the operator's click.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("RefreshTimer"));
    m_showTimer = new QTimer(this);
    // Single-shot with ShowDelayMs, so that a burst of field changes ends in one showList().
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(ShowDelayMs);
    connect(m_showTimer, &QTimer::timeout, this, &TfrmComputerManager::showList);

    // prepareList() creates m_model, which the selection helpers and the final updates in this
    // constructor rely on.
    prepareList();
    prepareMenus();
    prepareToolbar();
    createStatusBar();
    connectCommands();

    m_start = std::make_unique<TfrmStart>(StartContext{m_core.computers(), m_core.settings(), m_core.registry(),
                                                       m_core.memberCards(), m_services.dialogs, m_core.clock(), m_core,
                                                       m_services.printer, &m_core.dataSourceErrors()},
                                          this);
    m_priceList = std::make_unique<TfrmFujia>(m_core, m_services.dialogs, this);
    m_get = std::make_unique<TfrmGet>(GetContext{m_core.checkout(), m_core.settings(), m_core.OperatorName(),
                                                 m_core.clock(), m_services.dialogs, m_core.dataSourceErrors(),
                                                 m_services.printer},
                                      this);
    // m_usage is created before m_members because TfrmMember is given a reference to it.
    m_usage = std::make_unique<TfrmSJDetail>(m_core, m_services.dialogs, this);
    m_erns = std::make_unique<TfrmErns>(m_core.clock(), this);
    m_members = std::make_unique<TfrmMember>(
        m_core, TfrmMember::Services{m_services.dialogs, m_services.launcher, m_services.printer}, *m_usage, this);
    m_viewWindow = std::make_unique<TfrmView>(m_core, TfrmView::Services{m_services.dialogs, m_services.printer}, this);
    m_log = std::make_unique<TfrmLog>(
        m_core, TfrmLog::Services{m_services.dialogs, m_services.launcher, m_services.printer}, this);
    m_sales = std::make_unique<TfrmAttList>(
        m_core, TfrmAttList::Services{m_services.dialogs, m_services.launcher, m_services.printer}, this);
    // Checkouts the supervision or a PC asks for open once the operator
    // is not in another dialog.
    connect(&m_core.checkout(), &Checkout::dialogWanted, this, &TfrmComputerManager::openWantedCheckouts,
            Qt::QueuedConnection);

    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        if (QAbstractButton* refresh = button(QStringLiteral("btnRefresh"));
            refresh != nullptr && refresh->isEnabled()) {
            refresh->click();
        }
    });
    connect(&m_core.computers(), &ComputerList::changed, this, &TfrmComputerManager::listChanged);
    connect(&m_core, &ServerCore::statusText, this, &TfrmComputerManager::setStatusText);
    connect(&m_core, &ServerCore::operatorChanged, this, [this](const QString& name) { operatorChanged(name); });
    // The memo is saved when the operator leaves it, through saveMemoIfModified().
    connect(ui->pnlLeft, &ComputerInfoPanel::memoLeft, this, &TfrmComputerManager::saveMemoIfModified);
    connect(&m_core, &ServerCore::optionalCommandsChanged, this, &TfrmComputerManager::showOptionalCommands);

    // The initial title, command states and info panel are set only after all child windows and
    // connections exist.
    applyViewOptions();
    showOptionalCommands();
    operatorChanged(m_core.OperatorName());
    updateInfoPanel();
}

TfrmComputerManager::~TfrmComputerManager() = default;

void TfrmComputerManager::prepareList()
{
    m_model = new ComputerListModel(m_core.computers(), this);
    // The layout version shown is remembered so that listChanged() can tell field changes apart
    // from added, removed or moved rows.
    m_shownLayout = m_core.computers().layoutVersion();

    QTreeView* tree = ui->lvComputers;
    tree->setModel(m_model);
    tree->setItemDelegate(new GridLineDelegate(tree));
    tree->header()->setStretchLastSection(true);
    tree->header()->setSectionsMovable(false);
    tree->header()->setSectionsClickable(true);
    connect(tree->header(), &QHeaderView::sectionClicked, this, &TfrmComputerManager::sortByColumn);
    // One width per column; the loop reads widths[column] for each of the ColumnCount columns, so
    // the table must have at least that many entries.
    static const int widths[] = {110, 130, 0, 72, 56, 96, 64, 0, 64, 64, 140};
    for (int column = 0; column < ComputerListModel::ColumnCount; ++column) {
        tree->setColumnWidth(column, widths[column]);
    }
    tree->setColumnHidden(ComputerListModel::RateSpec, true);
    tree->setColumnHidden(ComputerListModel::StartStamp, true);

    ui->lvComputersIcons->setModel(m_model);
    // Both views share the tree's selection model, so the selectionChanged connection below covers
    // a selection made in either view.
    ui->lvComputersIcons->setSelectionModel(tree->selectionModel());

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(tree), static_cast<QAbstractItemView*>(ui->lvComputersIcons)}) {
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { ui->pmOpr->popup(view->viewport()->mapToGlobal(pos)); });
        connect(view, &QAbstractItemView::doubleClicked, this, &TfrmComputerManager::rowDoubleClicked);
    }
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmComputerManager::selectionChanged);
}

void TfrmComputerManager::createStatusBar()
{
    // The panels are the form's; a status bar lays out only what is added to it.
    QStatusBar* bar = statusBar();
    for (QLabel* label : {ui->StatusPanel0, ui->StatusPanel1, ui->StatusPanel2, ui->StatusPanel3, ui->StatusPanel4}) {
        label->setContentsMargins(4, 0, 4, 0);
        // Only StatusPanel2 stretches. The order of m_statusPanels gives the panel numbers 0 to 4
        // that setStatusText() and statusText() use.
        bar->addWidget(label, label == ui->StatusPanel2 ? 1 : 0);
        m_statusPanels.append(label);
    }
}

QAction* TfrmComputerManager::menuItem(const QString& name) const
{
    // An empty name returns null, because findChild with an empty name would return any child of
    // that type.
    return name.isEmpty() ? nullptr : findChild<QAction*>(name);
}

QAbstractButton* TfrmComputerManager::button(const QString& name) const
{
    return name.isEmpty() ? nullptr : findChild<QAbstractButton*>(name);
}

QMenu* TfrmComputerManager::pmOpr() const
{
    return ui->pmOpr;
}

QMenu* TfrmComputerManager::pmView() const
{
    return ui->pmView;
}

void TfrmComputerManager::operatorChanged(const QString& name)
{
    // Caption "Brenvik网管软件通用服务端 - 操作员：" + name ("Quorlix专业版" for no name).
    setWindowTitle(name.isEmpty() ? QStringLiteral("Quorlix专业版")
                                  : QStringLiteral("Brenvik网管软件通用服务端 - 操作员：") + name);
    // The command states depend on whether an operator is logged on, so they are refreshed with
    // the title.
    updateCommandStates();
}

void TfrmComputerManager::showOptionalCommands()
{
    const ServerCore::OptionalCommands& shown = m_core.optionalCommands();
    ui->mnuUnlock->setVisible(shown.unlock);
    ui->btnUnlock->setVisible(shown.unlock);
    ui->mnuTaskList->setVisible(shown.task);
    ui->btnTask->setVisible(shown.task);
    ui->mnuRun->setVisible(shown.run);
}

void TfrmComputerManager::setStatusText(int panel, const QString& text)
{
    // A panel number outside 0 to 4 is ignored.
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
    // selectedIndexes() returns one index per selected cell, so a row appears once per column; the
    // flags merge these and the rows come out ascending. Selecting rows 3 and 1 gives [1, 3].
    std::vector<bool> selected(static_cast<size_t>(m_model->rowCount()), false);
    for (const QModelIndex& index : ui->lvComputers->selectionModel()->selectedIndexes()) {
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

std::vector<const ComputerEntry*> TfrmComputerManager::selectedEntries() const
{
    std::vector<const ComputerEntry*> entries;
    for (const int row : selectedRows()) {
        // A null from entryAt() is kept in the result; selectedNames() and updateInfoPanel() skip
        // null entries.
        entries.push_back(m_model->entryAt(row));
    }
    return entries;
}

QStringList TfrmComputerManager::selectedNames() const
{
    QStringList names;
    for (const ComputerEntry* entry : selectedEntries()) {
        if (entry != nullptr) {
            names.append(entry->name);
        }
    }
    return names;
}

void TfrmComputerManager::selectNames(const QStringList& names)
{
    QItemSelection selection;
    for (const QString& name : names) {
        // Names no longer in the model are skipped.
        const int row = m_model->rowOf(name);
        if (row >= 0) {
            selection.select(m_model->index(row, 0), m_model->index(row, ComputerListModel::ColumnCount - 1));
        }
    }
    QItemSelectionModel* model = ui->lvComputers->selectionModel();
    // ClearAndSelect with an empty selection clears everything, so a list with no known names
    // leaves no row selected.
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!selection.isEmpty()) {
        // The current index moves to the first selected row without changing the selection.
        model->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
    }
}

void TfrmComputerManager::sortByColumn(int column)
{
    if (column < 0 || column >= ComputerListModel::ColumnCount) {
        return;
    }
    m_sortColumn = column;
    // Text is compared in the locale's order. The collator is captured by reference and is only
    // used during this sort() call.
    const QCollator collator{QLocale()};
    // The core's list itself is reordered, not a proxy of the view.
    m_core.computers().sort([column, &collator](const ComputerEntry& first, const ComputerEntry& second) {
        return ComputerListModel::compareRows(column, first, second, collator);
    });
}

void TfrmComputerManager::rowDoubleClicked(const QModelIndex& index)
{
    const ComputerEntry* entry = m_model->entryAt(index.row());
    if (entry == nullptr) {
        return;
    }
    // A running row is checked out; an idle one gets the start dialog.
    if (entry->inSession()) {
        m_get->checkout(entry->name);
    } else {
        m_start->startSession({entry->name});
    }
}

void TfrmComputerManager::listChanged()
{
    if (m_core.computers().layoutVersion() == m_shownLayout) {
        // Only fields or states changed: what changes within a moment (a
        // whole room's replies) is shown in one go.
        if (!m_showTimer->isActive()) {
            // The timer starts only if it is not already running, so later changes do not delay
            // the display: changes at 0, 10 and 25 ms are shown together at 30 ms.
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
    // Stopping the timer matters when rows change while it is pending, so the same changes are not
    // shown a second time.
    m_showTimer->stop();
    m_shownLayout = m_core.computers().layoutVersion();
    // The selection and the current row are saved by computer name before sync(), because rows may
    // move or disappear.
    const QStringList keep = selectedNames();
    const QModelIndex current = ui->lvComputers->selectionModel()->currentIndex();
    const ComputerEntry* currentEntry = current.isValid() ? m_model->entryAt(current.row()) : nullptr;
    const QString currentName = currentEntry != nullptr ? currentEntry->name : QString();
    // The selection is restored only when sync() returns true; otherwise the views keep the
    // selection they have.
    if (m_model->sync()) {
        selectNames(keep);
        const int row = m_model->rowOf(currentName);
        if (row >= 0) {
            ui->lvComputers->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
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
    const std::vector<const ComputerEntry*> selected = selectedEntries();
    const QString& rights = m_core.rights();
    const bool loggedOn = !m_core.OperatorName().isEmpty();
    for (const ComputerCommand& command : ComputerManagerCommands::all()) {
        bool enabled = command.built() && ComputerManagerCommands::granted(command, rights) &&
                       ComputerManagerCommands::allows(command, selected);
        if (command.handler == &TfrmComputerManager::shiftClick) {
            enabled = enabled && loggedOn;
        }
        // Each control name is looked up as a menu action, then as a button, and otherwise is
        // treated as a link of the info panel.
        for (const QString& control : command.controls) {
            if (QAction* action = menuItem(control)) {
                action->setEnabled(enabled);
            } else if (QAbstractButton* btn = button(control)) {
                btn->setEnabled(enabled);
            } else {
                ui->pnlLeft->setLinkEnabled(control, enabled);
            }
        }
    }
    // A submenu can be opened while one of its items can be used.
    for (QMenu* submenu : {ui->mnuClean, ui->mnuVolume, ui->mnuHide, ui->mnuControlPanel}) {
        // This runs after the items are set, so a submenu is enabled exactly when at least one of
        // its items is.
        const QList<QAction*> items = submenu->actions();
        submenu->menuAction()->setEnabled(
            std::any_of(items.cbegin(), items.cend(), [](const QAction* item) { return item->isEnabled(); }));
    }
    // The menu rights are applied last, so for any menu named here the right decides, whatever
    // earlier passes set.
    for (const MenuRight& governed : ComputerManagerCommands::menuRights()) {
        if (QAction* menu = menuItem(governed.menu)) {
            menu->setEnabled(ComputerManagerCommands::grantedRight(governed.right, rights));
        }
    }
    ui->mnuFindMem->setVisible(ComputerManagerCommands::findMemberShown(m_core.operatorChangedSinceStart(), rights));
}

void TfrmComputerManager::setCloseGuard(std::function<bool()> guard)
{
    m_closeGuard = std::move(guard);
}

void TfrmComputerManager::closeEvent(QCloseEvent* event)
{
    // A guard that returns false keeps the window open; when no guard is set, the window closes
    // normally.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfrmComputerManager::updateInfoPanel()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        // With no selection, the panel shows the number of rows.
        ui->pnlLeft->showNoSelection(m_model->rowCount());
    } else if (rows.size() == 1) {
        if (const ComputerEntry* entry = m_model->entryAt(rows.first())) {
            ui->pnlLeft->showOne(*entry, m_core.sessionDetail(*entry));
        }
    } else {
        // Only rows in a session count. The first total that fails replaces the sum with that
        // failure and ends the loop; with two sessions totalling 5 and 7, the sum is 12.
        Result<Money> sum = Money();
        for (const int row : rows) {
            const ComputerEntry* entry = m_model->entryAt(row);
            if (entry == nullptr || !entry->inSession()) {
                continue;
            }
            const Result<Money> total = m_core.charges(*entry).total();
            sum = total ? Result<Money>(*sum + *total) : total;
            if (!sum) {
                break;
            }
        }
        // The count includes the selected rows that are idle, even though they add nothing to the
        // sum.
        ui->pnlLeft->showSeveral(static_cast<int>(rows.size()), sum);
    }
}

QString TfrmComputerManager::memoText() const
{
    return ui->pnlLeft->memoText();
}

void TfrmComputerManager::setMemoText(const QString& text)
{
    ui->pnlLeft->setMemoText(text);
}

bool TfrmComputerManager::memoModified() const
{
    return ui->pnlLeft->memoModified();
}

void TfrmComputerManager::setMemoModified(bool modified)
{
    ui->pnlLeft->setMemoModified(modified);
}

bool TfrmComputerManager::memoShown() const
{
    return ui->pnlLeft->memoShown();
}

void TfrmComputerManager::setMemoShown(bool shown)
{
    ui->pnlLeft->setMemoShown(shown);
}

void TfrmComputerManager::setSlideStep(int pixels)
{
    ui->pnlLeft->setSlideStep(pixels);
}

void TfrmComputerManager::saveMemoIfModified()
{
    if (!memoModified()) {
        return;
    }
    // When saving fails, the message is shown and the memo stays marked modified, so the next time
    // the memo is left the save is tried again.
    if (const Result<> saved = m_core.saveMemo(memoText()); !saved) {
        m_services.dialogs.message(saved.error(), QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return;
    }
    setMemoModified(false);
}

QList<int> TfrmComputerManager::columnWidths() const
{
    QList<int> widths;
    // Only columns 0 to 9 are reported, and a hidden column reports 0 instead of its width.
    for (int column = 0; column < 10; ++column) {
        widths.append(ui->lvComputers->isColumnHidden(column) ? 0 : ui->lvComputers->columnWidth(column));
    }
    return widths;
}

void TfrmComputerManager::setColumnWidths(const QList<int>& widths)
{
    // At most ten widths are applied. Hidden columns and widths of 0 or less are left alone, so a
    // 0 from columnWidths() never unhides a column.
    for (int column = 0; column < qMin<int>(10, static_cast<int>(widths.size())); ++column) {
        if (!ui->lvComputers->isColumnHidden(column) && widths.at(column) > 0) {
            ui->lvComputers->setColumnWidth(column, widths.at(column));
        }
    }
}

} // namespace brenvik
