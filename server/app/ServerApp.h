// Server as a program, where its parts are put together: the core, then the
// windows handed the core, in the order Server starts (one Server per data
// folder, the splash, the main window and its main bar with the operator
// log-on, the network, the computer states, the note pad, the data source),
// and the way it ends, asked by the operator or by the system. What the core
// reports to the operator is shown here, after the event that caused it has
// been handled.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;

namespace brenvik {

class Autostart;
class Clock;
class DataSourceErrorReporter;
class Dialogs;
class HostName;
class Launcher;
class ServerCore;
class SessionProgram;
class SoundPlayer;
class TfrmComputerManager;
class TfrmServerMain;
class TfrmSplash;

class ServerApp : public QObject
{
    Q_OBJECT

public:
    struct Platform
    {
        const Clock& clock;
        Dialogs& dialogs;
        SoundPlayer& sound;
        HostName& hostName;
        Launcher& launcher;
        Autostart& autostart;
        SessionProgram& sessionProgram;
        DataSourceErrorReporter& dataSourceErrors;
        std::function<QString()> localAddress;
    };
    struct Options
    {
        QString dataFolder;
        QString programPath;
        QString backupProgram;
        QString nameOverride; // the computer name instead of the host name
        bool splash = true;
        bool showMainWindow = true;
        QPrinter* printer = nullptr; // tickets; null: the default printer
        // Whether someone can answer the log-on window; without, only a
        // Server without operators starts.
        bool operatorPresent = true;
    };
    enum class Start
    {
        Running,
        AlreadyRunning, // another Server holds the data folder
        LogOnFailed,    // the operator log-on was not confirmed
    };

    ServerApp(Platform platform, Options options, QObject* parent = nullptr);
    ~ServerApp() override;

    Start start();

    ServerCore& core() { return *m_core; }
    TfrmComputerManager& mainWindow() { return *m_mainWindow; }
    TfrmServerMain& mainBar() { return *m_mainBar; }

    // The operator closes the main window: the note pad, asked, the exit
    // password, the back-up reminder, the event, the computer states. False
    // keeps Server running.
    bool confirmExit();
    // Server is told to end (a termination signal): no questions, the
    // computer states are kept and the event written.
    void endNow();

private:
    void showProblem(const QString& title, const QString& text, bool error);

    Platform m_platform;
    Options m_options;
    std::unique_ptr<ServerCore> m_core;
    std::unique_ptr<TfrmSplash> m_splash;
    std::unique_ptr<TfrmComputerManager> m_mainWindow;
    std::unique_ptr<TfrmServerMain> m_mainBar;
    QList<int> m_restoredColumns;
    bool m_viewRestored = false;
    bool m_ended = false;
};

} // namespace brenvik
