// Messages typed at this PC for other computers of the room ("发送消息"):
// who can be written to, and one message sent to every checked recipient as
// the command "命令：新消息!!" with the message's lines, which the receiving
// Client shows in its inbox (and Server in the operator's).
//
// The operator is a recipient too: Server's computer, known by the name its
// time answer came from. A message to it goes sealed with this PC's own key
// like any request (Server takes nothing else from a PC); messages to other
// PCs go under the room key, as they alone can open it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace brenvik {

class ClientMessenger;
class Language;

class PeerMessage
{
public:
    enum class Outcome
    {
        Sent,
        NoComputers, // `nocomputers`: nobody to send to
        NoText,      // `inputmsg`: the text is empty or blank
        NoneChecked, // `SelRev`: nobody chosen
        TooLong,     // the message does not fit into one datagram
    };

    struct Recipient
    {
        QString name;
        bool isOperator = false; // Server's computer
        bool operator==(const Recipient&) const = default;
    };

    // The computers that announced themselves, in the order they came, then
    // the operator's computer when it is known and not among them.
    static QList<Recipient> recipients(ClientMessenger& messenger);

    // The lines of a typed text (a final line break adds no empty line).
    static QStringList lines(const QString& text);

    // Checks in this order: nobody listed, no text, nobody checked, too
    // long; then sends the same message to every checked computer. A send
    // that fails (the socket) is logged and named in failed; the others
    // still go.
    static Outcome send(ClientMessenger& messenger, const QStringList& listed, const QStringList& checked,
                        const QString& text, QStringList* failed = nullptr);

    // The warning for an outcome (empty for Sent).
    static QString warning(Outcome outcome, const Language& language);
    static QString tooLongText() { return QStringLiteral("消息太长，不能发送。请分几次发送。"); }
    // What the list shows after the operator's computer name.
    static QString operatorSuffix() { return QStringLiteral("（服务台）"); }
};

} // namespace brenvik
