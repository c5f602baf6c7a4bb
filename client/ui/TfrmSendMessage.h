// The dialog for sending a message to other computers of the room, the
// operator's among them ("发送消息"). It lives from start to end of Client and
// is shown from the inbox's "发送消息" and the tray. The recipients follow
// the computers that come and go, keeping the check marks of those that
// stay. In chat mode the inbox stands at its left and it stays open after
// sending.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace Ui {
class TfrmSendMessage;
}

namespace brenvik {

class ClientCore;
class Dialogs;
class TfrmReceive;

class TfrmSendMessage : public QDialog
{
    Q_OBJECT

public:
    // The recipient list is rebuilt at most this often while computers come
    // and go (a room starting up at once).
    static constexpr int RefreshIntervalMs = 200;

    TfrmSendMessage(ClientCore& core, Dialogs& dialogs, TfrmReceive& inbox, QWidget* parent = nullptr);
    ~TfrmSendMessage() override;

    // Shows the dialog in front; nothing when sending is turned off
    // ("SendMsg").
    void showInFront();

    // The names in the list, and those checked, in list order.
    QStringList listedNames() const;
    QStringList checkedNames() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLanguage();
    void refreshRecipients();
    void scheduleRefresh();
    void SpeedButton1Click();
    void Button1Click();
    void cbChatClick(bool on);
    void placeForChat();

    ClientCore& m_core;
    Dialogs& m_dialogs;
    TfrmReceive& m_inbox;
    std::unique_ptr<Ui::TfrmSendMessage> ui;
    QTimer m_refresh;
};

} // namespace brenvik
