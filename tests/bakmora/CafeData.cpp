/*
 * Test helper that owns one Database opened on the given settings and writes and reads rows of
 * uselog through its single Query. The constructor opens the connection at once, so every member
 * function works on an open database. m_added numbers rows across all calls on one instance, which
 * keeps their times and computer names rising. The static helpers stand apart from any instance:
 * unique Qt connection names from a process-wide counter, a read-only reader for an SQLite file on
 * a short-lived connection of its own, and settings for a PostgreSQL server taken from the
 * environment.
 */
#include "tests/bakmora/CafeData.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace brenvik::test {

// Each instance takes a fresh connection name, so two CafeData on the same settings, a server and
// a writer, do not share one name.
CafeData::CafeData(const DataSourceSettings& settings)
    : m_database(std::make_unique<Database>(settings, uniqueConnectionName()))
{
    m_database->open();
}

CafeData::~CafeData() = default;

QString CafeData::uniqueConnectionName()
{
    // Static and atomic, so names stay distinct across instances and threads; fetchAndAddRelaxed
    // returns the old value, so the first name ends in 0, the next in 1.
    static QAtomicInt counter;
    return QStringLiteral("cafe-data-%1").arg(counter.fetchAndAddRelaxed(1));
}

void CafeData::addVisits(int count, const QString& tag)
{
    // 200 characters per row in jingban, so a few thousand rows fill many database pages.
    const QString padding(200, u'x');
    const QDateTime start(QDate(2026, 1, 5), QTime(9, 0));
    m_database->transaction([&] {
        Query& query = m_database->query();
        for (int i = 0; i < count; ++i) {
            // Numbering continues across calls: after addVisits(3) the next row is number 4, with
            // Time1 at 09:04, time2 an hour later at 10:04, and computer PC00004.
            const int number = ++m_added;
            query.setText(QStringLiteral("INSERT INTO uselog (Time1, time2, yingshou, shishou, huiyuanka, jisuanji, "
                                         "fujia, smode, smemo, jingban) VALUES (:t1, :t2, :ys, :ss, :card, :pc, "
                                         ":fj, :mode, :memo, :op)"));
            query.bindDateTime(QStringLiteral(":t1"), start.addSecs(60LL * number));
            query.bindDateTime(QStringLiteral(":t2"), start.addSecs(60LL * number + 3600));
            query.bindMoney(QStringLiteral(":ys"), Money::fromYuan(5));
            query.bindMoney(QStringLiteral(":ss"), Money::fromYuan(5));
            query.bindText(QStringLiteral(":card"), QString());
            // Five digits padded with zeros, so the text order of jisuanji in visits() follows the
            // row numbers up to 99999.
            query.bindText(QStringLiteral(":pc"), QStringLiteral("PC%1").arg(number, 5, 10, QLatin1Char('0')));
            query.bindMoney(QStringLiteral(":fj"), Money());
            query.bindText(QStringLiteral(":mode"), QStringLiteral("现金"));
            query.bindText(QStringLiteral(":memo"), tag);
            query.bindText(QStringLiteral(":op"), padding);
            query.execute();
        }
    });
}

void CafeData::retag(const QString& from, const QString& to)
{
    Query& query = m_database->query();
    // A single statement outside any transaction; when no row has the tag from, nothing changes.
    query.setText(QStringLiteral("UPDATE uselog SET smemo = :to WHERE smemo = :from"));
    query.bindText(QStringLiteral(":to"), to);
    query.bindText(QStringLiteral(":from"), from);
    query.execute();
}

QStringList CafeData::visits()
{
    Query& query = m_database->query();
    // Ordering on both columns gives a fixed order, and visitsInFile uses the same query, so the
    // two lists compare directly.
    query.setText(QStringLiteral("SELECT jisuanji, smemo FROM uselog ORDER BY jisuanji, smemo"));
    query.open();
    QStringList result;
    for (; !query.atEnd(); query.next()) {
        result.append(query.asText(0) + u':' + query.asText(1));
    }
    return result;
}

QStringList CafeData::visitsInFile(const QString& file)
{
    const QString name = uniqueConnectionName();
    QStringList result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Opening read-only leaves the back-up file as it was; if it cannot be opened or the query
        // fails, the result is an empty list.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT jisuanji, smemo FROM uselog ORDER BY jisuanji, smemo"))) {
                while (query.next()) {
                    result.append(query.value(0).toString() + u':' + query.value(1).toString());
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

std::optional<DataSourceSettings> postgresUnderTest()
{
    const QString text = qEnvironmentVariable("BRENVIK_TEST_PG");
    // A variable holding only whitespace counts as not set.
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    DataSourceSettings settings = DataSourceSettings::fromConnectionString(text);
    // The password may travel beside the connection string, as libpq's own
    // variable or the test scripts' one.
    for (const char* variable : {"BRENVIK_TEST_PG_PASSWORD", "PGPASSWORD"}) {
        // A password already in the connection string wins; otherwise the first non-empty one of
        // the two variables, BRENVIK_TEST_PG_PASSWORD before PGPASSWORD.
        if (settings.password.isEmpty()) {
            settings.password = qEnvironmentVariable(variable);
        }
    }
    return settings;
}

} // namespace brenvik::test
