// Server's main bar: created before anything else of the main window, it
// holds the network, the settings in memory, the operator list, the 30-second
// timer and the lock screen of the counter computer. It is a thin strip at
// the top of the screen that stays hidden; the operator works in the main
// window, whose commands it enables by the operator's rights.
#pragma once

#include "common/net/RoomKeys.h"
#include "server/shell/OperatorList.h"
#include "server/shell/ServerMain.h"
#include "server/settings/ServerSettings.h"
#include "server/shell/StartupEntries.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;

namespace brenvik {

class Autostart;
class Clock;
class ComputerList;
class Dialogs;
class HostName;
class Launcher;
class Registry;
class ServerLockScreen;
class SessionProgram;
class SoundPlayer;
class TfrmComputerManager;

class TfrmServerMain : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        const Clock& clock;
        Dialogs& dialogs;
        SoundPlayer& sound;
        HostName& hostName;
        Launcher& launcher;
        Autostart& autostart;
        SessionProgram& sessionProgram;
        // This computer's first IPv4 address as text, empty without one.
        std::function<QString()> localAddress;
    };
    struct Paths
    {
        QString dataFolder;    // settings, state files, PayOffCom.lst
        QString programPath;   // the running program
        QString backupProgram; // the data back-up program (Bakmora)
    };
    // Writes one row of the operator event log: operator, event (remark
    // "成功", amount 0). Failures are the writer's to report.
    using EventWriter = std::function<void(const QString& operatorName, const QString& event)>;

    TfrmServerMain(Services services, Registry& registry, ComputerList& computers, const RoomKeys::Loaded& keys,
                   Paths paths, TfrmComputerManager& mainWindow, QWidget* parent = nullptr);
    // Withdraws from the network and frees the start-up libraries.
    ~TfrmServerMain() override;

    void setEventWriter(EventWriter writer) { m_writeEvent = std::move(writer); }
    void setComputerNameOverride(const QString& name) { m_network.setComputerNameOverride(name); }
    // The session supervision run by every tick of Timer1.
    void setSessionSupervision(std::function<void()> supervise) { m_supervise = std::move(supervise); }

    // Creating the bar: initial values, the settings, the operators and the
    // log-on, the network, the start-up entries. False when the log-on was
    // not confirmed: Server must end before its main window shows.
    bool create();

    const QString& OperatorName() const { return m_operatorName; }
    ServerSettings& settings() { return m_settings; }
    OperatorList& operators() { return m_operators; }
    QStringList& payOffComputers() { return m_payOff; }
    ServerMain& network() { return m_network; }
    StartupEntries& startupEntries() { return m_startup; }
    ServerLockScreen& lockScreen() { return *m_lockScreen; }
    QTimer& Timer1() { return m_timer1; }
    bool computerLocked() const;

    // The change of operator (mnuLogin, btnShift). True when a new operator
    // took over.
    bool changeOperator();
    // Locks the counter computer.
    void L1Click();
    // Opens the settings. True when they were changed.
    bool N5Click();
    // One tick of Timer1: the clock and address panels, the supervision.
    void Timer1Timer();

    // Asks for the exit password when one is set: true when Server may end.
    bool confirmExitPassword();
    // The back-up reminder when leaving Server: asks when due, and on Yes
    // stores today as "LastDate" and starts the back-up.
    void remindBackup();
    // Starts the data back-up program; says so when it is missing.
    void startBackup();
    // Server is ending: the computer states are saved when a session runs;
    // else the older state file is deleted (CompStat.VSL stays as it was last
    // written) and the note pad is kept in Memo.txt, or Memo.txt deleted when
    // the pad holds only blanks.
    void saveStatesForExit();
    // The desktop session ends: the bar closes itself first. False keeps
    // Server (and the session) running: the computer is locked, or the exit
    // password was not given.
    bool endSessionQuery();

    void writeEvent(const QString& event);

    // TfrmServerMainRoom.cpp: the computer list's commands.

    // Refresh (btnRefresh, its link, the automatic refresh, and whoever sent
    // commands and wants the answers seen): every row becomes Unreachable,
    // status panel 2 counts the rows and the sessions, and 300 ms later
    // (statusRequestTimer()) the status request goes to every computer. The
    // replies mark the rows again as they arrive.
    void refreshComputers();
    QTimer& statusRequestTimer() { return m_statusRequest; }
    // btnVir, mnuVirtual: asks how many virtual computers, then adds "vCom1"
    // … "vComN" where no such row exists.
    void addVirtualComputers();
    // mnuDelete: deletes the selected rows after asking, unless one of them
    // has a session. The state file is left for the next save.
    void deleteSelectedComputers();
    // Writes CompStat.VSL from the list (nothing while the list is empty).
    // Called after every change of a session and at exit; a file that cannot
    // be written is shown, and false returned.
    bool saveComputerStates();

    // The note pad, kept in Memo.txt of the data folder (GB18030, CR LF).
    // At start: loaded, and shown when it has text.
    void loadMemo();
    // Writes the pad's text to Memo.txt when the operator changed it.
    void saveMemoIfModified();

Q_SIGNALS:
    // The operator changed (also at start-up).
    void operatorChanged(const QString& name);
    // The settings were confirmed and are in memory.
    void settingsChanged();

private:
    void readOperators();
    bool logOn(bool change);
    bool checkPassword(QString& stored, const QString& typed);
    void persistSettings();
    bool writeMemo(const QString& text);

    Services m_services;
    Registry& m_registry;
    ComputerList& m_computers;
    Paths m_paths;
    TfrmComputerManager& m_mainWindow;
    ServerMain m_network;
    ServerSettings m_settings;
    OperatorList m_operators;
    QStringList m_payOff;
    QString m_operatorName;
    StartupEntries m_startup;
    QTimer m_timer1;
    QTimer m_statusRequest;
    std::unique_ptr<ServerLockScreen> m_lockScreen;
    QAction* m_lockAction = nullptr;
    QAction* m_settingsAction = nullptr;
    EventWriter m_writeEvent;
    std::function<void()> m_supervise;
    // The list's column widths as restored at start.
    QList<int> m_restoredColumns;
    bool m_viewRestored = false;
    // What the main window shows of its optional commands.
    bool m_unlockMenuVisible = true;
    bool m_taskMenuVisible = true;
    bool m_runMenuVisible = true;
};

} // namespace brenvik
