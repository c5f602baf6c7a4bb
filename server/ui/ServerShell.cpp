/*
 * Builds Server in a fixed order and tears it down. start() first takes the instance lock of the
 * data folder, then reads the registry and room keys and builds the computer list, the main window
 * and the main bar; only after the main bar's create() succeeds are the saved computer states
 * loaded, the session windows built and the commands connected, and last the data source is opened
 * and handed to the member cards. The lambdas given to the session windows and client requests
 * reach the network and settings through m_mainBar at call time. endNow() does nothing once
 * m_ended is set, and the close guard stops asking after it.
 */
#include "server/ui/ServerShell.h"

#include "common/Clock.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "common/db/DataSourceErrorReporter.h"
#include "common/db/Database.h"
#include "common/db/EventLog.h"
#include "common/dialogs/Dialogs.h"
#include "common/platform/Launcher.h"
#include "server/billing/TimeFee.h"
#include "server/charges/AttachBill.h"
#include "server/members/MemberCard.h"
#include "server/room/ClientRequests.h"
#include "server/room/ComputerList.h"
#include "server/room/ComputerStateFile.h"
#include "server/room/SessionCharges.h"
#include "server/room/SessionStart.h"
#include "server/shell/InstanceLock.h"
#include "server/ui/TfrmAtt.h"
#include "server/ui/TfrmComputerManager.h"
#include "server/ui/TfrmFujia.h"
#include "server/ui/TfrmServerMain.h"
#include "server/ui/TfrmSplash.h"
#include "server/ui/TfrmStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSessionManager>

namespace brenvik {

namespace {

// Title of the start-up warnings and of the state-file error.
const QString AppTitle = QStringLiteral("Brenvik网管软件服务端");

} // namespace

ServerShell::ServerShell(Platform platform, Options options, QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_options(std::move(options))
{}

ServerShell::~ServerShell()
{
    // The session windows go first; the main bar withdraws from the network
    // before the main window goes.
    m_start.reset();
    m_priceList.reset();
    m_mainBar.reset();
    m_mainWindow.reset();
    // m_database goes after m_mainBar, whose event writer reaches it through writeEvent().
    m_database.reset();
}

Database* ServerShell::database()
{
    // A database that exists but failed to open reads as null, so callers need only one check.
    return m_database && m_database->isOpen() ? m_database.get() : nullptr;
}

ClientRequestHandler& ServerShell::clientRequests()
{
    // Dereferences m_requests unchecked: valid only after start() has passed
    // createSessionWindows().
    return *m_requests;
}

ServerShell::Start ServerShell::start()
{
    // Kept as a member rather than a local so the lock outlives start(); a second Server on the
    // same folder fails acquire() and stops before any window exists.
    m_instance = std::make_unique<InstanceLock>(m_options.dataFolder);
    if (!m_instance->acquire()) {
        m_platform.dialogs.message(QStringLiteral("服务器已经在运行了。"), AppTitle, Dialogs::Icon::Warning,
                                   Dialogs::Buttons::Ok);
        return Start::AlreadyRunning;
    }
    m_registry = std::make_unique<Registry>(DataFolder::registryFile(m_options.dataFolder));
    // A registry problem is only reported; start-up continues.
    if (m_registry->status() != Registry::Status::Ok) {
        m_platform.dialogs.message(m_registry->problem(), AppTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    }
    m_keys = RoomKeys::loadOrCreateServerKeys(m_options.dataFolder);
    m_computers = std::make_unique<ComputerList>();

    if (m_options.splash) {
        m_splash = std::make_unique<TfrmSplash>();
        m_splash->show();
        m_splash->setStep(QStringLiteral("正在初始化界面……"));
    }
    // The main window is built before the main bar, which takes it by reference.
    m_mainWindow = std::make_unique<TfrmComputerManager>(*m_computers);
    m_mainBar = std::make_unique<TfrmServerMain>(
        TfrmServerMain::Services{m_platform.clock, m_platform.dialogs, m_platform.sound, m_platform.hostName,
                                 m_platform.launcher, m_platform.autostart, m_platform.sessionProgram,
                                 m_platform.localAddress},
        *m_registry, *m_computers, m_keys,
        TfrmServerMain::Paths{m_options.dataFolder, m_options.programPath, m_options.backupProgram}, *m_mainWindow);
    m_mainBar->setComputerNameOverride(m_options.nameOverride);
    // Events the main bar logs go through writeEvent(), which drops them until openDataSource()
    // has created m_database.
    m_mainBar->setEventWriter(
        [this](const QString& operatorName, const QString& event) { writeEvent(operatorName, event); });
    // A failed log-on drops the splash and returns before states, session windows or the data
    // source are set up, leaving those members null.
    if (!m_mainBar->create()) {
        m_splash.reset();
        return Start::LogOnFailed;
    }
    // States load after create(), because resending sessions uses the main bar's network.
    loadComputerStates();
    m_mainBar->loadMemo();
    createSessionWindows();
    connectCommands();

    if (m_splash) {
        m_splash->setStep(QStringLiteral("正在连接数据库，请稍等……"));
    }
    openDataSource();
    // database() is null here when opening failed, and the member cards then get null.
    m_memberCards->setDatabase(database());

    if (m_splash) {
        m_splash->setStep(QStringLiteral("正在初始化插件，即将完成……"));
    }
    // The splash goes before the main window is shown maximised.
    m_splash.reset();
    if (m_options.showMainWindow) {
        m_mainWindow->showMaximized();
    }
    return Start::Running;
}

void ServerShell::loadComputerStates()
{
    QString error;
    if (!ComputerStateFile::load(*m_computers, m_options.dataFolder, &error)) {
        m_platform.dialogs.message(error, AppTitle, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
    // The clients learn again that their sessions run.
    for (int i = 0; i < m_computers->count(); ++i) {
        const ComputerEntry& row = m_computers->at(i);
        if (row.inSession()) {
            // Each computer still in a session gets its start commands sent again through the main
            // bar's network.
            SessionStart::resend(row, [this](const QString& pc, const QStringList& lines) {
                m_mainBar->network().sendCommand(pc, lines);
            });
        }
    }
}

void ServerShell::createSessionWindows()
{
    // MemberCard starts with no database; start() sets it once the data source has been opened.
    m_memberCards = std::make_unique<MemberCard>(nullptr, m_mainBar->settings(), m_platform.clock);
    m_start = std::make_unique<TfrmStart>(
        StartContext{
            *m_computers, m_mainBar->settings(), *m_registry, *m_memberCards, m_platform.dialogs, m_platform.clock,
            [this](const QString& pc, const QStringList& lines) { m_mainBar->network().sendCommand(pc, lines); },
            [this] { m_mainBar->saveComputerStates(); }, m_options.printer, &m_platform.dataSourceErrors},
        m_mainWindow.get());
    m_priceList = std::make_unique<TfrmFujia>(m_options.dataFolder, m_platform.dialogs, m_mainWindow.get());
    m_requests = std::make_unique<ClientRequests>(ClientRequests::Context{
        *m_computers, m_mainBar->settings(), *m_memberCards, m_platform.clock, m_options.dataFolder,
        [this](const QString& pc, const QStringList& lines) { m_mainBar->network().sendCommand(pc, lines); },
        [this] { m_mainBar->saveComputerStates(); },
        [this] {
            return m_mainBar->payOffComputers();
        }});
    // Installed only now, so client requests reach a handler whose member cards and settings
    // already exist.
    m_mainBar->network().setRequestHandler(m_requests.get());

    // What a running row costs so far, and its bill, for the information panel.
    m_mainWindow->setClock(m_platform.clock);
    // Charges are computed afresh on each call from the current settings and clock, so a settings
    // change needs nothing rebuilt.
    m_mainWindow->setCharges([this](const ComputerEntry& row) {
        return SessionCharges::of(row, FeeInputs::from(m_mainBar->settings()), m_mainBar->payOffComputers(),
                                  m_options.dataFolder, m_platform.clock.now());
    });
    m_mainWindow->setMemberCardLookup([this](const QString& cardId) -> std::optional<MemberCardInfo> {
        std::optional<MemberCard::Info> card;
        // card stays empty unless find() sets it, so any failed lookup reads as no card.
        guardDataSource(m_platform.dataSourceErrors, [&] { card = m_memberCards->find(cardId); });
        if (!card) {
            return std::nullopt;
        }
        return MemberCardInfo{card->vail.date(), card->jishi, card->remain, card->status, card->memo};
    });
}

void ServerShell::openDataSource()
{
    // The connection settings come from the registry and the data folder.
    m_database = std::make_unique<Database>(DataSourceSettings::load(*m_registry, m_options.dataFolder));
    // A data source that cannot be opened is shown; Server goes on without it.
    guardDataSource(m_platform.dataSourceErrors, [this] { m_database->open(); });
}

void ServerShell::writeEvent(const QString& operatorName, const QString& event)
{
    // Before openDataSource() there is no database, and events are dropped.
    if (!m_database) {
        return;
    }
    guardDataSource(m_platform.dataSourceErrors, [&] {
        // A source that failed to open at start-up is tried again on each event.
        if (!m_database->isOpen()) {
            m_database->open();
        }
        WriteEventLog(*m_database, operatorName, m_platform.clock, event, QStringLiteral("成功"), Money());
    });
}

void ServerShell::connectCommands()
{
    connect(m_mainWindow.get(), &TfrmComputerManager::commandRequested, this, &ServerShell::command);
    connect(m_mainWindow.get(), &TfrmComputerManager::startRequested, this,
            [this](const QStringList& names) { m_start->startSession(names); });
    // Once m_ended is set the window closes without asking again, as after endNow() or a confirmed
    // exit.
    m_mainWindow->setCloseGuard([this] { return m_ended || confirmExit(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            // When the system ends the session, endSessionQuery() may veto it, but the logout is
            // cancelled only if the session manager allows interaction.
            if (!m_mainBar->endSessionQuery() && manager.allowsInteraction()) {
                manager.cancel();
            }
        });
    }
}

void ServerShell::command(const QString& name)
{
    // Commands arrive by object name; a menu entry and a button for the same action share a
    // branch, and unknown names are ignored.
    if (name == QStringLiteral("mnuLogin") || name == QStringLiteral("btnShift")) {
        m_mainBar->changeOperator();
    } else if (name == QStringLiteral("T2") || name == QStringLiteral("btnSet")) {
        m_mainBar->N5Click();
    } else if (name == QStringLiteral("mnuLockComputer")) {
        m_mainBar->L1Click();
    } else if (name == QStringLiteral("btnRefresh")) {
        m_mainBar->refreshComputers();
    } else if (name == QStringLiteral("btnVir") || name == QStringLiteral("mnuVirtual")) {
        m_mainBar->addVirtualComputers();
    } else if (name == QStringLiteral("mnuDelete")) {
        m_mainBar->deleteSelectedComputers();
    } else if (name == QStringLiteral("mnuChangeTime")) {
        // Only the first selected computer is used; with none, value(0) gives an empty name.
        m_start->changeSession(m_mainWindow->selectedNames().value(0));
    } else if (name == QStringLiteral("mnuReopen")) {
        m_start->reopenSession(m_mainWindow->selectedNames().value(0));
    } else if (name == QStringLiteral("mnuAttach") || name == QStringLiteral("lblLink2")) {
        // The bill opens only with a selection, and the information panel is refreshed after
        // openBill() returns so new charges show.
        if (const QString pc = m_mainWindow->selectedNames().value(0); !pc.isEmpty()) {
            TfrmAtt::openBill(m_options.dataFolder, pc, m_priceList->priceList(), m_platform.dialogs,
                              m_mainWindow.get());
            m_mainWindow->updateInfoPanel();
        }
    } else if (name == QStringLiteral("E1") || name == QStringLiteral("btnAtt")) {
        m_priceList->exec();
    } else if (name == QStringLiteral("mnuBackup")) {
        m_mainBar->startBackup();
    } else if (name == QStringLiteral("A2")) {
        m_platform.dialogs.about(QStringLiteral("Quorlix专业版服务端"));
    } else if (name == QStringLiteral("Q1")) {
        m_platform.launcher.openDocument(QDir(m_options.dataFolder).filePath(QStringLiteral("常见问题解答.txt")));
    }
}

bool ServerShell::confirmExit()
{
    m_mainBar->saveMemoIfModified();
    // The memo is saved before asking; declining the question or the exit password returns false
    // with nothing else written.
    if (!m_platform.dialogs.question(QStringLiteral("是否真要离开我？"), QStringLiteral("Mimbo依依不舍地说"))) {
        return false;
    }
    if (!m_mainBar->confirmExitPassword()) {
        return false;
    }
    m_mainBar->remindBackup();
    m_mainBar->writeEvent(QStringLiteral("服务端正常退出"));
    m_mainBar->saveStatesForExit();
    // Set last, so the close that follows passes the close guard without asking again.
    m_ended = true;
    return true;
}

void ServerShell::endNow()
{
    // Does nothing when already ended, or when start() stopped before the main bar existed.
    if (m_ended || !m_mainBar) {
        return;
    }
    m_ended = true;
    // The same saving as confirmExit() without the question, the exit password and the back-up
    // reminder.
    m_mainBar->saveMemoIfModified();
    m_mainBar->writeEvent(QStringLiteral("服务端正常退出"));
    m_mainBar->saveStatesForExit();
}

} // namespace brenvik
