// The statistics of a period's settled sessions: sessions, amounts due and
// amounts received by computer, by settlement mode and by operator, and in
// total. Sums are exact money; a group whose amounts are all missing has no
// sum.
//
// The period is read a calendar month at a time in one pass each (grouped by
// computer, mode and operator together, then summed up here), so that a long
// period reports its progress and can be stopped between months.
// StatisticsRun does that on a thread of its own, over a connection of its
// own, while the window stays responsive.
#pragma once

#include "common/Money.h"
#include "common/db/DataSourceSettings.h"
#include "server/records/UsageLog.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace brenvik {

class Database;

struct StatisticsGroup
{
    QString name;
    qint64 count = 0;
    std::optional<Money> due;
    std::optional<Money> received;

    void add(qint64 moreCount, const std::optional<Money>& moreDue, const std::optional<Money>& moreReceived);
};

// One line of the statistics list.
struct StatisticsLine
{
    enum class Kind
    {
        Computer,
        Group, // a settlement mode or an operator
        Total,
        Separator
    };
    Kind kind = Kind::Separator;
    QString caption;
    QStringList cells; // sessions, due, received
};

struct UsageStatistics
{
    // Each in ascending order of its name.
    QList<StatisticsGroup> byComputer;
    QList<StatisticsGroup> byMode;
    QList<StatisticsGroup> byOperator;
    StatisticsGroup total;

    // The list: the computers, a separator, the modes, a separator, the
    // operators, a separator, and "合计".
    QList<StatisticsLine> lines() const;

    // Called after each part of the period with the parts done and their
    // number; returning false stops the work.
    using Progress = std::function<bool(int done, int parts)>;
    // Nothing when stopped. Raises EDataSourceError.
    static std::optional<UsageStatistics> compute(Database& database, const UsageLog::Period& period,
                                                  const Progress& progress = {});
    // The parts a period is read in: up to the start of each next month.
    static QList<UsageLog::Period> parts(const UsageLog::Period& period);
};

// The statistics of a period computed on a worker thread. Signals arrive on
// the thread that created the run; destroying the run stops the work and
// waits for it.
class StatisticsRun : public QObject
{
    Q_OBJECT

public:
    StatisticsRun(DataSourceSettings settings, UsageLog::Period period, QObject* parent = nullptr);
    ~StatisticsRun() override;

    void start();
    // Asks the work to stop after the part it is in; cancelled() follows.
    void cancel() { m_cancel = true; }

    // After finished().
    const UsageStatistics& result() const { return m_result; }
    // After failed().
    const QStringList& errors() const { return m_errors; }

Q_SIGNALS:
    void progress(int done, int parts);
    void finished();
    void cancelled();
    void failed();

private:
    void work();

    DataSourceSettings m_settings;
    UsageLog::Period m_period;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
    UsageStatistics m_result;
    QStringList m_errors;
};

} // namespace brenvik
