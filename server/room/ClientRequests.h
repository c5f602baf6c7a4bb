// Server's answers to the billing requests of the clients: a member logging
// on at a client ("up"), a game session changing to the internet rate
// ("cton"), a client asking for its bill so far ("??"), a member leaving
// ("down") and a member changing the card's password ("cpas"). The main bar's
// network side matches the requests and hands them here (ClientRequestHandler).
//
//   ClientRequests requests({computers, settings, cards, clock, dataFolder, room, payOffComputers});
//   network.setRequestHandler(&requests);
//
// room (RoomServices, Server's core) sends the answers and keeps the state
// file; an error reply is the lines "error" and the text. A change of a
// session is saved before its computer is told.
//
// A member's log-on is answered later: the card is read at once, its password
// verified on a worker thread (MemberCard::checkMemberCardLater), and only
// then, back in the event loop, are the row and the card checked again (the
// counter or another PC may have used them meanwhile) and the session started.
// One log-on per computer is verified at a time; a repeated request while its
// computer's is running is passed over.
//
// Nothing here asks the operator: a request the data source cannot answer
// raises EDataSourceError to the network side (or, for a log-on being
// verified, is written to the log here), and the request is dropped.
#pragma once

#include "common/Money.h"
#include "common/Result.h"
#include "common/net/Protocol.h"
#include "server/room/ClientRequestHandler.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace brenvik {

class Checkout;
class Clock;
class ComputerList;
class MemberCard;
class RoomServices;
struct ComputerEntry;
struct ServerSettings;

class ClientRequests final : public ClientRequestHandler
{
public:
    struct Context
    {
        ComputerList& computers;
        const ServerSettings& settings;
        MemberCard& cards;
        const Clock& clock;
        QString dataFolder; // the ".att" bills
        RoomServices& room;
        const QStringList& payOffComputers; // PayOffCom.lst, for the fee
        Checkout* checkout = nullptr;       // a member leaving at the PC ("down"); null: not answered
    };

    // Minutes a game session may run before a change to the internet rate
    // bills the game time so far.
    static constexpr qint64 FreeChangeMinutes = 10;

    static QString notInSessionText() { return QStringLiteral("您使用的计算机没有在上机状态."); }
    static QString changedToInternetText() { return QStringLiteral("您已经从普通上机改为上网，上机费率也改变了."); }
    // "这张卡已经在"PC03"上使用了。"
    static QString cardInUseText(const QString& computer);
    // The answer to a log-on whose mode digit is not 1, 2 or 3.
    static QString unknownModeText();

    explicit ClientRequests(Context context);

    // "down": a row without a card is told to check out at the counter;
    // a member's session is ended (Checkout::memberLeaves).
    void checkoutRequested(const QString& computer) override;
    // "cpas": a member changes the card password of the session at a PC
    // (MemberCard::changePasswordLater); a PC without a member is told so.
    void cardPasswordChangeRequested(const QString& computer, const QString& oldPassword,
                                     const QString& newPassword) override;

    void changeToInternetRequested(const QString& computer) override;
    void billRequested(const QString& computer) override;
    void memberLogOnRequested(const QString& computer, const QString& mode, const QString& card,
                              const QString& password) override;

    // The lines of the answer to "??" for a row with a session, after
    // "VarNet" and "error". Reads the member's card when the row has one.
    // An error when the fee or the bill of goods cannot be read.
    Result<QStringList> billLines(const ComputerEntry& row) const;
    // The answer when the fee so far cannot be computed.
    static QString feeUnknownText();

    // Computers whose log-on is being verified.
    int logOnsInFlight() const { return static_cast<int>(m_verifying.size()); }

private:
    // Answers "the card is in use on …" when "回复" is on and another row
    // has the card; true when it did.
    bool refuseCardInUse(const QString& computer, const QString& card) const;
    void startMemberSession(const QString& computer, const QString& card, Protocol::SessionType type);
    void sendError(const QString& computer, const QString& text) const;
    Result<Money> timeFee(const ComputerEntry& row, const QDateTime& now) const;

    Context m_context;
    QSet<QString> m_verifying;
    // Answers of verifications that end after this object are dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace brenvik
