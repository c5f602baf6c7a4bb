// The main window's menus, popup menus and toolbar, and how the view options
// are applied to the list and the toolbar.
#include "server/ui/ComputerInfoPanel.h"
#include "server/ui/ComputerManagerCommands.h"
#include "server/ui/TfrmComputerManager.h"
#include "ui_TfrmComputerManager.h"

#include <QActionGroup>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace brenvik {

namespace {

// These are the fixed pixel heights of a tool button and of the toolbar panel in the short and the
// tall form; applyToolbarHeight picks one pair from m_view.tallToolbar, and the panel is always 5
// pixels taller than its buttons.
constexpr int ShortButton = 41;
constexpr int ShortToolbar = 46;
constexpr int TallButton = 89;
constexpr int TallToolbar = 94;

// The buttons that the simple interface mode hides.
const QStringList& advancedButtons()
{
    // The names are compared with each tool button's objectName in applyViewOptions, so a button
    // renamed in the form would no longer be hidden.
    static const QStringList names{QStringLiteral("btnMember"), QStringLiteral("btnStat"), QStringLiteral("btnAtt"),
                                   QStringLiteral("btnHis"),    QStringLiteral("btnRec"),  QStringLiteral("btnSet")};
    return names;
}

} // namespace

// Creates the four view action groups that viewItemTriggered, applyViewOptions and refreshInterval
// dereference, so it has to run before any of them.
void TfrmComputerManager::prepareMenus()
{
    // The submenus' own items carry the menus' names, so that they can be
    // found (and enabled) like any item.
    for (QMenu* menu : findChildren<QMenu*>()) {
        menu->menuAction()->setObjectName(menu->objectName());
    }
    // The tag goes into the action's data and the hint into its tool tip.
    struct CleanItem
    {
        QAction* action;
        const char16_t* hint;
        int tag;
    };
    const CleanItem cleanItems[] = {
        {ui->mnuCleanTemp, u"清理临时文件夹", 1},        {ui->mnuCleanIE, u"清理IE历史记录", 2},
        {ui->mnuCleanWallpaper, u"清理所有墙纸文件", 3}, {ui->mnuCleanHistory, u"清理客户端历史记录", 4},
        {ui->mnuCleanFavorites, u"清理收藏夹", 5},
    };
    for (const CleanItem& item : cleanItems) {
        // Tags 1 to 5 are stored; the even test below leaves only the items tagged 2 and 4
        // visible.
        item.action->setData(item.tag);
        item.action->setToolTip(QString::fromUtf16(item.hint));
        // Only the IE history and the client's history are offered.
        item.action->setVisible(item.tag % 2 == 0);
    }
    // The table is read from both ends: i = 0 gives mnuVol9 the level 65535, and i = 9 gives
    // mnuVol0 the level 0; the same level also chooses the item's icon.
    static const int levels[] = {65535, 52432, 45878, 39324, 32770, 26216, 19662, 13108, 6554, 0};
    for (int i = 0; i < 10; ++i) {
        // The result is not checked for null, so every item from mnuVol0 to mnuVol9 has to exist
        // in the form.
        QAction* action = menuItem(QStringLiteral("mnuVol") + QString::number(9 - i));
        action->setData(levels[i]);
        action->setIcon(ComputerManagerIcons::volumeIcon(levels[i]));
    }
    // Each control panel item carries its command line as string data; nothing is run here.
    const std::pair<QAction*, const char16_t*> applets[] = {
        {ui->mnuCpl, u"control.exe "},
        {ui->mnuCplAppWiz, u"control.exe AppWiz.cpl,,5"},
        {ui->mnuCplBootDisk, u"control.exe appwiz.cpl,,3"},
        {ui->mnuCplDesk, u"control.exe desk.cpl"},
        {ui->mnuCplInternet, u"control.exe inetcpl.cpl,,0"},
        {ui->mnuCplIntl, u"control.exe Intl.cpl"},
        {ui->mnuCplMouse, u"control.exe main.cpl"},
        {ui->mnuCplModem, u"control.exe modem.cpl"},
        {ui->mnuCplSystem, u"control.exe sysDm.cpl"},
        {ui->mnuCplTelephon, u"control.exe telephon.cpl"},
    };
    for (const auto& [action, commandLine] : applets) {
        action->setData(QString::fromUtf16(commandLine));
    }

    // The view options: one choice from each group.
    const auto group = [this](std::initializer_list<std::pair<QAction*, int>> items) {
        auto* actions = new QActionGroup(this);
        for (const auto& [action, value] : items) {
            action->setData(value);
            actions->addAction(action);
            connect(action, &QAction::triggered, this, &TfrmComputerManager::viewItemTriggered);
        }
        return actions;
    };
    m_styleGroup = group({{ui->mnuViewList, 1}, {ui->mnuViewSmall, 2}, {ui->mnuViewLarge, 3}, {ui->mnuViewDetails, 4}});
    // These data are timer intervals in milliseconds; 0 makes applyViewOptions stop the timer.
    // m_view.refresh stores an item's position in the group, not one of these values.
    m_refreshGroup = group(
        {{ui->mnuRefreshAuto, 0}, {ui->mnuRefresh1, 60000}, {ui->mnuRefresh5, 300000}, {ui->mnuRefresh10, 600000}});
    m_interfaceGroup = group({{ui->mnuInterface0, 0}, {ui->mnuInterface1, 1}, {ui->mnuInterface2, 2}});
    m_fontGroup = group({{ui->mnuFontSmall, 1}, {ui->mnuFontBig, 2}, {ui->mnuFontHuge, 3}});
    // Grid lines stand alone: a checkable item outside any group, whose checked state is read
    // directly.
    ui->mnuGridLine->setData(1);
    connect(ui->mnuGridLine, &QAction::triggered, this, &TfrmComputerManager::viewItemTriggered);

    // Shortcuts of popup-only items work wherever the focus is in the window.
    addActions(ui->pmOpr->actions());
    // Each menu brings its items' states up to date through updateCommandStates just before it
    // opens.
    for (QMenu* menu : {ui->mnuSystem, ui->mnuBilling, ui->mnuMembers, ui->mnuComputer, ui->mnuExec, ui->mnuViewMenu,
                        ui->mnuHelpMenu, ui->pmOpr}) {
        connect(menu, &QMenu::aboutToShow, this, &TfrmComputerManager::updateCommandStates);
    }
}

// Gives each tool button its icon and records it in m_toolButtons in this order;
// applyToolbarHeight and applyViewOptions walk only that list, so a button left out keeps its size
// and is never hidden.
void TfrmComputerManager::prepareToolbar()
{
    using Glyph = ComputerManagerIcons::Glyph;
    const std::pair<QToolButton*, Glyph> buttons[] = {
        {ui->btnUp, Glyph::Start},          {ui->btnDown, Glyph::Checkout},      {ui->btnRefresh, Glyph::Refresh},
        {ui->btnHuanji, Glyph::Swap},       {ui->btnOpr, Glyph::Operate},        {ui->btnLock, Glyph::Lock},
        {ui->btnUnlock, Glyph::Unlock},     {ui->btnTask, Glyph::Tasks},         {ui->btnRestart, Glyph::Restart},
        {ui->btnShutDown, Glyph::ShutDown}, {ui->btnSelAll, Glyph::SelectAll},   {ui->btnVir, Glyph::Virtual},
        {ui->btnSend, Glyph::Message},      {ui->btnReceive, Glyph::Receive},    {ui->btnMember, Glyph::Member},
        {ui->btnStat, Glyph::Statistics},   {ui->btnAtt, Glyph::Attach},         {ui->btnHis, Glyph::History},
        {ui->btnRec, Glyph::Records},       {ui->FlatSpeedButton1, Glyph::Mail}, {ui->btnSet, Glyph::Settings},
        {ui->btnShift, Glyph::Shift},       {ui->btnView, Glyph::View},
    };
    for (const auto& [btn, glyph] : buttons) {
        btn->setIcon(ComputerManagerIcons::icon(glyph));
        m_toolButtons.append(btn);
    }
    // The operate and view buttons drop down the two popup menus.
    ui->btnOpr->setMenu(ui->pmOpr);
    ui->btnView->setMenu(ui->pmView);

    // btnLong is the grip that switches the toolbar height; it is not in m_toolButtons, keeps a 12
    // pixel width and gets its height separately in applyToolbarHeight.
    const QPixmap grip = ComputerManagerIcons::gripPixmap();
    ui->btnLong->setIcon(QIcon(grip));
    ui->btnLong->setIconSize(grip.size());
    ui->btnLong->setFixedWidth(12);
    ui->btnLong->setCursor(Qt::SizeVerCursor);
    // A click changes only the height, not the other view options; the signal tells listeners that
    // m_view.tallToolbar has changed.
    connect(ui->btnLong, &QToolButton::clicked, this, [this] {
        toggleToolbarHeight();
        Q_EMIT viewOptionsChanged();
    });
}

// Wires each control that a command names: the name is tried as a menu item, then as a button,
// then as a left-panel link, and only the first match is used. Items and buttons get one
// connection each, while all links go through the panel's single linkActivated connection made at
// the end.
void TfrmComputerManager::connectCommands()
{
    for (const ComputerCommand& command : ComputerManagerCommands::all()) {
        for (const QString& control : command.controls) {
            // A command not built yet says so after what its tool tip says.
            const auto notAvailable = [&command](const QString& tip) {
                // A built command, or a tip that already ends in the not-available text, comes
                // back unchanged, so running this twice adds the text only once. An unbuilt
                // command turns "锁定" into "锁定：" plus the text, and an empty tip into the text
                // alone.
                if (command.built() || tip.endsWith(ComputerManagerCommands::notAvailableText())) {
                    return tip;
                }
                return tip.isEmpty() ? ComputerManagerCommands::notAvailableText()
                                     : tip + QStringLiteral("：") + ComputerManagerCommands::notAvailableText();
            };
            if (QAction* action = menuItem(control)) {
                connect(action, &QAction::triggered, this, [this, control] { runCommand(control); });
                // QAction's tool tip falls back to its text; only a set one is kept.
                action->setToolTip(
                    notAvailable(action->toolTip() == action->iconText() ? QString() : action->toolTip()));
            } else if (QAbstractButton* btn = button(control)) {
                connect(btn, &QAbstractButton::clicked, this, [this, control] { runCommand(control); });
                btn->setToolTip(notAvailable(btn->toolTip()));
            } else if (QLabel* link = ui->pnlLeft->link(control)) {
                link->setToolTip(notAvailable(link->toolTip()));
            }
        }
    }
    // Not-built items show their tool tips in the menus too.
    for (QMenu* menu : findChildren<QMenu*>()) {
        menu->setToolTipsVisible(true);
    }
    // The panel's string is looked up by runCommand like a control name; an unknown one is ignored
    // there.
    connect(ui->pnlLeft, &ComputerInfoPanel::linkActivated, this, &TfrmComputerManager::runCommand);
}

// Calls the handler of the command named by a control through its member pointer. Unknown names
// and commands not yet built return silently, so using such an item does nothing beyond showing
// its tool tip.
void TfrmComputerManager::runCommand(const QString& control)
{
    const ComputerCommand* command = ComputerManagerCommands::find(control);
    if (command == nullptr || !command->built()) {
        return;
    }
    // A shortcut of a disabled item does nothing either.
    if (const QAction* action = menuItem(control); action != nullptr && !action->isEnabled()) {
        return;
    }
    (this->*command->handler)();
}

// After any view item fires, reads every group back into m_view, then applies the options and
// announces the change; a group with no checked item keeps its old value.
void TfrmComputerManager::viewItemTriggered()
{
    const auto value = [](QActionGroup* group, int fallback) {
        QAction* checked = group->checkedAction();
        return checked != nullptr ? checked->data().toInt() : fallback;
    };
    const int oldMode = m_view.interfaceMode;
    m_view.icon = value(m_styleGroup, m_view.icon);
    m_view.gridline = ui->mnuGridLine->isChecked();
    if (QAction* checked = m_refreshGroup->checkedAction()) {
        // Refresh is kept as a 1-based position, not as the data: mnuRefresh5, the third item,
        // stores 3, and refreshInterval maps it back to 300000.
        m_view.refresh = static_cast<int>(m_refreshGroup->actions().indexOf(checked)) + 1;
    }
    m_view.interfaceMode = value(m_interfaceGroup, m_view.interfaceMode);
    // The toolbar height follows a change of interface mode only: switching to mode 2 makes it
    // tall and switching to 0 or 1 makes it short, while choosing the same mode again keeps a
    // height set with btnLong.
    if (m_view.interfaceMode != oldMode) {
        m_view.tallToolbar = m_view.interfaceMode == 2;
    }
    m_view.font = value(m_fontGroup, m_view.font);
    applyViewOptions();
    Q_EMIT viewOptionsChanged();
}

// Loads stored options and clamps each one, so the index lookups in applyViewOptions stay in
// range: refresh 7 becomes 4 and font 0 becomes 1. Unlike viewItemTriggered, it does not emit
// viewOptionsChanged.
void TfrmComputerManager::setViewOptions(const ComputerViewOptions& options)
{
    m_view = options;
    m_view.icon = qBound(1, m_view.icon, 4);
    m_view.refresh = qBound(1, m_view.refresh, 4);
    m_view.interfaceMode = qBound(0, m_view.interfaceMode, 2);
    m_view.font = qBound(1, m_view.font, 3);
    applyViewOptions();
}

void TfrmComputerManager::applyViewOptions()
{
    const auto check = [](QActionGroup* group, int wanted) {
        for (QAction* action : group->actions()) {
            action->setChecked(action->data().toInt() == wanted);
        }
    };
    check(m_styleGroup, m_view.icon);
    ui->mnuGridLine->setChecked(m_view.gridline);
    // Refresh is checked by position because its data are intervals; this needs refresh between 1
    // and 4.
    m_refreshGroup->actions().at(m_view.refresh - 1)->setChecked(true);
    check(m_interfaceGroup, m_view.interfaceMode);
    check(m_fontGroup, m_view.font);

    // List style: the details view, or the icon view in one of its forms.
    if (m_view.icon == 4) {
        ui->pnlList->setCurrentWidget(ui->lvComputers);
    } else {
        // Style 3 lays out 32 pixel icons in icon mode, style 1 fills columns from top to bottom
        // and style 2 fills rows from left to right.
        ui->lvComputersIcons->setViewMode(m_view.icon == 3 ? QListView::IconMode : QListView::ListMode);
        ui->lvComputersIcons->setFlow(m_view.icon == 1 ? QListView::TopToBottom : QListView::LeftToRight);
        ui->lvComputersIcons->setWrapping(true);
        ui->lvComputersIcons->setResizeMode(QListView::Adjust);
        ui->lvComputersIcons->setMovement(QListView::Static);
        ui->lvComputersIcons->setWordWrap(m_view.icon == 3);
        ui->lvComputersIcons->setIconSize(m_view.icon == 3 ? QSize(32, 32) : QSize(16, 16));
        // Grid cells grow with the font: with a 16 pixel line, large icons get 112×72 cells and
        // small icons 144×22.
        const int lineHeight = ui->lvComputersIcons->fontMetrics().height();
        if (m_view.icon == 3) {
            ui->lvComputersIcons->setGridSize(QSize(qMax(96, lineHeight * 7), 40 + lineHeight * 2));
        } else if (m_view.icon == 2) {
            ui->lvComputersIcons->setGridSize(QSize(qMax(130, lineHeight * 9), qMax(22, lineHeight + 6)));
        } else {
            // An empty size clears a grid left by an earlier style; the list style uses spacing
            // instead.
            ui->lvComputersIcons->setGridSize(QSize());
            ui->lvComputersIcons->setSpacing(2);
        }
        ui->pnlList->setCurrentWidget(ui->lvComputersIcons);
    }
    ui->lvComputers->setProperty("gridLines", m_view.gridline);
    ui->lvComputers->viewport()->update();

    // The index font - 1 on 1..3 picks 9, 12 or 14 points; the font is copied from the window, so
    // only the size changes.
    static const int pointSizes[] = {9, 12, 14};
    QFont listFont = font();
    listFont.setPointSize(pointSizes[m_view.font - 1]);
    ui->lvComputers->setFont(listFont);
    ui->lvComputersIcons->setFont(listFont);

    for (QToolButton* btn : std::as_const(m_toolButtons)) {
        // Interface mode 0 hides the advanced buttons; modes 1 and 2 show them.
        if (advancedButtons().contains(btn->objectName())) {
            btn->setVisible(m_view.interfaceMode != 0);
        }
    }
    applyToolbarHeight();

    // start restarts the countdown even when the interval has not changed; an interval of 0 stops
    // the timer.
    const int interval = refreshInterval();
    if (interval > 0) {
        m_refreshTimer->start(interval);
    } else {
        m_refreshTimer->stop();
    }
}

// Returns the data of the action at position refresh - 1, which needs refresh between 1 and 4 and
// prepareMenus to have run.
int TfrmComputerManager::refreshInterval() const
{
    return m_refreshGroup->actions().at(m_view.refresh - 1)->data().toInt();
}

// Only flips and resizes; a caller has to emit viewOptionsChanged itself, as btnLong's handler
// does.
void TfrmComputerManager::toggleToolbarHeight()
{
    m_view.tallToolbar = !m_view.tallToolbar;
    applyToolbarHeight();
}

int TfrmComputerManager::toolbarButtonHeight() const
{
    return m_view.tallToolbar ? TallButton : ShortButton;
}

// Tall gives a 94 pixel panel, 89 pixel buttons, 40 pixel icons and a 60 pixel minimum width;
// short gives 46, 41, 18 and 42.
void TfrmComputerManager::applyToolbarHeight()
{
    const bool tall = m_view.tallToolbar;
    ui->pnlToolbar->setFixedHeight(tall ? TallToolbar : ShortToolbar);
    const QSize iconSize = tall ? QSize(40, 40) : QSize(18, 18);
    for (QToolButton* btn : std::as_const(m_toolButtons)) {
        btn->setIconSize(iconSize);
        btn->setFixedHeight(toolbarButtonHeight());
        btn->setMinimumWidth(tall ? 60 : 42);
    }
    ui->btnLong->setFixedHeight(toolbarButtonHeight());
}

} // namespace brenvik
