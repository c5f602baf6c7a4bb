/*
 * Sums a period's settled sessions by computer, by mode and by operator. compute splits the period
 * into calendar-month pieces with parts and runs one grouped query per piece. Each result row goes
 * into three name-keyed maps and into the total through StatisticsGroup::add, and lines() turns
 * the finished sums into the display list. StatisticsRun runs compute on its own std::thread over
 * its own connection and passes progress and its final signal back through queued calls. The
 * worker shares with the owning thread only the atomic cancel flag and the result or errors,
 * written before the final call is queued.
 */
#include "server/records/UsageStatistics.h"

#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"

#include <QMap>
#include <QMetaObject>
#include <QPointer>

namespace brenvik {

namespace {

// Keeps "no sum" distinct from zero: missing plus missing stays missing, and missing plus 5 gives
// 5, not a sum with an invented zero.
std::optional<Money> plus(const std::optional<Money>& a, const std::optional<Money>& b)
{
    if (!a) {
        return b;
    }
    return b ? *a + *b : a;
}

QList<StatisticsGroup> sorted(const QMap<QString, StatisticsGroup>& groups)
{
    // Because the keys are the group names, the lists come out in ascending name order with no
    // separate sort.
    return groups.values(); // QMap keeps its keys in ascending order
}

// An amount with no sum becomes an empty cell, not "0元". For example, 12 sessions with due 30 and
// no received sum give "12人/次", "30…元" and an empty cell.
StatisticsLine lineOf(const StatisticsGroup& group, StatisticsLine::Kind kind)
{
    const auto amount = [](const std::optional<Money>& sum) {
        return sum ? sum->toString() + QStringLiteral("元") : QString();
    };
    return {
        kind, group.name,
        QStringList{QString::number(group.count) + QStringLiteral("人/次"), amount(group.due), amount(group.received)}};
}

} // namespace

void StatisticsGroup::add(qint64 moreCount, const std::optional<Money>& moreDue,
                          const std::optional<Money>& moreReceived)
{
    count += moreCount;
    due = plus(due, moreDue);
    received = plus(received, moreReceived);
}

QList<StatisticsLine> UsageStatistics::lines() const
{
    const StatisticsLine separator{StatisticsLine::Kind::Separator, QStringLiteral("______"),
                                   QStringList(3, QStringLiteral("______"))};
    QList<StatisticsLine> lines;
    // The extra 4 is the three separators plus the total line.
    lines.reserve(byComputer.size() + byMode.size() + byOperator.size() + 4);
    for (const StatisticsGroup& group : byComputer) {
        lines.append(lineOf(group, StatisticsLine::Kind::Computer));
    }
    lines.append(separator);
    for (const StatisticsGroup& group : byMode) {
        lines.append(lineOf(group, StatisticsLine::Kind::Group));
    }
    lines.append(separator);
    for (const StatisticsGroup& group : byOperator) {
        lines.append(lineOf(group, StatisticsLine::Kind::Group));
    }
    lines.append(separator);
    lines.append(lineOf(total, StatisticsLine::Kind::Total));
    return lines;
}

// A start after the end gives no parts, so compute returns empty groups and zero totals and never
// calls progress.
QList<UsageLog::Period> UsageStatistics::parts(const UsageLog::Period& period)
{
    QList<UsageLog::Period> parts;
    QDateTime from = period.start;
    while (from <= period.end) {
        // Taking the first of the month first and then adding a month avoids addMonths clamping a
        // day such as the 31st.
        const QDate firstOfNext = QDate(from.date().year(), from.date().month(), 1).addMonths(1);
        const QDateTime next(firstOfNext, QTime(0, 0));
        // For a period running from the 20th of one month to the 5th of the month after next, the
        // parts are the 20th up to the last millisecond of that month, the whole next month, and
        // the 1st to the 5th.
        if (next > period.end) {
            parts.append({from, period.end});
            break;
        }
        // Times are kept to the millisecond: the part ends just before the next.
        parts.append({from, next.addMSecs(-1)});
        from = next;
    }
    return parts;
}

std::optional<UsageStatistics> UsageStatistics::compute(Database& database, const UsageLog::Period& period,
                                                        const Progress& progress)
{
    QMap<QString, StatisticsGroup> computers;
    QMap<QString, StatisticsGroup> modes;
    QMap<QString, StatisticsGroup> operators;
    UsageStatistics statistics;
    statistics.total.name = QStringLiteral("合计");
    const auto addTo = [](QMap<QString, StatisticsGroup>& groups, const QString& name, qint64 count,
                          const std::optional<Money>& due, const std::optional<Money>& received) {
        StatisticsGroup& group = groups[name];
        group.name = name;
        group.add(count, due, received);
    };
    const QList<UsageLog::Period> pieces = parts(period);
    int done = 0;
    for (const UsageLog::Period& piece : pieces) {
        Query& q = database.query();
        // COUNT(yingshou) counts only rows whose due is not null. SUM yields null when every
        // amount in the group is null, and that null is kept as "no sum" below.
        q.setText(QStringLiteral("SELECT jisuanji,smode,jingban,COUNT(yingshou),SUM(yingshou),SUM(shishou) FROM useLog "
                                 "WHERE time2>=:a AND time2<=:b GROUP BY jisuanji,smode,jingban"));
        q.bindDateTime(QStringLiteral(":a"), piece.start);
        q.bindDateTime(QStringLiteral(":b"), piece.end);
        q.open();
        for (; !q.atEnd(); q.next()) {
            const qint64 count = q.asInteger(3);
            const std::optional<Money> due = q.isNull(4) ? std::nullopt : std::optional<Money>(q.asMoney(4));
            const std::optional<Money> received = q.isNull(5) ? std::nullopt : std::optional<Money>(q.asMoney(5));
            addTo(computers, q.asText(0), count, due, received);
            addTo(modes, q.asText(1), count, due, received);
            addTo(operators, q.asText(2), count, due, received);
            // Every row is added to all three groupings and to the total, so each grouping and the
            // total cover the same sessions.
            statistics.total.add(count, due, received);
        }
        q.clear();
        ++done;
        // Cancelling can only take effect here, after a whole month's query. A single long month
        // still runs to the end before the work stops.
        if (progress && !progress(done, static_cast<int>(pieces.size()))) {
            return std::nullopt;
        }
    }
    statistics.byComputer = sorted(computers);
    statistics.byMode = sorted(modes);
    statistics.byOperator = sorted(operators);
    return statistics;
}

StatisticsRun::StatisticsRun(DataSourceSettings settings, UsageLog::Period period, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_period(std::move(period))
{}

StatisticsRun::~StatisticsRun()
{
    // The flag makes the progress callback return false at the next part boundary. Joining then
    // waits for that part to finish, so the worker never touches a destroyed run.
    m_cancel = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void StatisticsRun::start()
{
    m_thread = std::thread([this] { work(); });
}

void StatisticsRun::work()
{
    static std::atomic<int> runs{0};
    // The counter makes each run's connection name different, so runs at the same time never share
    // a named connection.
    const QString connection = QStringLiteral("brenvik-statistics-%1").arg(++runs);
    enum class End
    {
        Finished,
        Cancelled,
        Failed
    } end = End::Failed;
    {
        // The block closes the database before the final signal is queued.
        Database database(m_settings, connection);
        try {
            database.open();
            std::optional<UsageStatistics> result =
                UsageStatistics::compute(database, m_period, [this](int done, int parts) {
                    if (m_cancel) {
                        return false;
                    }
                    // The emit is queued to the run's thread, so progress slots never run on the
                    // worker thread.
                    QMetaObject::invokeMethod(
                        this, [this, done, parts] { Q_EMIT progress(done, parts); }, Qt::QueuedConnection);
                    return true;
                });
            if (result) {
                m_result = std::move(*result);
                end = End::Finished;
            } else {
                end = End::Cancelled;
            }
        } catch (const EDataSourceError& error) {
            m_errors = error.diagnostics();
        }
    }
    // Queued: the signals reach the run's own thread, after every progress.
    QMetaObject::invokeMethod(
        this,
        [this, end] {
            // The worker queues this call as its last step. Joining here, on the owner's thread,
            // reaps the thread before the signal, and the destructor later finds it not joinable.
            if (m_thread.joinable()) {
                m_thread.join();
            }
            switch (end) {
            case End::Finished:
                Q_EMIT finished();
                break;
            case End::Cancelled:
                Q_EMIT cancelled();
                break;
            case End::Failed:
                Q_EMIT failed();
                break;
            }
        },
        Qt::QueuedConnection);
}

} // namespace brenvik
