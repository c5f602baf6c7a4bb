// The shut-down dialog ("关闭 Windows") that stands in for the system's own:
// pay and power off, power off, restart. It is made for each use, over a
// cover of the whole screen (the picture of the screen with the lock tile),
// and opened from the start menu, the tray and the lock screen's "关机".
#pragma once

#include "client/PayAndPowerOff.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmShutDown;
}

namespace brenvik {

class ClientCore;
class Dialogs;

class TfrmShutDown : public QDialog
{
    Q_OBJECT

public:
    // The choice is preset: paying when a session runs, else powering off.
    explicit TfrmShutDown(ClientCore& core, QWidget* parent = nullptr);
    ~TfrmShutDown() override;

    // The whole use: the cover, the dialog (modal), then what was chosen
    // (ShutDownChoice). Paying waits for Server without blocking, with the
    // wait cursor; when Server does not end the session in time the user is
    // told "请到服务台结账" and the PC stays on.
    static void run(ClientCore& core, Dialogs& dialogs, QWidget* parent,
                    int checkoutWaitMs = PayAndPowerOff::DefaultWaitMs);

protected:
    // Centred across the screen, 40 pixels above its middle, at its final size.
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();

    ClientCore& m_core;
    std::unique_ptr<Ui::TfrmShutDown> ui;
};

} // namespace brenvik
