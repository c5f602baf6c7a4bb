// A data source for the record lists' tests: SQLite in the rig's folder, or
// the data source given (emptied first), with a clock, the operator logged
// on, and the RecordsContext over them whose event writer writes as Server
// does (or fails, as the data source would, when told to). Records go in
// and come out through bound statements. CaughtWarnings collects what the
// lists tell the platform log.
#pragma once

#include "common/Clock.h"
#include "common/Money.h"
#include "common/db/Database.h"
#include "common/db/EventLog.h"
#include "common/db/Schema.h"
#include "server/records/EventLogList.h"
#include "server/records/RecordsContext.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QSqlQuery>
#include <QStringList>

#include <memory>
#include <optional>

namespace brenvik::test {

class RecordsRig
{
public:
    explicit RecordsRig(std::optional<DataSourceSettings> source = std::nullopt)
    {
        DataSourceSettings dataSource;
        if (source) {
            dataSource = *source;
        } else {
            dataSource.engine = DataSourceSettings::Engine::SQLite;
            dataSource.sqliteFile = QDir(folder.path()).filePath(DataSourceSettings::defaultFileName());
        }
        database = std::make_unique<Database>(dataSource, QStringLiteral("records-") + QString::number(++s_count));
        database->open();
        for (const QString& table : Schema::tableNames()) {
            QSqlQuery(database->connection()).exec(QStringLiteral("DELETE FROM ") + table);
        }
    }

    RecordsContext context()
    {
        return {[this] { return database.get(); }, clock, operatorName,
                [this](const QString& event, const QString& remark, Money amount) {
                    if (writerFails) {
                        return false;
                    }
                    WriteEventLog(*database, operatorName, clock, event, remark, amount);
                    return true;
                }};
    }

    void addEvent(const QDateTime& when, const QString& event, const QString& by, Money amount, const QString& remark)
    {
        Query& q = database->query();
        q.setText(QStringLiteral("INSERT INTO eveLog(event,jingban,shijian,jine,beizhu) VALUES(:a,:b,:c,:d,:e)"));
        q.bindText(QStringLiteral(":a"), event);
        q.bindText(QStringLiteral(":b"), by);
        q.bindDateTime(QStringLiteral(":c"), when);
        q.bindMoney(QStringLiteral(":d"), amount);
        q.bindText(QStringLiteral(":e"), remark);
        q.execute();
        q.clear();
    }

    void addSale(const QDateTime& when, const QString& item, const QString& by, const char* price, double quantity)
    {
        Query& q = database->query();
        q.setText(QStringLiteral("INSERT INTO Sales(Time1,jingban,huowu,danjia,shuliang) VALUES(:a,:b,:c,:d,:e)"));
        q.bindDateTime(QStringLiteral(":a"), when);
        q.bindText(QStringLiteral(":b"), by);
        q.bindText(QStringLiteral(":c"), item);
        q.bindMoney(QStringLiteral(":d"), *Money::parse(QString::fromUtf8(price)));
        q.bindFloat(QStringLiteral(":e"), quantity);
        q.execute();
        q.clear();
    }

    // Every event row, in the order written.
    QList<EventRecord> events()
    {
        Query& q = database->query();
        q.setText(QStringLiteral("SELECT event,shijian,jingban,jine,beizhu FROM eveLog ORDER BY shijian"));
        q.open();
        QList<EventRecord> rows;
        while (!q.atEnd()) {
            rows.append({q.asText(0), q.asDateTimeText(1), q.asText(2), q.asMoney(3), q.asText(4)});
            q.next();
        }
        q.clear();
        return rows;
    }

    // The items of every sale row, in the order sold.
    QStringList saleItems()
    {
        Query& q = database->query();
        q.setText(QStringLiteral("SELECT huowu FROM Sales ORDER BY Time1"));
        q.open();
        QStringList items;
        while (!q.atEnd()) {
            items.append(q.asText(0));
            q.next();
        }
        q.clear();
        return items;
    }

    TempDir folder;
    std::unique_ptr<Database> database;
    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(18, 0))};
    QString operatorName = QStringLiteral("张三");
    bool writerFails = false;

    static inline int s_count = 0;
};

// Collects the messages of the category brenvik.records while it lives.
class CaughtWarnings
{
public:
    CaughtWarnings()
    {
        messages().clear();
        s_previous = qInstallMessageHandler(&CaughtWarnings::handle);
    }
    ~CaughtWarnings() { qInstallMessageHandler(s_previous); }
    CaughtWarnings(const CaughtWarnings&) = delete;
    CaughtWarnings& operator=(const CaughtWarnings&) = delete;

    static QStringList& messages()
    {
        static QStringList caught;
        return caught;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && context.category != nullptr && qstrcmp(context.category, "brenvik.records") == 0) {
            messages().append(text);
            return;
        }
        if (s_previous != nullptr) {
            s_previous(type, context, text);
        }
    }

    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace brenvik::test
