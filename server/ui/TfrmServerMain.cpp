/*
 * Handles the operator-facing commands of the top bar: log-on, change of operator, counter lock,
 * settings and leaving. Each decision is delegated to ServerCore: whether a log-on is needed,
 * password checks, the event log and the back-up state. The ServerLockScreen is created once and
 * its unlock password is refreshed from the settings before each lock and after settings change.
 * The main window's requests for a shift, settings or a lock are routed to the same handlers as
 * the bar's own actions.
 */
#include "server/ui/TfrmServerMain.h"

#include "common/dialogs/Dialogs.h"
#include "server/core/ServerCore.h"
#include "server/room/ComputerList.h"
#include "server/ui/ServerLockScreen.h"
#include "server/ui/TfrmComputerManager.h"
#include "server/ui/TfrmLogin.h"
#include "server/ui/TfrmSet.h"
#include "ui_TfrmServerMain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>

namespace brenvik {

namespace {

constexpr int BarHeight = 26;

} // namespace

TfrmServerMain::TfrmServerMain(ServerCore& core, Services services, TfrmComputerManager& mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_core(core)
    , m_services(std::move(services))
    , m_mainWindow(mainWindow)
    , ui(std::make_unique<Ui::TfrmServerMain>())
{
    ui->setupUi(this);
    ui->btnL1->setDefaultAction(ui->L1);
    ui->btnN5->setDefaultAction(ui->N5);
    connect(ui->L1, &QAction::triggered, this, &TfrmServerMain::L1Click);
    connect(ui->N5, &QAction::triggered, this, [this] { N5Click(); });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The bar spans the full width of the primary screen at BarHeight pixels tall. Without a
        // primary screen, the geometry from the form stays.
        setGeometry(0, 0, screen->geometry().width(), BarHeight);
    }
    m_lockScreen = std::make_unique<ServerLockScreen>(m_services.dialogs, m_core.settings().computerUnlockPassword);

    connect(&m_mainWindow, &TfrmComputerManager::shiftRequested, this, [this] { changeOperator(); });
    connect(&m_mainWindow, &TfrmComputerManager::settingsRequested, this, [this] { N5Click(); });
    connect(&m_mainWindow, &TfrmComputerManager::lockCounterRequested, this, &TfrmServerMain::L1Click);
}

TfrmServerMain::~TfrmServerMain() = default;

bool TfrmServerMain::runLogOn(bool change)
{
    TfrmLogin login(m_core.operators(), m_services.dialogs, &m_mainWindow);
    if (change) {
        login.prepareForChange();
    }
    // An accepted dialog without a confirmed operator still counts as a failed log-on.
    if (login.exec() != QDialog::Accepted || login.confirmedIndex() < 0) {
        return false;
    }
    m_core.logOn(login.confirmedIndex(), change, login.passwordUpgraded());
    return true;
}

bool TfrmServerMain::logOn()
{
    // With no log-on needed, start-up goes on without showing the dialog.
    return !m_core.needsLogOn() || runLogOn(false);
}

bool TfrmServerMain::changeOperator()
{
    if (!m_core.needsLogOn()) {
        // No log-on needed means there is no operator to change, and no message is shown.
        return false;
    }
    if (!runLogOn(true)) {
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
    // Re-read on every lock, so a changed setting applies even if the settings dialog was not
    // used.
    m_lockScreen->setUnlockPassword(m_core.settings().computerUnlockPassword);
    m_lockScreen->lock();
}

bool TfrmServerMain::N5Click()
{
    // An empty settings password opens the dialog without asking.
    if (!m_core.settings().settingsPassword.isEmpty()) {
        const QString answer =
            m_services.dialogs.askText(QStringLiteral("请输入进入设置程序密码:"), Dialogs::InputMode::Password);
        if (answer == Dialogs::cancelledText()) {
            // A cancel or a wrong password returns before the dialog opens and writes no event.
            return false;
        }
        if (!m_core.checkPassword(&ServerSettings::settingsPassword, answer)) {
            m_services.dialogs.message(QStringLiteral("密码错误."), QStringLiteral("错误"), Dialogs::Icon::Error,
                                       Dialogs::Buttons::Ok);
            return false;
        }
    }
    TfrmSet dialog(m_core, m_services.dialogs, &m_mainWindow);
    const bool changed = dialog.exec() == QDialog::Accepted;
    if (changed) {
        m_lockScreen->setUnlockPassword(m_core.settings().computerUnlockPassword);
    }
    // The event is written whether or not the settings were changed; only its text differs.
    m_core.writeEvent(changed ? QStringLiteral("进入设置程序并进行了修改") : QStringLiteral("进入设置程序但没做修改"));
    return changed;
}

bool TfrmServerMain::confirmExitPassword()
{
    // No exit password set means leaving is allowed without a prompt.
    if (m_core.settings().exitPassword.isEmpty()) {
        return true;
    }
    const QString answer = m_services.dialogs.askText(QStringLiteral("请输入退出密码"), Dialogs::InputMode::Password);
    if (answer == Dialogs::cancelledText()) {
        return false;
    }
    if (!m_core.checkPassword(&ServerSettings::exitPassword, answer)) {
        m_services.dialogs.message(QStringLiteral("密码错误。"), QStringLiteral("Mimbo告诉您"), Dialogs::Icon::Warning,
                                   Dialogs::Buttons::Ok);
        return false;
    }
    return true;
}

void TfrmServerMain::remindBackup()
{
    if (!m_core.backupDue() || !m_services.dialogs.question(QStringLiteral("预定的数据备份时间到，是否要进行备份？"),
                                                            QStringLiteral("询问"))) {
        return;
    }
    // The day is recorded before the back-up starts, so a back-up that fails to start still counts
    // as today's.
    m_core.recordBackupDay();
    if (const Result<> started = m_core.startBackup(); !started) {
        m_services.dialogs.message(started.error(), QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
}

bool TfrmServerMain::endSessionQuery()
{
    // A locked counter refuses before any password is asked. The memo is saved before the exit
    // states, which take its text.
    if (computerLocked() || !confirmExitPassword()) {
        return false;
    }
    m_mainWindow.saveMemoIfModified();
    m_core.saveStatesForExit(m_mainWindow.memoText());
    return true;
}

} // namespace brenvik
