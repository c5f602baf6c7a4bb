// Server's main bar: a thin strip at the top of the screen that stays hidden
// and stays on top (form TfrmServerMain.ui), with the lock screen of the
// counter computer. It carries what the operator does with the main bar's
// commands: the operator log-on and the change of operator, the settings
// behind their password, locking the counter, and the questions of leaving
// Server (the exit password, the back-up reminder). It is handed the core
// and asks it for everything it decides; it owns no state of its own.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmServerMain;
}

namespace brenvik {

class Dialogs;
class ServerCore;
class ServerLockScreen;
class TfrmComputerManager;

class TfrmServerMain : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        Dialogs& dialogs;
    };

    TfrmServerMain(ServerCore& core, Services services, TfrmComputerManager& mainWindow, QWidget* parent = nullptr);
    ~TfrmServerMain() override;

    // The log-on at start-up, when operators exist. False when it was not
    // confirmed: Server must end before its main window shows.
    bool logOn();
    // The change of operator (mnuLogin, btnShift). True when a new operator
    // took over; else "密码不对" shows in the status bar.
    bool changeOperator();
    // Locks the counter computer.
    void L1Click();
    // Opens the settings behind their password. True when they were changed.
    bool N5Click();

    ServerLockScreen& lockScreen() { return *m_lockScreen; }
    bool computerLocked() const;

    // Asks for the exit password when one is set: true when Server may end.
    bool confirmExitPassword();
    // The back-up reminder when leaving Server: asks when due, and on Yes
    // keeps today as the last back-up and starts the back-up.
    void remindBackup();
    // The desktop session ends: false keeps Server (and the session) running
    // (the counter is locked, or the exit password was not given).
    bool endSessionQuery();

private:
    bool runLogOn(bool change);

    ServerCore& m_core;
    Services m_services;
    TfrmComputerManager& m_mainWindow;
    std::unique_ptr<Ui::TfrmServerMain> ui;
    std::unique_ptr<ServerLockScreen> m_lockScreen;
};

} // namespace brenvik
