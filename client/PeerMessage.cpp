/*
 * Builds the recipient list from the messenger's peer list plus Server's name, and sends one typed
 * message to each checked computer. send validates its input, then checks every target's addressed
 * datagram against Envelope::MaxBytes before sending to any, so an oversized message goes to
 * nobody. warning turns an outcome into the text shown to the user.
 */
#include "client/PeerMessage.h"

#include "client/ClientMessenger.h"
#include "client/Language.h"
#include "common/AnsiText.h"
#include "common/net/ESocketError.h"
#include "common/net/Envelope.h"
#include "common/net/Protocol.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPeerMessage, "brenvik.client.message")

namespace brenvik {

QList<PeerMessage::Recipient> PeerMessage::recipients(ClientMessenger& messenger)
{
    const QString server = messenger.link().serverName();
    QList<Recipient> result;
    result.reserve(messenger.PeerList().size() + 1);
    for (const QString& name : messenger.PeerList()) {
        // A peer is marked as the operator only when Server's name is known; an empty server name
        // marks no peer.
        result.append({name, !server.isEmpty() && name == server});
    }
    if (!server.isEmpty() && !messenger.PeerList().contains(server)) {
        result.append({server, true});
    }
    return result;
}

QStringList PeerMessage::lines(const QString& text)
{
    return Envelope::splitLines(text);
}

PeerMessage::Outcome PeerMessage::send(ClientMessenger& messenger, const QStringList& listed,
                                       const QStringList& checked, const QString& text, QStringList* failed)
{
    if (listed.isEmpty()) {
        return Outcome::NoComputers;
    }
    if (text.trimmed().isEmpty()) {
        return Outcome::NoText;
    }
    if (checked.isEmpty()) {
        return Outcome::NoneChecked;
    }
    const QStringList command = Protocol::commandLines(Protocol::Command::NewMessage, lines(text));
    const QString body = Envelope::joinLines(QStringList{Envelope::commandTag()} + command);
    for (const QString& target : checked) {
        // The size is measured per target because each addressed text carries this PC's name and
        // the target's. The limit is in encoded bytes, not characters, so a long name alone can
        // push a message over.
        if (AnsiText::encode(Envelope::addressedText(messenger.OwnName(), target, body)).size() > Envelope::MaxBytes) {
            return Outcome::TooLong;
        }
    }
    for (const QString& target : checked) {
        // A socket failure for one target is caught so the loop goes on; the outcome is still Sent
        // even when every send failed.
        try {
            messenger.Reply(target, command);
        } catch (const ESocketError& error) {
            qCWarning(lcPeerMessage).noquote()
                << QStringLiteral("message to %1 not sent: %2").arg(Protocol::oneLine(target), error.message());
            if (failed != nullptr) {
                failed->append(target);
            }
        }
    }
    return Outcome::Sent;
}

QString PeerMessage::warning(Outcome outcome, const Language& language)
{
    switch (outcome) {
    case Outcome::Sent:
        break;
    case Outcome::NoComputers:
        return language.text(QStringLiteral("nocomputers"), QStringLiteral("没有计算机在同一个网上，不能发送。"));
    case Outcome::NoText:
        return language.text(
            QStringLiteral("inputmsg"),
            QStringLiteral("请在“消息内容”中输入要发送的消息，如果要用常用消息，请选出来。然后单击向下的箭头。"));
    case Outcome::NoneChecked:
        return language.text(QStringLiteral("SelRev"), QStringLiteral("请选择收件计算机"));
    case Outcome::TooLong:
        return tooLongText();
    }
    return {};
}

} // namespace brenvik
