// Server as a program: one per data folder, the splash while it starts, its
// windows created in their order (the main window, whose main bar reads the
// settings and logs the operator on, then the data source), and the way it
// ends, asked by the operator or by the system.
#pragma once

#include "common/net/RoomKeys.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;

namespace brenvik {

class Autostart;
class ClientRequestHandler;
class ClientRequests;
class Clock;
class ComputerList;
class Database;
class DataSourceErrorReporter;
class Dialogs;
class HostName;
class InstanceLock;
class MemberCard;
class TfrmFujia;
class TfrmStart;
class Launcher;
class Registry;
class SessionProgram;
class SoundPlayer;
class TfrmComputerManager;
class TfrmServerMain;
class TfrmSplash;

class ServerShell : public QObject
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
    };
    enum class Start
    {
        Running,
        AlreadyRunning, // another Server holds the data folder
        LogOnFailed,    // the operator log-on was not confirmed
    };

    ServerShell(Platform platform, Options options, QObject* parent = nullptr);
    ~ServerShell() override;

    Start start();

    TfrmComputerManager& mainWindow() { return *m_mainWindow; }
    TfrmServerMain& mainBar() { return *m_mainBar; }
    ComputerList& computers() { return *m_computers; }
    Registry& registry() { return *m_registry; }
    // The data source, null while it could not be opened.
    Database* database();
    // What answers the billing requests of the clients; installed on the
    // network at start-up.
    ClientRequestHandler& clientRequests();

    // The operator closes the main window: the note pad, asked, the exit
    // password, the back-up reminder, the event, the computer states. False
    // keeps Server running.
    bool confirmExit();
    // Server is told to end (a termination signal): no questions, the
    // computer states are kept and the event written.
    void endNow();

private:
    void openDataSource();
    void loadComputerStates();
    void connectCommands();
    void createSessionWindows();
    void command(const QString& name);
    void writeEvent(const QString& operatorName, const QString& event);

    Platform m_platform;
    Options m_options;
    std::unique_ptr<InstanceLock> m_instance;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<ComputerList> m_computers;
    std::unique_ptr<Database> m_database;
    RoomKeys::Loaded m_keys = RoomKeys::Loaded::failure({});
    std::unique_ptr<TfrmComputerManager> m_mainWindow;
    std::unique_ptr<TfrmServerMain> m_mainBar;
    std::unique_ptr<TfrmSplash> m_splash;
    std::unique_ptr<MemberCard> m_memberCards;
    std::unique_ptr<TfrmStart> m_start;
    std::unique_ptr<TfrmFujia> m_priceList;
    std::unique_ptr<ClientRequests> m_requests;
    bool m_ended = false;
};

} // namespace brenvik
