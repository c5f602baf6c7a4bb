#include "client/ClientCore.h"

#include "client/ClientIpc.h"
#include "client/ClientMessenger.h"
#include "client/ClientPlugins.h"
#include "client/CommandInterpreter.h"
#include "client/DriverCodes.h"
#include "client/EntryRules.h"
#include "common/AnsiText.h"
#include "common/DataFolder.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/ShellServices.h"
#include "common/dialogs/Dialogs.h"
#include "common/net/ESocketError.h"
#include "common/net/Envelope.h"
#include "common/platform/HostName.h"
#include "common/platform/Launcher.h"
#include "common/platform/ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcClient, "brenvik.client")

namespace brenvik {

namespace {

constexpr quint16 UrlLocalSocket = 11013;
constexpr quint16 UrlRemoteSocket = 11014;

const QString UnlockedHere = QStringLiteral("客户端手工解除锁定");
const QString LockedHere = QStringLiteral("客户端锁定计算机");

} // namespace

ClientCore::ClientCore(Services services, Registry& registry, Options options, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_registry(registry)
    , m_options(std::move(options))
{
    m_shell = std::make_unique<ShellServices>(ShellServices::Services{m_services.power, m_registry, m_services.dialogs,
                                                                      m_services.autostart, m_services.clock},
                                              m_options.dataFolder, m_options.programPath, m_options.arguments);

    const QString keyFile = QDir(m_options.dataFolder).filePath(RoomKeys::fileName());
    if (const RoomKeys::Loaded keys = RoomKeys::load(keyFile); keys && keys->ownComputer() != nullptr) {
        m_keys = *keys;
    } else if (keys) {
        m_keyError =
            notEnrolledText() +
            QStringLiteral("：%1 是旧的登记文件，没有本机自己的计算机密钥。请在服务器上为本机导出新的登记文件，"
                           "再用 setwell --import 导入。")
                .arg(RoomKeys::fileName());
    } else if (!QFile::exists(keyFile)) {
        m_keyError = notEnrolledText() +
                     QStringLiteral("：数据文件夹中没有 %1，请用 setwell --import 导入服务器导出的注册文件。")
                         .arg(RoomKeys::fileName());
    } else {
        m_keyError = notEnrolledText() + QStringLiteral("：") + keys.error();
    }
    m_messenger = std::make_unique<ClientMessenger>(
        m_keys, m_services.clock, [this] { return computerName(); }, [this] { return m_shell->NeedLock(); });
    m_interpreter = std::make_unique<CommandInterpreter>(
        CommandInterpreter::Services{m_services.clock, m_registry, m_services.sound, m_services.power,
                                     m_services.hostName, m_services.systemTime, m_services.volume,
                                     m_services.processes, m_services.launcher, m_services.devices,
                                     m_services.autostart, *m_shell, m_language, m_services.figures},
        *m_messenger, *this, m_options.dataFolder, m_options.upswapProgram);
    connect(m_messenger.get(), &ClientMessenger::commandReceived, m_interpreter.get(), &CommandInterpreter::execute);
    // The question about a running session waits until Server's time is known.
    connect(m_messenger.get(), &ClientMessenger::synchronized, this, [this] {
        sendRequest(Protocol::requestText(Protocol::Request::simple(Protocol::Request::Kind::SessionQuestion)));
        Q_EMIT ready();
    });
    m_plugins =
        std::make_unique<ClientPlugins>(m_language, m_options.pluginFolder, [this] { return applicationTitle(); });
    connect(m_messenger.get(), &ClientMessenger::peersChanged, m_plugins.get(),
            [this] { m_plugins->peersChanged(m_messenger->PeerList()); });
    // Server's notice answers "cton"; without it the request is sent once more.
    m_changeToInternetRetry.setSingleShot(true);
    m_changeToInternetRetry.setInterval(ChangeToInternetRetryMs);
    connect(&m_changeToInternetRetry, &QTimer::timeout, this, [this] {
        qCWarning(lcClient) << "no answer to the change to internet use; asking again";
        sendRequest(Protocol::requestText(Protocol::Request::simple(Protocol::Request::Kind::ChangeToInternet)));
    });
    connect(m_interpreter.get(), &CommandInterpreter::passwordsStored, this, [this] {
        // The operator has just set the passwords: the unlock works at once.
        if (m_lockActive) {
            readUnlockPassword();
            Q_EMIT lockScreenStatusChanged();
        }
    });
}

ClientCore::~ClientCore()
{
    shutdown();
}

QString ClientCore::computerName() const
{
    if (const ComputerKey* own = m_keys.ownComputer()) {
        return own->name;
    }
    return m_options.nameOverride.isEmpty() ? m_services.hostName.hostName() : m_options.nameOverride;
}

QString ClientCore::applicationTitle() const
{
    return m_language.text(QStringLiteral("CyberCard"), QStringLiteral("网络管理客户端"));
}

bool ClientCore::create()
{
    m_sessionMode = Protocol::modeText(Protocol::SessionMode::NoLimit);
    const QString defaultLanguage = QDir(m_options.dataFolder).filePath(QStringLiteral("default.ini"));
    m_language.load(QFile::exists(defaultLanguage) ? defaultLanguage : QString());

    // Started again at the next log-in; nothing without the set-up.
    m_shell->SetToRunOnce();
    if (!ClientSettings::setUpDone(m_registry)) {
        m_startupError = m_language.text(QStringLiteral("runfirst"),
                                         QStringLiteral("请先运行\"Brenvik网管软件设置程序\"(Setwell.exe)."));
        return false;
    }

    // An enrolled PC speaks in the name it was enrolled with, and only in it.
    if (const ComputerKey* own = m_keys.ownComputer();
        own != nullptr && !m_options.nameOverride.isEmpty() &&
        own->name.compare(m_options.nameOverride, Qt::CaseInsensitive) != 0) {
        m_startupError = QStringLiteral("本机登记的计算机名是“%1”，不能用 --name %2 启动。要换名字，请在服务器上为"
                                        "“%2”导出登记文件并用 setwell --import 导入。")
                             .arg(own->name, m_options.nameOverride);
        return false;
    }

    // The settings in their order. A PC that Server does not know stays
    // locked: it would hear no session start, and nobody may use it meanwhile.
    m_settings = ClientSettings::load(m_registry);
    if (m_settings.lockAtStart.value_or(false) || !enrolled()) {
        setSessionMode(Protocol::notStartedMode());
        LockComputer();
    }
    // The language chosen (an empty setting: the built-in texts).
    m_language.load(m_settings.languageFile(m_options.dataFolder));
    m_programs = ProgramList::read(QDir(m_options.dataFolder).filePath(ProgramList::fileName()));
    Q_EMIT settingsChanged();

    {
        const DriverCodes::DiskGuardPause paused(m_services.devices);
        m_shell->SaveEventLog(QStringLiteral("开始执行客户端"));
    }
    warnAboutWritableFiles();
    openNetwork();

    // The programs that ran before Client are spared by "cloall".
    for (const ProcessInfo& process : m_services.processes.snapshot()) {
        m_startupProcesses.append(process.path.toUpper());
    }
    m_interpreter->setStartupProcesses(m_startupProcesses);
    m_services.devices.control(DriverCodes::shellGuard(), DriverCodes::ShellGuardReady);
    // A PC that was locked when it went down stays locked until Server says
    // a session runs; restarting must not free it.
    if (m_shell->NeedLock()) {
        LockComputer();
    }
    m_services.devices.control(DriverCodes::diskGuard(), DriverCodes::DiskStarted);
    DriverCodes::resumeDiskGuard(m_services.devices);

    m_ipc = std::make_unique<ClientIpc>();
    QString ipcError;
    if (!m_ipc->listen(m_options.dataFolder, &ipcError)) {
        qCWarning(lcClient) << "local messages cannot be received:" << ipcError;
    }
    connect(m_ipc.get(), &ClientIpc::urlReported, this, &ClientCore::sendUrlReport);
    connect(m_ipc.get(), &ClientIpc::sessionModeRequested, this, &ClientCore::setSessionMode);
    connect(m_ipc.get(), &ClientIpc::lockRequested, this, &ClientCore::LockComputer);
    m_created = true;
    return true;
}

void ClientCore::openNetwork()
{
    const QString failed = m_language.text(QStringLiteral("initipxerr"), QStringLiteral("初始化网络协议出错："));
    if (!enrolled()) {
        m_services.devices.control(DriverCodes::shellGuard(), DriverCodes::ShellGuardReady);
        qCWarning(lcClient).noquote() << m_keyError;
        Q_EMIT networkError(failed + m_keyError);
        m_services.devices.control(DriverCodes::diskGuard(), DriverCodes::DiskStarted);
        return;
    }
    m_messenger->commandSocket().setLocalSocketNumber(m_settings.localPort);
    m_messenger->commandSocket().setRemoteSocketNumber(m_settings.remotePort);
    try {
        m_messenger->start();
        m_urlSocket.setLocalSocketNumber(UrlLocalSocket);
        m_urlSocket.setRemoteSocketNumber(UrlRemoteSocket);
        m_urlSocket.setRemoteNetworkNumber(QStringLiteral("0.0.0.0"));
        m_urlSocket.setRemoteNodeNumber(QStringLiteral("ff.ff.ff.ff.ff.ff"));
        m_urlSocket.Open();
    } catch (const ESocketError& error) {
        m_services.devices.control(DriverCodes::shellGuard(), DriverCodes::ShellGuardReady);
        Q_EMIT networkError(failed + error.message());
        m_services.devices.control(DriverCodes::diskGuard(), DriverCodes::DiskStarted);
    }
}

void ClientCore::sendRequest(const QString& text)
{
    if (!m_messenger->ready()) {
        return;
    }
    try {
        m_messenger->SendRequest(text);
    } catch (const ESocketError& error) {
        qCWarning(lcClient) << "a request could not be sent:" << error.message();
    }
}

void ClientCore::sendUrlReport(const QString& text)
{
    if (!m_settings.reportToServer || !m_urlSocket.isOpen()) {
        return;
    }
    // Sealed with this PC's own key like every request: nobody else on the
    // LAN reads or forges what was visited here.
    const QString name = m_messenger->OwnName();
    const QByteArray datagram =
        m_messenger->link().seal(AnsiText::encode(Envelope::broadcastText(name, name + u'|' + text)));
    if (datagram.isEmpty()) {
        return;
    }
    m_urlSocket.SendBuffer(datagram.constData(), static_cast<int>(datagram.size()));
}

void ClientCore::shutdown()
{
    if (m_shutDown || !m_created) {
        m_shutDown = true;
        return;
    }
    m_shutDown = true;
    DriverCodes::pauseDiskGuard(m_services.devices);
    m_shell->SaveEventLog(QStringLiteral("客户端正常退出"));
    closeNetwork();
    if (m_ipc) {
        m_ipc->close();
    }
}

void ClientCore::closeNetwork()
{
    m_messenger->stop();
    if (m_urlSocket.isOpen()) {
        try {
            m_urlSocket.Close();
        } catch (const ESocketError& error) {
            Q_EMIT networkError(m_language.text(QStringLiteral("clsipxerr"), QStringLiteral("关闭网络协议出错：")) +
                                error.message());
        }
    }
}

void ClientCore::setSessionMode(const QString& mode)
{
    if (m_sessionMode != mode) {
        m_sessionMode = mode;
        Q_EMIT sessionModeChanged(mode);
    }
}

void ClientCore::readUnlockPassword()
{
    m_unlockPassword = ClientSettings::load(m_registry).unlockPassword;
}

void ClientCore::LockComputer()
{
    if (m_lockActive) {
        return;
    }
    m_lockActive = true;
    readUnlockPassword();
    ClientSettings::saveLocked(m_registry, true);
    Q_EMIT lockChanged(true);
}

void ClientCore::UnlockComputer()
{
    if (!m_lockActive) {
        return;
    }
    ClientSettings::saveLocked(m_registry, false);
    m_lockActive = false;
    Q_EMIT lockChanged(false);
}

QString ClientCore::lockScreenStatus() const
{
    if (!enrolled()) {
        return notEnrolledText();
    }
    if (m_unlockPassword.isEmpty()) {
        return noUnlockPasswordText();
    }
    return {};
}

ClientCore::AdminUnlock ClientCore::adminUnlock(const QString& typed)
{
    PasswordHash::Check check;
    QString verified;
    // Server may send new passwords during the check: the answer is the one
    // of the password in force when it ends.
    do {
        verified = m_unlockPassword;
        // A PC that never received its passwords must not open to an empty one.
        if (verified.isEmpty()) {
            return AdminUnlock::NoPasswordSet;
        }
        check = PasswordHash::verifyAside(verified, typed);
    } while (m_unlockPassword != verified);
    if (!check.matches) {
        return AdminUnlock::WrongPassword;
    }
    if (check.needsRehash) {
        const QString hash = PasswordHash::hashAside(typed);
        if (!hash.isEmpty() && m_unlockPassword == verified &&
            ClientSettings::storePassword(m_registry, ClientSettings::Password::Unlock, hash)) {
            m_unlockPassword = hash;
        }
    }
    // A session Server started during the check has opened the PC already:
    // it was not unlocked by hand.
    if (!m_lockActive) {
        return AdminUnlock::Unlocked;
    }
    UnlockComputer();
    writeHistory(UnlockedHere, true);
    return AdminUnlock::Unlocked;
}

ClientCore::LogOn ClientCore::memberLogOn(Protocol::SessionType type, const QString& card, const QString& password)
{
    const QString trimmed = card.trimmed();
    if (trimmed.isEmpty()) {
        return LogOn::EmptyCard;
    }
    userRequest(Protocol::requestText(Protocol::Request::memberLogOn(type, trimmed, password)));
    return LogOn::Sent;
}

void ClientCore::writeHistory(const QString& text, bool report)
{
    m_shell->SaveEventLog(text);
    if (report && m_settings.reportToServer) {
        userRequest(Protocol::requestText(Protocol::Request::history(text)));
    }
}

void ClientCore::userRequest(const QString& text)
{
    Q_EMIT requestMade(text);
    sendRequest(text);
}

int ClientCore::lastLogOnType() const
{
    return ClientSettings::lastLogOnType(m_registry);
}

void ClientCore::saveLastLogOnType(int type)
{
    ClientSettings::saveLastLogOnType(m_registry, type);
}

void ClientCore::lockByUser()
{
    LockComputer();
    writeHistory(LockedHere, true);
}

void ClientCore::requestCheckout()
{
    userRequest(Protocol::requestText(Protocol::Request::simple(Protocol::Request::Kind::Checkout)));
}

void ClientCore::requestBill()
{
    userRequest(Protocol::requestText(Protocol::Request::simple(Protocol::Request::Kind::Bill)));
}

void ClientCore::changeToInternet()
{
    userRequest(Protocol::requestText(Protocol::Request::simple(Protocol::Request::Kind::ChangeToInternet)));
    setSessionMode(Protocol::modeText(Protocol::SessionMode::NoLimit));
    if (m_messenger->ready()) {
        m_changeToInternetRetry.start();
    }
}

QStringList ClientCore::loadPlugins(PluginMenu& startMenu)
{
    if (m_options.pluginFolder.isEmpty()) {
        return {};
    }
    return m_plugins->load(m_registry, startMenu);
}

QList<RecentDocument> ClientCore::recentDocuments() const
{
    return RecentDocuments::read(m_options.recentDocumentsFile);
}

ClientCore::EntryRun ClientCore::runEntry(const ProgramEntry& entry)
{
    Dialogs& dialogs = m_services.dialogs;
    const QString title = applicationTitle();
    bool changesToInternet = false;
    switch (EntryRules::decide(entry.type, m_sessionMode, m_settings.autoMode)) {
    case EntryRules::Decision::Run:
        break;
    case EntryRules::Decision::NotStarted:
        dialogs.message(
            m_language.text(QStringLiteral("start"), QStringLiteral("现在还没开始计时, 请与机房管理人员联系.")), title,
            Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return EntryRun::Refused;
    case EntryRules::Decision::GameDuringInternet:
        dialogs.message(
            m_language.text(QStringLiteral("gamesub"), QStringLiteral("这是一个游戏项目，您正在上网，不能使用。")),
            title, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        return EntryRun::Refused;
    case EntryRules::Decision::InternetDuringGame:
        dialogs.message(
            m_language.text(QStringLiteral("netsub"), QStringLiteral("这是一个上网项目，您正在普通上机模式，不能使用")),
            title, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return EntryRun::Refused;
    case EntryRules::Decision::AskInternetRate:
        if (dialogs.message(
                m_language.text(
                    QStringLiteral("netsub"),
                    QStringLiteral("这是一个上网项目，您正在普通上机模式，如果需要使用，系统将按照上网费用计算，"
                                   "不管您以前是游戏还是上网，都全部按照上网价计费。是否真要使用并按上网计价？")),
                title, Dialogs::Icon::Question, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes) {
            return EntryRun::Declined;
        }
        changesToInternet = true;
        break;
    case EntryRules::Decision::Nothing:
        return EntryRun::Ignored;
    }

    // A program file starts in its own folder; a document or an address opens
    // with the desktop's program for it. Never through a shell.
    const QFileInfo file(entry.path);
    const PlatformResult started =
        file.isFile() && file.isExecutable()
            ? m_services.launcher.startProgram(file.absoluteFilePath(), {}, file.absolutePath())
            : m_services.launcher.openDocument(entry.path);
    if (!started) {
        qCWarning(lcClient).noquote() << "could not run" << entry.path << started.error();
        dialogs.message(runFailedText(), QString(), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return EntryRun::Failed;
    }
    {
        const DriverCodes::DiskGuardPause paused(m_services.devices);
        writeHistory(m_language.text(QStringLiteral("use"), QStringLiteral("使用\"%s\""))
                         .replace(QStringLiteral("%s"), entry.caption),
                     true);
    }
    // Billed at the internet rate only for what really started.
    if (changesToInternet) {
        changeToInternet();
    }
    return EntryRun::Started;
}

bool ClientCore::runSetup()
{
    if (m_options.setupProgram.isEmpty()) {
        return false;
    }
    const PlatformResult started =
        // Setwell works on the Client's own folder: as the Client's account.
        m_services.launcher.startOwnProgram(m_options.setupProgram,
                                            {QStringLiteral("--data-dir"), m_options.dataFolder},
                                            QFileInfo(m_options.setupProgram).absolutePath());
    if (!started) {
        m_services.dialogs.message(runFailedText(), QString(), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
    return static_cast<bool>(started);
}

bool ClientCore::allowInternetSettings()
{
    const QString typed = m_shell->InputBoxEx(
        m_language.text(QStringLiteral("password"), QStringLiteral("请输入IE设置密码用来解开这个锁定：")), true);
    if (typed == Dialogs::cancelledText()) {
        return false;
    }
    const ClientSettings stored = ClientSettings::load(m_registry);
    if (stored.visitDiskPasswordSet && !stored.visitDiskPassword.isEmpty() &&
        !PasswordHash::verifyAside(stored.visitDiskPassword, typed).matches) {
        return false;
    }
    // The desktop's own settings stay the user's; what is recorded is the choice.
    qCInfo(lcClient) << "the Internet settings were allowed";
    return true;
}

QStringList ClientCore::languageFiles() const
{
    const QString settingsFile = QFileInfo(DataFolder::registryFile(m_options.dataFolder)).fileName();
    QStringList files;
    const QDir folder(m_options.dataFolder);
    for (const QString& name : folder.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
        if (name.compare(settingsFile, Qt::CaseInsensitive) != 0) {
            files.append(folder.filePath(name));
        }
    }
    return files;
}

void ClientCore::setLanguageFile(const QString& path)
{
    m_language.load(path);
    m_settings.language = path;
    {
        const DriverCodes::DiskGuardPause paused(m_services.devices);
        ClientSettings::saveLanguage(m_registry, path);
    }
    Q_EMIT languageChanged();
}

void ClientCore::setDoubleClickMode(bool doubleClick)
{
    m_settings.doubleClickMode = doubleClick;
    {
        const DriverCodes::DiskGuardPause paused(m_services.devices);
        ClientSettings::saveDoubleClickMode(m_registry, doubleClick);
    }
    Q_EMIT clickModeChanged(doubleClick);
}

QStringList ClientCore::writableShellFiles() const
{
    QStringList files{QDir(m_options.dataFolder).filePath(ProgramList::fileName())};
    files += languageFiles();
    QStringList writable;
    for (const QString& path : files) {
        const QFileInfo file(path);
        // Under an account of its own the Client may own them; the customer
        // must not.
        const bool customerMayWrite = m_options.customerAccount.isEmpty()
                                          ? file.isWritable()
                                          : file.owner() == m_options.customerAccount ||
                                                (file.permissions() & (QFile::WriteGroup | QFile::WriteOther)) != 0;
        if (file.exists() && customerMayWrite) {
            writable.append(path);
        }
    }
    // Client writes its settings itself; others must not.
    const QFileInfo settings(DataFolder::registryFile(m_options.dataFolder));
    if (settings.exists() && (settings.permissions() & (QFile::WriteGroup | QFile::WriteOther))) {
        writable.append(settings.filePath());
    }
    return writable;
}

void ClientCore::warnAboutWritableFiles()
{
    const QStringList writable = writableShellFiles();
    if (writable.isEmpty()) {
        return;
    }
    const QString text = QStringLiteral("警告：本机的用户可以修改 %1，可能借此免费使用本机。")
                             .arg(QDir::toNativeSeparators(writable.join(QStringLiteral("、"))));
    qCWarning(lcClient).noquote() << text;
    const DriverCodes::DiskGuardPause paused(m_services.devices);
    m_shell->SaveEventLog(text);
}

void ClientCore::openLink(const QString& target)
{
    if (!target.isEmpty()) {
        m_services.launcher.openDocument(target);
    }
}

bool ClientCore::canExit()
{
    return m_shutDown || m_shell->CanExit();
}

void ClientCore::notice(const QString& text)
{
    m_changeToInternetRetry.stop();
    Q_EMIT noticeReceived(text);
}

void ClientCore::setGamesShown(bool shown)
{
    {
        const DriverCodes::DiskGuardPause paused(m_services.devices);
        ClientSettings::saveGamesShown(m_registry, shown);
    }
    m_settings.gamesShown = shown;
    Q_EMIT gamesShownChanged(shown);
}

void ClientCore::showNewMessage(const QString& entry)
{
    Q_EMIT messageReceived(entry);
}

void ClientCore::changeCardPassword(const QString& oldPassword, const QString& newPassword)
{
    userRequest(Protocol::requestText(Protocol::Request::cardPasswordChange(oldPassword, newPassword)));
}

} // namespace brenvik
