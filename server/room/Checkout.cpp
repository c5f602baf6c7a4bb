/*
 * Settles a computer's session, either at the counter or from the client. open builds a
 * CheckoutBill from the row's billing, the card discount and the goods bill, then locks the PC.
 * confirm or AutoCheckout turns a bill into a Settlement, and settle writes it in a fixed order: a
 * journal file, the database rows in one transaction, the fee moved onto another computer's goods
 * bill, the deleted bill, and the cleared and saved row, after which the journal is removed. Only
 * one counter checkout is open at a time, and computers waiting for the dialog queue in m_wanted.
 * recover finishes or drops a journal left by a stop.
 */
#include "server/room/Checkout.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/Int128.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"
#include "common/net/Protocol.h"
#include "server/billing/TimeFee.h"
#include "server/room/ComputerList.h"
#include "server/room/RoomServices.h"
#include "server/room/SessionStart.h"
#include "server/settings/ServerSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTimer>

#include <cmath>

namespace brenvik {

namespace {

Q_LOGGING_CATEGORY(lcCheckout, "brenvik.server.checkout")

// From "命令：立刻下机" to the command chosen for after the checkout.
constexpr int FollowUpDelayMs = 200;

// A bill of goods that cannot be turned into Sales rows: the checkout stops
// before anything is committed.
struct BillUnreadable
{
    QString text;
};

// Shows the card's percentage as money text when Money can hold it, and otherwise as a plain
// number.
QString percentText(double percent)
{
    if (const auto money = Money::fromDouble(percent)) {
        return money->toString();
    }
    return QString::number(percent);
}

std::optional<Protocol::Command> followUpCommand(AfterCheckout then)
{
    switch (then) {
    case AfterCheckout::Lock:
        // Lock needs no extra command: closeRow already locks the row and sends EndSession.
        return std::nullopt;
    case AfterCheckout::CloseAll:
        return Protocol::Command::EndStartedPrograms;
    case AfterCheckout::Restart:
        return Protocol::Command::Restart;
    case AfterCheckout::ShutDown:
        return Protocol::Command::ShutDown;
    }
    // Reached only for a value outside the listed ones, which is then treated like Lock.
    return std::nullopt;
}

} // namespace

// One checkout as it is written: the usage record, the card, the member
// record, the transfer and what the client is told afterwards.
struct Checkout::Settlement
{
    QString computer;
    QString startStamp;
    QDateTime start;
    QDateTime end;
    QString cardId;
    // uselog
    Money due;
    Money received;
    Money goods;
    QString mode;
    QString remark;
    // userlist: the balance and the prepaid minutes go down
    bool chargeCard = false;
    Money charge;
    qint64 minutes = 0;
    // ulist
    bool memberRecord = false;
    Money recordFee;
    // the fee moved onto another computer's bill
    QString transferTo;
    Money transferAmount;
    // after "命令：立刻下机"
    std::optional<Protocol::Command> followUp;
    int followUpDelayMs = 0;
};

// The journal of the checkout under way.
struct Checkout::Journal
{
    QString computer;
    QString startStamp;
    QString transferTo;
    // recover compares this count with the target's bill. If the bill still has the same number of
    // items, the fee was not yet appended.
    qsizetype targetItems = 0; // items on the other bill before the fee was moved onto it
    QString itemName;
    QString amount;
};

QString Checkout::movedNote()
{
    return QStringLiteral(";扣除了其他人加在本机上的上机费");
}

QString Checkout::cashLeavesText()
{
    return QStringLiteral("在客户端下机只对会员有效，请您到服务台去结账");
}

QString Checkout::movedItemName(const QString& computer)
{
    return computer + QStringLiteral("的上机费") + AttachItem::movedFeeMark();
}

Money Checkout::discounted(Money due, Money tenths)
{
    // due × tenths / 10 in tenths of a yuan is due × tenths, that is
    // count × tcount / 10^8; back to counts × 1000.
    const Int128 product = static_cast<Int128>(due.count()) * tenths.count();
    const Int128 tenthsOfYuan = divideHalfEven(product, static_cast<Int128>(Money::Scale) * Money::Scale);
    return Money::fromCount(static_cast<qint64>(tenthsOfYuan * (Money::Scale / 10)));
}

QStringList CheckoutBill::cardLines(const QDateTime& now) const
{
    // A cash session fills all three lines with the same text, so callers always get three lines.
    if (!card) {
        const QString cash = QStringLiteral("非会员上机");
        return {cash, cash, cash};
    }
    QString validity;
    if (card->unlimited()) {
        validity = QStringLiteral("此卡没有使用期限");
    } else {
        // trunc drops the fraction toward zero. 10.7 days left shows 10, and 0.5 days past the
        // limit shows 0, not -1.
        const double days = DateTime::toDayCount(card->vail) - DateTime::toDayCount(now);
        validity = QStringLiteral("此卡还可以使用") + QString::number(static_cast<qint64>(std::trunc(days))) +
                   QStringLiteral("天");
    }
    if (card->zhekou != 100) {
        validity += QStringLiteral(", 按标准收费的") + percentText(card->zhekou) + QStringLiteral("%收费");
    }
    // The minutes are also shown as hours padded to eight characters, so 90 minutes appear as "
    // 1.50".
    return {QStringLiteral("卡中余额: ") + card->remain.toString() + QStringLiteral("元"),
            QStringLiteral("剩余机时: ") + QString::number(card->jishi) + QStringLiteral("分钟(合") +
                QString::asprintf("%8.2f", static_cast<double>(card->jishi) / 60.0) + QStringLiteral("小时)"),
            validity};
}

Checkout::Checkout(Context context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
{}

Checkout::~Checkout() = default;

QString Checkout::openComputer() const
{
    return m_open ? m_open->computer : QString();
}

Database& Checkout::database() const
{
    Database* database = m_context.cards.database();
    if (database == nullptr) {
        // Raised as a data-source error so that callers handle a closed source like any other
        // database failure.
        throw EDataSourceError({QStringLiteral("数据源没有打开")});
    }
    return *database;
}

QList<CheckoutBill::Target> Checkout::transferTargets() const
{
    QList<CheckoutBill::Target> targets;
    for (const ComputerEntry* row : m_context.computers.sessions()) {
        if (row->name != openComputer()) {
            targets.append({row->name, row->startStamp()});
        }
    }
    return targets;
}

Result<CheckoutBill> Checkout::makeBill(const ComputerEntry& row, bool withCard)
{
    const FeeInputs inputs = FeeInputs::from(m_context.settings);
    const QDateTime now = m_context.clock.now();
    const BilledSession billed = row.billed();
    // The start comes from the row's day count. A row without one fails below with billingProblem.
    const std::optional<QDateTime> start =
        row.startDay() ? DateTime::fromDayCount(*row.startDay()) : std::optional<QDateTime>();
    const std::optional<qint64> elapsed = elapsedSessionMinutes(billed, now);
    const Result<Money> fee = TimeFee(billed, inputs, m_context.payOffComputers, now);
    // A fee failure is reported before the missing start or elapsed time, so its message wins when
    // both apply.
    if (!fee) {
        return Result<CheckoutBill>::failure(fee.error());
    }
    if (!start || !elapsed) {
        return Result<CheckoutBill>::failure(billingProblem(billed));
    }
    const AttachBill::Contents goods = AttachBill::read(m_context.dataFolder, row.name);
    const Result<Money> goodsTotal = AttachTotal(m_context.dataFolder, row.name);
    const Result<Money> moved = TransferredTotal(m_context.dataFolder, row.name);
    // Only the first failure is reported, checked in this order: goods bill, goods total, moved
    // total.
    if (!goods.ok || !goodsTotal || !moved) {
        return Result<CheckoutBill>::failure(!goods.ok ? goods.error
                                                       : (!goodsTotal ? goodsTotal.error() : moved.error()));
    }

    CheckoutBill bill;
    bill.computer = row.name;
    bill.startStamp = row.startStamp();
    bill.startTime = row.startTime;
    bill.start = *start;
    bill.end = now;
    bill.elapsedMinutes = *elapsed;
    // Billing uses the minutes raised to the configured minimum, while elapsedMinutes keeps the
    // real duration for display.
    bill.billedMinutes = raisedToMinimum(*elapsed, inputs);
    bill.cardId = row.cardId;
    bill.timeFee = *fee;
    // Without withCard, or for a cash session, the undiscounted fee stands and bill.card stays
    // empty.
    if (withCard && !row.cardId.isEmpty()) {
        bill.card = m_context.cards.find(row.cardId);
        if (bill.card) {
            const Result<Money> memberFee = memberDiscount(*fee, bill.card->zhekou);
            if (!memberFee) {
                return Result<CheckoutBill>::failure(memberFee.error());
            }
            bill.timeFee = *memberFee;
        }
    }
    bill.goods = *goodsTotal;
    bill.moved = *moved;
    // due is the goods total plus the fee after any card discount. Amounts moved here are taken
    // back out in confirm and AutoCheckout.
    bill.due = bill.goods + bill.timeFee;
    bill.items = goods.items;
    bill.deposit = row.deposit();
    bill.memo = row.memo;
    // Each target records the other session's start stamp, so confirm can tell whether that
    // session was replaced since the bill was made.
    for (const ComputerEntry* other : m_context.computers.sessions()) {
        if (other->name != row.name) {
            bill.targets.append({other->name, other->startStamp()});
        }
    }
    bill.fromCardByDefault = bill.card.has_value() && m_context.settings.settleFromCard;
    return bill;
}

Result<CheckoutBill> Checkout::open(const QString& computer)
{
    if (m_open) {
        return Result<CheckoutBill>::failure(QStringLiteral("计算机\"") + m_open->computer +
                                             QStringLiteral("\"正在结账，请先完成它。"));
    }
    const ComputerEntry* row = m_context.computers.find(computer);
    if (row == nullptr || !row->inSession()) {
        return Result<CheckoutBill>::failure(QStringLiteral("你选择的计算机\"") + computer +
                                             QStringLiteral("\"没有人使用，请另选计算机。"));
    }
    // A journal left by a stop is finished first. Settling over it could bill the session a second
    // time.
    if (pending()) {
        recover();
        row = m_context.computers.find(computer);
        if (row == nullptr || !row->inSession()) {
            return Result<CheckoutBill>::failure(QStringLiteral("计算机\"") + computer +
                                                 QStringLiteral("\"的上机已经结账。"));
        }
    }
    Result<CheckoutBill> bill = makeBill(*row, true);
    if (!bill) {
        return bill;
    }
    m_open = *bill;
    // The computer leaves the waiting queue, since its dialog is now open.
    m_wanted.removeAll(computer);
    // Nobody uses the PC while the operator settles.
    m_context.room.SendToComputer(computer, Protocol::commandLines(Protocol::Command::Lock));
    return bill;
}

void Checkout::cancel()
{
    if (!m_open) {
        return;
    }
    const QString computer = m_open->computer;
    m_open.reset();
    m_wanted.removeAll(computer);
    m_context.room.SendToComputer(computer, Protocol::commandLines(Protocol::Command::Unlock));
    remindWanted();
}

void Checkout::remindWanted()
{
    if (!m_wanted.isEmpty()) {
        Q_EMIT dialogWanted();
    }
}

std::optional<Checkout::Refusal> Checkout::confirm(const CheckoutChoice& choice)
{
    if (!m_open) {
        // The second field is true when the bill itself is gone, and false when the operator can
        // correct the input and confirm again.
        return Refusal{QStringLiteral("没有正在结账的计算机。"), true};
    }
    const CheckoutBill& bill = *m_open;
    if (choice.received.isNegative()) {
        return Refusal{QStringLiteral("实收金额不能是负数，请重新输入。"), false};
    }
    const ComputerEntry* row = m_context.computers.find(bill.computer);
    // The start stamp ties the bill to one session. A PC that ended and started again meanwhile
    // has a different stamp.
    if (row == nullptr || !row->inSession() || row->startStamp() != bill.startStamp) {
        // Ended or restarted meanwhile (by a request of the PC): there is
        // nothing left to settle on this bill.
        const QString computer = bill.computer;
        m_open.reset();
        if (row != nullptr && row->inSession()) {
            m_context.room.SendToComputer(computer, Protocol::commandLines(Protocol::Command::Unlock));
        }
        remindWanted();
        return Refusal{QStringLiteral("计算机\"") + computer +
                           QStringLiteral("\"的这次上机已经结束或者改变了，这张帐单没有结算，请重新结账。"),
                       true};
    }
    const bool transfer = !choice.transferTo.isEmpty();
    if (transfer) {
        const ComputerEntry* target = m_context.computers.find(choice.transferTo);
        bool same = false;
        // The target counts only if it was offered on this bill and still runs that same session,
        // matched by computer and start stamp.
        for (const CheckoutBill::Target& known : bill.targets) {
            same = same || (known.computer == choice.transferTo && target != nullptr && target->inSession() &&
                            target->startStamp() == known.startStamp);
        }
        if (!same) {
            return Refusal{QStringLiteral("计算机\"") + choice.transferTo +
                               QStringLiteral("\"的上机已经结束，不能把费用转移给它，请另选计算机。"),
                           false};
        }
    }

    const bool member = !bill.cardId.isEmpty();
    // A transferred fee is never charged to this card.
    const bool fromCard = choice.fromCard && bill.card.has_value() && !transfer;
    Settlement s;
    s.computer = bill.computer;
    s.startStamp = bill.startStamp;
    s.start = bill.start;
    s.end = m_context.clock.now();
    s.cardId = bill.cardId;
    s.mode = choice.fromCard && bill.card ? cardText() : cashText();
    // Fees moved here from other computers are counted in their own usage
    // records: this one leaves them out.
    s.remark = choice.remark + (bill.moved.isZero() ? QString() : movedNote());
    // For example, with goods 10 of which 5 were moved here and a fee of 20: due 30 becomes 25,
    // goods becomes 5, and received 30 is recorded as 25.
    s.due = bill.due - bill.moved;
    s.received = choice.received - bill.moved;
    s.goods = bill.goods - bill.moved;
    if (transfer) {
        s.remark += u';' + bill.computer + QStringLiteral("转移给") + choice.transferTo;
        s.transferTo = choice.transferTo;
        // The whole amount received is what lands on the other computer's bill.
        s.transferAmount = choice.received;
    }
    s.chargeCard = fromCard;
    // The card, when charged, pays the full amount received, including fees moved here.
    s.charge = choice.received;
    s.minutes = bill.billedMinutes;
    s.memberRecord = member;
    // The member record keeps the full due, moved fees included.
    s.recordFee = bill.due;
    s.followUp = followUpCommand(choice.then);
    s.followUpDelayMs = FollowUpDelayMs;

    const Result<> done = settle(s);
    if (!done) {
        return Refusal{done.error(), false};
    }
    // The bill closes only after settle succeeds. On a refusal the operator can retry the same
    // bill.
    m_open.reset();
    Q_EMIT settled(s.computer, member);
    remindWanted();
    return std::nullopt;
}

Result<> Checkout::AutoCheckout(const QString& computer)
{
    const ComputerEntry* row = m_context.computers.find(computer);
    // Automatic checkout applies only to member sessions, and a bill open at the counter takes
    // precedence.
    if (row == nullptr || !row->inSession() || row->cardId.isEmpty()) {
        return Result<>::failure(QStringLiteral("计算机\"") + computer + QStringLiteral("\"没有会员上机。"));
    }
    if (m_open && m_open->computer == computer) {
        return Result<>::failure(QStringLiteral("计算机\"") + computer + QStringLiteral("\"正在服务台结账。"));
    }
    if (pending()) {
        recover();
        row = m_context.computers.find(computer);
        if (row == nullptr || !row->inSession()) {
            // recover has already closed this session, so there is nothing left to do and that
            // counts as success.
            return Result<>::success();
        }
    }
    const Result<CheckoutBill> bill = makeBill(*row, true);
    if (!bill) {
        return Result<>::failure(bill.error());
    }
    if (!bill->card) {
        return Result<>::failure(QStringLiteral("会员卡\"") + row->cardId +
                                 QStringLiteral("\"已经不存在，这次上机请到服务台结账。"));
    }
    Settlement s;
    s.computer = bill->computer;
    s.startStamp = bill->startStamp;
    s.start = bill->start;
    s.end = m_context.clock.now();
    s.cardId = bill->cardId;
    s.mode = cardText();
    s.remark = row->memo + (bill->moved.isZero() ? QString() : movedNote());
    s.due = bill->due - bill->moved;
    // The member pays the whole due from the card, so received equals due and no operator input is
    // involved.
    s.received = s.due;
    s.goods = bill->goods - bill->moved;
    s.chargeCard = true;
    s.charge = bill->due;
    s.minutes = bill->billedMinutes;
    s.memberRecord = true;
    s.recordFee = bill->due;
    const Result<> done = settle(s);
    if (done) {
        Q_EMIT settled(computer, true);
    }
    return done;
}

void Checkout::endMemberSession(const QString& computer, bool smodes)
{
    const ComputerEntry* row = m_context.computers.find(computer);
    if (row == nullptr || !row->inSession()) {
        return;
    }
    if (m_open && m_open->computer == computer) {
        qCInfo(lcCheckout) << computer << "is being settled at the counter";
        return;
    }
    // With the dialog setting on, every client checkout goes to the counter.
    if (m_context.settings.checkoutDialog) {
        wantDialog(computer);
        return;
    }
    // Failures are remembered per session (computer and start stamp), so the problem signal fires
    // once per session, not on every retry.
    const QString session = computer + u' ' + row->startStamp();
    Result<> done = Result<>::failure(QString());
    try {
        done = AutoCheckout(computer);
    } catch (const EDataSourceError& error) {
        done = Result<>::failure(error.message());
    }
    if (!done) {
        qCWarning(lcCheckout).noquote() << computer << "could not be checked out:" << done.error();
        if (!m_failed.contains(session)) {
            m_failed.append(session);
            Q_EMIT problem(done.error());
        }
        // The operator settles it instead.
        wantDialog(computer);
        return;
    }
    m_failed.removeAll(session);
    // Only when smodes is set is the PC restarted or shut down, according to afterClientCheckout:
    // 1 restarts, 2 shuts down, and any other value sends nothing.
    if (!smodes) {
        return;
    }
    if (m_context.settings.afterClientCheckout == 1) {
        m_context.room.SendToComputer(computer, Protocol::commandLines(Protocol::Command::Restart));
    } else if (m_context.settings.afterClientCheckout == 2) {
        m_context.room.SendToComputer(computer, Protocol::commandLines(Protocol::Command::ShutDown));
    }
}

void Checkout::wantDialog(const QString& computer)
{
    // A computer is queued once and never while its bill is open, but the signal fires on every
    // call so the window is prompted again.
    if (!m_wanted.contains(computer) && openComputer() != computer) {
        m_wanted.append(computer);
    }
    Q_EMIT dialogWanted();
}

QString Checkout::takeWanted()
{
    // Stale entries, whose session has ended or whose bill is open, are dropped until a usable
    // computer is found or the queue is empty.
    while (!m_wanted.isEmpty()) {
        const QString computer = m_wanted.takeFirst();
        const ComputerEntry* row = m_context.computers.find(computer);
        if (row != nullptr && row->inSession() && openComputer() != computer) {
            return computer;
        }
    }
    return {};
}

Result<> Checkout::settle(const Settlement& s)
{
    // The journal is built before anything is written, so a stop at any later step leaves enough
    // on disk to finish or undo the checkout.
    Journal journal{s.computer, s.startStamp, s.transferTo, 0, movedItemName(s.computer), s.transferAmount.toString()};
    if (!s.transferTo.isEmpty()) {
        // Counts the target's items before the fee is appended, so recover can tell whether the
        // append happened.
        journal.targetItems = AttachBill::read(m_context.dataFolder, s.transferTo).items.size();
    }
    // If the journal cannot be written, writeJournal throws and nothing reaches the database.
    writeJournal(journal);
    step(Step::JournalWritten);
    try {
        database().transaction([&] {
            writeRows(s);
            step(Step::RowsWritten);
        });
    } catch (const BillUnreadable& unreadable) {
        removeJournal();
        return Result<>::failure(unreadable.text);
    } catch (...) {
        removeJournal();
        throw;
    }
    step(Step::Committed);
    qCInfo(lcCheckout).noquote() << s.computer << "checked out:" << s.received.toString() << s.mode;

    // From this point the payment is committed: later failures only raise problem, and the
    // checkout still completes.
    if (!s.transferTo.isEmpty()) {
        moveFee(journal);
        step(Step::Transferred);
    }
    if (const Result<> removed = AttachBill::remove(m_context.dataFolder, s.computer); !removed) {
        Q_EMIT problem(removed.error());
    }
    step(Step::BillDeleted);
    // closeRow removes the journal only once the computer states are saved.
    closeRow(s.computer);

    if (s.followUp) {
        const QString computer = s.computer;
        const Protocol::Command command = *s.followUp;
        // The follow-up command is sent 200 ms after EndSession.
        QTimer::singleShot(s.followUpDelayMs, this, [this, computer, command] {
            m_context.room.SendToComputer(computer, Protocol::commandLines(command));
        });
    }
    return Result<>::success();
}

void Checkout::writeRows(const Settlement& s)
{
    Database& db = database();
    Query& q = db.query();
    q.setText(QStringLiteral("INSERT INTO uselog(Time1,time2,yingshou,shishou,huiyuanka,jisuanji,fujia,smode,smemo,"
                             "jingban) VALUES(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j)"));
    q.bindDateTime(QStringLiteral(":a"), s.start);
    q.bindDateTime(QStringLiteral(":b"), s.end);
    q.bindMoney(QStringLiteral(":c"), s.due);
    q.bindMoney(QStringLiteral(":d"), s.received);
    q.bindText(QStringLiteral(":e"), s.cardId);
    q.bindText(QStringLiteral(":f"), s.computer);
    q.bindMoney(QStringLiteral(":g"), s.goods);
    q.bindText(QStringLiteral(":h"), s.mode);
    q.bindText(QStringLiteral(":i"), s.remark);
    q.bindText(QStringLiteral(":j"), m_context.operatorName);
    q.execute();

    // A card row that no longer exists is left alone. The usage and member records are still
    // written.
    if (s.chargeCard) {
        // Read and written in the one unit, so that the amounts stay exact.
        q.setText(QStringLiteral("SELECT remain,jishi FROM userlist WHERE cardid=:a") +
                  (db.isPostgreSQL() ? QStringLiteral(" FOR UPDATE") : QString()));
        q.bindText(QStringLiteral(":a"), s.cardId);
        q.open();
        if (!q.atEnd()) {
            const Money remain = q.asMoney(0) - s.charge;
            const qint64 minutes = q.asInteger(1) - s.minutes;
            q.setText(QStringLiteral("UPDATE userlist SET remain=:b,jishi=:c WHERE cardid=:a"));
            q.bindMoney(QStringLiteral(":b"), remain);
            q.bindInteger(QStringLiteral(":c"), minutes);
            q.bindText(QStringLiteral(":a"), s.cardId);
            q.execute();
        }
    }
    if (s.memberRecord) {
        // Values are bound by name, so the placeholder order here does not matter: incard receives
        // the mode and shou receives the operator.
        q.setText(QStringLiteral("INSERT INTO ulist(cardid,indate,fee,usetime,incard,shou) VALUES(:a,:b,:c,:d,:f,:e)"));
        q.bindText(QStringLiteral(":a"), s.cardId);
        q.bindDateTime(QStringLiteral(":b"), s.start);
        q.bindMoney(QStringLiteral(":c"), s.recordFee);
        q.bindInteger(QStringLiteral(":d"), s.minutes);
        q.bindText(QStringLiteral(":f"), s.mode);
        q.bindText(QStringLiteral(":e"), m_context.operatorName);
        q.execute();
    }
    q.clear();
    const Result<> sales = RecordSales(db, m_context.clock, m_context.operatorName, m_context.dataFolder, s.computer);
    if (!sales) {
        // Throwing inside the transaction keeps the Sales rows and the rows written above from
        // being committed without each other.
        throw BillUnreadable{sales.error()};
    }
}

void Checkout::moveFee(const Journal& journal)
{
    // Adds the fee as one item on the target computer's bill, passing the amount twice and "1".
    const Result<> moved = AppendAttachItem(m_context.dataFolder, journal.transferTo, journal.itemName, journal.amount,
                                            journal.amount, QStringLiteral("1"));
    // A failed append cannot undo the committed payment, so the operator is told to add the item
    // by hand.
    if (!moved) {
        Q_EMIT problem(QStringLiteral("上机费已经结算，但没能记到计算机\"") + journal.transferTo +
                       QStringLiteral("\"的附加费中，请手工添加：") + moved.error());
    }
}

void Checkout::closeRow(const QString& computer)
{
    ComputerEntry* row = m_context.computers.find(computer);
    if (row != nullptr) {
        // The rate stays until the next start.
        const QString rate = row->rateSpec();
        row->clearSession();
        row->setRateSpec(rate);
        m_context.computers.setState(*row, ComputerState::Locked);
        m_context.computers.touch();
    }
    // If saving fails, the journal stays. recover later finds the session committed and closes the
    // row again.
    if (m_context.room.SaveComputerStates()) {
        step(Step::StatesSaved);
        removeJournal();
    }
    m_context.room.SendToComputer(computer, Protocol::commandLines(Protocol::Command::EndSession));
}

void Checkout::step(Step reached) const
{
    if (m_observer) {
        m_observer(reached);
    }
}

void Checkout::writeJournal(const Journal& journal) const
{
    QJsonObject object;
    object.insert(QStringLiteral("computer"), journal.computer);
    object.insert(QStringLiteral("startStamp"), journal.startStamp);
    object.insert(QStringLiteral("transferTo"), journal.transferTo);
    object.insert(QStringLiteral("targetItems"), static_cast<qint64>(journal.targetItems));
    object.insert(QStringLiteral("itemName"), journal.itemName);
    object.insert(QStringLiteral("amount"), journal.amount);
    // QSaveFile replaces the journal only on commit, so a stop mid-write leaves either the old
    // file or the complete new one.
    QSaveFile file(QDir(m_context.dataFolder).filePath(journalName()));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit()) {
        // Without the journal a stop at the wrong moment could bill twice:
        // nothing is written.
        throw EDataSourceError({QStringLiteral("无法写入文件“%1”：%2")
                                    .arg(QDir::toNativeSeparators(file.fileName()), file.errorString())});
    }
}

void Checkout::removeJournal() const
{
    QFile::remove(QDir(m_context.dataFolder).filePath(journalName()));
}

std::optional<Checkout::Journal> Checkout::readJournal() const
{
    QFile file(QDir(m_context.dataFolder).filePath(journalName()));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Malformed JSON gives an empty object, whose empty computer makes the journal count as
    // absent.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    Journal journal{object.value(QStringLiteral("computer")).toString(),
                    object.value(QStringLiteral("startStamp")).toString(),
                    object.value(QStringLiteral("transferTo")).toString(),
                    static_cast<qsizetype>(object.value(QStringLiteral("targetItems")).toInteger()),
                    object.value(QStringLiteral("itemName")).toString(),
                    object.value(QStringLiteral("amount")).toString()};
    if (journal.computer.isEmpty()) {
        return std::nullopt;
    }
    return journal;
}

std::optional<Checkout::Pending> Checkout::pending() const
{
    const std::optional<Journal> journal = readJournal();
    if (!journal) {
        return std::nullopt;
    }
    return Pending{journal->computer, journal->startStamp};
}

bool Checkout::committed(const QString& computer, const QDateTime& start)
{
    Query& q = database().query();
    // A usage row with this computer and start time is the sign that the checkout's transaction
    // committed.
    q.setText(QStringLiteral("SELECT COUNT(*) FROM uselog WHERE jisuanji=:a AND Time1=:b"));
    q.bindText(QStringLiteral(":a"), computer);
    q.bindDateTime(QStringLiteral(":b"), start);
    q.open();
    const bool found = !q.atEnd() && q.asInteger(0) > 0;
    q.clear();
    return found;
}

std::optional<QString> Checkout::recover()
{
    const std::optional<Journal> read = readJournal();
    if (!read) {
        removeJournal(); // unreadable: nothing can be done with it
        return std::nullopt;
    }
    const Journal& journal = *read;
    ComputerEntry* row = m_context.computers.find(journal.computer);
    const std::optional<double> day = DateTime::parseDayCount(journal.startStamp);
    const std::optional<QDateTime> start = day ? DateTime::fromDayCount(*day) : std::nullopt;
    // A journal whose start stamp no longer matches the row is removed: the row it refers to has
    // already been cleared.
    if (row == nullptr || !row->inSession() || row->startStamp() != journal.startStamp || !start) {
        // The row was cleared and saved: the checkout had finished.
        removeJournal();
        return std::nullopt;
    }
    if (!committed(journal.computer, *start)) {
        // Nothing was written: the session goes on, and its PC hears so.
        qCWarning(lcCheckout).noquote() << journal.computer << "was not checked out before Server stopped";
        removeJournal();
        // The PC was locked for the checkout, and resending the session start tells it that the
        // session goes on.
        SessionStart::resend(*row, m_context.room);
        return std::nullopt;
    }
    qCWarning(lcCheckout).noquote() << journal.computer
                                    << "was checked out before Server stopped; its session is closed now";
    // The fee is appended only if the target's bill still has the journal's item count. For
    // example, with 3 items recorded and 4 found, the move already happened and is not repeated.
    if (!journal.transferTo.isEmpty() &&
        AttachBill::read(m_context.dataFolder, journal.transferTo).items.size() == journal.targetItems) {
        moveFee(journal);
    }
    if (const Result<> removed = AttachBill::remove(m_context.dataFolder, journal.computer); !removed) {
        Q_EMIT problem(removed.error());
    }
    closeRow(journal.computer);
    // Returns the computer whose session was closed by finishing the journal.
    return journal.computer;
}

} // namespace brenvik
