// Client's inbox ("收件箱"): the messages from Server and the other PCs of
// this run, newest at the top. It lives from start to end of Client and is
// shown and hidden. A message is added in constant time, and only the last
// MaxMessages are kept: a room that talks all day does not fill memory.
#pragma once

#include <QWidget>

#include <deque>
#include <memory>

namespace Ui {
class TfrmReceive;
}

namespace brenvik {

class ClientCore;

class TfrmReceive : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxMessages = 1000;

    explicit TfrmReceive(ClientCore& core, QWidget* parent = nullptr);
    ~TfrmReceive() override;

    // The entry goes to the top; older messages stay below it (the oldest
    // goes when there are more than MaxMessages).
    void addMessage(const QString& entry);
    QString text() const;
    int messageCount() const { return static_cast<int>(m_lineCounts.size()); }
    void setSendDisabled(bool disabled);
    // Shows the window in normal state, activated and in front.
    void showInFront();

Q_SIGNALS:
    void sendRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyLanguage();
    void btnClearClick();
    void messageReceived(const QString& entry);

    ClientCore& m_core;
    std::unique_ptr<Ui::TfrmReceive> ui;
    // The number of lines of each message held, newest first.
    std::deque<int> m_lineCounts;
};

} // namespace brenvik
