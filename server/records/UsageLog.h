// The settled sessions (table uselog) of a period as the session record
// window shows them: the list in the chosen order, deleting a period or
// everything, and the lines of the list's printout and saved copy.
//
//   UsageLog::Period period{start, end};   // the end time decides
//   QList<SessionRecord> shown = UsageLog::records(db, period, SessionSort::Operator);
//
// Every statement binds its values; the order is picked from a fixed list.
// Data-source failures raise EDataSourceError.
#pragma once

#include "common/Money.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brenvik {

class Database;

struct SessionRecord
{
    QDateTime start;      // Time1
    QDateTime end;        // time2
    Money due;            // yingshou
    Money received;       // shishou
    QString mode;         // smode
    QString card;         // huiyuanka
    QString computer;     // jisuanji
    QString operatorName; // jingban
    QString remark;       // smemo
};

// The list's order, one per visible column; always ascending.
enum class SessionSort
{
    Start,
    End,
    Due,
    Received,
    Mode,
    Card,
    Computer,
    Operator,
    Remark
};

class UsageLog
{
public:
    struct Period
    {
        QDateTime start;
        QDateTime end; // inclusive
    };

    // The sessions that ended within the period.
    static QList<SessionRecord> records(Database& database, const Period& period, SessionSort sort);
    // Deletes the sessions that ended within the period, or (nothing) every
    // session; how many went.
    static int remove(Database& database, const std::optional<Period>& period);

    // The column name a sort orders by.
    static QString sortColumn(SessionSort sort);
    // The sort of a list column (0 to 8), or nothing for any other.
    static std::optional<SessionSort> sortOfColumn(int column);
};

// The lines of the list's printout ("打印") and of its saved copy ("另存"):
// the heading block, one line per session, and the closing lines.
struct UsageListText
{
    QString barName;
    UsageLog::Period period;
    QString operatorName;
    QDateTime now;
    bool showDate = false; // times with their dates, as the list shows them

    QStringList printLines(const QList<SessionRecord>& records) const;
    QStringList saveLines(const QList<SessionRecord>& records) const;

private:
    QStringList body(const QList<SessionRecord>& records) const;
};

// The list: nine columns, the times as time of day or, with showDate, as
// date and time.
class SessionRecordModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 9;
    static QString heading(int column);
    // The text of a time as the list shows it.
    static QString timeText(const QDateTime& time, bool showDate);

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRecords(QList<SessionRecord> records);
    void clear() { setRecords({}); }
    const QList<SessionRecord>& records() const { return m_records; }
    void setShowDate(bool showDate);
    bool showDate() const { return m_showDate; }
    QString text(int row, int column) const;

private:
    QList<SessionRecord> m_records;
    bool m_showDate = false;
};

} // namespace brenvik
