#include "server/ui/TfrmServerMain.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/dialogs/Dialogs.h"
#include "common/platform/Launcher.h"
#include "server/room/ComputerList.h"
#include "server/settings/PayOffList.h"
#include "server/shell/MainBarRules.h"
#include "server/ui/ServerLockScreen.h"
#include "server/ui/TfrmComputerManager.h"
#include "server/ui/TfrmLogin.h"
#include "server/ui/TfrmSet.h"
#include "server/ui/ViewSettings.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcMainBar, "brenvik.server.mainbar")

namespace brenvik {

namespace {

constexpr int BarHeight = 26;
constexpr int TimerIntervalMs = 30000;
// From a refresh to its status request.
constexpr int StatusRequestWaitMs = 300;

QString quoted(const QString& argument)
{
    // QProcess::splitCommand reads three quotes inside quotes as one quote.
    return u'"' + QString(argument).replace(u'"', QStringLiteral("\"\"\"")) + u'"';
}

} // namespace

TfrmServerMain::TfrmServerMain(Services services, Registry& registry, ComputerList& computers,
                               const RoomKeys::Loaded& keys, Paths paths, TfrmComputerManager& mainWindow,
                               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_services(std::move(services))
    , m_registry(registry)
    , m_computers(computers)
    , m_paths(std::move(paths))
    , m_mainWindow(mainWindow)
    , m_network({m_services.clock, m_services.dialogs, m_services.sound, m_services.hostName}, computers, keys,
                m_paths.dataFolder)
    , m_startup(m_services.launcher)
{
    setObjectName(QStringLiteral("frmServerMain"));
    setWindowTitle(QStringLiteral("Brenvik网管软件服务器端"));

    // The menu panel of the strip: what the bar offers while it is visible.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlMenu"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    auto* title = new QLabel(QStringLiteral("Brenvik网管软件服务器端"), panel);
    row->addWidget(title);
    row->addStretch();
    m_lockAction = new QAction(QStringLiteral("锁定计算机(&L)"), this);
    m_lockAction->setObjectName(QStringLiteral("L1"));
    m_settingsAction = new QAction(QStringLiteral("可选项设置(&T)..."), this);
    m_settingsAction->setObjectName(QStringLiteral("N5"));
    for (QAction* action : {m_lockAction, m_settingsAction}) {
        auto* button = new QToolButton(panel);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        row->addWidget(button);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    connect(m_lockAction, &QAction::triggered, this, &TfrmServerMain::L1Click);
    connect(m_settingsAction, &QAction::triggered, this, [this] { N5Click(); });

    m_lockScreen = std::make_unique<ServerLockScreen>(m_services.dialogs, QString());

    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setInterval(TimerIntervalMs);
    connect(&m_timer1, &QTimer::timeout, this, &TfrmServerMain::Timer1Timer);
    connect(&m_network, &ServerMain::statusText, &m_mainWindow, &TfrmComputerManager::setStatusText);

    m_statusRequest.setObjectName(QStringLiteral("StatusRequestWait"));
    m_statusRequest.setSingleShot(true);
    m_statusRequest.setInterval(StatusRequestWaitMs);
    connect(&m_statusRequest, &QTimer::timeout, this,
            [this] { m_network.BroadcastToAll(QStringLiteral("命令：返回状态")); });
    connect(&m_mainWindow, &TfrmComputerManager::memoLeft, this, &TfrmServerMain::saveMemoIfModified);
    // Every change of the view is kept at once.
    connect(&m_mainWindow, &TfrmComputerManager::viewOptionsChanged, this, [this] {
        if (!ViewSettings::save(m_registry, m_mainWindow)) {
            qCWarning(lcMainBar) << "view options could not be saved:" << m_registry.problem();
        }
    });
}

TfrmServerMain::~TfrmServerMain()
{
    m_timer1.stop();
    m_statusRequest.stop();
    m_network.Withdraw();
    m_startup.unloadAll();
    if (m_viewRestored && ViewSettings::columnsChanged(m_restoredColumns, m_mainWindow.columnWidths())) {
        ViewSettings::save(m_registry, m_mainWindow);
    }
}

bool TfrmServerMain::create()
{
    // Initial values (the settings' own defaults) and no operator yet.
    m_settings = ServerSettings();
    m_operators = OperatorList();
    m_payOff.clear();
    m_operatorName.clear();
    m_mainWindow.setShiftEnabled(false);

    if (m_registry.keyExists(RegistryKeys::server())) {
        m_settings = ServerSettings::load(m_registry);
        readOperators();
        if (!m_operators.isEmpty()) {
            if (!logOn(false)) {
                return false;
            }
        }
    }
    m_lockScreen->setUnlockPassword(m_settings.computerUnlockPassword);
    m_network.setSettings(m_settings);
    m_payOff = PayOffList::load(m_paths.dataFolder);
    m_unlockMenuVisible = m_settings.unlockMenu;
    m_taskMenuVisible = m_settings.taskMenu;
    m_runMenuVisible = m_settings.runMenu;
    m_mainWindow.setOptionalCommands(m_unlockMenuVisible, m_taskMenuVisible, m_runMenuVisible);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(0, 0, screen->geometry().width(), BarHeight);
    }
    m_network.Announce();
    m_network.BroadcastToAll(QStringLiteral("又一个服务器版本进来了。"));
    m_network.BroadcastToAll(QStringLiteral("命令：返回状态"));

    m_restoredColumns = ViewSettings::restore(m_registry, m_mainWindow);
    m_viewRestored = true;
    m_startup.run(m_registry);
    Timer1Timer();
    m_timer1.start();
    return true;
}

void TfrmServerMain::readOperators()
{
    m_operators = OperatorList::load(m_registry);
}

bool TfrmServerMain::logOn(bool change)
{
    TfrmLogin login(m_operators, m_services.dialogs, &m_mainWindow);
    if (change) {
        login.prepareForChange();
    }
    if (login.exec() != QDialog::Accepted || login.confirmedIndex() < 0) {
        return false;
    }
    if (login.passwordUpgraded() && !m_operators.save(m_registry, m_services.clock)) {
        qCWarning(lcMainBar) << "the operator's new password hash could not be saved:" << m_registry.problem();
    }
    const Operator& confirmed = m_operators.operators().at(login.confirmedIndex());
    m_mainWindow.setShiftEnabled(true);
    if (change) {
        m_mainWindow.applyShiftRights(confirmed.rights);
        writeEvent(QStringLiteral("服务端正常退出"));
    } else {
        m_mainWindow.applyStartupRights(confirmed.rights);
    }
    m_operatorName = confirmed.name;
    m_mainWindow.setOperatorName(m_operatorName);
    if (change) {
        writeEvent(QStringLiteral("用户登陆"));
    }
    Q_EMIT operatorChanged(m_operatorName);
    return true;
}

bool TfrmServerMain::changeOperator()
{
    if (m_operators.isEmpty()) {
        return false;
    }
    if (!logOn(true)) {
        m_mainWindow.statusBar()->showMessage(QStringLiteral("密码不对"), 10000);
        return false;
    }
    return true;
}

bool TfrmServerMain::computerLocked() const
{
    return m_lockScreen->locked();
}

void TfrmServerMain::L1Click()
{
    m_lockScreen->setUnlockPassword(m_settings.computerUnlockPassword);
    m_lockScreen->lock();
}

bool TfrmServerMain::checkPassword(QString& stored, const QString& typed)
{
    const PasswordHash::Check check = PasswordHash::verify(stored, typed);
    if (check.matches && check.needsRehash) {
        stored = PasswordHash::hash(typed);
        persistSettings();
    }
    return check.matches;
}

void TfrmServerMain::persistSettings()
{
    if (!m_settings.save(m_registry, m_services.clock)) {
        qCWarning(lcMainBar) << "settings could not be saved:" << m_registry.problem();
    }
}

bool TfrmServerMain::N5Click()
{
    if (!m_settings.settingsPassword.isEmpty()) {
        const QString answer =
            m_services.dialogs.askText(QStringLiteral("请输入进入设置程序密码:"), Dialogs::InputMode::Password);
        if (answer == Dialogs::cancelledText()) {
            return false;
        }
        if (!checkPassword(m_settings.settingsPassword, answer)) {
            m_services.dialogs.message(QStringLiteral("密码错误."), QStringLiteral("错误"), Dialogs::Icon::Error,
                                       Dialogs::Buttons::Ok);
            return false;
        }
    }
    SetContext context{m_settings,
                       m_operators,
                       m_payOff,
                       m_registry,
                       m_services.clock,
                       m_services.dialogs,
                       m_services.autostart,
                       m_services.sessionProgram,
                       m_paths.dataFolder,
                       m_paths.programPath,
                       m_unlockMenuVisible,
                       m_runMenuVisible,
                       [this] {
                           for (int i = 0; i < m_computers.count(); ++i) {
                               if (m_computers.at(i).inSession()) {
                                   return true;
                               }
                           }
                           return false;
                       }};
    TfrmSet dialog(context, &m_mainWindow);
    const bool changed = dialog.exec() == QDialog::Accepted;
    if (changed) {
        m_network.setSettings(m_settings);
        m_lockScreen->setUnlockPassword(m_settings.computerUnlockPassword);
        // "TaskMenu" takes effect at the next start; the other two at once.
        m_unlockMenuVisible = dialog.unlockMenuVisible();
        m_runMenuVisible = dialog.runMenuVisible();
        m_mainWindow.setOptionalCommands(m_unlockMenuVisible, m_taskMenuVisible, m_runMenuVisible);
        Q_EMIT settingsChanged();
    }
    writeEvent(changed ? QStringLiteral("进入设置程序并进行了修改") : QStringLiteral("进入设置程序但没做修改"));
    return changed;
}

void TfrmServerMain::Timer1Timer()
{
    m_mainWindow.setStatusText(3, MainBarRules::clockText(m_services.clock.now().time()));
    m_mainWindow.setStatusText(
        4, MainBarRules::addressText(m_services.localAddress ? m_services.localAddress() : QString()));
    if (m_supervise) {
        m_supervise();
    }
}

bool TfrmServerMain::confirmExitPassword()
{
    if (m_settings.exitPassword.isEmpty()) {
        return true;
    }
    const QString answer = m_services.dialogs.askText(QStringLiteral("请输入退出密码"), Dialogs::InputMode::Password);
    if (answer == Dialogs::cancelledText()) {
        return false;
    }
    if (!checkPassword(m_settings.exitPassword, answer)) {
        m_services.dialogs.message(QStringLiteral("密码错误。"), QStringLiteral("Mimbo告诉您"), Dialogs::Icon::Warning,
                                   Dialogs::Buttons::Ok);
        return false;
    }
    return true;
}

void TfrmServerMain::remindBackup()
{
    const QDate today = m_services.clock.now().date();
    if (!MainBarRules::backupDue(m_settings.backupReminder, m_settings.lastBackupDay, today)) {
        return;
    }
    if (!m_services.dialogs.question(QStringLiteral("预定的数据备份时间到，是否要进行备份？"),
                                     QStringLiteral("询问"))) {
        return;
    }
    m_settings.lastBackupDay = static_cast<qint32>(DateTime::epoch().daysTo(today));
    if (!m_registry.writeInteger(RegistryKeys::server(), QStringLiteral("LastDate"), m_settings.lastBackupDay)) {
        qCWarning(lcMainBar) << "the back-up day could not be saved:" << m_registry.problem();
    }
    startBackup();
}

void TfrmServerMain::startBackup()
{
    const QFileInfo program(m_paths.backupProgram);
    if (!program.isFile() || !program.isExecutable() ||
        !m_services.launcher
             .runCommandLine(quoted(program.absoluteFilePath()) + QStringLiteral(" --data-dir ") +
                             quoted(m_paths.dataFolder))
             .ok()) {
        m_services.dialogs.message(QStringLiteral("无法打开资源备份功能"), QStringLiteral("错误"), Dialogs::Icon::Error,
                                   Dialogs::Buttons::Ok);
    }
}

bool TfrmServerMain::endSessionQuery()
{
    if (computerLocked() || !confirmExitPassword()) {
        return false;
    }
    saveMemoIfModified();
    saveStatesForExit();
    return true;
}

void TfrmServerMain::writeEvent(const QString& event)
{
    if (m_writeEvent) {
        m_writeEvent(m_operatorName, event);
    }
}

} // namespace brenvik
