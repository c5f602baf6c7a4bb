// The operator event log (table eveLog) as the log window works it: the
// events of a period, filtered by a text in the event or the remark or by
// one operator, sorted by a column; the values the filter can choose from;
// deleting the events shown or the whole log; the printout.
//
//   EventLogList log(context);                       // today, every event, by time
//   log.setFilter({EventFilter::Kind::EventContains, QStringLiteral("会员")});
//   QList<EventRecord> shown = log.load();           // "增加会员", "删除会员", …
//
// Filter texts are bound as values, never read as SQL: a "contains" filter
// matches its text literally, "%" and "_" included. Deleting the events
// shown leaves one new event "删除日志记录" that says which period and filter
// went and how many rows; clearing the whole log leaves it empty (the owner
// expects that) and tells the platform log (category brenvik.records) who
// did it and how many rows went. Data-source failures raise EDataSourceError.
#pragma once

#include "common/Money.h"
#include "server/records/RecordPeriod.h"
#include "server/records/RecordsContext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brenvik {

class Query;

struct EventRecord
{
    QString event;        // event
    QString time;         // shijian, as date and time text
    QString operatorName; // jingban
    Money amount;         // jine
    QString remark;       // beizhu

    // The text of a column of the list: 0 event, 1 time, 2 operator,
    // 3 amount, 4 remark.
    QString text(int column) const;
};

struct EventFilter
{
    enum class Kind
    {
        All,
        EventContains,  // "显示事件包含文字："
        OperatorIs,     // "显示登陆用户为："
        RemarkContains, // "显示备注包含文字："
    };

    Kind kind = Kind::All;
    QString text;

    // How the event row of a deletion names the filter ("登陆用户为：张三");
    // empty for every event.
    QString description() const;

    friend bool operator==(const EventFilter&, const EventFilter&) = default;
};

class EventLogList
{
public:
    static constexpr int ColumnCount = 5;
    // The most values a filter's list of choices loads: the remarks alone
    // can hold every card number of the café.
    static constexpr int ChoiceLimit = 1000;

    static QString heading(int column);
    static QString deletionEvent() { return QStringLiteral("删除日志记录"); }

    // Today's events, every one, in the order they happened.
    explicit EventLogList(RecordsContext context);

    const RecordPeriod& period() const { return m_period; }
    void setPeriod(const RecordPeriod& period) { m_period = period; }
    const EventFilter& filter() const { return m_filter; }
    void setFilter(EventFilter filter) { m_filter = std::move(filter); }
    // The column the list is sorted by (ascending), 0 to 4.
    int sortColumn() const { return m_sortColumn; }
    // Sorts by a column of the list; a number that is no column changes nothing.
    void sortBy(int column);

    // The events of the period that pass the filter, in the sort order.
    QList<EventRecord> load();
    // The distinct values of the filter's column in the period, in
    // ascending order, at most ChoiceLimit; none for every event.
    QStringList choices(EventFilter::Kind kind);
    // Deletes every event; how many.
    int clearAll();
    // Deletes the events load() shows and writes the event row that says so.
    // How many; nothing when that row could not be written, in which case
    // nothing was deleted.
    std::optional<int> removeShown();

    // The printout of the events shown: headings, one line per event, the
    // time of printing and the operator.
    QStringList printLines(const QList<EventRecord>& shown, const QString& cafeName) const;

private:
    // The condition after the period, and its binding.
    QString condition() const;
    void bindPeriodAndFilter(Query& query) const;

    RecordsContext m_context;
    RecordPeriod m_period;
    EventFilter m_filter;
    int m_sortColumn = 1;
};

} // namespace brenvik
