// A Server core on a temporary data folder with its SQLite data source open,
// for the tests of the record windows: rows are put into the tables as the
// rest of Server writes them, and the operator event log is read back.
#pragma once

#include "common/Clock.h"
#include "common/Money.h"
#include "common/db/Database.h"
#include "server/core/ServerCore.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakeSessionProgram.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/CoreFakes.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace brenvik::test {

// Parses a money literal for the row helpers. A text that fails fails the current test, naming the
// text, and a default Money is used so the row still goes in.
inline Money money(const char* text)
{
    const std::optional<Money> parsed = Money::parse(QString::fromUtf8(text));
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(Money());
}

// One eveLog row as events() reads it back. The defaulted == compares all four fields, so a whole
// list can be checked with a single EXPECT_EQ.
struct EventRow
{
    QString event;
    QString operatorName;
    QString remark;
    Money amount;

    bool operator==(const EventRow&) const = default;
};

// gtest uses this to print an EventRow in failure messages: event, operator in brackets, remark,
// then amount.
inline void PrintTo(const EventRow& row, std::ostream* out)
{
    *out << row.event.toStdString() << " [" << row.operatorName.toStdString() << "] " << row.remark.toStdString() << " "
         << row.amount.toString().toStdString();
}

class ServerRecords : public CoreFakes
{
public:
    explicit ServerRecords(const QDateTime& now)
        : clock(now)
    {
        // Members are built before this body runs, so core already has the temporary folder and
        // the clock.
        core.loadSettings();
        core.openDataSource();
    }

    Query& query(const QString& statement)
    {
        // Each helper takes the database's Query through this reference, binds, runs it and calls
        // clear() before returning, so no statement is left on it for the next helper.
        Query& q = core.database()->query();
        q.setText(statement);
        return q;
    }

    // A settled session: uselog, by its end time.
    void session(const QDateTime& start, const QDateTime& end, const char* received, const char* mode)
    {
        // :m is bound once and fills both yingshou and shishou with the same amount; computer,
        // fujia, smemo and operator are fixed.
        Query& q = query(QStringLiteral("INSERT INTO uselog(Time1,time2,yingshou,shishou,huiyuanka,jisuanji,fujia,"
                                        "smode,smemo,jingban) VALUES(:s,:e,:m,:m,'','PC01',0,:o,'','张三')"));
        q.bindDateTime(QStringLiteral(":s"), start);
        q.bindDateTime(QStringLiteral(":e"), end);
        q.bindMoney(QStringLiteral(":m"), money(received));
        q.bindText(QStringLiteral(":o"), QString::fromUtf8(mode));
        q.execute();
        q.clear();
    }

    void sale(const QDateTime& when, const char* item, const char* price, double quantity)
    {
        Query& q = query(QStringLiteral("INSERT INTO Sales(Time1,jingban,huowu,danjia,shuliang) "
                                        "VALUES(:t,'张三',:h,:d,:s)"));
        q.bindDateTime(QStringLiteral(":t"), when);
        q.bindText(QStringLiteral(":h"), QString::fromUtf8(item));
        q.bindMoney(QStringLiteral(":d"), money(price));
        // The quantity is bound as a float, so fractional quantities can be stored.
        q.bindFloat(QStringLiteral(":s"), quantity);
        q.execute();
        q.clear();
    }

    void event(const QDateTime& when, const char* name, const char* amount)
    {
        // Every event gets the operator 张三 and the remark C1, which events() reads back as
        // operatorName and remark.
        Query& q = query(QStringLiteral("INSERT INTO eveLog(event,jingban,shijian,jine,beizhu) "
                                        "VALUES(:e,'张三',:t,:j,'C1')"));
        q.bindText(QStringLiteral(":e"), QString::fromUtf8(name));
        q.bindDateTime(QStringLiteral(":t"), when);
        q.bindMoney(QStringLiteral(":j"), money(amount));
        q.execute();
        q.clear();
    }

    // A member's usage record (ulist).
    void usage(const char* card, const QDateTime& start, const char* fee, qint64 minutes)
    {
        Query& q = query(QStringLiteral("INSERT INTO ulist(cardid,indate,fee,usetime,incard,shou) "
                                        "VALUES(:c,:i,:f,:u,'刷卡','张三')"));
        q.bindText(QStringLiteral(":c"), QString::fromUtf8(card));
        q.bindDateTime(QStringLiteral(":i"), start);
        q.bindMoney(QStringLiteral(":f"), money(fee));
        q.bindInteger(QStringLiteral(":u"), minutes);
        q.execute();
        q.clear();
    }

    QStringList usageCards()
    {
        // Ordered by cardid, so the list does not depend on the order in which rows were inserted.
        Query& q = query(QStringLiteral("SELECT cardid FROM ulist ORDER BY cardid"));
        q.open();
        QStringList cards;
        for (; !q.atEnd(); q.next()) {
            cards << q.asText(0);
        }
        q.clear();
        return cards;
    }

    QList<EventRow> events()
    {
        // Ordered by shijian, the time each event was given, so rows come back in time order
        // whatever the insert order.
        Query& q = query(QStringLiteral("SELECT event,jingban,beizhu,jine FROM eveLog ORDER BY shijian"));
        q.open();
        QList<EventRow> rows;
        for (; !q.atEnd(); q.next()) {
            // Columns are read by their position in the SELECT: event, jingban as operatorName,
            // beizhu as remark, jine as amount.
            rows.append({q.asText(0), q.asText(1), q.asText(2), q.asMoney(3)});
        }
        q.clear();
        return rows;
    }

    // dir and clock are declared before core, and members are built in declaration order, so both
    // exist when core's initializer uses them.
    TempDir dir;
    TestClock clock;
    FakeDialogs dialogs;
    // Only the first of the four path values is set, to the temporary folder; the other three are
    // left empty.
    ServerCore core{platform(clock), {dir.path(), {}, {}, {}}};
};

} // namespace brenvik::test
