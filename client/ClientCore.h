// Client, without its windows: the settings, the command socket and the
// URL socket, the command interpreter, the lock, the session mode, the local
// messages of other programs, the history log, and the start-up and exit
// steps. The windows (the desktop TbutForm, the lock screen
// TfrmLockedOnMeLea, the inbox TfrmReceive) are handed the core: they show
// its state, hear its signals and call its typed commands. The core never
// calls into a window and never opens a box in answer to a datagram.
//
// A PC that is not enrolled (no valid room.key) stays locked from the start,
// whatever "开机就锁定" says, and sends and accepts nothing. The
// administrator unlock on the lock screen needs an unlock password: while
// none is set ("计算机解锁密码"), it is refused.
#pragma once

#include "client/ClientHost.h"
#include "client/ClientSettings.h"
#include "client/Language.h"
#include "client/ProgramList.h"
#include "client/RecentDocuments.h"
#include "common/net/IPX.h"
#include "common/net/Protocol.h"
#include "common/net/RoomKeys.h"

#include <QObject>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace brenvik {

class Autostart;
class ClientIpc;
class ClientMessenger;
class ClientPlugins;
class PluginMenu;
class Clock;
class CommandInterpreter;
class DeviceChannel;
class Dialogs;
class HostName;
class Launcher;
class Power;
class ProcessList;
class Registry;
class ShellServices;
class SoundPlayer;
class SystemFigures;
class SystemTime;
class Volume;

class ClientCore : public QObject, public ClientHost
{
    Q_OBJECT

public:
    struct Services
    {
        const Clock& clock;
        Dialogs& dialogs; // for the shell services the windows call (CanExit, input boxes)
        SoundPlayer& sound;
        Power& power;
        HostName& hostName;
        SystemTime& systemTime;
        Volume& volume;
        ProcessList& processes;
        Launcher& launcher;
        DeviceChannel& devices;
        Autostart& autostart;
        SystemFigures& figures;
    };
    struct Options
    {
        QString dataFolder;    // Client's folder: settings, keys, Event.Log, LockPic.bmp, …
        QString programPath;   // the running program (started again at the next log-in)
        QStringList arguments; // its arguments
        QString upswapProgram; // the file replacer
        QString nameOverride;  // the computer name instead of the host name
        QString setupProgram;  // Setwell ("执行设置程序")
        QString recentDocumentsFile = RecentDocuments::defaultFile(); // the documents menu's source
        QString pluginFolder; // the only folder plug-ins are loaded from (none: no plug-ins)
        // The customer's account when the Client runs under one of its own
        // (the customer's programs are started as it); empty: the customer
        // is the Client's own account.
        QString customerAccount;
    };

    // What the administrator unlock on the lock screen came to.
    enum class AdminUnlock
    {
        Unlocked,
        WrongPassword,
        NoPasswordSet, // no unlock password: the administrator cannot unlock here
    };
    // What a member's log-on came to.
    enum class LogOn
    {
        Sent,
        EmptyCard, // nothing sent: the card number is missing
    };

    ClientCore(Services services, Registry& registry, Options options, QObject* parent = nullptr);
    ~ClientCore() override;

    // The start-up steps. False when Client must end (its set-up program has
    // never been run); startupError() then says why.
    bool create();
    QString startupError() const { return m_startupError; }
    // The exit steps ("EndNow", the history line); also run by the
    // destructor when not run before.
    void shutdown();

    // The application's title: "网络管理客户端", or the language's "CyberCard".
    QString applicationTitle() const;
    const ClientSettings& settings() const { return m_settings; }
    const Language& language() const { return m_language; }
    const QString& dataFolder() const { return m_options.dataFolder; }
    QString computerName() const;
    bool enrolled() const { return m_keys.valid() && m_keys.ownComputer() != nullptr; }
    const QStringList& StartupProcesses() const { return m_startupProcesses; }
    ClientMessenger& messenger() { return *m_messenger; }
    CommandInterpreter& interpreter() { return *m_interpreter; }
    ShellServices& shell() { return *m_shell; }
    void setScreenSize(QSize size) { m_screenSize = size; }

    // The lock (the persisted flag "?" follows it).
    bool LockActive() const { return m_lockActive; }
    // What the lock screen must say besides its form: that the PC is not
    // enrolled, or that no unlock password is set; empty otherwise.
    QString lockScreenStatus() const;

    // The lock screen's commands.
    AdminUnlock adminUnlock(const QString& typed);
    LogOn memberLogOn(Protocol::SessionType type, const QString& card, const QString& password);
    // The start menu's and tray's commands.
    void lockByUser();
    void requestCheckout();
    void requestBill();
    void changeToInternet();
    // Opens the room name's link through the desktop.
    void openLink(const QString& target);
    // Whether Client may close now (asks for the exit password when one is set).
    bool canExit();

    // The programs of Programs.lst (read at start-up).
    const ProgramList& programs() const { return m_programs; }
    // The documents menu's files, read now.
    QList<RecentDocument> recentDocuments() const;
    // What came of choosing a start-menu entry or a desktop icon.
    enum class EntryRun
    {
        Started,
        Refused,  // the session mode does not allow it (the user was told)
        Declined, // the user did not accept the internet rate
        Failed,   // it could not be started (the user was told)
        Ignored,  // an icon of an unknown type
    };
    // Runs the entry if the session mode allows it: a program file is
    // started in its folder, anything else is opened with the desktop's
    // program for it. Writes "使用\"caption\"" to the history log (and to
    // Server when so set). An internet entry during ordinary use, with the
    // user's consent, turns the session into internet use ("cton").
    EntryRun runEntry(const ProgramEntry& entry);
    // Starts the set-up program (it asks for its own password).
    bool runSetup();
    // "允许设置Internet属性": asks for the password ("VisitDiskPassword", when
    // one is set); true when the user may change the Internet settings.
    bool allowInternetSettings();
    // The language files offered: every "*.ini" of Client's folder but the
    // settings, sorted by name.
    QStringList languageFiles() const;
    // Takes the language file (empty: the built-in texts) and keeps it in "语言".
    void setLanguageFile(const QString& path);
    // The desktop's click mode, kept in "单击使用模式" (true: double click).
    void setDoubleClickMode(bool doubleClick);
    // Whether the game entries are shown ("HideGame"; shown when absent).
    bool gamesShown() const { return m_settings.gamesShown.value_or(true); }
    // How long Client waits for Server's notice after "cton" before asking once more.
    static constexpr int ChangeToInternetRetryMs = 5000;
    // The files the customer must not be able to change, that the customer's
    // account can: this account's, or, under an account of its own, those
    // the customer's account owns or anybody may write.
    QStringList writableShellFiles() const;
    // Loads the plug-ins of the settings' list (once), their entries through
    // the start menu; returns the warnings to show. They learn of every
    // change of the peer list from then on.
    QStringList loadPlugins(PluginMenu& startMenu);
    ClientPlugins& plugins() { return *m_plugins; }
    // The log-on type last chosen on the lock screen ("lastval": 0 上网,
    // 1 普通上机, 2 无限制), kept between runs.
    int lastLogOnType() const;
    void saveLastLogOnType(int type);

    // ClientHost: what the interpreter (and the local messages) do.
    QString sessionMode() const override { return m_sessionMode; }
    void setSessionMode(const QString& mode) override;
    void LockComputer() override;
    void UnlockComputer() override;
    void notice(const QString& text) override;
    void setGamesShown(bool shown) override;
    void closeNetwork() override;
    bool reportToServer() const override { return m_settings.reportToServer; }
    QSize screenSize() const override { return m_screenSize; }
    void showNewMessage(const QString& entry) override;

    void sendRequest(const QString& text);
    void sendUrlReport(const QString& text);

    // For the smaller dialogs (card password, shut-down, messages, history):
    // the request "cpas" + old + "~" + new; the settings file and the drivers,
    // read and paused as the core does.
    void changeCardPassword(const QString& oldPassword, const QString& newPassword);
    Registry& registry() { return m_registry; }
    DeviceChannel& devices() { return m_services.devices; }

    static QString notEnrolledText() { return QStringLiteral("本机尚未登记到服务器"); }
    static QString noUnlockPasswordText() { return QStringLiteral("尚未设置计算机解锁密码，不能在本机解除锁定。"); }
    static QString networkErrorTitle() { return QStringLiteral("网络协议出错"); }
    // What the user is told when a program cannot be started.
    static QString runFailedText() { return QStringLiteral("执行该程序出错.   Error on executing program"); }

Q_SIGNALS:
    void lockChanged(bool locked);
    void sessionModeChanged(const QString& mode);
    // A new message for the inbox (header, dashes, text; lines ended by CR LF).
    void messageReceived(const QString& entry);
    // A notice from Server for the user.
    void noticeReceived(const QString& text);
    // The network could not be opened or closed (the text says why).
    void networkError(const QString& text);
    // What lockScreenStatus() says has changed.
    void lockScreenStatusChanged();
    void gamesShownChanged(bool shown);
    // Server's time is known and Client has announced itself.
    void ready();
    // The settings and the language are (newly) read.
    void settingsChanged();
    // A request that a user's action made (sent when the network is up).
    void requestMade(const QString& text);
    // Another language was chosen: every window takes its texts again.
    void languageChanged();
    // The desktop's click mode changed (true: double click).
    void clickModeChanged(bool doubleClick);

private:
    void openNetwork();
    void readUnlockPassword();
    void writeHistory(const QString& text, bool report);
    void userRequest(const QString& text);
    void warnAboutWritableFiles();

    Services m_services;
    Registry& m_registry;
    Options m_options;
    ClientSettings m_settings;
    Language m_language;
    QString m_sessionMode = Protocol::modeText(Protocol::SessionMode::NoLimit);
    QStringList m_startupProcesses;
    RoomKeys m_keys;
    QString m_keyError;
    QSize m_screenSize;
    bool m_lockActive = false;
    QString m_unlockPassword; // a hash, or a plain value written by an older version
    std::unique_ptr<ShellServices> m_shell;
    std::unique_ptr<ClientMessenger> m_messenger;
    std::unique_ptr<CommandInterpreter> m_interpreter;
    std::unique_ptr<ClientPlugins> m_plugins;
    std::unique_ptr<ClientIpc> m_ipc;
    IPX m_urlSocket;
    QString m_startupError;
    ProgramList m_programs;
    QTimer m_changeToInternetRetry;
    bool m_created = false;
    bool m_shutDown = false;
};

} // namespace brenvik
