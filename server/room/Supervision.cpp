/*
 * Runs one supervision pass over the running sessions in three steps. It first refreshes each
 * row's used-time and fee columns inside a single list update and takes a snapshot of what the
 * decisions need. It then reads the balances of all member cards in one call. Last, for each
 * snapshot, it warns the user, asks Checkout for the dialog, or ends a member session. Before any
 * decision the snapshot is checked against the live row by start stamp. m_warned keeps the minute
 * of each warning per computer, and m_cardsUnreadable lasts across ticks only so that a failing
 * data source is logged once.
 */
#include "server/room/Supervision.h"

#include "common/Clock.h"
#include "common/db/EDataSourceError.h"
#include "common/net/Protocol.h"
#include "server/billing/TimeFee.h"
#include "server/charges/AttachBill.h"
#include "server/members/MemberCard.h"
#include "server/room/Checkout.h"
#include "server/room/ComputerList.h"
#include "server/room/RoomServices.h"
#include "server/settings/ServerSettings.h"

#include <QLoggingCategory>

#include <optional>
#include <vector>

namespace brenvik {

namespace {

Q_LOGGING_CATEGORY(lcSupervision, "brenvik.server.supervision")

// A card is healthy with more than this many minutes left …
constexpr qint64 HealthyMinutes = 5;
// … and at least this much money after the session so far.
constexpr Money HealthyRemain = Money::fromCount(1000);
// Below these, the user is warned.
constexpr qint64 LowMinutes = 15;
// The low thresholds are wider than the healthy ones, so a card passes through a warned band
// before it ends the session. With 10 minutes left it is warned; with 5 left it ends.
constexpr Money LowRemain = Money::fromCount(11000);
// Warnings go out every so many minutes, and from so many before the limit.
constexpr qint64 WarningEvery = 5;
// With a 60-minute limit the warning can only go out at minute 55. It must fall on a multiple of
// WarningEvery, and minute 60 itself settles the session.
constexpr qint64 LimitWarningBefore = 5;

} // namespace

QString Supervision::lowBalanceText()
{
    return QStringLiteral(
        "您的机时或者所剩金额已经不足，请与系统管理员联系加钱。否则时间到以后，系统将自动停止您上机并结账。");
}

QString Supervision::limitWarningText()
{
    return QStringLiteral(
        "您限定的时间还差5分钟就到了，如果您还要继续使用，请到服务台加时间，若不想继续使用，请做好最后保存工作。");
}

QString Supervision::usedTimeText(qint64 minutes)
{
    // Hours and minutes without padding, and hours do not wrap at a day: 65 minutes give "1:5".
    return QString::number(minutes / 60) + u':' + QString::number(minutes % 60);
}

Supervision::Supervision(Context context)
    : m_context(std::move(context))
{}

void Supervision::warn(const QString& computer, const QString& text)
{
    // The text travels as the only line of a NewMessage command.
    m_context.room.SendToComputer(computer, Protocol::commandLines(Protocol::Command::NewMessage, {text}));
}

void Supervision::tick()
{
    ComputerList& computers = m_context.computers;
    const QDateTime now = m_context.clock.now();
    // The inputs are built once per tick, so every row in this pass is priced with the same
    // settings.
    const FeeInputs inputs = FeeInputs::from(m_context.settings);
    const bool warnings = m_context.settings.warnBeforeEnd;

    // Snapshot of one running row. The decisions below may change the list through Checkout, so
    // they work on values taken in one pass and check them against the live row again.
    struct Running
    {
        QString computer;
        QString cardId;
        QString startStamp;
        std::optional<qint64> minutes;
        std::optional<Money> charges; // time fee and goods: C
        std::optional<qint64> limit;
    };
    std::vector<Running> running;
    QStringList cards;

    // 1. The columns of every running row.
    computers.beginUpdate();
    for (const ComputerEntry* entry : computers.sessions()) {
        // sessions() yields const entries; the row is looked up again by name to get one whose
        // columns can be written.
        ComputerEntry& row = *computers.find(entry->name);
        Running item{row.name, row.cardId, row.startStamp(), elapsedSessionMinutes(row.billed(), now), {}, {}};
        const Result<Money> fee = TimeFee(row.billed(), inputs, m_context.payOffComputers, now);
        const Result<Money> goods = AttachTotal(m_context.dataFolder, row.name);
        // If either the time fee or the goods total fails, charges stays empty. The fee column
        // then reads "无法计算" and the row is skipped in the decisions.
        if (fee && goods) {
            item.charges = *fee + *goods;
        }
        const QString used = item.minutes ? usedTimeText(*item.minutes) : QString();
        const QString feeText = item.charges ? item.charges->toString() : QStringLiteral("无法计算");
        // touch() is called only when a column text really changed.
        if (row.usedTime != used || row.feeText != feeText) {
            row.usedTime = used;
            row.feeText = feeText;
            computers.touch();
        }
        // A limit of 0 means no limit, so item.limit stays empty.
        if (const std::optional<qint64> limit = row.limit(); limit && *limit != 0) {
            item.limit = limit;
        }
        // Two computers on the same card put it in the list once.
        if (!row.cardId.isEmpty() && !cards.contains(row.cardId)) {
            cards.append(row.cardId);
        }
        running.push_back(std::move(item));
    }
    computers.endUpdate();

    // 2. The cards, all in one go.
    QHash<QString, MemberCard::Balance> balances;
    // True without any card to read. It stays false only when the read below fails, and then no
    // card decision is taken on this tick.
    bool cardsRead = cards.isEmpty();
    if (!cards.isEmpty()) {
        try {
            balances = m_context.cards.balances(cards);
            cardsRead = true;
            // Recovery and failure are each logged only when the state flips, not on every tick.
            if (m_cardsUnreadable) {
                qCInfo(lcSupervision) << "the member cards can be read again";
            }
            m_cardsUnreadable = false;
        } catch (const EDataSourceError& error) {
            if (!m_cardsUnreadable) {
                qCWarning(lcSupervision).noquote() << "the member cards cannot be read:" << error.message();
            }
            m_cardsUnreadable = true;
        }
    }

    Checkout& checkout = m_context.checkout;
    for (const Running& item : running) {
        // The operator is settling it, or the session ended meanwhile (an
        // AutoCheckout above can end no other row, but be sure).
        const ComputerEntry* row = computers.find(item.computer);
        // A different start stamp means the row now holds another session than the snapshot.
        if (checkout.openComputer() == item.computer || row == nullptr || row->startStamp() != item.startStamp) {
            continue;
        }
        if (!item.minutes || !item.charges) {
            continue; // cannot be billed: named at start-up and at checkout
        }
        const qint64 used = *item.minutes;
        const Money charges = *item.charges;
        // operator[] creates the record on first use. A new start stamp resets it, so minutes
        // warned in an earlier session do not silence this one.
        Warned& warned = m_warned[item.computer];
        if (warned.startStamp != item.startStamp) {
            warned = Warned{item.startStamp};
        }
        // Example: at minute 55 with warnings on, 55 % 5 == 0 gives true; at minute 56 it gives
        // false.
        const bool warnNow = warnings && used % WarningEvery == 0;

        if (!item.cardId.isEmpty() && cardsRead) {
            const auto balance = balances.constFind(item.cardId);
            // No balance for a card that was asked for means the card is gone, and Checkout opens
            // the dialog instead of ending the session.
            if (balance == balances.constEnd()) {
                // The card is gone: the operator settles the session.
                checkout.wantDialog(item.computer);
                continue;
            }
            const bool overdraft = balance->status == overdraftStatus();
            // Example: 20 card minutes, 14 used leaves 6 > 5, which is healthy; at 15 used, 5 is
            // not > 5 and the session ends. Money uses >=, so a remainder of exactly HealthyRemain
            // stays healthy. An overdraft card is always healthy.
            const bool healthy =
                overdraft || (balance->jishi - used > HealthyMinutes && balance->remain - charges >= HealthyRemain);
            if (!healthy) {
                // The session ends here and the limit check below is skipped for it.
                checkout.endMemberSession(item.computer, true);
                continue;
            }
            // Low when either minutes left ≤ 15 or money left ≤ LowRemain. Overdraft cards are
            // never warned, and warned.card keeps it to once per minute.
            const bool low = !(balance->jishi - used > LowMinutes && balance->remain - charges > LowRemain);
            if (low && !overdraft && warnNow && warned.card != used) {
                warned.card = used;
                warn(item.computer, lowBalanceText());
            }
        }

        if (item.limit) {
            if (used >= *item.limit) {
                // Cash sessions, or any session when the checkout-dialog setting is on, go to the
                // dialog; only member sessions are ended directly.
                if (m_context.settings.checkoutDialog || item.cardId.isEmpty()) {
                    checkout.wantDialog(item.computer);
                } else {
                    checkout.endMemberSession(item.computer, false);
                }
                continue;
            }
            // warned.limit != used stops a second warning when the tick runs twice in the same
            // minute.
            if (used >= *item.limit - LimitWarningBefore && warnNow && warned.limit != used) {
                warned.limit = used;
                warn(item.computer, limitWarningText());
            }
        }
    }

    // Rows that no longer run forget their warnings.
    for (auto it = m_warned.begin(); it != m_warned.end();) {
        const ComputerEntry* row = computers.find(it.key());
        // The record goes when its row is gone or runs a session with another start stamp;
        // otherwise the iterator just moves on.
        it = row == nullptr || row->startStamp() != it->startStamp ? m_warned.erase(it) : std::next(it);
    }
}

} // namespace brenvik
