// Server without its windows: everything the counter's program owns and
// every rule it follows. It holds the settings and the rate table, the
// operators and who is logged on, the computer list with its state file, the
// network, the data source, the member-card checks, the clients' requests,
// the 30-second tick and the start-up entries. The windows are handed it,
// show its state and call its typed commands; it never calls a window and
// never asks the operator anything. What the operator must see (a network
// that cannot open, another Server, a state file that could not be written)
// is announced by signals.
//
//   ServerCore core({clock, sound, hostName, launcher, dataSourceErrors, localAddress,
//                    autostart, sessionProgram},
//                   {dataFolder, backupProgram, nameOverride, programPath});
//   core.claimDataFolder();       // one Server per data folder
//   core.loadSettings();          // registry, keys, settings, operators
//   core.logOn(index) …           // when operators exist (the log-on window asks)
//   core.openNetwork();           // announce, poll the room, start the tick
//   core.restoreComputerStates(); core.openDataSource();
//
// It also holds the price list of additional charges (Attach.lst) as the
// editor has it, saved or not: the bill windows offer that list.
#pragma once

#include "common/Result.h"
#include "common/net/RoomKeys.h"
#include "server/charges/AttachItems.h"
#include "server/room/RoomServices.h"
#include "server/room/SessionCharges.h"
#include "server/settings/ServerSettings.h"
#include "server/shell/OperatorList.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brenvik {

class Autostart;
class Checkout;
class ClientRequests;
class Clock;
class ComputerList;
class Database;
class DataSourceErrorReporter;
class HostName;
class InstanceLock;
class Launcher;
class MemberAccounts;
class MemberCard;
class Registry;
class ServerMain;
class SessionProgram;
class SessionStart;
class SoundPlayer;
class StartupEntries;
class Supervision;
struct ComputerEntry;
struct SessionFields;

// A member card as the counter shows it.
struct MemberCardInfo
{
    QDate validUntil;   // vail
    qint64 minutes = 0; // jishi
    Money remain;       // remain
    QString status;     // status
    QString memo;       // tmemo
};

// What "确认" in the settings dialog hands the core to keep.
struct SettingsChange
{
    // Every setting as it is to be; a password kept or cleared is here as it
    // stays (one an older version kept in the clear gets hashed).
    ServerSettings settings;
    // The passwords typed anew, in the clear: each is stored as its hash.
    std::vector<std::pair<QString ServerSettings::*, QString>> typedPasswords;
    // The operators; a password in the clear is stored as its hash.
    QList<Operator> operators;
    // PayOffCom.lst: the computers charged at a percentage of the price.
    QStringList payOffComputers;
    // Server starts with the desktop session.
    bool startWithSession = false;
    // The session runs Server instead of the desktop (settings.lockOperatorDesktop).
    bool sessionProgram = false;
};

class ServerCore : public QObject, public RoomServices
{
    Q_OBJECT

public:
    struct Platform
    {
        const Clock& clock;
        SoundPlayer& sound;
        HostName& hostName;
        Launcher& launcher;
        // Shows a data source failure of something the operator did.
        DataSourceErrorReporter& dataSourceErrors;
        // This computer's first IPv4 address as text, empty without one.
        std::function<QString()> localAddress;
        // The settings' "start with the system" and "only Server on the counter".
        Autostart& autostart;
        SessionProgram& sessionProgram;
    };
    struct Options
    {
        QString dataFolder;    // settings, state files, bills, the data source's file
        QString backupProgram; // the data back-up program (Bakmora)
        QString nameOverride;  // the computer name instead of the host name
        QString programPath;   // the running program (the start-up entry, the session program)
    };

    ServerCore(Platform platform, Options options, QObject* parent = nullptr);
    // Withdraws from the network and frees the start-up libraries.
    ~ServerCore() override;

    // --- Start-up, in this order -------------------------------------------

    // One Server per data folder: false when another one holds it.
    bool claimDataFolder();
    // Reads registry.ini, Server's keys, the settings, the operators,
    // PayOffCom.lst and the price list (an unreadable one is left empty). A
    // damaged registry.ini is set aside and Server goes on on its defaults:
    // the text says so (empty when all was well).
    QString loadSettings();
    // Whether an operator must log on (the list is not empty).
    bool needsLogOn() const { return !m_operators.isEmpty(); }
    // The operator at that index of operators() has logged on; at a change
    // of operator, the events "服务端正常退出" (the one leaving) and "用户登陆"
    // (the one coming) are written. passwordUpgraded: the log-on replaced a
    // stored password by its hash, so the list is saved.
    void logOn(qsizetype index, bool change, bool passwordUpgraded);
    // Announces Server, tells the room another Server started, asks every
    // computer for its state, runs the start-up entries and starts the tick.
    void openNetwork();
    // Reads CompStat.VSL (damaged records are set aside and reported) and
    // tells each computer with a session that it runs (but the one whose
    // checkout was under way when Server stopped: see openDataSource()).
    void restoreComputerStates();
    // Opens the data source; a failure is shown and Server goes on without.
    // A checkout that Server did not finish before it stopped is finished
    // (or dropped, when nothing of it was written) then.
    void openDataSource();

    // --- State -------------------------------------------------------------

    // The commands the settings may hide: "解除锁定" ("unlockmenu"), the
    // task list ("TaskMenu", read at start only) and running a program
    // ("runmenu").
    struct OptionalCommands
    {
        bool unlock = true;
        bool task = true;
        bool run = true;
    };
    const OptionalCommands& optionalCommands() const { return m_optional; }
    // After the settings dialog: the task list keeps what it had at start.
    void showOptionalCommands(bool unlock, bool run);

    const QString& dataFolder() const { return m_options.dataFolder; }
    const Clock& clock() const { return m_platform.clock; }
    Registry& registry() { return *m_registry; }
    ServerSettings& settings() { return m_settings; }
    const ServerSettings& settings() const { return m_settings; }
    OperatorList& operators() { return m_operators; }
    // The operator logged on; empty when nobody needs to.
    const QString& OperatorName() const { return m_operatorName; }
    // The rights of the operator logged on; every right without operators.
    const QString& rights() const { return m_rights; }
    // Whether an operator took over from another since Server started.
    bool operatorChangedSinceStart() const { return m_operatorChanged; }
    QStringList& payOffComputers() { return m_payOff; }
    ComputerList& computers() { return *m_computers; }
    ServerMain& network() { return *m_network; }
    SessionStart& sessions() { return *m_sessions; }
    MemberCard& memberCards() { return *m_memberCards; }
    MemberAccounts& memberAccounts() { return *m_accounts; }
    ClientRequests& clientRequests() { return *m_requests; }
    // Ending sessions: the checkout dialog's bills, AutoCheckout, "down".
    Checkout& checkout() { return *m_checkout; }
    Supervision& supervision() { return *m_supervision; }
    StartupEntries& startupEntries() { return *m_startup; }
    DataSourceErrorReporter& dataSourceErrors() { return m_platform.dataSourceErrors; }
    // The data source, null while it could not be opened.
    Database* database();
    QTimer& Timer1() { return m_timer1; }
    QTimer& statusRequestTimer() { return m_statusRequest; }

    // --- The computer list ---------------------------------------------------

    // Every row becomes Unreachable, status panel 2 counts rows and sessions,
    // and after a short wait the room is asked for its state.
    void refreshComputers();
    // Status panel 2 for a refresh: "计算机共 N 台, 其中 S 台正在计费, 剩余 R 台".
    static QString refreshText(int rows, int sessions);
    // Adds "vCom1" … "vComN" where no such row exists; the text is what the
    // operator typed. An error when it is not a number of at least 1;
    // nothing happens for "" and "0".
    Result<> addVirtualComputers(const QString& count);
    // Deletes the rows, unless one of them has a session (the error names it).
    Result<> canDeleteComputers(const QStringList& names) const;
    void deleteComputers(const QStringList& names);

    // A PC's enrolment: a new computer key (its old enrolment file is
    // revoked) written to file for Setwell; or revoked, so that the PC is
    // heard no more. The network takes the change at once.
    Result<> exportEnrolment(const QString& computer, const QString& file);
    Result<> revokeEnrolment(const QString& computer);
    // Writes CompStat.VSL; a failure is announced (problem) and false. While
    // a state file that could not be read at start still lies there, nothing
    // is written over it (the first refusal is announced, the rest logged).
    bool SaveComputerStates() override;
    // Sends a command (the lines after "VarNet") to one computer.
    void SendToComputer(const QString& computer, const QStringList& lines) override;

    // Opens a session on these computers, saves, then tells them (the state
    // file holds every session before a computer is told to unlock).
    // Returns the first named computer that already has a session, if any,
    // in which case nothing was done.
    std::optional<QString> startSessions(const QStringList& names, const SessionFields& fields);
    // A cash session of this type ("普通", "上网", "无限制") started from the
    // console, at the rate of its type.
    Result<> startCashSession(const QString& computer, const QString& sessionType);
    // Checks a computer's session out at the counter for the amount due,
    // paid in cash (the console's "end"): written as the checkout dialog's
    // confirm writes it, the computer told to end. The amount, or an error
    // without a session or when the data source fails (nothing written).
    Result<Money> checkoutAtCounter(const QString& computer);

    // What a running row owes so far, and the text the information panel
    // shows for one row (with the member's card when it has one).
    SessionCharges charges(const ComputerEntry& row) const;
    QString sessionDetail(const ComputerEntry& row);
    // The member card of a card number, or nothing (also when the data
    // source cannot answer: that is shown).
    std::optional<MemberCardInfo> memberCardInfo(const QString& cardId);

    // --- The note pad (Memo.txt) ---------------------------------------------

    // The text of Memo.txt; empty when there is none.
    QString loadMemo() const;
    // Writes Memo.txt; an empty text (only blanks) deletes it.
    Result<> saveMemo(const QString& text) const;

    // --- The price list of additional charges (Attach.lst) -----------------

    // The list as the editor holds it, saved or not.
    const AttachPriceList& priceList() const { return m_priceList; }
    // Reads Attach.lst again; changes not saved are gone. When the file
    // cannot be read the list is empty and the error says why.
    Result<> reloadPriceList();
    // The editor's changes, taken at once; Attach.lst is written only by
    // savePriceList(). An index outside the list changes nothing.
    void setPriceItemName(qsizetype index, const QString& name);
    void setPriceItemPrice(qsizetype index, const QString& price);
    // Appends "新增收费项目" at price 0; its index.
    qsizetype addPriceItem();
    void removePriceItem(qsizetype index);
    // The first item the operator must correct before the list is saved.
    std::optional<AttachItems::Refusal> priceListRefusal() const;
    // Writes Attach.lst. Refused, with nothing written, with the text of
    // priceListRefusal() when an item may not be saved so; an error when the
    // file cannot be written.
    Result<> savePriceList();

    // --- Passwords, settings, leaving ---------------------------------------

    // Checks a typed password against one of the stored passwords; a value
    // from an older version is replaced by its hash and saved.
    bool checkPassword(QString ServerSettings::*stored, const QString& typed);
    // The settings in memory take effect: the network's ports and address,
    // and the windows (settingsChanged).
    void applySettings();
    // The settings dialog was confirmed. The settings and the operators reach
    // the registry together or not at all; only then does memory change,
    // PayOffCom.lst is written, the start-up entry and the session program
    // are set, and the optional commands follow the settings. An error when
    // nothing was kept ("设置没有保存。…"); else what did not succeed of the
    // rest, one text each (empty when all did).
    Result<QStringList> applySettings(const SettingsChange& change);
    // The id of Server's entry among the programs started at log-in.
    static QString autostartId();
    // Whether Server starts with the desktop session now.
    bool startsWithSession() const;
    // Whether the desktop session runs Server now.
    bool isSessionProgram() const;
    // Whether a computer has a session running.
    bool anyComputerInSession() const;
    // Writes one row of the operator event log for the operator logged on
    // (remark "成功", no amount).
    void writeEvent(const QString& event);
    // The same with a remark and an amount; a failure of the data source is
    // shown and false.
    bool writeEvent(const QString& event, const QString& remark, Money amount);
    // The back-up reminder is due today.
    bool backupDue() const;
    // Keeps today as the last back-up day ("LastDate").
    void recordBackupDay();
    // Starts the back-up program; an error when it cannot be started.
    Result<> startBackup();
    // Server ends: the computer states are saved when a session runs; else
    // the older state file goes. The memo is kept (or Memo.txt deleted when
    // it holds only blanks). "EndNow" follows when the core is destroyed.
    void saveStatesForExit(const QString& memo);

Q_SIGNALS:
    // Text for a panel of the main window's status bar (panels from 0).
    void statusText(int panel, const QString& text);
    // An operator logged on: at start-up, or (change) taking over from another.
    void operatorChanged(const QString& name, const QString& rights, bool change);
    // Something the operator must know: a title, a text, and whether it is
    // an error (else a warning).
    void problem(const QString& title, const QString& text, bool error);
    // The settings in memory changed.
    void settingsChanged();
    // Which optional commands are shown changed.
    void optionalCommandsChanged();

private:
    void tick();
    void persistSettings();
    void tellSessions();

    Platform m_platform;
    Options m_options;
    std::unique_ptr<InstanceLock> m_instance;
    std::unique_ptr<Registry> m_registry;
    RoomKeys::Loaded m_keys = RoomKeys::Loaded::failure({});
    ServerSettings m_settings;
    OperatorList m_operators;
    QString m_operatorName;
    QString m_rights;
    bool m_operatorChanged = false;
    QStringList m_payOff;
    AttachPriceList m_priceList;
    std::unique_ptr<ComputerList> m_computers;
    std::unique_ptr<ServerMain> m_network;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<MemberCard> m_memberCards;
    std::unique_ptr<MemberAccounts> m_accounts;
    std::unique_ptr<SessionStart> m_sessions;
    std::unique_ptr<Checkout> m_checkout;
    std::unique_ptr<Supervision> m_supervision;
    std::unique_ptr<ClientRequests> m_requests;
    std::unique_ptr<StartupEntries> m_startup;
    QTimer m_timer1;
    QTimer m_statusRequest;
    OptionalCommands m_optional;
    bool m_networkOpened = false;
    // Why CompStat.VSL must not be written; empty when it may.
    QString m_stateFileHeld;
    bool m_stateFileHeldTold = false;
};

} // namespace brenvik
