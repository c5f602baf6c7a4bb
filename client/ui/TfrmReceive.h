// Client's inbox ("收件箱"): the messages from Server and the other PCs of
// this run, newest at the top. It lives from start to end of Client and is
// shown and hidden. A message is added in constant time, and only the last
// MaxMessages are kept, in at most MaxLines lines: a room that talks all day,
// or a peer that sends messages made of line breaks, does not fill memory.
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
    // The lines (blocks of the text) the inbox holds at most; the newest
    // message stays whole even when it alone has more.
    static constexpr int MaxLines = 20'000;

    explicit TfrmReceive(ClientCore& core, QWidget* parent = nullptr);
    ~TfrmReceive() override;

    // The entry goes to the top; older messages stay below it (the oldest
    // go while there are more than MaxMessages or MaxLines). Every line
    // break (CR LF, CR, LF, U+2029) shows as one.
    void addMessage(const QString& entry);
    QString text() const;
    int messageCount() const { return static_cast<int>(m_blockCounts.size()); }
    // The lines held, as the text document counts them (its blocks).
    int lineCount() const { return m_lineCount; }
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
    // The blocks of the document that each message held takes, newest first,
    // and their sum.
    std::deque<int> m_blockCounts;
    int m_lineCount = 0;
};

} // namespace brenvik
