// Client's command interpreter: does what a command addressed to this PC
// says (the command's first line picks it, exactly as written) and gives the
// command's reply. A missing argument line or a number that does not read
// ends a command silently; the only failure reported to the sender is a task
// that could not be ended.
#pragma once

#include "client/ClientUpdate.h"
#include "common/net/Protocol.h"
#include "common/platform/ProcessList.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace brenvik {

class Autostart;
class ClientHost;
class ClientMessenger;
class Clock;
class DeviceChannel;
class HostName;
class Language;
class Launcher;
class Power;
class Registry;
class ShellServices;
class SoundPlayer;
class SystemFigures;
class SystemTime;
class Volume;

class CommandInterpreter : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        const Clock& clock;
        Registry& registry;
        SoundPlayer& sound;
        Power& power;
        HostName& hostName;
        SystemTime& systemTime;
        Volume& volume;
        ProcessList& processes;
        Launcher& launcher;
        DeviceChannel& devices;
        Autostart& autostart;
        ShellServices& shell;
        const Language& language;
        SystemFigures& figures;
    };

    // clientFolder holds MsgSound.wav, Event.Log and TempUpdate; upswapProgram
    // is the file replacer.
    CommandInterpreter(Services services, ClientMessenger& messenger, ClientHost& host, QString clientFolder,
                       QString upswapProgram, QObject* parent = nullptr);
    ~CommandInterpreter() override;

    // The upper-cased executable paths running when Client started.
    void setStartupProcesses(const QStringList& paths);
    // lines[0] the tag (not looked at), lines[1] the command, then its arguments.
    void execute(const QString& sender, const QStringList& lines);
    // The processes of the last task-list command, in snapshot order.
    const QList<ProcessInfo>& TaskList() const { return m_taskList; }
    // The pause between closing the network and a restart or shut-down.
    void setExitDelayMs(int ms) { m_exitDelayMs = ms; }

    ClientUpdate& update() { return m_update; }

    // The texts of the two reports, lines ended by CR.
    QString systemReport() const;
    QString resourceReport() const;

    // How long a task gets to end before it is killed.
    static constexpr int TerminateWaitMs = 3000;
    // At most this many programs are ended by one "cloall".
    static constexpr int MaxProgramsEnded = 101;

Q_SIGNALS:
    // Ending all started programs takes a while: the window may show the wait cursor.
    void busyChanged(bool busy);
    // "cpass" stored new passwords (the unlock password among them).
    void passwordsStored();

private:
    using Handler = void (CommandInterpreter::*)(const QString& sender, const QStringList& lines);
    static const QList<std::pair<Protocol::Command, Handler>>& handlers();

    QString text(const QString& key, const QString& fallback) const;

    void newMessage(const QString& sender, const QStringList& lines);
    void rename(const QString& sender, const QStringList& lines);
    void showGames(const QString& sender, const QStringList& lines);
    void endSession(const QString& sender, const QStringList& lines);
    void startSession(const QString& sender, const QStringList& lines);
    void reportResources(const QString& sender, const QStringList& lines);
    void setVolume(const QString& sender, const QStringList& lines);
    void notice(const QString& sender, const QStringList& lines);
    void reportSystem(const QString& sender, const QStringList& lines);
    void setTime(const QString& sender, const QStringList& lines);
    void listTasks(const QString& sender, const QStringList& lines);
    void endStartedPrograms(const QString& sender, const QStringList& lines);
    void lock(const QString& sender, const QStringList& lines);
    void unlock(const QString& sender, const QStringList& lines);
    void endTask(const QString& sender, const QStringList& lines);
    void run(const QString& sender, const QStringList& lines);
    void restart(const QString& sender, const QStringList& lines);
    void shutDown(const QString& sender, const QStringList& lines);
    void storePasswords(const QString& sender, const QStringList& lines);
    void updateFiles(const QString& sender, const QStringList& lines);
    void cleanUp(const QString& sender, const QStringList& lines);

    void exitAfterDelay(int flags);
    bool stillRunning(const ProcessInfo& task) const;

    Services m_services;
    ClientMessenger& m_messenger;
    ClientHost& m_host;
    QString m_clientFolder;
    ClientUpdate m_update;
    QSet<QString> m_startupProcesses;
    QList<ProcessInfo> m_taskList;
    int m_exitDelayMs = 200;
};

} // namespace brenvik
