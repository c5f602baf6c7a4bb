// The main window's menus, popup menus and toolbar, and how the view options
// are applied to the list and the toolbar.
#include "server/ui/TfrmComputerManager.h"

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace brenvik {

namespace {

constexpr int ShortButton = 41;
constexpr int ShortToolbar = 46;
constexpr int TallButton = 89;
constexpr int TallToolbar = 94;

// The buttons that the simple interface mode hides.
const QStringList& advancedButtons()
{
    static const QStringList names{QStringLiteral("btnMember"), QStringLiteral("btnStat"), QStringLiteral("btnAtt"),
                                   QStringLiteral("btnHis"),    QStringLiteral("btnRec"),  QStringLiteral("btnSet")};
    return names;
}

// A volume item's picture: a wedge filled in yellow up to the level.
QIcon volumeIcon(int level)
{
    const int w = 40;
    const int h = 14;
    QPixmap picture(w, h);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF wedge({QPointF(1, h - 1.5), QPointF(w - 1, h - 1.5), QPointF(w - 1, 1.5)});
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(Qt::white);
    p.drawPolygon(wedge);
    const qreal filled = (w - 2) * level / 65535.0;
    if (filled > 0) {
        p.setClipRect(QRectF(1, 0, filled, h));
        p.setBrush(QColor(0xf5, 0xd0, 0x20));
        p.drawPolygon(wedge);
    }
    return QIcon(picture);
}

// The handle's picture: a column of raised dots.
QPixmap gripPicture()
{
    QPixmap picture(6, 27);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(3.6, 3.1 + i * 4.2), 1.3, 1.3);
        p.setBrush(QColor(0x5a, 0x66, 0x78));
        p.drawEllipse(QPointF(2.9, 2.4 + i * 4.2), 1.3, 1.3);
    }
    return picture;
}

} // namespace

void TfrmComputerManager::announce(const QString& name)
{
    Q_EMIT commandRequested(name);
    if (name == u"btnUp" || name == u"mnuDown") {
        Q_EMIT startRequested(selectedNames());
    } else if (name == u"btnDown" || name == u"mnuUp") {
        Q_EMIT checkoutRequested(selectedNames());
    }
}

QAction* TfrmComputerManager::command(const QString& name, const QString& caption, const QKeySequence& shortcut)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, name] { announce(name); });
    // Shortcuts of popup-only items work wherever the focus is in the window.
    addAction(action);
    return action;
}

QMenu* TfrmComputerManager::submenu(const QString& name, const QString& caption)
{
    auto* menu = new QMenu(caption, this);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

void TfrmComputerManager::createMenus()
{
    createOprMenu();
    createViewMenu();
    QMenuBar* bar = menuBar();

    QMenu* system = submenu(QStringLiteral("mnuSystem"), QStringLiteral("系统(&S)"));
    system->addAction(command(QStringLiteral("mnuLogin"), QStringLiteral("操作员换班(&S)...")));
    system->addAction(command(QStringLiteral("T2"), QStringLiteral("可选项设置(&T)...")));
    system->addSeparator();
    system->addAction(command(QStringLiteral("R1"), QStringLiteral("显示收件箱(&R)..."), Qt::Key_F4));
    system->addAction(command(QStringLiteral("mnuSendMessage"), QStringLiteral("发送消息(&M)..."), Qt::Key_F3));
    system->addAction(command(QStringLiteral("B2"), QStringLiteral("营业记录发送给老板(&P)...")));
    system->addSeparator();
    QAction* exit = command(QStringLiteral("X1"), QStringLiteral("退出(&X)"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    system->addAction(exit);
    bar->addMenu(system);

    QMenu* billing = submenu(QStringLiteral("mnuBilling"), QStringLiteral("计费(&B)"));
    billing->addAction(menuItem(QStringLiteral("mnuDown")));
    billing->addAction(menuItem(QStringLiteral("mnuUp")));
    billing->addSeparator();
    billing->addAction(command(QStringLiteral("E1"), QStringLiteral("附加费用清单管理(&E)..."), Qt::Key_F8));
    billing->addAction(command(QStringLiteral("R2"), QStringLiteral("附加费用收取记录(&R)...")));
    billing->addAction(command(QStringLiteral("O3"), QStringLiteral("今日收入统计(&O)...")));
    bar->addMenu(billing);

    QMenu* members = submenu(QStringLiteral("mnuMembers"), QStringLiteral("会员(&V)"));
    members->addAction(command(QStringLiteral("mnuMember"), QStringLiteral("会员管理(&B)..."), Qt::Key_F6));
    members->addAction(command(QStringLiteral("mnuFindMem"), QStringLiteral("查找会员(&F)...")));
    members->addSeparator();
    members->addAction(command(QStringLiteral("D3"), QStringLiteral("会员上机详细记录(&D)..."), Qt::Key_F7));
    members->addAction(command(QStringLiteral("mnuStat"), QStringLiteral("显示数据统计界面(&T)..."), Qt::Key_F5));
    members->addAction(command(QStringLiteral("V1"), QStringLiteral("客户机历史记录(&V)..."), Qt::Key_F9));
    members->addSeparator();
    members->addAction(command(QStringLiteral("mnuLocalLog"), QStringLiteral("本机日志(&L)...")));
    bar->addMenu(members);

    // The remote commands are the popup's own items, plus those that only
    // make sense from the main menu.
    QMenu* remote = submenu(QStringLiteral("mnuComputer"), QStringLiteral("远程修改信息(&M)"));
    for (const char16_t* name : {u"mnuLock",
                                 u"mnuUnlock",
                                 u"mnuShutDown",
                                 u"mnuRestart",
                                 u"",
                                 u"mnuCloseAll",
                                 u"mnuHideGames",
                                 u"mnuShowGames",
                                 u"mnuClean",
                                 u"mnuVolume",
                                 u"",
                                 u"mnuRun",
                                 u"mnuSysInfo",
                                 u"mnuResources",
                                 u"mnuHardware",
                                 u"mnuTaskList",
                                 u"mnuBootTime",
                                 u"",
                                 u"mnuSetTime",
                                 u"mnuRename",
                                 u"mnuClientPassword",
                                 u"mnuUpdate",
                                 u"mnuCustomUpdate",
                                 u"",
                                 u"mnuGrab",
                                 u"mnuSend"}) {
        const QString item = QString::fromUtf16(name);
        if (item.isEmpty()) {
            remote->addSeparator();
        } else if (item == u"mnuSetTime") {
            remote->addAction(command(item, QStringLiteral("设定计算机时间(&M)...")));
        } else if (item == u"mnuClientPassword") {
            remote->addAction(command(item, QStringLiteral("修改密码(&P)...")));
        } else if (item == u"mnuUpdate") {
            remote->addAction(command(item, QStringLiteral("升级客户端(&D)")));
        } else if (item == u"mnuCustomUpdate") {
            remote->addAction(command(item, QStringLiteral("自定义升级(&T)...")));
        } else {
            remote->addAction(menuItem(item));
        }
    }
    bar->addMenu(remote);

    QMenu* exec = submenu(QStringLiteral("mnuExec"), QStringLiteral("执行(&E)  "));
    createExecMenu(exec);
    bar->addMenu(exec);

    QMenu* view = submenu(QStringLiteral("mnuViewMenu"), QStringLiteral("查看(&W)"));
    view->addActions(m_pmView->actions());
    bar->addMenu(view);

    QMenu* help = submenu(QStringLiteral("mnuHelpMenu"), QStringLiteral("帮助(&H)"));
    help->addAction(command(QStringLiteral("Q1"), QStringLiteral("常见问题解答(&Q)")));
    help->addSeparator();
    help->addAction(command(QStringLiteral("A2"), QStringLiteral("关于(&A)...")));
    bar->addMenu(help);

    for (QMenu* menu : {system, billing, members, remote, exec, view, help}) {
        connect(menu, &QMenu::aboutToShow, this, &TfrmComputerManager::updateCommandStates);
    }
}

void TfrmComputerManager::createOprMenu()
{
    m_pmOpr = submenu(QStringLiteral("pmOpr"), QStringLiteral("操作"));
    QMenu* menu = m_pmOpr;
    menu->addAction(
        command(QStringLiteral("mnuDown"), QStringLiteral("开始计时(&G)..."), QKeySequence(Qt::CTRL | Qt::Key_G)));
    menu->addAction(
        command(QStringLiteral("mnuUp"), QStringLiteral("结账(&E)..."), QKeySequence(Qt::CTRL | Qt::Key_E)));
    menu->addSeparator();
    menu->addAction(command(QStringLiteral("mnuLock"), QStringLiteral("锁定(&L)"), QKeySequence(Qt::CTRL | Qt::Key_L)));
    menu->addAction(
        command(QStringLiteral("mnuUnlock"), QStringLiteral("解除锁定(&U)"), QKeySequence(Qt::CTRL | Qt::Key_U)));
    menu->addAction(
        command(QStringLiteral("mnuShutDown"), QStringLiteral("关闭计算机(&H)"), QKeySequence(Qt::CTRL | Qt::Key_H)));
    menu->addAction(command(QStringLiteral("mnuRestart"), QStringLiteral("重新启动计算机(&R)"),
                            QKeySequence(Qt::CTRL | Qt::Key_R)));
    menu->addSeparator();
    menu->addAction(command(QStringLiteral("mnuCloseAll"), QStringLiteral("关闭所有程序(&A)"), Qt::Key_F12));
    menu->addAction(command(QStringLiteral("mnuHideGames"), QStringLiteral("隐藏菜单中游戏项目(&G)"), Qt::Key_F11));
    menu->addAction(command(QStringLiteral("mnuShowGames"), QStringLiteral("显示菜单中游戏项目(&I)")));

    QMenu* clean = submenu(QStringLiteral("mnuClean"), QStringLiteral("远程清理(&P)"));
    struct CleanItem
    {
        const char16_t* name;
        const char16_t* caption;
        const char16_t* hint;
        int tag;
    };
    static const CleanItem cleanItems[] = {
        {u"mnuCleanTemp", u"清理临时文件夹(&T)", u"清理临时文件夹", 1},
        {u"mnuCleanIE", u"清理IE历史记录(&H)", u"清理IE历史记录", 2},
        {u"mnuCleanWallpaper", u"清理所有墙纸文件(&W)", u"清理所有墙纸文件", 3},
        {u"mnuCleanHistory", u"清理客户端历史记录(&C)", u"清理客户端历史记录", 4},
        {u"mnuCleanFavorites", u"清理收藏夹(&F)", u"清理收藏夹", 5},
    };
    for (const CleanItem& item : cleanItems) {
        QAction* action = command(QString::fromUtf16(item.name), QString::fromUtf16(item.caption));
        action->setData(item.tag);
        action->setToolTip(QString::fromUtf16(item.hint));
        // Only the IE history and the client's history are offered.
        action->setVisible(item.tag % 2 == 0);
        clean->addAction(action);
    }
    menu->addMenu(clean);

    QMenu* volume = submenu(QStringLiteral("mnuVolume"), QStringLiteral("远程音量控制(&S)"));
    static const int levels[] = {65535, 52432, 45878, 39324, 32770, 26216, 19662, 13108, 6554, 0};
    for (int i = 0; i < 10; ++i) {
        const QString digit = QString::number(9 - i);
        QAction* action = command(QStringLiteral("mnuVol") + digit, digit);
        action->setData(levels[i]);
        action->setIcon(volumeIcon(levels[i]));
        volume->addAction(action);
    }
    menu->addMenu(volume);
    menu->addSeparator();

    menu->addAction(
        command(QStringLiteral("mnuRun"), QStringLiteral("执行自定义命令(&C)..."), QKeySequence(Qt::CTRL | Qt::Key_C)));
    menu->addAction(command(QStringLiteral("mnuSysInfo"), QStringLiteral("计算机系统信息(&Y)...")));
    menu->addAction(command(QStringLiteral("mnuResources"), QStringLiteral("查看资源耗费情况(&R)...")));
    menu->addAction(command(QStringLiteral("mnuHardware"), QStringLiteral("计算机硬件配置(&H)...")));
    menu->addAction(command(QStringLiteral("mnuTaskList"), QStringLiteral("查看当前任务列表(&T)..."),
                            QKeySequence(Qt::CTRL | Qt::Key_T)));
    menu->addAction(command(QStringLiteral("mnuBootTime"), QStringLiteral("返回开机时间(&R)...")));
    menu->addSeparator();
    menu->addAction(command(QStringLiteral("mnuChangeTime"), QStringLiteral("修改机时(&T)...")));
    menu->addAction(command(QStringLiteral("mnuAttach"), QStringLiteral("附加收费(&C)...")));
    menu->addAction(command(QStringLiteral("mnuReopen"), QStringLiteral("重新开通(&Y)")));
    menu->addAction(command(QStringLiteral("mnuFixedFee"), QStringLiteral("通宵、定额收费(&O)...")));
    menu->addAction(command(QStringLiteral("mnuViewMember"), QStringLiteral("查看该会员信息(&F)...")));
    menu->addSeparator();
    menu->addAction(command(QStringLiteral("mnuRename"), QStringLiteral("修改计算机名称(&C)...")));
    menu->addAction(command(QStringLiteral("mnuGrab"), QStringLiteral("抓取当前屏幕(&S)...")));
    menu->addAction(
        command(QStringLiteral("mnuSend"), QStringLiteral("发送消息(&S)..."), QKeySequence(Qt::CTRL | Qt::Key_S)));
    menu->addSeparator();
    QAction* selectAllItem =
        command(QStringLiteral("mnuSelAll"), QStringLiteral("全选(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(selectAllItem, &QAction::triggered, this, &TfrmComputerManager::selectAll);
    menu->addAction(selectAllItem);
    menu->addAction(command(QStringLiteral("mnuDelete"), QStringLiteral("删除(&D)"), Qt::Key_Delete));
    menu->addAction(command(QStringLiteral("mnuVirtual"), QStringLiteral("虚拟计算机(&C)...")));

    connect(m_pmOpr, &QMenu::aboutToShow, this, &TfrmComputerManager::updateCommandStates);
}

void TfrmComputerManager::createExecMenu(QMenu* exec)
{
    exec->addAction(command(QStringLiteral("mnuLockServer"), QStringLiteral("锁定服务端程序(&G)")));
    exec->addAction(command(QStringLiteral("mnuLockComputer"), QStringLiteral("锁定计算机(&L)")));

    QMenu* hide = submenu(QStringLiteral("mnuHide"), QStringLiteral("隐藏(&H)"));
    for (const auto& [name, caption] :
         {std::pair{u"mnuHideDesktop", u"桌面图标(&I)"}, std::pair{u"mnuHideStart", u"开始按钮(&S)"},
          std::pair{u"mnuHideTaskSwitch", u"任务切换栏(&B)"}, std::pair{u"mnuHideTaskbar", u"任务栏和快捷健(&K)"}}) {
        QAction* item = command(QString::fromUtf16(name), QString::fromUtf16(caption));
        item->setCheckable(true);
        hide->addAction(item);
    }
    exec->addMenu(hide);
    QAction* keys = command(QStringLiteral("mnuBlockKeys"), QStringLiteral("屏蔽系统键(&T)"));
    keys->setCheckable(true);
    exec->addAction(keys);

    QMenu* panel = submenu(QStringLiteral("mnuControlPanel"), QStringLiteral("控制面板(&P)"));
    struct Applet
    {
        const char16_t* name;
        const char16_t* caption;
        const char16_t* commandLine;
    };
    static const Applet applets[] = {
        {u"mnuCpl", u"打开控制面板(&C)", u"control.exe "},
        {u"mnuCplAppWiz", u"添加/删除程序(&A)", u"control.exe AppWiz.cpl,,5"},
        {u"mnuCplBootDisk", u"制作启动盘(&S)", u"control.exe appwiz.cpl,,3"},
        {u"mnuCplDesk", u"显示器(&D)", u"control.exe desk.cpl"},
        {u"mnuCplInternet", u"Internet 属性(&I)", u"control.exe inetcpl.cpl,,0"},
        {u"mnuCplIntl", u"区域设置(&L)", u"control.exe Intl.cpl"},
        {u"mnuCplMouse", u"鼠标属性(&M)", u"control.exe main.cpl"},
        {u"mnuCplModem", u"调制解调器(&O)", u"control.exe modem.cpl"},
        {u"mnuCplSystem", u"系统属性(&Y)", u"control.exe sysDm.cpl"},
        {u"mnuCplTelephon", u"拨号属性(&N)", u"control.exe telephon.cpl"},
    };
    for (const Applet& applet : applets) {
        QAction* item = command(QString::fromUtf16(applet.name), QString::fromUtf16(applet.caption));
        item->setData(QString::fromUtf16(applet.commandLine));
        panel->addAction(item);
        if (applet.name == std::u16string_view(u"mnuCpl")) {
            panel->addSeparator();
        }
    }
    exec->addMenu(panel);
    exec->addSeparator();
    exec->addAction(command(QStringLiteral("mnuShutDownServer"), QStringLiteral("关机(&U)")));
    exec->addAction(command(QStringLiteral("mnuRestartServer"), QStringLiteral("重新启动计算机(&R)")));
    exec->addSeparator();
    exec->addAction(command(QStringLiteral("mnuBackup"), QStringLiteral("数据备份(&K)...")));
}

QAction* TfrmComputerManager::viewItem(QMenu* menu, QActionGroup* group, const QString& name, const QString& caption,
                                       int value)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setCheckable(true);
    action->setData(value);
    if (group != nullptr) {
        group->addAction(action);
    }
    menu->addAction(action);
    connect(action, &QAction::triggered, this, &TfrmComputerManager::viewItemTriggered);
    return action;
}

void TfrmComputerManager::createViewMenu()
{
    m_pmView = submenu(QStringLiteral("pmView"), QStringLiteral("查看"));
    m_styleGroup = new QActionGroup(this);
    viewItem(m_pmView, m_styleGroup, QStringLiteral("mnuViewList"), QStringLiteral("列表(&L)"), 1);
    viewItem(m_pmView, m_styleGroup, QStringLiteral("mnuViewSmall"), QStringLiteral("小图标(&M)"), 2);
    viewItem(m_pmView, m_styleGroup, QStringLiteral("mnuViewLarge"), QStringLiteral("大图标(&G)"), 3);
    viewItem(m_pmView, m_styleGroup, QStringLiteral("mnuViewDetails"), QStringLiteral("详细资料(&D)"), 4);
    m_pmView->addSeparator();
    m_gridLine = viewItem(m_pmView, nullptr, QStringLiteral("mnuGridLine"), QStringLiteral("查看表格线(&I)"), 1);
    m_pmView->addSeparator();

    QMenu* refresh = submenu(QStringLiteral("mnuRefreshMenu"), QStringLiteral("自动刷新(&R)"));
    m_refreshGroup = new QActionGroup(this);
    viewItem(refresh, m_refreshGroup, QStringLiteral("mnuRefreshAuto"), QStringLiteral("由系统自动选择是否刷新"), 0);
    viewItem(refresh, m_refreshGroup, QStringLiteral("mnuRefresh1"), QStringLiteral("每1分钟刷新一次"), 60000);
    viewItem(refresh, m_refreshGroup, QStringLiteral("mnuRefresh5"), QStringLiteral("每5分钟刷新一次"), 300000);
    viewItem(refresh, m_refreshGroup, QStringLiteral("mnuRefresh10"), QStringLiteral("每10分钟刷新一次"), 600000);
    m_pmView->addMenu(refresh);

    QMenu* modes = submenu(QStringLiteral("mnuInterfaceMenu"), QStringLiteral("界面模式(&J)"));
    m_interfaceGroup = new QActionGroup(this);
    viewItem(modes, m_interfaceGroup, QStringLiteral("mnuInterface0"), QStringLiteral("简洁界面模式"), 0);
    viewItem(modes, m_interfaceGroup, QStringLiteral("mnuInterface1"), QStringLiteral("实用界面模式"), 1);
    viewItem(modes, m_interfaceGroup, QStringLiteral("mnuInterface2"), QStringLiteral("高级界面模式"), 2);
    m_pmView->addMenu(modes);

    QMenu* fonts = submenu(QStringLiteral("mnuFontMenu"), QStringLiteral("字体(&F)"));
    m_fontGroup = new QActionGroup(this);
    viewItem(fonts, m_fontGroup, QStringLiteral("mnuFontSmall"), QStringLiteral("小字体(&S)"), 1);
    viewItem(fonts, m_fontGroup, QStringLiteral("mnuFontBig"), QStringLiteral("大字体(&B)"), 2);
    viewItem(fonts, m_fontGroup, QStringLiteral("mnuFontHuge"), QStringLiteral("特大字体(&G)"), 3);
    m_pmView->addMenu(fonts);
}

QToolButton* TfrmComputerManager::toolButton(const QString& name, const QString& caption,
                                             ComputerManagerIcons::Glyph glyph)
{
    auto* btn = new QToolButton(m_toolbar);
    btn->setObjectName(name);
    btn->setText(caption);
    btn->setIcon(ComputerManagerIcons::icon(glyph));
    btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btn->setAutoRaise(true);
    btn->setFocusPolicy(Qt::NoFocus);
    m_toolButtons.append(btn);
    return btn;
}

void TfrmComputerManager::createToolbar()
{
    using Glyph = ComputerManagerIcons::Glyph;
    m_toolbar = new QFrame(this);
    m_toolbar->setObjectName(QStringLiteral("pnlToolbar"));
    m_toolbar->setStyleSheet(QStringLiteral(
        "#pnlToolbar { border-bottom: 1px solid #a8b4c4;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfe, stop:0.5 #eef2f8, stop:1 #d9e1ec); }"
        "#pnlToolbar QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 1px 3px; color: "
        "#1c2a3a; }"
        "#pnlToolbar QToolButton:hover { border-color: #7fa4d4;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f9ff, stop:1 #cfe2fb); }"
        "#pnlToolbar QToolButton:pressed, #pnlToolbar QToolButton:open { border-color: #5f88c0;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #c4dbf8, stop:1 #e4efff); }"
        "#pnlToolbar QToolButton:disabled { color: #98a2ae; }"
        "#pnlToolbar QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: bottom right; }"
        "#pnlToolbar QFrame[frameShape=\"5\"] { color: #b4bfcc; }"));

    auto* strip = new QWidget(m_toolbar);
    strip->setObjectName(QStringLiteral("pnlButtons"));
    // The strip may be narrower than its buttons: the last ones are cut off,
    // as in any toolbar, while btnView stays at the right edge.
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(strip);
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    const auto separator = [&] {
        auto* line = new QFrame(strip);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        row->addSpacing(2);
        row->addWidget(line);
        row->addSpacing(2);
    };
    const auto add = [&](const QString& name, const QString& caption, Glyph glyph) {
        QToolButton* btn = toolButton(name, caption, glyph);
        connect(btn, &QToolButton::clicked, this, [this, name] { announce(name); });
        row->addWidget(btn);
        return btn;
    };

    add(QStringLiteral("btnUp"), QStringLiteral("计时"), Glyph::Start);
    add(QStringLiteral("btnDown"), QStringLiteral("结账"), Glyph::Checkout);
    separator();
    add(QStringLiteral("btnRefresh"), QStringLiteral("刷新"), Glyph::Refresh);
    add(QStringLiteral("btnHuanji"), QStringLiteral("换机"), Glyph::Swap)
        ->setToolTip(QStringLiteral("将选中的计算机换到其他计算机上"));
    QToolButton* opr = toolButton(QStringLiteral("btnOpr"), QStringLiteral("操作  "), Glyph::Operate);
    opr->setMenu(m_pmOpr);
    opr->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(opr);
    separator();
    add(QStringLiteral("btnLock"), QStringLiteral("锁定"), Glyph::Lock);
    add(QStringLiteral("btnUnlock"), QStringLiteral("解锁"), Glyph::Unlock);
    add(QStringLiteral("btnTask"), QStringLiteral("任务"), Glyph::Tasks);
    add(QStringLiteral("btnRestart"), QStringLiteral("重启"), Glyph::Restart);
    add(QStringLiteral("btnShutDown"), QStringLiteral("关机"), Glyph::ShutDown);
    separator();
    connect(add(QStringLiteral("btnSelAll"), QStringLiteral("全选"), Glyph::SelectAll), &QToolButton::clicked, this,
            &TfrmComputerManager::selectAll);
    add(QStringLiteral("btnVir"), QStringLiteral("虚拟"), Glyph::Virtual);
    separator();
    add(QStringLiteral("btnSend"), QStringLiteral("消息"), Glyph::Message);
    add(QStringLiteral("btnReceive"), QStringLiteral("接收"), Glyph::Receive);
    separator();
    add(QStringLiteral("btnMember"), QStringLiteral("会员"), Glyph::Member);
    add(QStringLiteral("btnStat"), QStringLiteral("统计"), Glyph::Statistics);
    add(QStringLiteral("btnAtt"), QStringLiteral("附加"), Glyph::Attach);
    add(QStringLiteral("btnHis"), QStringLiteral("历史"), Glyph::History);
    add(QStringLiteral("btnRec"), QStringLiteral("记录"), Glyph::Records);
    add(QStringLiteral("FlatSpeedButton1"), QStringLiteral("邮件"), Glyph::Mail);
    add(QStringLiteral("btnSet"), QStringLiteral("设置"), Glyph::Settings);
    add(QStringLiteral("btnShift"), QStringLiteral("换班"), Glyph::Shift);
    row->addStretch(1);

    auto* handle = new QToolButton(m_toolbar);
    handle->setObjectName(QStringLiteral("btnLong"));
    handle->setIcon(QIcon(gripPicture()));
    handle->setIconSize(gripPicture().size());
    handle->setAutoRaise(true);
    handle->setFocusPolicy(Qt::NoFocus);
    handle->setFixedWidth(12);
    handle->setToolTip(QStringLiteral("改变工具栏的高度"));
    handle->setCursor(Qt::SizeVerCursor);
    connect(handle, &QToolButton::clicked, this, [this] {
        toggleToolbarHeight();
        Q_EMIT viewOptionsChanged();
    });

    QToolButton* view = toolButton(QStringLiteral("btnView"), QStringLiteral("查看  "), Glyph::View);
    view->setMenu(m_pmView);
    view->setPopupMode(QToolButton::InstantPopup);

    auto* layout = new QHBoxLayout(m_toolbar);
    layout->setContentsMargins(2, 2, 4, 2);
    layout->setSpacing(2);
    layout->addWidget(handle);
    layout->addWidget(strip, 1);
    layout->addWidget(view);
}

void TfrmComputerManager::viewItemTriggered()
{
    const auto value = [](QActionGroup* group, int fallback) {
        QAction* checked = group->checkedAction();
        return checked != nullptr ? checked->data().toInt() : fallback;
    };
    const int oldMode = m_view.interfaceMode;
    m_view.icon = value(m_styleGroup, m_view.icon);
    m_view.gridline = m_gridLine->isChecked();
    if (QAction* checked = m_refreshGroup->checkedAction()) {
        m_view.refresh = static_cast<int>(m_refreshGroup->actions().indexOf(checked)) + 1;
    }
    m_view.interfaceMode = value(m_interfaceGroup, m_view.interfaceMode);
    if (m_view.interfaceMode != oldMode) {
        m_view.tallToolbar = m_view.interfaceMode == 2;
    }
    m_view.font = value(m_fontGroup, m_view.font);
    applyViewOptions();
    Q_EMIT viewOptionsChanged();
}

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
    m_gridLine->setChecked(m_view.gridline);
    m_refreshGroup->actions().at(m_view.refresh - 1)->setChecked(true);
    check(m_interfaceGroup, m_view.interfaceMode);
    check(m_fontGroup, m_view.font);

    // List style: the details view, or the icon view in one of its forms.
    if (m_view.icon == 4) {
        m_views->setCurrentWidget(m_tree);
    } else {
        m_icons->setViewMode(m_view.icon == 3 ? QListView::IconMode : QListView::ListMode);
        m_icons->setFlow(m_view.icon == 1 ? QListView::TopToBottom : QListView::LeftToRight);
        m_icons->setWrapping(true);
        m_icons->setResizeMode(QListView::Adjust);
        m_icons->setMovement(QListView::Static);
        m_icons->setWordWrap(m_view.icon == 3);
        m_icons->setIconSize(m_view.icon == 3 ? QSize(32, 32) : QSize(16, 16));
        const int lineHeight = m_icons->fontMetrics().height();
        if (m_view.icon == 3) {
            m_icons->setGridSize(QSize(qMax(96, lineHeight * 7), 40 + lineHeight * 2));
        } else if (m_view.icon == 2) {
            m_icons->setGridSize(QSize(qMax(130, lineHeight * 9), qMax(22, lineHeight + 6)));
        } else {
            m_icons->setGridSize(QSize());
            m_icons->setSpacing(2);
        }
        m_views->setCurrentWidget(m_icons);
    }
    m_tree->setProperty("gridLines", m_view.gridline);
    m_tree->viewport()->update();

    static const int pointSizes[] = {9, 12, 14};
    QFont listFont = font();
    listFont.setPointSize(pointSizes[m_view.font - 1]);
    m_tree->setFont(listFont);
    m_icons->setFont(listFont);

    for (QToolButton* btn : std::as_const(m_toolButtons)) {
        if (advancedButtons().contains(btn->objectName())) {
            btn->setVisible(m_view.interfaceMode != 0);
        }
    }
    applyToolbarHeight();

    const int interval = refreshInterval();
    if (interval > 0) {
        m_refreshTimer->start(interval);
    } else {
        m_refreshTimer->stop();
    }
}

int TfrmComputerManager::refreshInterval() const
{
    return m_refreshGroup->actions().at(m_view.refresh - 1)->data().toInt();
}

void TfrmComputerManager::toggleToolbarHeight()
{
    m_view.tallToolbar = !m_view.tallToolbar;
    applyToolbarHeight();
}

int TfrmComputerManager::toolbarButtonHeight() const
{
    return m_view.tallToolbar ? TallButton : ShortButton;
}

void TfrmComputerManager::applyToolbarHeight()
{
    const bool tall = m_view.tallToolbar;
    m_toolbar->setFixedHeight(tall ? TallToolbar : ShortToolbar);
    const QSize iconSize = tall ? QSize(40, 40) : QSize(18, 18);
    for (QToolButton* btn : std::as_const(m_toolButtons)) {
        btn->setIconSize(iconSize);
        btn->setFixedHeight(toolbarButtonHeight());
        btn->setMinimumWidth(tall ? 60 : 42);
    }
    if (auto* handle = m_toolbar->findChild<QToolButton*>(QStringLiteral("btnLong"))) {
        handle->setFixedHeight(toolbarButtonHeight());
    }
}

} // namespace brenvik
