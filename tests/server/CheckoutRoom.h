// A room for the checkout tests: a data folder, a data source with member
// cards, the computer list, the rates of the café's price list (0:00, 8:00
// and 20:00 at 3, 3 and 4 yuan an hour; at least 10 minutes billed, 5 minutes
// past the hour free, rounded to 0.50) and a Checkout over them, with a
// recording stand-in for the network and the state file. What was written
// is read back row by row.
#pragma once

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/Money.h"
#include "common/db/Database.h"
#include "common/db/Schema.h"
#include "server/charges/AttachBill.h"
#include "server/members/MemberCard.h"
#include "server/room/Checkout.h"
#include "server/room/ComputerList.h"
#include "server/room/Supervision.h"
#include "server/settings/ServerSettings.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/RecordingRoom.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>
#include <optional>
#include <utility>

namespace brenvik::test {

// One uselog row as useLog reads it, its fields in the order of that SELECT.
struct UseLogRow
{
    QDateTime start;
    QDateTime end;
    Money due;
    Money received;
    QString card;
    QString computer;
    Money goods;
    QString mode;
    QString remark;
    QString operatorName;
};

// One ulist row, a charge to a member card, as memberRecords reads it.
struct MemberRecord
{
    QString card;
    QDateTime start;
    Money fee;
    qint64 minutes = 0;
    QString mode;
    QString operatorName;
};

// One Sales row; quantity is read with asFloat, so a sale of 3 compares as 3.0.
struct SaleRow
{
    QString item;
    Money price;
    double quantity = 0;
};

class CheckoutRoom
{
public:
    // SQLite in the room's folder, or the data source given (emptied).
    explicit CheckoutRoom(std::optional<DataSourceSettings> source = std::nullopt)
    {
        DataSourceSettings dataSource;
        // A given source is used as it stands; only the default builds a SQLite file inside the
        // room's own folder.
        if (source) {
            dataSource = *source;
        } else {
            dataSource.engine = DataSourceSettings::Engine::SQLite;
            dataSource.sqliteFile = QDir(folder.path()).filePath(DataSourceSettings::defaultFileName());
        }
        // ++s_count gives each room's connection its own name, since a test can hold two rooms at
        // once, such as the fixture's and a per-case cafe.
        database = std::make_unique<Database>(dataSource, QStringLiteral("checkout-") + QString::number(++s_count));
        database->open();
        // Every schema table is emptied, so a PostgreSQL or ODBC source shared across tests starts
        // each one without the rows of the one before.
        for (const QString& table : Schema::tableNames()) {
            QSqlQuery(database->connection()).exec(QStringLiteral("DELETE FROM ") + table);
        }
        settings.rates.periodCount = 3;
        // Period starts in minutes after midnight (0:00, 8:00, 20:00); each price list below gives
        // 3, 3 and 4 yuan an hour for them.
        settings.rates.periodStarts = {0, 480, 1200};
        for (auto* prices : {&settings.rates.gameRates, &settings.rates.netRates, &settings.rates.memberRates,
                             &settings.rates.memberGameRates}) {
            *prices = {Money::fromYuan(3), Money::fromYuan(3), Money::fromYuan(4)};
        }
        settings.minimumMinutes = 10;
        settings.graceMinutes = 5;
        // 5000 counts is 0.50: the evening's 6.17 of time is billed as 6.50.
        settings.roundingUnit = Money::fromCount(5000);
        settings.longSessionDiscount = false;
        for (const char* name : {"PC01", "PC02", "PC03", "PC04"}) {
            computers.add(QString::fromUtf8(name));
        }
        // cards is constructed in the member list while database is still null, so it is handed
        // the opened database here.
        cards.setDatabase(database.get());
    }

    QString dataFolder() const { return folder.path(); }

    // zhekou is the member's percent, 100 for no discount; minutes go into jishi, which card()
    // reports as the card's minutes.
    void addCard(const QString& card, Money remain, qint64 minutes, double zhekou = 100,
                 const QString& status = QStringLiteral("正常"))
    {
        Query& q = database->query();
        q.setText(QStringLiteral("INSERT INTO userlist(UserName,AccountDate,CardId,remain,password,status,tmemo,"
                                 "zhekou,jishi,vail,jingban) VALUES(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k)"));
        q.bindText(QStringLiteral(":a"), QStringLiteral("李四"));
        q.bindDateTime(QStringLiteral(":b"), QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
        q.bindText(QStringLiteral(":c"), card);
        q.bindMoney(QStringLiteral(":d"), remain);
        q.bindText(QStringLiteral(":e"), QString());
        q.bindText(QStringLiteral(":f"), status);
        q.bindText(QStringLiteral(":g"), QStringLiteral(" "));
        q.bindFloat(QStringLiteral(":h"), zhekou);
        q.bindInteger(QStringLiteral(":i"), minutes);
        q.bindDateTime(QStringLiteral(":j"), QDateTime(QDate(2027, 1, 12), QTime(0, 0)));
        q.bindText(QStringLiteral(":k"), QStringLiteral("张三"));
        q.execute();
        q.clear();
    }

    // A session started at `start` at the café's rates.
    ComputerEntry& running(const char* name, const QDateTime& start, const QString& card = QString(),
                           const QString& limit = QStringLiteral("0"))
    {
        ComputerEntry& row = computers.add(QString::fromUtf8(name));
        row.startTime = DateTime::dateTimeText(start);
        // The start stamp is what confirm compares to the one the bill was opened for; changing it
        // makes the session look restarted.
        row.setStartStamp(DateTime::formatDayCount(DateTime::toDayCount(start)));
        // Pairs of period start minute and hourly rate, matching settings.rates.
        row.setRateSpec(QStringLiteral("0,3,480,3,1200,4"));
        row.setDeposit(QStringLiteral("20"));
        row.setLimitMinutes(limit);
        row.cardId = card;
        row.sessionType = QStringLiteral("普通");
        // AutoCheckout puts this memo at the head of the usage record's remark.
        row.memo = QStringLiteral("靠窗");
        computers.touch();
        return row;
    }

    void addGoods(const char* computer, const char* item, const char* price, const char* quantity, const char* total)
    {
        // AppendAttachItem takes the total before the quantity, so the arguments are passed in
        // that order here.
        AppendAttachItem(folder.path(), QString::fromUtf8(computer), QString::fromUtf8(item), QString::fromUtf8(price),
                         QString::fromUtf8(total), QString::fromUtf8(quantity));
    }

    QList<UseLogRow> useLog()
    {
        QList<UseLogRow> rows;
        Query& q = database->query();
        // Ordered by computer, then start, so with PC01 and PC02 settled the PC02 row comes
        // second.
        q.setText(QStringLiteral("SELECT Time1,time2,yingshou,shishou,huiyuanka,jisuanji,fujia,smode,smemo,jingban "
                                 "FROM uselog ORDER BY jisuanji,Time1"));
        q.open();
        while (!q.atEnd()) {
            rows.append({q.asDateTime(0), q.asDateTime(1), q.asMoney(2), q.asMoney(3), q.asText(4), q.asText(5),
                         q.asMoney(6), q.asText(7), q.asText(8), q.asText(9)});
            q.next();
        }
        q.clear();
        return rows;
    }

    QList<MemberRecord> memberRecords()
    {
        QList<MemberRecord> rows;
        Query& q = database->query();
        q.setText(QStringLiteral("SELECT cardid,indate,fee,usetime,incard,shou FROM ulist ORDER BY indate"));
        q.open();
        while (!q.atEnd()) {
            rows.append({q.asText(0), q.asDateTime(1), q.asMoney(2), q.asInteger(3), q.asText(4), q.asText(5)});
            q.next();
        }
        q.clear();
        return rows;
    }

    QList<SaleRow> sales()
    {
        QList<SaleRow> rows;
        Query& q = database->query();
        q.setText(QStringLiteral("SELECT huowu,danjia,shuliang FROM Sales ORDER BY Time1"));
        q.open();
        while (!q.atEnd()) {
            rows.append({q.asText(0), q.asMoney(1), q.asFloat(2)});
            q.next();
        }
        q.clear();
        return rows;
    }

    // The card's balance and minutes.
    std::pair<Money, qint64> card(const QString& card)
    {
        const std::optional<MemberCard::Info> info = cards.find(card);
        // A missing card reads as (-1, -1), a pair no test expects, so its absence fails the
        // comparison.
        return info ? std::pair{info->remain, info->jishi} : std::pair{Money::fromCount(-1), qint64(-1)};
    }

    QList<AttachItem> bill(const char* computer) const
    {
        return AttachBill::read(folder.path(), QString::fromUtf8(computer)).items;
    }

    // Counter behind the connection names; inline, so the header needs no separate definition.
    static inline int s_count = 0;
    TempDir folder;
    std::unique_ptr<Database> database;
    ServerSettings settings;
    ComputerList computers;
    // 21:10 is exactly 100 minutes after the tests' 19:30 start.
    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(21, 10))};
    RecordingRoom room;
    QStringList payOff;
    QString operatorName = QStringLiteral("张三");
    // cards, checkout and supervision are built from the members declared above them, so these
    // declarations must keep their order.
    MemberCard cards{database.get(), settings, clock};
    // operatorName is the name checkout writes as the operator in the usage record (jingban).
    Checkout checkout{{computers, settings, payOff, clock, room, cards, folder.path(), operatorName}};
    Supervision supervision{{computers, settings, payOff, clock, room, cards, checkout, folder.path()}};
};

} // namespace brenvik::test
