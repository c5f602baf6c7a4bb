/*
 * Builds and runs the eveLog statements of the log window. Every statement starts from the period
 * condition Where. condition() appends the filter's clause and bindPeriodAndFilter() binds the
 * matching values, so the two must stay in step: :f appears only when the filter kind is not All.
 * Column names are picked from Columns by the sort column or the filter kind. Each public method
 * takes the query from the opened database and clears it when done.
 */
#include "server/records/EventLogList.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/db/Database.h"
#include "common/db/ValueBinding.h"
#include "server/records/RecordsLog.h"

#include <array>

namespace brenvik {

namespace {

// The list's columns as the statements name them: a sort or a choice list
// names its column from here, never from outside text.
const std::array<QString, EventLogList::ColumnCount> Columns{QStringLiteral("event"), QStringLiteral("shijian"),
                                                             QStringLiteral("jingban"), QStringLiteral("jine"),
                                                             QStringLiteral("beizhu")};

// The index of shijian in Columns. Sorting by it needs no second key.
constexpr int TimeColumn = 1;

// Both bounds are inclusive. :a and :b take the period's bounds.
const QString Where = QStringLiteral(" FROM eveLog WHERE shijian>=:a AND shijian<=:b");

// Gives an empty name for All, and choices() reads that as "no choices".
QString columnOf(EventFilter::Kind kind)
{
    switch (kind) {
    case EventFilter::Kind::EventContains:
        return Columns[0];
    case EventFilter::Kind::OperatorIs:
        return Columns[2];
    case EventFilter::Kind::RemarkContains:
        return Columns[4];
    case EventFilter::Kind::All:
        break;
    }
    return {};
}

} // namespace

// These column numbers follow the order of Columns and heading().
QString EventRecord::text(int column) const
{
    switch (column) {
    case 0:
        return event;
    case 1:
        return time;
    case 2:
        return operatorName;
    case 3:
        return amount.toString();
    case 4:
        return remark;
    default:
        return {};
    }
}

QString EventFilter::description() const
{
    switch (kind) {
    case Kind::EventContains:
        return QStringLiteral("事件包含文字：") + text;
    case Kind::OperatorIs:
        return QStringLiteral("登陆用户为：") + text;
    case Kind::RemarkContains:
        return QStringLiteral("备注包含文字：") + text;
    case Kind::All:
        break;
    }
    return {};
}

QString EventLogList::heading(int column)
{
    static const std::array<QString, ColumnCount> headings{QStringLiteral("事件"), QStringLiteral("发生时间"),
                                                           QStringLiteral("登陆用户"), QStringLiteral("涉及金额"),
                                                           QStringLiteral("备注")};
    // Any other section, as a view may ask, gives an empty heading.
    return column >= 0 && column < ColumnCount ? headings.at(static_cast<size_t>(column)) : QString();
}

EventLogList::EventLogList(RecordsContext context)
    : m_context(std::move(context))
    , m_period(RecordPeriod::day(m_context.clock.today()))
{}

void EventLogList::sortBy(int column)
{
    // Because of this guard, m_sortColumn stays within 0 to 4, so Columns.at in load() never
    // throws.
    if (column >= 0 && column < ColumnCount) {
        m_sortColumn = column;
    }
}

QString EventLogList::condition() const
{
    switch (m_filter.kind) {
    case EventFilter::Kind::EventContains:
    case EventFilter::Kind::RemarkContains:
        // The statement fixes '!' as the LIKE escape character. The pattern bound to :f comes from
        // ValueBinding::containsPattern.
        return QStringLiteral(" AND ") + columnOf(m_filter.kind) + QStringLiteral(" LIKE :f ESCAPE '!'");
    case EventFilter::Kind::OperatorIs:
        // The operator filter compares the whole name, not a part of it.
        return QStringLiteral(" AND jingban=:f");
    case EventFilter::Kind::All:
        break;
    }
    return {};
}

void EventLogList::bindPeriodAndFilter(Query& query) const
{
    const auto [from, to] = m_period.bounds();
    query.bindDateTime(QStringLiteral(":a"), from);
    query.bindDateTime(QStringLiteral(":b"), to);
    switch (m_filter.kind) {
    case EventFilter::Kind::EventContains:
    case EventFilter::Kind::RemarkContains:
        query.bindText(QStringLiteral(":f"), ValueBinding::containsPattern(m_filter.text));
        break;
    case EventFilter::Kind::OperatorIs:
        query.bindText(QStringLiteral(":f"), m_filter.text);
        break;
    case EventFilter::Kind::All:
        break;
    }
}

QList<EventRecord> EventLogList::load()
{
    Database& db = m_context.openDatabase();
    Query& q = db.query();
    // Sorting by operator, for example, gives "ORDER BY jingban,shijian".
    QString order = Columns.at(static_cast<size_t>(m_sortColumn));
    if (m_sortColumn != TimeColumn) {
        order += QStringLiteral(",shijian"); // equal values in the order they happened
    }
    // The time is selected through RecordsContext::timeColumn and read back at index 1 by
    // asDateTimeText.
    q.setText(QStringLiteral("SELECT event,") + RecordsContext::timeColumn(db, QStringLiteral("shijian")) +
              QStringLiteral(",jingban,jine,beizhu") + Where + condition() + QStringLiteral(" ORDER BY ") + order);
    bindPeriodAndFilter(q);
    q.openForward();
    QList<EventRecord> records;
    while (!q.atEnd()) {
        // The fields follow the order of the select: event, time, operator, amount, remark.
        records.append(
            {q.value(0).toString(), q.asDateTimeText(1), q.value(2).toString(), q.asMoney(3), q.value(4).toString()});
        q.next();
    }
    q.clear();
    return records;
}

QStringList EventLogList::choices(EventFilter::Kind kind)
{
    const QString column = columnOf(kind);
    if (column.isEmpty()) {
        return {};
    }
    Query& q = m_context.openDatabase().query();
    // Only the period is bound here, not the current filter, so the choices span every event of
    // the period. Null values are skipped below, so fewer than ChoiceLimit may come back.
    q.setText(QStringLiteral("SELECT DISTINCT ") + column + Where + QStringLiteral(" ORDER BY ") + column +
              QStringLiteral(" LIMIT ") + QString::number(ChoiceLimit));
    const auto [from, to] = m_period.bounds();
    q.bindDateTime(QStringLiteral(":a"), from);
    q.bindDateTime(QStringLiteral(":b"), to);
    q.open();
    QStringList values;
    while (!q.atEnd()) {
        if (!q.isNull(0)) {
            values.append(q.value(0).toString());
        }
        q.next();
    }
    q.clear();
    return values;
}

int EventLogList::clearAll()
{
    Query& q = m_context.openDatabase().query();
    q.setText(QStringLiteral("DELETE FROM eveLog"));
    const int removed = q.execute();
    q.clear();
    // No event row survives the clearing, so the platform log keeps the operator and the count.
    qCWarning(lcRecords, "the operator event log was cleared by operator \"%s\": %d rows deleted",
              qUtf8Printable(m_context.operatorName), removed);
    return removed;
}

std::optional<int> EventLogList::removeShown()
{
    // The delete uses the same Where, condition() and bindings as load(), so it removes exactly
    // the rows that load() would list now, whatever the sort.
    return m_context.deleteWithTrace(
        [&](Query& q) {
            q.setText(QStringLiteral("DELETE") + Where + condition());
            bindPeriodAndFilter(q);
            return q.execute();
        },
        deletionEvent(), [&](int removed) { return m_period.deletionRemark(m_filter.description(), removed); });
}

QStringList EventLogList::printLines(const QList<EventRecord>& shown, const QString& cafeName) const
{
    // The title, a blank line, the period, a blank line and the heading row.
    QStringList lines{cafeName + QStringLiteral("机房日志详细清单"), QString(), m_period.printedText(), QString(),
                      AnsiText::pad(QStringLiteral("事件"), 20) + AnsiText::pad(QStringLiteral("发生时间"), 10) +
                          AnsiText::pad(QStringLiteral("登录用户"), 8) + AnsiText::pad(QStringLiteral("涉及金额"), 10) +
                          QStringLiteral("备注")};
    // The three are the blank line, the print time and the operator that end the list.
    lines.reserve(lines.size() + shown.size() + 3);
    for (const EventRecord& record : shown) {
        QString line;
        // Each of the first four columns is padded to 10. The remark follows unpadded.
        for (int column = 0; column < 4; ++column) {
            line += AnsiText::pad(record.text(column), 10);
        }
        lines.append(line + record.remark);
    }
    lines << QString() << QStringLiteral("打印时间: ") + DateTime::dateTimeText(m_context.clock.now())
          << QStringLiteral("操作员: ") + m_context.operatorName;
    return lines;
}

} // namespace brenvik
