/*
 * Answers the billing requests of the clients against the room's row for the asking computer; a
 * computer with no row is ignored without any answer. A member's log-on runs in two halves: the
 * request checks the mode, whether another log-on for this computer is running and whether the
 * card is in use, then hands the password to MemberCard; the callback repeats the card check and
 * only then fills the row through startMemberSession. Callbacks capture a weak copy of m_alive, so
 * a reply that arrives after this object is gone returns before touching it. Row changes are made
 * between beginUpdate and endUpdate and written with SaveComputerStates before the client hears of
 * them.
 */
#include "server/room/ClientRequests.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/net/Protocol.h"
#include "server/billing/TimeFee.h"
#include "server/charges/AttachBill.h"
#include "server/members/MemberCard.h"
#include "server/room/Checkout.h"
#include "server/room/ComputerList.h"
#include "server/room/RoomServices.h"
#include "server/room/SessionStart.h"
#include "server/settings/ServerSettings.h"

#include <QLoggingCategory>

#include <utility>

namespace brenvik {

namespace {

// The category of the warnings written when a request is dropped or cannot be completed.
Q_LOGGING_CATEGORY(lcRequests, "brenvik.server.requests")

} // namespace

// The name quoted is the computer that already holds the card, as refuseCardInUse passes it, not
// the one asking.
QString ClientRequests::cardInUseText(const QString& computer)
{
    return QStringLiteral("这张卡已经在\"") + computer + QStringLiteral("\"上使用了。");
}

QString ClientRequests::unknownModeText()
{
    return QStringLiteral("无法识别的上机类型，请重新选择上机类型后再登录。");
}

ClientRequests::ClientRequests(Context context)
    : m_context(std::move(context))
{}

// A missing row, or no Checkout in the context, ends the request unanswered; a row without a card
// gets the notice that cash sessions check out at the counter.
void ClientRequests::checkoutRequested(const QString& computer)
{
    const ComputerEntry* row = m_context.computers.find(computer);
    if (row == nullptr || m_context.checkout == nullptr) {
        return;
    }
    if (row->cardId.isEmpty()) {
        sendError(computer, Checkout::cashLeavesText());
        return;
    }
    m_context.checkout->memberLeaves(computer);
}

// Whatever text changePasswordLater gives back, success or refusal, is shown to the client as a
// notice; only a failed Result goes to the log instead.
void ClientRequests::cardPasswordChangeRequested(const QString& computer, const QString& oldPassword,
                                                 const QString& newPassword)
{
    const ComputerEntry* row = m_context.computers.find(computer);
    if (row == nullptr) {
        return;
    }
    if (row->cardId.isEmpty()) {
        sendError(computer, MemberCard::notMemberText());
        return;
    }
    // Taken before the call so the callback can tell whether this object still exists when the
    // reply comes.
    const std::weak_ptr<bool> alive = m_alive;
    m_context.cards.changePasswordLater(
        computer, row->cardId, oldPassword, newPassword, [this, alive, computer](const Result<QString>& reply) {
            if (alive.expired()) {
                return;
            }
            if (!reply) {
                qCWarning(lcRequests).noquote()
                    << QStringLiteral("the password change of %1 was dropped: %2").arg(computer, reply.error());
                return;
            }
            sendError(computer, *reply);
        });
}

// Every notice goes through here, plain confirmations as well as refusals.
void ClientRequests::sendError(const QString& computer, const QString& text) const
{
    m_context.room.SendToComputer(computer, Protocol::notice(text));
}

// The time fee of the row's billed part at now, under the current settings and the pay-off list.
Result<Money> ClientRequests::timeFee(const ComputerEntry& row, const QDateTime& now) const
{
    return TimeFee(row.billed(), FeeInputs::from(m_context.settings), m_context.payOffComputers, now);
}

QString ClientRequests::feeUnknownText()
{
    return QStringLiteral("本机的上机费用现在无法计算，请到服务台询问。");
}

// Does nothing unless oneCardOnce is set; the check is run both before and after the password is
// verified.
bool ClientRequests::refuseCardInUse(const QString& computer, const QString& card) const
{
    if (!m_context.settings.oneCardOnce) {
        return false;
    }
    if (const ComputerEntry* inUse = m_context.computers.findByCard(card)) {
        sendError(computer, cardInUseText(inUse->name));
        return true;
    }
    return false;
}

void ClientRequests::memberLogOnRequested(const QString& computer, const QString& mode, const QString& card,
                                          const QString& password)
{
    // A log-on that names no type the counter knows would run without its
    // mode; it is refused before the card is looked at.
    const std::optional<Protocol::SessionType> type = Protocol::logOnType(mode);
    if (!type) {
        sendError(computer, unknownModeText());
        return;
    }
    // The repeated request gets no answer; the computer is removed from m_verifying in the
    // callback, whatever the verdict.
    if (m_verifying.contains(computer)) {
        qCInfo(lcRequests) << computer << "asked to log on again while its last log-on is being checked";
        return;
    }
    if (refuseCardInUse(computer, card)) {
        return;
    }
    m_verifying.insert(computer);
    const std::weak_ptr<bool> alive = m_alive;
    // type is copied out of the optional into the lambda, as the optional is a local of this call.
    m_context.cards.checkMemberCardLater(
        card, password, true, MemberCard::Origin::Client, computer,
        [this, alive, computer, card, type = *type](const Result<QString>& verdict) {
            if (alive.expired()) {
                return;
            }
            // Removed before any early return, so a wrong password or a dropped verification lets
            // the computer try again.
            m_verifying.remove(computer);
            if (!verdict) {
                qCWarning(lcRequests).noquote()
                    << QStringLiteral("the log-on of %1 was dropped: %2").arg(computer, verdict.error());
                return;
            }
            // Any verdict other than ok() is itself the refusal text the client sees.
            if (*verdict != MemberCard::ok()) {
                sendError(computer, *verdict);
                return;
            }
            // Other requests were handled while the password was verified:
            // the card may have gone into use elsewhere meanwhile.
            if (refuseCardInUse(computer, card)) {
                return;
            }
            // The callback runs from the event loop with no caller to handle an error, so a
            // std::exception thrown while starting the session is logged and the log-on ends
            // there.
            try {
                startMemberSession(computer, card, type);
            } catch (const std::exception& error) {
                qCWarning(lcRequests) << "the log-on of" << computer << "failed:" << error.what();
            }
        });
}

// The row is checked again because it may have been taken while the password was verified; the
// log-on then ends without an answer.
void ClientRequests::startMemberSession(const QString& computer, const QString& card, Protocol::SessionType type)
{
    // The counter may have started a session on the row meanwhile.
    ComputerList& computers = m_context.computers;
    ComputerEntry* row = computers.find(computer);
    if (row == nullptr || row->inSession()) {
        return;
    }

    const QDateTime now = m_context.clock.now();
    computers.beginUpdate();
    row->startTime = DateTime::dateTimeText(now);
    row->setDeposit(QStringLiteral("0"));
    row->setLimitMinutes(QStringLiteral("0"));
    row->cardId = card;
    // Start time and stamp are both taken from the same now, so the shown start and the billed
    // start agree.
    row->setStartStamp(SessionStart::stampText(now));
    row->usedTime.clear();
    row->feeText.clear();
    row->sessionType = Protocol::sessionTypeText(type);
    // Member game prices for a game session, member prices otherwise.
    row->setRateSpec(SessionStart::rateSpec(m_context.settings.rates, row->sessionType, true));
    computers.touch();
    computers.endUpdate();

    // Saved before the PC hears of it: a Server that stops a moment later
    // still knows the session the PC runs.
    m_context.room.SaveComputerStates();
    m_context.room.SendToComputer(computer, Protocol::startSession(Protocol::modeFor(type)));
    // Whatever was on the computer's bill belonged to the one before.
    if (const Result<> removed = AttachBill::remove(m_context.dataFolder, computer); !removed) {
        qCWarning(lcRequests) << "the bill of" << computer << "could not be deleted:" << removed.error();
    }
}

void ClientRequests::changeToInternetRequested(const QString& computer)
{
    ComputerEntry* row = m_context.computers.find(computer);
    if (row == nullptr) {
        return;
    }
    if (!row->inSession()) {
        sendError(computer, notInSessionText());
        return;
    }
    const QDateTime now = m_context.clock.now();
    // The whole minutes since the row's billed start, or nothing when the start cannot be read.
    const std::optional<qint64> elapsed = elapsedSessionMinutes(row->billed(), now);
    if (!elapsed) {
        // Without its start the game time so far cannot be billed, and the
        // change would give it away.
        qCWarning(lcRequests) << computer << "cannot change to the internet rate: its start cannot be read";
        sendError(computer, feeUnknownText());
        return;
    }
    // Strictly greater: after exactly 10 minutes the change is free and the clock keeps running;
    // after 11 the game time is billed and the clock restarts.
    const bool billGameTime = *elapsed > FreeChangeMinutes;
    if (billGameTime) {
        // The game time so far goes onto the bill, and the clock starts again
        // at the new rate. Without the item on the bill the clock stays: the
        // time must never be lost.
        const Result<Money> fee = timeFee(*row, now);
        if (!fee) {
            qCWarning(lcRequests).noquote() << fee.error();
            sendError(computer, feeUnknownText());
            return;
        }
        const QString feeText = fee->toString();
        // The item is named by the time of day of the change, so two changes in one session give
        // distinct items.
        const Result<> added = AppendAttachItem(m_context.dataFolder, computer,
                                                DateTime::longTime(now.time()) + QStringLiteral("以前普通上机"),
                                                feeText, feeText, QStringLiteral("1"));
        if (!added) {
            qCWarning(lcRequests) << "the game time of" << computer
                                  << "could not be put on its bill; the session stays as it was:" << added.error();
            return;
        }
    }
    m_context.computers.beginUpdate();
    // Under the free window the start is kept, so the internet rate is charged from the session's
    // original start.
    if (billGameTime) {
        row->startTime = DateTime::longTime(now.time());
        row->setStartStamp(SessionStart::stampText(now));
    }
    row->sessionType = SessionStart::noLimitType();
    // Member prices are chosen only when the row has a card.
    row->setRateSpec(SessionStart::rateSpec(m_context.settings.rates, row->sessionType, !row->cardId.isEmpty()));
    m_context.computers.touch();
    m_context.computers.endUpdate();
    // The new start and prices must survive a restart, or the game time
    // already on the bill would be charged twice.
    m_context.room.SaveComputerStates();
    sendError(computer, changedToInternetText());
}

// The fee and the attached total are both read before any line is built, so an error returns no
// partial bill.
Result<QStringList> ClientRequests::billLines(const ComputerEntry& row) const
{
    const QDateTime now = m_context.clock.now();
    const Result<Money> fee = timeFee(row, now);
    if (!fee) {
        return Result<QStringList>::failure(fee.error());
    }
    // The fee has already been computed here; the minutes shown fall back to 0 only if the start
    // cannot be read, and 135 minutes show as 2小时15分钟.
    const qint64 minutes = elapsedSessionMinutes(row.billed(), now).value_or(0);
    const Result<Money> attached = AttachTotal(m_context.dataFolder, row.name);
    if (!attached) {
        return Result<QStringList>::failure(
            QStringLiteral("计算机“%1”的附加费用无法读取：%2").arg(row.name, attached.error()));
    }
    const Money extra = *attached;

    // The first line totals attached goods and time fee; the empty second line separates it from
    // the card block.
    QStringList lines{QStringLiteral("您从") + row.startTime + QStringLiteral("开始上机, 到目前为止已经上了") +
                          QString::number(minutes / 60) + QStringLiteral("小时") + QString::number(minutes % 60) +
                          QStringLiteral("分钟. 附加费:") + extra.toString() + QStringLiteral("元，共需要") +
                          (extra + *fee).toString() + QStringLiteral("元"),
                      QString()};
    if (row.cardId.isEmpty()) {
        return lines;
    }
    // A card id no longer found in the data source leaves just the first two lines.
    const std::optional<MemberCard::Info> card = m_context.cards.find(row.cardId);
    if (!card) {
        return lines;
    }
    lines << QStringLiteral("以下是您的会员卡信息(没扣除本次上机费):") << QStringLiteral("  会员卡号:") + row.cardId
          << QStringLiteral("  有效期到:") + (card->unlimited() ? QString() : DateTime::shortDate(card->vail.date()));
    // showMinutes selects the remaining minutes, split into hours and minutes, instead of the
    // balance.
    if (m_context.settings.showMinutes) {
        lines << QStringLiteral("  剩余机时:") + QString::number(card->jishi / 60) + QStringLiteral("小时") +
                     QString::number(card->jishi % 60) + QStringLiteral("分钟");
    } else {
        lines << QStringLiteral("  卡上余额:") + card->remain.toString();
    }
    lines << QStringLiteral("  状    态:") + card->status;
    return lines;
}

void ClientRequests::billRequested(const QString& computer)
{
    const ComputerEntry* row = m_context.computers.find(computer);
    if (row == nullptr) {
        return;
    }
    if (!row->inSession()) {
        sendError(computer, notInSessionText());
        return;
    }
    const Result<QStringList> lines = billLines(*row);
    if (!lines) {
        // Never a bill of 0: the member asks at the counter, where the
        // operator sees the same error.
        qCWarning(lcRequests).noquote() << lines.error();
        sendError(computer, feeUnknownText());
        return;
    }
    // The lines are sent as one Notice command.
    m_context.room.SendToComputer(computer, Protocol::commandLines(Protocol::Command::Notice, *lines));
}

} // namespace brenvik
