/*
 * Implements the full-screen desktop window. It lays out the icon list and the bottom panel, fills
 * the icons and the start menu from the core's program list, and passes every user choice to the
 * core or out as a signal. Commands from the start menu, the tray and the desktop's context menu
 * all reach runCommand, which finds a row in commandRow's static table and calls that row's member
 * handler. Settings, language and click-mode changes come in as ClientCore signals. Plug-in
 * entries are numbered from 1 in the order they are added and kept in m_pluginEntries, so
 * setCaption can find them by id.
 */
#include "client/ui/TbutForm.h"

#include "client/ClientCore.h"
#include "client/ClientPlugins.h"
#include "client/ui/ClientTray.h"
#include "client/ui/StartMenu.h"
#include "common/ShellServices.h"
#include "common/dialogs/ColorRef.h"
#include "common/dialogs/Dialogs.h"
#include "common/dialogs/WaitCursor.h"
#include "ui_TbutForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

#include <array>

namespace brenvik {

namespace {

// Height of the bottom panel. placeLabels gives the icon list the rest of the window: a 766-high
// window puts the panel at y 736 and the list from 0 to 736.
constexpr int PanelHeight = 30;

// Underlines the icon under the mouse while a single click runs it.
class HotTrackDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // applyClickMode sets this false in double-click mode, so the underline appears only when a
    // single click runs the icon.
    bool hotTracking = true;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base options are filled first and the underline is laid over them, so font and state
        // still come from the base delegate.
        QStyledItemDelegate::initStyleOption(option, index);
        if (hotTracking && (option->state & QStyle::State_MouseOver)) {
            option->font.setUnderline(true);
        }
    }
};

} // namespace

// One row per command: what the start menu, the tray and the desktop's menu
// ask for, and the handler that does it.
struct TbutForm::Command
{
    // The command that this row answers; commandRow compares it for equality.
    ShellCommand command;
    // A pointer to a parameterless member of TbutForm, called on this by runCommand. Some rows
    // point at signals, so those commands are carried out by whoever connects to them.
    void (TbutForm::*handler)();
};

const TbutForm::Command* TbutForm::commandRow(ShellCommand command)
{
    // Built once because it is static. The search is linear and the first match wins, so a
    // duplicated command would only ever reach its first row.
    static const std::array<Command, 18> rows{{
        {ShellCommand::About, &TbutForm::about},
        {ShellCommand::HowLong, &TbutForm::howLong},
        {ShellCommand::Checkout, &TbutForm::checkout},
        {ShellCommand::CheckoutFromTray, &TbutForm::checkoutFromTray},
        {ShellCommand::Lock, &TbutForm::lock},
        {ShellCommand::Help, &TbutForm::help},
        {ShellCommand::Exit, &TbutForm::exitClient},
        {ShellCommand::ShutDown, &TbutForm::shutDownRequested},
        {ShellCommand::History, &TbutForm::historyRequested},
        {ShellCommand::InternetSettings, &TbutForm::internetSettings},
        {ShellCommand::Setup, &TbutForm::setup},
        {ShellCommand::CardPassword, &TbutForm::cardPasswordRequested},
        {ShellCommand::SendMessage, &TbutForm::sendMessage},
        {ShellCommand::ShowInbox, &TbutForm::inboxRequested},
        {ShellCommand::OpenIcon, &TbutForm::openIcon},
        {ShellCommand::LargeIcons, &TbutForm::largeIcons},
        {ShellCommand::IconList, &TbutForm::iconList},
        {ShellCommand::SortIcons, &TbutForm::sortIcons},
    }};
    for (const Command& row : rows) {
        if (row.command == command) {
            return &row;
        }
    }
    // A command without a row gives nullptr, and runCommand then does nothing.
    return nullptr;
}

TbutForm::TbutForm(ClientCore& core, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool)
    , m_core(core)
    , m_dialogs(dialogs)
    , ui(std::make_unique<Ui::TbutForm>())
{
    // setupUi must run first, because every ui-> access below uses widgets it creates.
    ui->setupUi(this);
    ui->lblRoomName->setAttribute(Qt::WA_TranslucentBackground);
    ui->lblComputerName->setAttribute(Qt::WA_TranslucentBackground);
    // Without auto-fill the viewport does not paint its own background over the one that
    // paintEvent draws.
    ui->lvBackGround->viewport()->setAutoFillBackground(false);
    // Mouse tracking delivers hover without a button held down, and the delegate's underline needs
    // that.
    ui->lvBackGround->setMouseTracking(true);
    ui->lvBackGround->setItemDelegate(new HotTrackDelegate(ui->lvBackGround));
    ui->lvBackGround->setContextMenuPolicy(Qt::CustomContextMenu);
    // The labels lie inside the area the list covers (placeLabels ends them 2 px above the panel),
    // so they are raised to be drawn over it.
    ui->lblRoomName->raise();
    ui->lblComputerName->raise();

    m_startMenu = new StartMenu(this);
    // The lambda asks the core each time the start menu needs the documents, so the list is read
    // when it is used rather than copied here.
    m_startMenu->setDocumentSource([this] { return m_core.recentDocuments(); });
    connect(m_startMenu, &StartMenu::commandChosen, this, &TbutForm::runCommand);
    connect(m_startMenu, &StartMenu::entryChosen, this, [this](const ProgramEntry& entry) { m_core.runEntry(entry); });
    connect(ui->btnStart, &QPushButton::clicked, this, &TbutForm::popUpStartMenu);

    // The desktop's popup menu (pmDesktop in the form).
    m_desktopMenu = ui->pmDesktop;
    // Each of these desktop-menu actions takes the same runCommand path as the start menu and the
    // tray.
    const std::pair<QAction*, ShellCommand> desktopCommands[] = {
        {ui->mnuOpen, ShellCommand::OpenIcon},       {ui->mnuLargeIcon, ShellCommand::LargeIcons},
        {ui->mnuList, ShellCommand::IconList},       {ui->mnuArrange, ShellCommand::SortIcons},
        {ui->mnuDeskDownji, ShellCommand::Checkout}, {ui->mnuDeskModiPassword, ShellCommand::CardPassword},
    };
    for (const auto& [action, command] : desktopCommands) {
        // The init-capture copies the value, so each lambda keeps its own command after the loop.
        connect(action, &QAction::triggered, this, [this, command = command] { runCommand(command); });
    }
    QAction* open = ui->mnuOpen;
    // Open is enabled only when exactly one icon is selected, which matches openIcon. The signal
    // gives viewport coordinates, so the popup position is mapped from the viewport to global
    // coordinates.
    connect(ui->lvBackGround, &QWidget::customContextMenuRequested, this, [this, open](const QPoint& at) {
        open->setEnabled(ui->lvBackGround->selectedItems().size() == 1);
        m_desktopMenu->popup(ui->lvBackGround->viewport()->mapToGlobal(at));
    });
    // Both the click and the double click go to iconActivated, which drops whichever one does not
    // match the current mode.
    connect(ui->lvBackGround, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { iconActivated(item, false); });
    connect(ui->lvBackGround, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { iconActivated(item, true); });

    connect(&m_core, &ClientCore::settingsChanged, this, &TbutForm::applySettings);
    connect(&m_core, &ClientCore::languageChanged, this, &TbutForm::applyLanguage);
    connect(&m_core, &ClientCore::clickModeChanged, this, &TbutForm::applyClickMode);
    // Goes straight to the start menu; this form keeps no state of its own for it.
    connect(&m_core, &ClientCore::gamesShownChanged, m_startMenu, &StartMenu::setGamesShown);
    connect(&m_core.plugins(), &ClientPlugins::error, this, [this](const QString& text, const QString& title) {
        m_dialogs.message(text, title, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    });
    connect(&m_core, &ClientCore::noticeReceived, this, &TbutForm::noticeReceived);
    connect(&m_core, &ClientCore::networkError, this, &TbutForm::networkError);
    // Only the screen that is primary at construction is watched. A change to its geometry covers
    // it again and places the labels again.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::geometryChanged, this, [this] {
            placeOnScreen();
            placeLabels();
        });
    }
    // Runs before applySettings, so the placeLabels call inside it works on the screen-sized
    // geometry.
    placeOnScreen();
    applySettings();
}

TbutForm::~TbutForm() = default;

bool TbutForm::HeadlessMode() const
{
    // Read from the settings on each call, so it follows settings changes without being stored.
    return m_core.settings().headless;
}

QListWidget* TbutForm::desktopIcons() const
{
    return ui->lvBackGround;
}

void TbutForm::setTray(ClientTray& tray)
{
    connect(&tray, &ClientTray::commandChosen, this, &TbutForm::runCommand);
    // Without a tray the tray menu becomes a start-menu entry, so its commands stay reachable.
    if (!ClientTray::trayAvailable()) {
        m_startMenu->addTrayMenu(tray.menu());
    }
}

void TbutForm::applySettings()
{
    const ClientSettings& settings = m_core.settings();
    // The room name; a part "[{target}]" is cut out and makes the name a link.
    if (settings.hasDesktopKey) {
        QString room = settings.roomName;
        // Example: "Hall [{page}]2" gives open 5 and close 11. The link becomes mid(7, 4) =
        // "page", and remove(5, 8) leaves "Hall 2".
        const qsizetype open = room.indexOf(QStringLiteral("[{"));
        // The search for "}]" starts after "[{". When "[{" is missing, close is -1 and nothing is
        // cut.
        const qsizetype close = open < 0 ? -1 : room.indexOf(QStringLiteral("}]"), open + 2);
        m_roomLink.clear();
        if (close > open && open >= 0) {
            m_roomLink = room.mid(open + 2, close - open - 2);
            room.remove(open, close + 2 - open);
            ui->lblRoomName->setCursor(Qt::PointingHandCursor);
            ui->lblRoomName->setToolTip(m_roomLink);
            ui->lblRoomName->installEventFilter(this);
        }
        ui->lblRoomName->setText(room);
        ui->lblRoomName->setStyleSheet(QStringLiteral("color: %1;").arg(fromColorRef(settings.roomNameColor).name()));
        ui->lblRoomName->setVisible(settings.showRoomName);
    }
    // Reset before loading, so a removed or unloadable picture leaves it null and paintEvent draws
    // the gradient instead.
    m_background = QPixmap();
    if (!settings.backgroundPicture.isEmpty()) {
        m_background.load(settings.backgroundPicture);
    }
    ui->lblComputerName->setText(QStringLiteral("本机名称:") + m_core.computerName());

    // In headless mode the programs and icons are not rebuilt, but the start menu still gets the
    // settings below.
    if (!settings.headless) {
        // Both calls read m_core.programs(), and buildDesktop clears the list first, so each call
        // rebuilds from scratch.
        m_startMenu->setPrograms(m_core.programs());
        buildDesktop();
    }
    m_startMenu->applySettings(settings);
    applyClickMode(settings.doubleClickMode);
    applyLanguage();
    // Comes after the texts are set, because adjustSize in placeLabels measures the current text.
    placeLabels();
    update();
}

void TbutForm::applyLanguage()
{
    const Language& language = m_core.language();
    const QString title = m_core.applicationTitle();
    setWindowTitle(title);
    // The key is looked up in the language, and the given text is used when the key is not found.
    ui->btnStart->setText(language.text(QStringLiteral("startbtn"), QStringLiteral("开始")));
    m_startMenu->setLanguage(language);
}

void TbutForm::applyClickMode(bool doubleClick)
{
    // Single-click mode tracks the mouse: a hand and an underline on the icon.
    m_doubleClick = doubleClick;
    // The hand cursor marks single-click mode, where one click runs an icon.
    ui->lvBackGround->viewport()->setCursor(doubleClick ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (auto* delegate = dynamic_cast<HotTrackDelegate*>(ui->lvBackGround->itemDelegate())) {
        delegate->hotTracking = !doubleClick;
    }
    // Repaints now, so the underline appears or disappears without waiting for the mouse to move.
    ui->lvBackGround->viewport()->update();
}

void TbutForm::buildDesktop()
{
    QListWidget* icons = ui->lvBackGround;
    icons->clear();
    const QList<ProgramEntry>& desktop = m_core.programs().desktop;
    for (const ProgramEntry& entry : desktop) {
        auto* item = new QListWidgetItem(StartMenu::fileIcon(entry.path), entry.caption, icons);
        item->setToolTip(entry.path);
        // The entry is stored in UserRole, and iconActivated and openIcon read it back with
        // value<ProgramEntry>. The Q_DECLARE_METATYPE in StartMenu.h makes that possible.
        item->setData(Qt::UserRole, QVariant::fromValue(entry));
    }
}

void TbutForm::iconActivated(QListWidgetItem* item, bool doubleClick)
{
    // Drops the event of the other mode: in double-click mode a single click only selects.
    if (item == nullptr || doubleClick != m_doubleClick) {
        return;
    }
    // A click runs an icon only when it is the one selected.
    if (!doubleClick && ui->lvBackGround->selectedItems() != QList<QListWidgetItem*>{item}) {
        return;
    }
    m_core.runEntry(item->data(Qt::UserRole).value<ProgramEntry>());
}

void TbutForm::loadPlugins()
{
    QStringList warnings;
    {
        // The wait cursor is scoped to the loading, so it is gone before any warning box appears.
        const WaitCursor waiting;
        warnings = m_core.loadPlugins(*this);
    }
    for (const QString& warning : std::as_const(warnings)) {
        m_dialogs.message(warning, m_core.applicationTitle(), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    }
}

PluginMenu::Entry TbutForm::addEntry(const QImage& picture, int position)
{
    // Ids run 1, 2, 3… in the order entries are added. Nothing in this file removes entries, so
    // size + 1 does not repeat.
    const int id = static_cast<int>(m_pluginEntries.size()) + 1;
    // Parented to the start menu, so it is deleted with it. Its text stays empty until setCaption.
    auto* entry = new QAction(QIcon(QPixmap::fromImage(picture)), QString(), m_startMenu);
    entry->setObjectName(QStringLiteral("mnuPlugin%1").arg(id));
    // insertPluginEntry may put the entry at the end when the position is past the menu; the real
    // position is what goes into Entry.
    const int at = m_startMenu->insertPluginEntry(entry, position);
    // The click reports only the id to the plug-ins.
    connect(entry, &QAction::triggered, this, [this, id] { m_core.plugins().menuClick(id); });
    m_pluginEntries.insert(id, entry);
    return Entry{m_startMenu, entry, at, id};
}

void TbutForm::setCaption(int id, const QString& caption)
{
    // An unknown id gives nullptr from value() and is ignored.
    if (QAction* entry = m_pluginEntries.value(id)) {
        entry->setText(caption);
    }
}

void TbutForm::runCommand(ShellCommand command)
{
    if (const Command* row = commandRow(command)) {
        (this->*(row->handler))();
    }
}

void TbutForm::popUpStartMenu()
{
    raise();
    // The hint is used because the menu has no size before it is shown. Example: with the panel
    // top at 736 and a 400-high menu, the menu pops up at y 336.
    const QSize size = m_startMenu->sizeHint();
    const QPoint panelTop = ui->pnlTaskbar->mapToGlobal(QPoint(0, 0));
    m_startMenu->popup(QPoint(panelTop.x(), panelTop.y() - size.height()));
}

bool TbutForm::confirm(const char* key, const char* question)
{
    // The key is looked up in the language, and the question is the fallback text. Only a Yes
    // answer returns true.
    return m_dialogs.message(m_core.language().text(QString::fromLatin1(key), QString::fromUtf8(question)),
                             m_core.applicationTitle(), Dialogs::Icon::Question,
                             Dialogs::Buttons::YesNo) == Dialogs::Button::Yes;
}

void TbutForm::about()
{
    m_core.shell().About(m_core.language().text(QStringLiteral("AppTitle"), QStringLiteral("Quorlix专业版客户端")));
}

void TbutForm::howLong()
{
    m_core.requestBill();
}

void TbutForm::checkout()
{
    // Both checkout commands confirm under the key "Settle" with different fallback texts, so a
    // translation for that key replaces both questions.
    if (confirm("Settle", "是否真要下机、重新启动计算机并结帐(这个操作只适合会员)?")) {
        m_core.requestCheckout();
    }
}

void TbutForm::checkoutFromTray()
{
    if (confirm("Settle", "是否真要下机并结帐?")) {
        m_core.requestCheckout();
    }
}

void TbutForm::lock()
{
    m_core.lockByUser();
}

void TbutForm::help()
{
    // The help file is named; there is no viewer for it on this desktop.
    m_helpFile = QStringLiteral("Vexaria.hlp");
}

void TbutForm::exitClient()
{
    // Goes through closeEvent, which may refuse.
    close();
}

void TbutForm::internetSettings()
{
    m_core.allowInternetSettings();
}

void TbutForm::setup()
{
    m_core.runSetup();
}

void TbutForm::sendMessage()
{
    // When sending is disabled, the command does nothing.
    if (!m_core.settings().sendDisabled) {
        Q_EMIT sendMessageRequested();
    }
}

void TbutForm::openIcon()
{
    const QList<QListWidgetItem*> selected = ui->lvBackGround->selectedItems();
    if (selected.size() == 1) {
        m_core.runEntry(selected.constFirst()->data(Qt::UserRole).value<ProgramEntry>());
    }
}

void TbutForm::largeIcons()
{
    ui->lvBackGround->setViewMode(QListView::IconMode);
    // Fixed 80×80 cells, filled from top to bottom.
    ui->lvBackGround->setGridSize(QSize(80, 80));
    ui->lvBackGround->setFlow(QListView::TopToBottom);
}

void TbutForm::iconList()
{
    ui->lvBackGround->setViewMode(QListView::ListMode);
    // An empty QSize removes the grid size. Wrapping lets the list break into columns.
    ui->lvBackGround->setGridSize(QSize());
    ui->lvBackGround->setFlow(QListView::TopToBottom);
    ui->lvBackGround->setWrapping(true);
}

void TbutForm::sortIcons()
{
    // Sorts by item text in ascending order.
    ui->lvBackGround->sortItems();
}

void TbutForm::noticeReceived(const QString& text)
{
    // While the PC is locked, the lock screen shows it in its panel.
    if (!m_core.LockActive()) {
        // While the lock is active this form shows nothing, and the lock screen's own
        // noticeReceived shows the text. Both are connected, and LockActive decides which one
        // speaks.
        m_dialogs.message(text, QStringLiteral("信息"), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    }
}

void TbutForm::networkError(const QString& text)
{
    m_dialogs.message(text, ClientCore::networkErrorTitle(), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

void TbutForm::placeOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Two pixels short of the screen, as the desktop always was: a window
        // manager takes a frameless window of the full size for a full-screen
        // one and would stack it over the tray.
        setGeometry(0, 0, area.width(), area.height() - 2);
        // The core is told the full screen size, not the smaller window size.
        m_core.setScreenSize(area.size());
    }
}

void TbutForm::placeLabels()
{
    // Example for a 1024×766 window: the panel spans y 736–766, and the list gets 0–736.
    ui->pnlTaskbar->setGeometry(0, height() - PanelHeight, width(), PanelHeight);
    ui->lvBackGround->setGeometry(0, 0, width(), height() - PanelHeight);
    const int right = width() - 3;
    ui->lblComputerName->adjustSize();
    // The computer name ends at y 734, 2 px above the panel, right-aligned 3 px from the edge. The
    // room name sits 10 px above it.
    const int nameBottom = height() - 32;
    ui->lblComputerName->move(right - ui->lblComputerName->width(), nameBottom - ui->lblComputerName->height());
    ui->lblRoomName->adjustSize();
    ui->lblRoomName->move(right - ui->lblRoomName->width(), ui->lblComputerName->y() - 10 - ui->lblRoomName->height());
}

void TbutForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLabels();
}

void TbutForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_background.isNull()) {
        // The picture is drawn at its own size from the top-left corner; the fixed blue shows
        // wherever the picture is smaller than the window.
        painter.fillRect(rect(), QColor(0, 78, 152));
        painter.drawPixmap(0, 0, m_background);
        return;
    }
    // Vertical gradient from a lighter blue at the top to a darker one at the bottom.
    QLinearGradient desktop(0, 0, 0, height());
    desktop.setColorAt(0, QColor(24, 92, 160));
    desktop.setColorAt(1, QColor(8, 40, 88));
    painter.fillRect(rect(), desktop);
}

void TbutForm::closeEvent(QCloseEvent* event)
{
    // The core decides. When it allows, exitRequested is emitted; otherwise the window stays open.
    if (m_core.canExit()) {
        event->accept();
        Q_EMIT exitRequested();
        return;
    }
    event->ignore();
}

bool TbutForm::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the room label only when applySettings found a link. A mouse
    // release opens m_roomLink and is consumed.
    if (watched == ui->lblRoomName && event->type() == QEvent::MouseButtonRelease) {
        m_core.openLink(m_roomLink);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace brenvik
