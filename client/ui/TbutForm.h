// Client's main window: the café PC's desktop, covering the screen below the
// taskbar, with the room name and the computer name. It owns the command
// socket (through ClientMessenger), the URL socket, the lock screen, the
// inbox and the command interpreter, and carries Client's start-up and exit.
#pragma once

#include "client/ClientHost.h"
#include "client/ClientSettings.h"
#include "client/Language.h"
#include "common/net/IPX.h"
#include "common/net/RoomKeys.h"

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;

namespace brenvik {

class Autostart;
class ClientIpc;
class ClientMessenger;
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
class TfrmLockedOnMeLea;
class TfrmReceive;
class Volume;

class TbutForm : public QWidget, public ClientHost
{
    Q_OBJECT

public:
    struct Services
    {
        const Clock& clock;
        Dialogs& dialogs;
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
    };

    TbutForm(Services services, Registry& registry, Options options, QWidget* parent = nullptr);
    ~TbutForm() override;

    // The start-up steps of the main window. False when Client must end
    // (its set-up program has never been run).
    bool create();
    // The exit steps; also run by the destructor when not run before.
    void shutdown();

    const ClientSettings& settings() const { return m_settings; }
    bool HeadlessMode() const { return m_settings.headless; }
    ClientMessenger& messenger() { return *m_messenger; }
    TfrmLockedOnMeLea& lockWindow() { return *m_lock; }
    TfrmReceive& inbox() { return *m_inbox; }
    CommandInterpreter& interpreter() { return *m_interpreter; }
    ShellServices& shell() { return *m_shell; }
    const QStringList& StartupProcesses() const { return m_startupProcesses; }

    // ClientHost
    QString sessionMode() const override { return m_sessionMode; }
    void setSessionMode(const QString& mode) override;
    void LockComputer() override;
    void UnlockComputer() override;
    bool lockScreenShowing() const override;
    void showLockNotice(const QString& text) override;
    void setGamesShown(bool shown) override;
    void closeNetwork() override;
    bool reportToServer() const override { return m_settings.reportToServer; }
    QSize screenSize() const override;
    void showNewMessage(const QString& entry) override;

Q_SIGNALS:
    void sessionModeChanged(const QString& mode);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString computerName() const;
    void placeOnScreen();
    void placeLabels();
    void openNetwork();
    void sendRequest(const QString& text);
    void sendUrlReport(const QString& text);
    void diskGuard(std::initializer_list<int> codes);

    Services m_services;
    Registry& m_registry;
    Options m_options;
    ClientSettings m_settings;
    Language m_language;
    QString m_sessionMode = QStringLiteral("nolim");
    QStringList m_startupProcesses;
    RoomKeys m_keys;
    QString m_keyError;
    std::unique_ptr<ShellServices> m_shell;
    std::unique_ptr<ClientMessenger> m_messenger;
    IPX m_urlSocket;
    std::unique_ptr<TfrmLockedOnMeLea> m_lock;
    std::unique_ptr<TfrmReceive> m_inbox;
    std::unique_ptr<CommandInterpreter> m_interpreter;
    std::unique_ptr<ClientIpc> m_ipc;
    QLabel* m_roomName = nullptr;
    QLabel* m_computerName = nullptr;
    QPixmap m_background;
    bool m_created = false;
    bool m_shutDown = false;
};

} // namespace brenvik
