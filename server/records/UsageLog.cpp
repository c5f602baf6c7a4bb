/*
 * Reads and deletes the session log (table useLog) and turns its rows into the session list's
 * table and text. records() selects the sessions of one period in one of nine fixed sort orders,
 * and remove() deletes a period or everything. UsageListText builds the body that the print text
 * and the save text share. SessionRecordModel shows the records, with start and end shown as times
 * or as date-times.
 */
#include "server/records/UsageLog.h"

#include "common/AnsiText.h"
#include "common/DateTime.h"
#include "common/db/Database.h"

#include <QSet>

#include <array>

namespace brenvik {

namespace {

// There is one sort per listed column; a SessionSort value indexes sortColumns() directly.
constexpr int SortCount = 9;

// The order matches SessionRecordModel's columns, so sortOfColumn maps a clicked column straight
// to its sort.
const std::array<QString, SortCount>& sortColumns()
{
    static const std::array<QString, SortCount> columns{
        QStringLiteral("time1"),    QStringLiteral("time2"),   QStringLiteral("yingshou"),
        QStringLiteral("shishou"),  QStringLiteral("sMode"),   QStringLiteral("huiyuanka"),
        QStringLiteral("jisuanji"), QStringLiteral("jingban"), QStringLiteral("sMemo")};
    return columns;
}

// Both the list and the delete filter on time2, so a period selects sessions by when they ended.
void bindPeriod(Query& q, const UsageLog::Period& period)
{
    q.bindDateTime(QStringLiteral(":a"), period.start);
    q.bindDateTime(QStringLiteral(":b"), period.end);
}

} // namespace

QString UsageLog::sortColumn(SessionSort sort)
{
    // at() throws for a SessionSort outside 0..8 rather than reading past the table.
    return sortColumns().at(static_cast<size_t>(sort));
}

std::optional<SessionSort> UsageLog::sortOfColumn(int column)
{
    if (column < 0 || column >= SortCount) {
        return std::nullopt;
    }
    // A valid column is cast straight to its sort: for example, column 2 gives the yingshou order.
    return static_cast<SessionSort>(column);
}

QList<SessionRecord> UsageLog::records(Database& database, const Period& period, SessionSort sort)
{
    Query& q = database.query();
    // The order column comes from the fixed list; the end time breaks ties
    // so that a reload shows the same order.
    q.setText(QStringLiteral("SELECT Time1,time2,yingshou,shishou,smode,huiyuanka,jisuanji,jingban,smemo FROM useLog "
                             "WHERE time2>=:a AND time2<=:b ORDER BY ") +
              sortColumn(sort) + QStringLiteral(",time2"));
    bindPeriod(q, period);
    q.openForward();
    // Modes, computers, operators and cards repeat from row to row: each
    // distinct text is held once (a year is about a million rows).
    QSet<QString> texts;
    // The returned element is the copy already held for an equal text, so the rows share it.
    const auto shared = [&texts](const QString& text) {
        return *texts.insert(text);
    };
    QList<SessionRecord> records;
    for (; !q.atEnd(); q.next()) {
        // Columns 4 to 7 go through shared; the remark is kept as read.
        records.append({q.asDateTime(0), q.asDateTime(1), q.asMoney(2), q.asMoney(3), shared(q.asText(4)),
                        shared(q.asText(5)), shared(q.asText(6)), shared(q.asText(7)), q.asText(8)});
    }
    q.clear();
    return records;
}

// With no period, every session row is deleted. The result is the count that execute() reports,
// read before the query is cleared.
int UsageLog::remove(Database& database, const std::optional<Period>& period)
{
    Query& q = database.query();
    if (period) {
        q.setText(QStringLiteral("DELETE FROM useLog WHERE time2>=:a AND time2<=:b"));
        bindPeriod(q, *period);
    } else {
        q.setText(QStringLiteral("DELETE FROM useLog"));
    }
    const int removed = q.execute();
    q.clear();
    return removed;
}

QStringList UsageListText::body(const QList<SessionRecord>& records) const
{
    const auto pad10 = [](const QString& text) {
        return AnsiText::pad(text, 10);
    };
    const auto pad8 = [](const QString& text) {
        return AnsiText::pad(text, 8);
    };
    // The opening lines are the title, a blank, the period, a blank and the headings; in the
    // period, each date is joined to its time with no space.
    QStringList lines{
        barName + QStringLiteral("上机记录详细清单"),
        QString(),
        DateTime::shortDate(period.start.date()) + DateTime::longTime(period.start.time()) + QStringLiteral(" - ") +
            DateTime::shortDate(period.end.date()) + DateTime::longTime(period.end.time()),
        QString(),
        pad10(QStringLiteral("上机时间")) + pad10(QStringLiteral("下机时间")) + pad10(QStringLiteral("应收金额")) +
            pad10(QStringLiteral("实收金额")) + pad10(QStringLiteral("结算方式")) + pad10(QStringLiteral("会员卡")) +
            pad8(QStringLiteral("计算机")) + pad8(QStringLiteral("经办人")) + QStringLiteral("备注"),
    };
    // This leaves room for one line per record, the trailing blank and the two footer lines that
    // printLines or saveLines add.
    lines.reserve(lines.size() + records.size() + 3);
    for (const SessionRecord& r : records) {
        // showDate decides whether the times carry their dates, just as the table shows them.
        lines.append(pad10(SessionRecordModel::timeText(r.start, showDate)) +
                     pad10(SessionRecordModel::timeText(r.end, showDate)) + pad10(r.due.toString()) +
                     pad10(r.received.toString()) + pad10(r.mode) + pad10(r.card) + pad8(r.computer) +
                     pad8(r.operatorName) + r.remark);
    }
    // A blank line separates the body from the footer that printLines and saveLines append.
    lines.append(QString());
    return lines;
}

QStringList UsageListText::printLines(const QList<SessionRecord>& records) const
{
    // The body is the same as in saveLines; only the footer label differs (打印时间 here, 另存时间 there).
    return body(records) << QStringLiteral("打印时间: ") + DateTime::dateTimeText(now)
                         << QStringLiteral("操作员: ") + operatorName;
}

QStringList UsageListText::saveLines(const QList<SessionRecord>& records) const
{
    return body(records) << QStringLiteral("另存时间: ") + DateTime::dateTimeText(now)
                         << QStringLiteral("操作员: ") + operatorName;
}

QString SessionRecordModel::heading(int column)
{
    static const std::array<QString, ColumnCount> headings{
        QStringLiteral("上机时间"), QStringLiteral("下机时间"), QStringLiteral("应收金额"),
        QStringLiteral("实收金额"), QStringLiteral("结算方式"), QStringLiteral("会员卡"),
        QStringLiteral("计算机"),   QStringLiteral("经办人"),   QStringLiteral("备注")};
    // A section outside 0..8 gets an empty heading.
    return column >= 0 && column < ColumnCount ? headings.at(static_cast<size_t>(column)) : QString();
}

QString SessionRecordModel::timeText(const QDateTime& time, bool showDate)
{
    return showDate ? DateTime::dateTimeText(time) : DateTime::longTime(time.time());
}

int SessionRecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int SessionRecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString SessionRecordModel::text(int row, int column) const
{
    // The row is checked, so an index out of range yields empty text.
    if (row < 0 || row >= m_records.size()) {
        return {};
    }
    const SessionRecord& r = m_records.at(row);
    switch (column) {
    case 0:
        return timeText(r.start, m_showDate);
    case 1:
        return timeText(r.end, m_showDate);
    case 2:
        return r.due.toString();
    case 3:
        return r.received.toString();
    case 4:
        return r.mode;
    case 5:
        return r.card;
    case 6:
        return r.computer;
    case 7:
        return r.operatorName;
    case 8:
        return r.remark;
    default:
        return {};
    }
}

QVariant SessionRecordModel::data(const QModelIndex& index, int role) const
{
    // Only display text is given; there is no alignment or other role.
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return text(index.row(), index.column());
}

QVariant SessionRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return heading(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void SessionRecordModel::setRecords(QList<SessionRecord> records)
{
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

// Nothing happens when the value is unchanged, so views are not told of a change needlessly.
void SessionRecordModel::setShowDate(bool showDate)
{
    if (m_showDate == showDate) {
        return;
    }
    m_showDate = showDate;
    // Only columns 0 and 1 hold times, so only they are marked changed; with no records there is
    // no valid index to signal.
    if (!m_records.isEmpty()) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 1));
    }
}

} // namespace brenvik
