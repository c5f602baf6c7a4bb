/*
 * Builds the server from the platform services and options and runs its start-up and shutdown. The
 * constructor creates the ServerCore. start() then claims the data folder, loads settings, creates
 * the splash, the main window and the main bar, and asks the operator to log on. After a
 * successful log-on it opens the network, restores the view, computer states and memo, installs
 * the close and session guards, and opens the data source. confirmExit() and endNow() both write
 * the exit event, save states and set m_ended. The destructor saves changed column widths and then
 * tears down the windows before the core.
 */
#include "server/app/ServerApp.h"

#include "common/Registry.h"
#include "common/dialogs/Dialogs.h"
#include "server/core/ServerCore.h"
#include "server/shell/ServerMain.h"
#include "server/ui/TfrmComputerManager.h"
#include "server/ui/TfrmServerMain.h"
#include "server/ui/TfrmSplash.h"
#include "server/ui/ViewSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSessionManager>

// Used only for the warning when the view options cannot be saved.
Q_LOGGING_CATEGORY(lcApp, "brenvik.server.app")

namespace brenvik {

namespace {

const QString AppTitle = QStringLiteral("Brenvik网管软件服务端");

} // namespace

// The core is built from m_platform and m_options, not from the moved-from parameters. This works
// because the header declares both members before m_core, so they are initialized first.
ServerApp::ServerApp(Platform platform, Options options, QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_options(std::move(options))
    , m_core(std::make_unique<ServerCore>(ServerCore::Platform{m_platform.clock, m_platform.sound, m_platform.hostName,
                                                               m_platform.launcher, m_platform.dataSourceErrors,
                                                               m_platform.localAddress, m_platform.autostart,
                                                               m_platform.sessionProgram},
                                          ServerCore::Options{m_options.dataFolder, m_options.backupProgram,
                                                              m_options.nameOverride, m_options.programPath}))
{
    // Shown once the event that raised them has been handled, never in the
    // middle of handling a datagram.
    connect(m_core.get(), &ServerCore::problem, this, &ServerApp::showProblem, Qt::QueuedConnection);
}

ServerApp::~ServerApp()
{
    // Widths are compared only after start() has restored the view. A start that failed earlier
    // therefore never writes its default layout over the stored one, and unchanged widths are not
    // written again.
    if (m_mainWindow && m_viewRestored &&
        ViewSettings::columnsChanged(m_restoredColumns, m_mainWindow->columnWidths())) {
        ViewSettings::save(m_core->registry(), *m_mainWindow);
    }
    // The windows go before the core they show; the core withdraws from the
    // network as it goes.
    m_mainBar.reset();
    // The main bar is created with a reference to the main window, so it is released first.
    m_mainWindow.reset();
    m_core.reset();
}

void ServerApp::showProblem(const QString& title, const QString& text, bool error)
{
    // Core problems arrive here through the queued connection; the error flag chooses between the
    // error and warning icons.
    m_platform.dialogs.message(text, title, error ? Dialogs::Icon::Error : Dialogs::Icon::Warning,
                               Dialogs::Buttons::Ok);
}

ServerApp::Start ServerApp::start()
{
    // A false result means another server holds the data folder. The return comes before any
    // window or network exists.
    if (!m_core->claimDataFolder()) {
        m_platform.dialogs.message(QStringLiteral("服务器已经在运行了。"), AppTitle, Dialogs::Icon::Warning,
                                   Dialogs::Buttons::Ok);
        return Start::AlreadyRunning;
    }
    // A settings problem is only reported; start-up carries on.
    if (const QString problem = m_core->loadSettings(); !problem.isEmpty()) {
        m_platform.dialogs.message(problem, AppTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    }
    // Queued, so the report is shown after the network has finished handling the datagram that
    // carried it.
    connect(
        &m_core->network(), &ServerMain::taskEndReported, this,
        [this](const QString&, const QString& text) {
            m_platform.dialogs.inform(text, QStringLiteral("Mimbo向您报告"));
        },
        Qt::QueuedConnection);

    if (m_options.splash) {
        m_splash = std::make_unique<TfrmSplash>();
        m_splash->show();
        m_splash->setStep(QStringLiteral("正在初始化界面……"));
    }
    m_mainWindow = std::make_unique<TfrmComputerManager>(
        *m_core, TfrmComputerManager::Services{m_platform.dialogs, m_platform.launcher, m_options.printer});
    m_mainBar = std::make_unique<TfrmServerMain>(*m_core, TfrmServerMain::Services{m_platform.dialogs}, *m_mainWindow);
    // With no operator to answer, a needed log-on is refused outright instead of opening a window
    // nobody can close. The splash is removed first so it does not stay over the dialog.
    if (m_core->needsLogOn() && !m_options.operatorPresent) {
        m_splash.reset();
        m_platform.dialogs.message(QStringLiteral("没有图形界面，操作员无法登录。"), AppTitle, Dialogs::Icon::Error,
                                   Dialogs::Buttons::Ok);
        return Start::LogOnFailed;
    }
    if (!m_mainBar->logOn()) {
        m_splash.reset();
        return Start::LogOnFailed;
    }
    // The network is opened only after the operator log-on has been confirmed.
    m_core->openNetwork();
    m_restoredColumns = ViewSettings::restore(m_core->registry(), *m_mainWindow);
    // From here on, the destructor compares the current column widths against m_restoredColumns.
    m_viewRestored = true;
    // Every change of the view is kept at once.
    connect(m_mainWindow.get(), &TfrmComputerManager::viewOptionsChanged, this, [this] {
        if (!ViewSettings::save(m_core->registry(), *m_mainWindow)) {
            qCWarning(lcApp) << "view options could not be saved:" << m_core->registry().problem();
        }
    });

    m_core->restoreComputerStates();
    const QString memo = m_core->loadMemo();
    m_mainWindow->setMemoText(memo);
    m_mainWindow->setMemoShown(!memo.isEmpty());

    // Once m_ended is set by confirmExit() or endNow(), the window closes without asking again.
    m_mainWindow->setCloseGuard([this] { return m_ended || confirmExit(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            // The main bar may refuse a system logout or shutdown. The request can only be
            // cancelled when the session manager allows interaction; otherwise the session ends
            // anyway.
            if (!m_mainBar->endSessionQuery() && manager.allowsInteraction()) {
                manager.cancel();
            }
        });
    }

    if (m_splash) {
        m_splash->setStep(QStringLiteral("正在连接数据库，请稍等……"));
    }
    m_core->openDataSource();

    if (m_splash) {
        m_splash->setStep(QStringLiteral("正在初始化插件，即将完成……"));
    }
    // The splash is destroyed whether or not it exists, and before the main window is shown.
    m_splash.reset();
    if (m_options.showMainWindow) {
        m_mainWindow->showMaximized();
    }
    return Start::Running;
}

bool ServerApp::confirmExit()
{
    // The memo is saved before the question, so it is kept even when the operator chooses to stay.
    m_mainWindow->saveMemoIfModified();
    if (!m_platform.dialogs.question(QStringLiteral("是否真要离开我？"), QStringLiteral("Mimbo依依不舍地说"))) {
        return false;
    }
    if (!m_mainBar->confirmExitPassword()) {
        return false;
    }
    m_mainBar->remindBackup();
    m_core->writeEvent(QStringLiteral("服务端正常退出"));
    m_core->saveStatesForExit(m_mainWindow->memoText());
    // Set only after every confirmation has passed, so a declined exit leaves the close guard
    // asking again next time.
    m_ended = true;
    return true;
}

void ServerApp::endNow()
{
    // Does nothing after a confirmed exit, or when start() returned before the main bar was
    // created.
    if (m_ended || !m_mainBar) {
        return;
    }
    m_ended = true;
    m_mainWindow->saveMemoIfModified();
    m_core->writeEvent(QStringLiteral("服务端正常退出"));
    m_core->saveStatesForExit(m_mainWindow->memoText());
}

} // namespace brenvik
