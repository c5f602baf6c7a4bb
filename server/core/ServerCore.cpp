/*
 * Holds the server's state and wires its parts together: settings and operators from the registry
 * file, the network service, member cards and accounts, session start, checkout, supervision,
 * client requests, the data source and the price list of extra charges. loadSettings builds the
 * registry, the network and the room services, so it must run before openNetwork and
 * openDataSource, which use them. openNetwork starts the 30-second tick that refreshes the status
 * bar and drives checkout reminders and supervision. A settings change is hashed and written to
 * the registry in one batch before the in-memory copy is replaced. The price list is edited in
 * memory by index and written back only when no item is refused.
 */
#include "server/core/ServerCore.h"

#include "common/Clock.h"
#include "common/DataFolder.h"
#include "common/DateTime.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/db/DataSourceErrorReporter.h"
#include "common/db/Database.h"
#include "common/db/EventLog.h"
#include "common/net/Protocol.h"
#include "common/platform/Autostart.h"
#include "common/platform/Launcher.h"
#include "common/platform/SessionProgram.h"
#include "server/members/MemberAccounts.h"
#include "server/members/MemberCard.h"
#include "server/room/Checkout.h"
#include "server/room/ClientRequests.h"
#include "server/room/ComputerList.h"
#include "server/room/SessionStart.h"
#include "server/room/Supervision.h"
#include "server/settings/PayOffList.h"
#include "server/shell/Enrolment.h"
#include "server/shell/InstanceLock.h"
#include "server/shell/MainBarRules.h"
#include "server/shell/ServerMain.h"
#include "server/shell/StartupEntries.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcCore, "brenvik.server.core")

namespace brenvik {

namespace {

// Interval of Timer1: tick runs every 30 seconds once openNetwork starts it.
constexpr int TickIntervalMs = 30000;
// From a refresh to its status request.
constexpr int StatusRequestWaitMs = 300;

// Keeps a path with spaces as one argument: C:\My Data becomes "C:\My Data".
QString quoted(const QString& argument)
{
    // QProcess::splitCommand reads three quotes inside quotes as one quote.
    return u'"' + QString(argument).replace(u'"', QStringLiteral("\"\"\"")) + u'"';
}

// The password settings, in the order of the registry table, then the owner's.
constexpr std::array<QString ServerSettings::*, 7> PasswordSettings = {
    &ServerSettings::programUnlockPassword, &ServerSettings::computerUnlockPassword, &ServerSettings::exitPassword,
    &ServerSettings::dataDeletionPassword,  &ServerSettings::settingsPassword,       &ServerSettings::addMoneyPassword,
    &ServerSettings::ownerLoginPassword,
};

// A password as it is stored: a hash stays, anything else becomes its hash.
// Nothing when hashing failed.
std::optional<QString> storedPassword(const QString& password)
{
    // An empty password stays empty, and a value that is already a hash is kept, so saving
    // settings again never hashes a hash.
    if (password.isEmpty() || PasswordHash::isHash(password)) {
        return password;
    }
    const QString hash = PasswordHash::hashAside(password);
    // hashAside signals failure with an empty text; turning that into nothing lets the callers
    // refuse the whole save.
    return hash.isEmpty() ? std::nullopt : std::optional<QString>(hash);
}

} // namespace

ServerCore::ServerCore(Platform platform, Options options, QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_options(std::move(options))
    , m_computers(std::make_unique<ComputerList>())
    , m_startup(std::make_unique<StartupEntries>(m_platform.launcher))
{
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setInterval(TickIntervalMs);
    connect(&m_timer1, &QTimer::timeout, this, &ServerCore::tick);

    m_statusRequest.setObjectName(QStringLiteral("StatusRequestWait"));
    m_statusRequest.setSingleShot(true);
    m_statusRequest.setInterval(StatusRequestWaitMs);
    // Fires once, 300 ms after each start, and polls every client for its status.
    connect(&m_statusRequest, &QTimer::timeout, this, [this] { m_network->BroadcastToAll(Protocol::statusPoll()); });
}

ServerCore::~ServerCore()
{
    // Both timers stop first, so neither tick nor the status poll runs against parts being
    // destroyed below.
    m_timer1.stop();
    m_statusRequest.stop();
    // The network exists only after loadSettings has run.
    if (m_network) {
        m_network->Withdraw();
    }
    m_startup->unloadAll();
    // The requests and the cards go before the data source they read.
    m_requests.reset();
    m_supervision.reset();
    m_checkout.reset();
    m_accounts.reset();
    m_memberCards.reset();
    m_database.reset();
}

bool ServerCore::claimDataFolder()
{
    // The lock lives as long as the core, through m_instance.
    m_instance = std::make_unique<InstanceLock>(m_options.dataFolder);
    return m_instance->acquire();
}

QString ServerCore::loadSettings()
{
    m_registry = std::make_unique<Registry>(DataFolder::registryFile(m_options.dataFolder));
    // A registry problem does not stop loading: it is returned for the caller to show while the
    // defaults are used.
    const QString registryProblem = m_registry->status() == Registry::Status::Ok ? QString() : m_registry->problem();
    m_keys = RoomKeys::loadOrCreateServerKeys(m_options.dataFolder);

    // Initial values (the settings' own defaults) unless the server key exists.
    m_settings = ServerSettings();
    m_operators = OperatorList();
    if (m_registry->keyExists(RegistryKeys::server())) {
        m_settings = ServerSettings::load(*m_registry);
        m_operators = OperatorList::load(*m_registry);
    }
    m_payOff = PayOffList::load(m_options.dataFolder);
    // Shown when the editor opens, which reads the file again.
    reloadPriceList();
    m_optional = {m_settings.unlockMenu, m_settings.taskMenu, m_settings.runMenu};
    m_operatorName.clear();
    // Before anyone logs on, each of the RightCount positions of the rights string is '1'.
    m_rights = QString(OperatorList::RightCount, u'1');

    // The network is created here, so the status poll, openNetwork and the destructor's Withdraw
    // all depend on loadSettings having run.
    m_network =
        std::make_unique<ServerMain>(ServerMain::Services{m_platform.clock, m_platform.sound, m_platform.hostName},
                                     *m_computers, m_keys, m_options.dataFolder);
    m_network->setComputerNameOverride(m_options.nameOverride);
    m_network->setSettings(m_settings);
    connect(m_network.get(), &ServerMain::statusText, this, &ServerCore::statusText);
    connect(m_network.get(), &ServerMain::networkError, this,
            [this](const QString& text) { Q_EMIT problem(QStringLiteral("网络协议错误"), text, true); });
    connect(m_network.get(), &ServerMain::clientHistoryLarge, this, [this](const QString& path, qint64 bytes) {
        Q_EMIT problem(QStringLiteral("客户机历史记录"),
                       QStringLiteral("客户机历史记录文件\"%1\"已经超过 %2 MB，请备份后在客户机历史记录查看器中清空。")
                           .arg(path)
                           .arg(bytes / (1024 * 1024)),
                       false);
    });
    connect(m_network.get(), &ServerMain::anotherServerStarted, this, [this](const QString& sender) {
        Q_EMIT problem(QStringLiteral("请注意"),
                       QStringLiteral("监测到另外一个服务器版本，在\"") + sender +
                           QStringLiteral("\"上运行，这样有可能会造成网络冲突。"),
                       false);
    });

    // database() is null until openDataSource has opened the source; openDataSource hands it to
    // the cards afterwards through setDatabase.
    m_memberCards = std::make_unique<MemberCard>(database(), m_settings, m_platform.clock);
    m_accounts = std::make_unique<MemberAccounts>(*m_memberCards, m_platform.clock, m_operatorName);
    m_sessions = std::make_unique<SessionStart>(*m_computers, m_settings, m_platform.clock, *this);
    // Checkout is built before Supervision and ClientRequests because both are given it.
    m_checkout =
        std::make_unique<Checkout>(Checkout::Context{*m_computers, m_settings, m_payOff, m_platform.clock, *this,
                                                     *m_memberCards, m_options.dataFolder, m_operatorName});
    connect(m_checkout.get(), &Checkout::problem, this,
            [this](const QString& text) { Q_EMIT problem(QStringLiteral("结账"), text, true); });
    m_supervision =
        std::make_unique<Supervision>(Supervision::Context{*m_computers, m_settings, m_payOff, m_platform.clock, *this,
                                                           *m_memberCards, *m_checkout, m_options.dataFolder});
    m_requests = std::make_unique<ClientRequests>(ClientRequests::Context{*m_computers, m_settings, *m_memberCards,
                                                                          m_platform.clock, m_options.dataFolder, *this,
                                                                          m_payOff, m_checkout.get()});
    m_network->setRequestHandler(m_requests.get());
    return registryProblem;
}

void ServerCore::logOn(qsizetype index, bool change, bool passwordUpgraded)
{
    // An index outside the operator list is ignored and nothing changes.
    if (index < 0 || index >= m_operators.operators().size()) {
        return;
    }
    // Failing to store the upgraded password hash is only logged; the log-on still goes ahead.
    if (passwordUpgraded && !m_operators.save(*m_registry, m_platform.clock)) {
        qCWarning(lcCore) << "the operator's new password hash could not be saved:" << m_registry->problem();
    }
    const Operator& confirmed = m_operators.operators().at(index);
    // On a change of operator the exit event is written before m_operatorName changes, so it is
    // logged under the previous operator and the log-on event under the new one.
    if (change) {
        writeEvent(QStringLiteral("服务端正常退出"));
    }
    m_operatorName = confirmed.name;
    m_rights = confirmed.rights;
    if (change) {
        writeEvent(QStringLiteral("用户登陆"));
        m_operatorChanged = true;
    }
    Q_EMIT operatorChanged(m_operatorName, m_rights, change);
}

void ServerCore::openNetwork()
{
    // Order: announce this server, tell other servers one has started, poll every client, run the
    // startup entries, then tick at once so the status bar is filled without waiting 30 seconds.
    m_network->Announce();
    m_network->BroadcastToAll(Protocol::anotherServer());
    m_network->BroadcastToAll(Protocol::statusPoll());
    m_networkOpened = true;
    m_startup->run(*m_registry);
    tick();
    m_timer1.start();
}

void ServerCore::tick()
{
    Q_EMIT statusText(3, MainBarRules::clockText(m_platform.clock.now().time()));
    // The address field is empty when the platform gives no localAddress function.
    Q_EMIT statusText(4, MainBarRules::addressText(m_platform.localAddress ? m_platform.localAddress() : QString()));
    // Supervision and checkout are created together in loadSettings, so checking one covers both.
    if (m_supervision) {
        // Checkouts still waiting for their dialog are asked for again.
        m_checkout->remindWanted();
        m_supervision->tick();
        Q_EMIT statusText(2, refreshText(m_computers->count(), m_computers->sessionCount()));
    }
}

void ServerCore::openDataSource()
{
    m_database = std::make_unique<Database>(DataSourceSettings::load(*m_registry, m_options.dataFolder));
    // A data source that cannot be opened is shown; Server goes on without it.
    guardDataSource(m_platform.dataSourceErrors, [this] { m_database->open(); });
    m_memberCards->setDatabase(database());
    // An interrupted checkout is finished only against an open data source.
    if (database() != nullptr && m_checkout->pending()) {
        guardDataSource(m_platform.dataSourceErrors, [this] { m_checkout->recover(); });
    }
}

Database* ServerCore::database()
{
    // Null both when no Database was created and when it is not open.
    return m_database && m_database->isOpen() ? m_database.get() : nullptr;
}

void ServerCore::writeEvent(const QString& event)
{
    writeEvent(event, QStringLiteral("成功"), Money());
}

bool ServerCore::writeEvent(const QString& event, const QString& remark, Money amount)
{
    // False without a Database object; otherwise a closed source is reopened before the event is
    // written, and guardDataSource's result is returned.
    if (!m_database) {
        return false;
    }
    return guardDataSource(m_platform.dataSourceErrors, [&] {
        if (!m_database->isOpen()) {
            m_database->open();
        }
        WriteEventLog(*m_database, m_operatorName, m_platform.clock, event, remark, amount);
    });
}

void ServerCore::persistSettings()
{
    if (!m_settings.save(*m_registry, m_platform.clock)) {
        qCWarning(lcCore) << "settings could not be saved:" << m_registry->problem();
    }
}

bool ServerCore::checkPassword(QString ServerSettings::*stored, const QString& typed)
{
    const QString verified = m_settings.*stored;
    const PasswordHash::Check check = PasswordHash::verifyAside(verified, typed);
    // A match stored in an outdated form is rehashed from the typed text and saved; if hashing
    // fails the old value stays, and the match still counts.
    if (check.matches && check.needsRehash) {
        const QString hash = PasswordHash::hashAside(typed);
        // Not over a password set while this one was being checked.
        if (!hash.isEmpty() && m_settings.*stored == verified) {
            m_settings.*stored = hash;
            persistSettings();
        }
    }
    return check.matches;
}

void ServerCore::applySettings()
{
    m_network->setSettings(m_settings);
    Q_EMIT settingsChanged();
}

Result<QStringList> ServerCore::applySettings(const SettingsChange& change)
{
    const QString hashFailed = QStringLiteral("无法保存密码（系统内存不足），设置没有保存。请再试一次。");
    ServerSettings next = change.settings;
    // For each password: one typed in the change is hashed fresh, and an empty typed one stays
    // empty, clearing it; one not typed goes through storedPassword. Any hashing failure returns
    // at once with nothing written.
    for (QString ServerSettings::*password : PasswordSettings) {
        const auto typed = std::find_if(change.typedPasswords.cbegin(), change.typedPasswords.cend(),
                                        [password](const auto& entry) { return entry.first == password; });
        std::optional<QString> stored;
        if (typed == change.typedPasswords.cend()) {
            stored = storedPassword(next.*password);
        } else if (const QString hash = PasswordHash::hashAside(typed->second);
                   !hash.isEmpty() || typed->second.isEmpty()) {
            stored = hash;
        }
        if (!stored) {
            return Result<QStringList>::failure(hashFailed);
        }
        next.*password = *stored;
    }
    OperatorList operators;
    operators.operators() = change.operators;
    // Operator passwords are stored the same way, so a plain one becomes a hash and a hash is
    // kept.
    for (Operator& op : operators.operators()) {
        const std::optional<QString> stored = storedPassword(op.password);
        if (!stored) {
            return Result<QStringList>::failure(hashFailed);
        }
        op.password = *stored;
    }

    // Both settings tables and the operators reach the registry file together, or not at all.
    bool saved = false;
    {
        Registry::Batch batch(*m_registry);
        const bool written = next.save(*m_registry, m_platform.clock) && operators.save(*m_registry, m_platform.clock);
        // The batch is committed even when a save failed; saved is true only when both the writes
        // and the commit succeeded.
        saved = batch.commit() && written;
    }
    if (!saved) {
        // The registry may give no text of its own; the file path is named instead.
        const QString problem = m_registry->problem().isEmpty()
                                    ? QStringLiteral("无法保存设置文件 %1。").arg(m_registry->filePath())
                                    : m_registry->problem();
        return Result<QStringList>::failure(QStringLiteral("设置没有保存。") + problem);
    }
    // The in-memory settings change only after the registry write succeeded. What fails from here
    // on (pay-off file, autostart, session program) is returned as a list of texts inside a
    // success, with the new settings already applied.
    m_settings = next;
    m_operators = operators;
    m_payOff = change.payOffComputers;

    QStringList failures;
    if (!PayOffList::save(m_options.dataFolder, m_payOff)) {
        failures.append(QStringLiteral("打折的计算机列表（%1）没有保存。").arg(PayOffList::fileName()));
    }
    const PlatformResult autostart =
        m_platform.autostart.setStartWithSession(autostartId(), change.startWithSession, m_options.programPath, {});
    if (!autostart) {
        failures.append(QStringLiteral("开机时自动运行服务端：") + autostart.error());
    }
    const PlatformResult session =
        m_platform.sessionProgram.setSessionProgram(change.sessionProgram, m_options.programPath);
    if (!session) {
        failures.append(QStringLiteral("不允许操作员使用其它软件：") + session.error());
    }
    applySettings();
    showOptionalCommands(m_settings.unlockMenu, m_settings.runMenu);
    return failures;
}

QString ServerCore::autostartId()
{
    return QStringLiteral("brenvik-server");
}

bool ServerCore::startsWithSession() const
{
    return m_platform.autostart.startsWithSession(autostartId());
}

bool ServerCore::isSessionProgram() const
{
    return m_platform.sessionProgram.isSessionProgram(m_options.programPath);
}

bool ServerCore::anyComputerInSession() const
{
    return m_computers->sessionCount() > 0;
}

void ServerCore::showOptionalCommands(bool unlock, bool run)
{
    m_optional.unlock = unlock;
    m_optional.run = run;
    Q_EMIT optionalCommandsChanged();
}

bool ServerCore::backupDue() const
{
    return MainBarRules::backupDue(m_settings.backupReminder, m_settings.lastBackupDay, m_platform.clock.now().date());
}

void ServerCore::recordBackupDay()
{
    // Stored as the number of days from DateTime::epoch to today.
    m_settings.lastBackupDay = static_cast<qint32>(DateTime::epoch().daysTo(m_platform.clock.now().date()));
    if (!m_settings.save(*m_registry, m_platform.clock)) {
        qCWarning(lcCore) << "the back-up day could not be saved:" << m_registry->problem();
    }
}

Result<> ServerCore::startBackup()
{
    const QFileInfo program(m_options.backupProgram);
    // The launch is tried only when the path is an executable file; any of the three failing gives
    // the same message.
    if (!program.isFile() || !program.isExecutable() ||
        !m_platform.launcher
             .runCommandLine(quoted(program.absoluteFilePath()) + QStringLiteral(" --data-dir ") +
                             quoted(m_options.dataFolder))
             .ok()) {
        return Result<>::failure(QStringLiteral("无法打开资源备份功能"));
    }
    return Result<>::success();
}

Result<> ServerCore::exportEnrolment(const QString& computer, const QString& file)
{
    const Result<> written = Enrolment::exportFor(dataFolder(), {computer}, file);
    // Computer keys are reloaded and the event logged only when the export succeeded; the same
    // holds for revocation below.
    if (written) {
        network().reloadComputerKeys(true);
        writeEvent(QStringLiteral("导出计算机%1的登记文件").arg(computer));
    }
    return written;
}

Result<> ServerCore::revokeEnrolment(const QString& computer)
{
    const Result<> revoked = Enrolment::revoke(dataFolder(), computer);
    if (revoked) {
        network().reloadComputerKeys(true);
        writeEvent(QStringLiteral("吊销计算机%1的登记").arg(computer));
    }
    return revoked;
}

Result<> ServerCore::reloadPriceList()
{
    Result<AttachPriceList> loaded = AttachItems::load(m_options.dataFolder);
    if (!loaded) {
        // A list that cannot be read leaves the editor with an empty one.
        m_priceList.clear();
        return Result<>::failure(loaded.error());
    }
    m_priceList = std::move(loaded).value();
    return Result<>::success();
}

void ServerCore::setPriceItemName(qsizetype index, const QString& name)
{
    // An index outside the list is ignored; the same check guards the price setter and removal.
    if (index >= 0 && index < m_priceList.size()) {
        m_priceList[index].name = name;
    }
}

void ServerCore::setPriceItemPrice(qsizetype index, const QString& price)
{
    if (index >= 0 && index < m_priceList.size()) {
        m_priceList[index].price = price;
    }
}

qsizetype ServerCore::addPriceItem()
{
    // The new item gets the default name and price "0"; its index is returned so the editor can
    // select it.
    m_priceList.append({AttachItems::newItemName(), AttachItems::newItemPrice()});
    return m_priceList.size() - 1;
}

void ServerCore::removePriceItem(qsizetype index)
{
    if (index >= 0 && index < m_priceList.size()) {
        m_priceList.removeAt(index);
    }
}

std::optional<AttachItems::Refusal> ServerCore::priceListRefusal() const
{
    return AttachItems::refusal(m_priceList);
}

Result<> ServerCore::savePriceList()
{
    // The editor's refusal check runs first; save itself would refuse only line breaks, not "{F}"
    // or blank names.
    if (const std::optional<AttachItems::Refusal> refused = priceListRefusal()) {
        return Result<>::failure(refused->text);
    }
    return AttachItems::save(m_options.dataFolder, m_priceList);
}

} // namespace brenvik
