/*
 * Runs the counter's member-account statements against userlist through the Database that
 * MemberCard holds, and throws EDataSourceError when there is none. Every read builds its rows
 * through rowsOf and rowFrom, which depend on the column order in Columns. add, remove and the two
 * top-ups run their write and its event-log row inside one db.transaction, so both land or neither
 * does. Value checks (bounds, discount) run before any statement. cleanUpPreview and cleanUp share
 * one condition builder and identical bindings, so the preview counts the rows the delete would
 * remove at that moment.
 */
#include "server/members/MemberAccounts.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/PasswordHash.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"
#include "common/db/EventLog.h"
#include "server/members/MemberCard.h"

#include <cmath>

namespace brenvik {

namespace {

// rowFrom reads these columns by position, so reordering or inserting a name here means shifting
// every index there.
const QString Columns = QStringLiteral("UserName,AccountDate,vail,CardId,remain,jishi,status,zhekou,jingban,tmemo");

// Fewer minutes than this, and the clean-up deletes the card.
constexpr qint64 CleanUpMinutes = 10;

// Reads the current record of an open query by column index, matching Columns. A NULL zhekou
// becomes 100, so a card with no stored discount pays the full fee.
MemberRow rowFrom(const Query& q)
{
    MemberRow row;
    row.userName = q.asText(0);
    row.accountDate = q.asDateTime(1);
    row.vail = q.asDateTime(2);
    row.cardId = q.asText(3);
    row.remain = q.asMoney(4);
    row.jishi = q.asInteger(5);
    row.status = q.asText(6);
    row.zhekou = q.isNull(7) ? 100 : q.asFloat(7);
    row.jingban = q.asText(8);
    row.memo = q.asText(9);
    return row;
}

// The caller sets the text and binds before calling. This opens the query, collects every row,
// then clears the shared query so the next statement starts fresh. An empty result gives an empty
// list.
QList<MemberRow> rowsOf(Query& q)
{
    QList<MemberRow> rows;
    q.open();
    while (!q.atEnd()) {
        rows.append(rowFrom(q));
        q.next();
    }
    q.clear();
    return rows;
}

// Both ends are inclusive. With MaxYuan at 1,000,000, an amount of exactly one million yuan
// passes, and anything beyond plus or minus one million fails.
bool withinBounds(Money amount)
{
    return amount <= Money::fromYuan(MemberAccounts::MaxYuan) && amount >= Money::fromYuan(-MemberAccounts::MaxYuan);
}

} // namespace

QStringList MemberAccounts::states()
{
    return {QStringLiteral("正常"), QStringLiteral("禁用"), QStringLiteral("挂失"), QStringLiteral("能透支")};
}

MemberAccounts::MemberAccounts(MemberCard& cards, const Clock& clock, const QString& operatorName)
    : m_cards(cards)
    , m_clock(clock)
    , m_operatorName(operatorName)
{}

// Every method that touches the data goes through this. A missing data source therefore surfaces
// as EDataSourceError instead of a null dereference.
Database& MemberAccounts::database()
{
    Database* database = m_cards.database();
    if (database == nullptr) {
        throw EDataSourceError({QStringLiteral("数据源没有打开")});
    }
    return *database;
}

// Two statements share one query. SUM over an empty table yields NULL, which the isNull test turns
// into an empty totalRemain instead of a zero.
MemberListing MemberAccounts::loadAll()
{
    MemberListing listing;
    Query& q = database().query();
    q.setText(QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM userlist ORDER BY CardId"));
    listing.rows = rowsOf(q);
    q.setText(QStringLiteral("SELECT SUM(remain) FROM userlist"));
    q.open();
    if (!q.atEnd() && !q.isNull(0)) {
        listing.totalRemain = q.asMoney(0);
    }
    q.clear();
    return listing;
}

// Dates filter only when both from and to are given. With just one end, the dates are ignored, and
// if there is also no operator the result is empty without querying.
QList<MemberRow> MemberAccounts::filter(const std::optional<QString>& jingban, const std::optional<QDate>& from,
                                        const std::optional<QDate>& to)
{
    QStringList conditions;
    if (jingban) {
        conditions << QStringLiteral("jingban=:j");
    }
    if (from && to) {
        conditions << QStringLiteral("AccountDate>=:a1 AND AccountDate<:a2");
    }
    if (conditions.isEmpty()) {
        return {};
    }
    Query& q = database().query();
    q.setText(QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM userlist WHERE ") +
              conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY CardId"));
    if (jingban) {
        q.bindText(QStringLiteral(":j"), *jingban);
    }
    if (from && to) {
        // Whole days: the last one up to its end.
        q.bindDateTime(QStringLiteral(":a1"), QDateTime(*from, QTime(0, 0)));
        // The upper bound is the day after to at midnight, exclusive. A span from the 3rd to the
        // 5th binds the 3rd 00:00 and the 6th 00:00, so anything opened during the 5th is
        // included.
        q.bindDateTime(QStringLiteral(":a2"), QDateTime(to->addDays(1), QTime(0, 0)));
    }
    return rowsOf(q);
}

QList<MemberRow> MemberAccounts::totalsAtLeast(Totals which, Money floor)
{
    Query& q = database().query();
    const QString column = which == Totals::Fees ? QStringLiteral("fee") : QStringLiteral("usetime");
    q.setText(QStringLiteral("SELECT ") + Columns +
              QStringLiteral(" FROM userlist WHERE CardId IN (SELECT cardid FROM ulist GROUP BY cardid HAVING SUM(") +
              column + QStringLiteral(")>=:f) ORDER BY CardId"));
    if (which == Totals::Fees) {
        q.bindMoney(QStringLiteral(":f"), floor);
    } else {
        q.bindFloat(QStringLiteral(":f"), floor.toDouble());
    }
    return rowsOf(q);
}

// The add check keeps CardId unique, so at most one row is expected. The first row is taken.
std::optional<MemberRow> MemberAccounts::find(const QString& cardId)
{
    Query& q = database().query();
    q.setText(QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM userlist WHERE CardId=:c"));
    q.bindText(QStringLiteral(":c"), cardId);
    const QList<MemberRow> rows = rowsOf(q);
    return rows.isEmpty() ? std::nullopt : std::optional<MemberRow>(rows.first());
}

// Whitespace is trimmed first. "  " gives 100, "85" gives 85, while "abc" or "120" give nothing.
std::optional<double> MemberAccounts::discountFrom(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return 100.0;
    }
    bool isNumber = false;
    const double value = trimmed.toDouble(&isNumber);
    if (!isNumber || !validDiscount(value)) {
        return std::nullopt;
    }
    return value;
}

bool MemberAccounts::validDiscount(double zhekou)
{
    return std::isfinite(zhekou) && zhekou >= 0 && zhekou <= 100;
}

// All range and discount checks run before hashing and before the transaction, so a refusal
// touches nothing. Minutes may range from -MaxMinutes to MaxMinutes inclusive.
Result<> MemberAccounts::add(const MemberFields& member, const QString& remainText, const QString& jishiText)
{
    if (!withinBounds(member.remain) || member.jishi > MaxMinutes || member.jishi < -MaxMinutes) {
        return Result<>::failure(tooLargeText());
    }
    if (!validDiscount(member.zhekou)) {
        return Result<>::failure(discountText());
    }
    // Hashed before the unit: it takes a moment and holds no lock.
    const QString hashed = PasswordHash::hashAside(member.password);
    Database& db = database();
    bool duplicate = false;
    // The existence check and the insert run in one transaction, so they form one unit. On a
    // duplicate, the lambda returns with nothing written, and the flag is read after the
    // transaction ends.
    db.transaction([&] {
        Query& q = db.query();
        q.setText(QStringLiteral("SELECT CardId FROM userlist WHERE CardId=:c"));
        q.bindText(QStringLiteral(":c"), member.cardId);
        q.open();
        duplicate = !q.atEnd();
        q.clear();
        if (duplicate) {
            return;
        }
        q.setText(QStringLiteral("INSERT INTO userlist(UserName,AccountDate,CardId,remain,status,tmemo,password,"
                                 "zhekou,jishi,vail,jingban) VALUES(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k)"));
        q.bindText(QStringLiteral(":a"), member.userName);
        // The opening date is stored as today's midnight by the clock, which filter's whole-day
        // bounds always include.
        q.bindDateTime(QStringLiteral(":b"), QDateTime(m_clock.now().date(), QTime(0, 0)));
        q.bindText(QStringLiteral(":c"), member.cardId);
        q.bindMoney(QStringLiteral(":d"), member.remain);
        q.bindText(QStringLiteral(":e"), member.status);
        // An empty remark is stored as a single space. update does the same.
        q.bindText(QStringLiteral(":f"), member.memo.isEmpty() ? QStringLiteral(" ") : member.memo);
        q.bindText(QStringLiteral(":g"), hashed);
        q.bindFloat(QStringLiteral(":h"), member.zhekou);
        q.bindInteger(QStringLiteral(":i"), member.jishi);
        q.bindDateTime(QStringLiteral(":j"), member.vail);
        q.bindText(QStringLiteral(":k"), m_operatorName);
        q.execute();
        q.clear();
        // The event records card/balance/minutes exactly as the operator typed them, with the
        // balance in the amount column. Written inside the transaction, it is rolled back along
        // with the insert.
        WriteEventLog(db, m_operatorName, m_clock, QStringLiteral("增加会员"),
                      member.cardId + u'/' + remainText + u'/' + jishiText, member.remain);
    });
    return duplicate ? Result<>::failure(duplicateText()) : Result<>::success();
}

// Range checks on remain and jishi are unneeded here because neither column is written. The
// password assignment enters the SET clause only when a new password was typed, and :e is bound
// only in that case so binds and placeholders stay matched.
Result<> MemberAccounts::update(const MemberFields& member)
{
    if (!validDiscount(member.zhekou)) {
        return Result<>::failure(discountText());
    }
    const bool newPassword = !member.password.isEmpty();
    const QString hashed = newPassword ? PasswordHash::hashAside(member.password) : QString();
    Query& q = database().query();
    // The balance and the minutes are not the dialog's to change: a checkout
    // may have charged the card since it was read.
    q.setText(QStringLiteral("UPDATE userlist SET UserName=:a,status=:c,tmemo=:d,") +
              (newPassword ? QStringLiteral("password=:e,") : QString()) +
              QStringLiteral("vail=:g,zhekou=:h WHERE CardId=:i"));
    q.bindText(QStringLiteral(":a"), member.userName);
    q.bindText(QStringLiteral(":c"), member.status);
    q.bindText(QStringLiteral(":d"), member.memo.isEmpty() ? QStringLiteral(" ") : member.memo);
    if (newPassword) {
        q.bindText(QStringLiteral(":e"), hashed);
    }
    q.bindDateTime(QStringLiteral(":g"), member.vail);
    q.bindFloat(QStringLiteral(":h"), member.zhekou);
    q.bindText(QStringLiteral(":i"), member.cardId);
    // execute returns the affected row count. Zero means no row had this CardId, for example
    // because it was deleted meanwhile.
    const int changed = q.execute();
    q.clear();
    return changed > 0 ? Result<>::success() : Result<>::failure(goneText());
}

// The event is written only when a row was actually deleted, so removing an unknown card leaves
// the log untouched.
bool MemberAccounts::remove(const QString& cardId)
{
    Database& db = database();
    int removed = 0;
    db.transaction([&] {
        Query& q = db.query();
        q.setText(QStringLiteral("DELETE FROM userlist WHERE CardId=:c"));
        q.bindText(QStringLiteral(":c"), cardId);
        removed = q.execute();
        q.clear();
        if (removed > 0) {
            WriteEventLog(db, m_operatorName, m_clock, QStringLiteral("删除会员"), cardId, Money());
        }
    });
    return removed > 0;
}

// The SQL adds to the stored value instead of writing a value read earlier, so a checkout's charge
// made meanwhile is kept. A negative amount subtracts. The card is reread by find after the
// transaction commits.
std::optional<MemberRow> MemberAccounts::addMoney(const QString& cardId, Money amount)
{
    if (!withinBounds(amount)) {
        return std::nullopt;
    }
    Database& db = database();
    int changed = 0;
    db.transaction([&] {
        Query& q = db.query();
        q.setText(QStringLiteral("UPDATE userlist SET remain=remain+:a WHERE CardId=:c"));
        q.bindMoney(QStringLiteral(":a"), amount);
        q.bindText(QStringLiteral(":c"), cardId);
        changed = q.execute();
        q.clear();
        if (changed > 0) {
            WriteEventLog(db, m_operatorName, m_clock, QStringLiteral("加钱"), cardId, amount);
        }
    });
    return changed > 0 ? find(cardId) : std::nullopt;
}

// This works like addMoney for the jishi column. The bounds check is inclusive, so exactly
// MaxMinutes passes.
std::optional<MemberRow> MemberAccounts::addMinutes(const QString& cardId, qint64 minutes)
{
    if (minutes > MaxMinutes || minutes < -MaxMinutes) {
        return std::nullopt;
    }
    Database& db = database();
    int changed = 0;
    db.transaction([&] {
        Query& q = db.query();
        q.setText(QStringLiteral("UPDATE userlist SET jishi=jishi+:a WHERE CardId=:c"));
        q.bindInteger(QStringLiteral(":a"), minutes);
        q.bindText(QStringLiteral(":c"), cardId);
        changed = q.execute();
        q.clear();
        if (changed > 0) {
            // The minutes go into the amount column.
            WriteEventLog(db, m_operatorName, m_clock, QStringLiteral("加机时"), cardId, Money::fromYuan(minutes));
        }
    });
    return changed > 0 ? find(cardId) : std::nullopt;
}

// The three reasons (expired, no balance, too few minutes) are OR-ed inside one pair of
// parentheses so the exclusion that follows applies to all of them. vail>:z skips the
// epoch-midnight marker of a card without an end. Each running card gets its own mark; for two
// cards the clause is "CardId NOT IN (:s0,:s1)", and an empty list adds no clause.
QString MemberAccounts::cleanUpCondition(const QStringList& inSession) const
{
    // A card without an end (no date, or the day count 0) never expires.
    QString condition =
        QStringLiteral("((vail IS NOT NULL AND vail>:z AND vail<:n) OR remain<=0 OR jishi<%1)").arg(CleanUpMinutes);
    if (!inSession.isEmpty()) {
        QStringList marks;
        for (qsizetype i = 0; i < inSession.size(); ++i) {
            marks << QStringLiteral(":s") + QString::number(i);
        }
        condition += QStringLiteral(" AND CardId NOT IN (") + marks.join(u',') + u')';
    }
    return condition;
}

// The bindings must mirror cleanUp exactly: :z is epoch midnight, :n is now, and :sN is the Nth
// card in session. Otherwise the preview would count different rows from those deleted.
MemberAccounts::CleanUp MemberAccounts::cleanUpPreview(const QStringList& inSession)
{
    Query& q = database().query();
    q.setText(QStringLiteral("SELECT COUNT(*),SUM(remain) FROM userlist WHERE ") + cleanUpCondition(inSession));
    q.bindDateTime(QStringLiteral(":z"), QDateTime(DateTime::epoch(), QTime(0, 0)));
    q.bindDateTime(QStringLiteral(":n"), m_clock.now());
    for (qsizetype i = 0; i < inSession.size(); ++i) {
        q.bindText(QStringLiteral(":s") + QString::number(i), inSession.at(i));
    }
    q.open();
    CleanUp preview;
    if (!q.atEnd()) {
        preview.cards = static_cast<int>(q.asInteger(0));
        preview.remain = q.asMoney(1);
    }
    q.clear();
    return preview;
}

// The delete runs as a single statement with no event-log row, and returns the number of rows it
// removed.
int MemberAccounts::cleanUp(const QStringList& inSession)
{
    Query& q = database().query();
    q.setText(QStringLiteral("DELETE FROM userlist WHERE ") + cleanUpCondition(inSession));
    q.bindDateTime(QStringLiteral(":z"), QDateTime(DateTime::epoch(), QTime(0, 0)));
    q.bindDateTime(QStringLiteral(":n"), m_clock.now());
    for (qsizetype i = 0; i < inSession.size(); ++i) {
        q.bindText(QStringLiteral(":s") + QString::number(i), inSession.at(i));
    }
    const int removed = q.execute();
    q.clear();
    return removed;
}

} // namespace brenvik
