// The data source under load: a room's two years of sessions (2,000,000
// uselog rows by default) and 100,000 member cards, then the period
// statistics (by computer, by settlement mode, by operator, totals) for one
// day, one month and one year — as four statements, and as the session record
// window works them out (one grouped pass a month) —, the period's list as
// the window loads it, and 1,000 card look-ups by number, each timed through
// our Query layer (reading every value as the screens do). It also writes the
// same statements with literal bounds to stats.sql, so that the
// command-line programs can be timed on the very same data:
//
//   db_bench --dir DIR [--engine sqlite|postgresql] [--rows N] [--cards N]
//   sqlite3 DIR/brenvik.db < DIR/stats-sqlite.sql     (.timer on inside)
//   psql … -f DIR/stats-postgresql.sql                (\timing on inside)
//   time sqlite3 DIR/brenvik.db < DIR/lookups-sqlite.sql, and the same with psql
//
// For PostgreSQL the connection comes from BRENVIK_TEST_PG and
// BRENVIK_TEST_PG_PASSWORD (scripts/with-test-databases).
#include "common/DateTime.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"
#include "common/db/ValueBinding.h"
#include "server/records/UsageLog.h"
#include "server/records/UsageStatistics.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace brenvik;

namespace {

// Created on first use, then shared by every report line.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Both bounds on time2 are inclusive; the fourth statement has no grouping column and returns
// three columns, which statistics() recognises by its "SELECT count" prefix.
const QStringList Statistics = {
    QStringLiteral("SELECT jisuanji,count(yingshou),Sum(yingshou), SUM(shishou) FROM useLog Where time2>=:a AND time2 "
                   "<=:b GROUP BY jisuanji"),
    QStringLiteral("SELECT smode,count(yingshou),Sum(yingshou), SUM(shishou) FROM useLog Where time2>=:a AND time2 "
                   "<=:b Group by smode"),
    QStringLiteral("SELECT jingban,count(yingshou),Sum(yingshou), SUM(shishou) FROM useLog Where time2>=:a AND time2 "
                   "<=:b Group by jingban"),
    QStringLiteral("SELECT count(yingshou),Sum(yingshou), SUM(shishou) FROM useLog Where time2>=:a AND time2 <=:b"),
};

// The generated sessions start here; cards use it as their account date and three years later as
// their vail date.
const QDateTime FirstDay(QDate(2025, 1, 1), QTime(0, 0));

void fill(Database& db, int rows, int cards)
{
    Query& q = db.query();
    q.setText(QStringLiteral("SELECT COUNT(*) FROM uselog"));
    q.open();
    // Only the uselog count is checked: a rerun on the same folder with at least this many rows
    // reuses everything, cards included; with --rows 0 nothing is filled at all.
    if (q.asInteger(0) >= rows) {
        out() << "data present: " << q.asInteger(0) << " uselog rows" << Qt::endl;
        return;
    }
    // A fixed seed gives the card balances the same values on every run.
    QRandomGenerator random(20261212);
    QElapsedTimer timer;
    timer.start();
    // The sessions are made by the engine itself, in order of their end over
    // two years, with amounts, computers, operators and members spread by
    // fixed steps: the same data on every run and engine.
    const bool postgres = db.isPostgreSQL();
    // Row i ends at 2025-01-01 plus i*730/rows days plus (i*13)%60 seconds and starts 10 to 309
    // minutes earlier; its amount is 0.5 to 20.0. For i=3 of 2,000,000: end 94.6 s + 39 s after
    // midnight, start 121 minutes before, amount 0.5*(1+87%40) = 4.0, card C23757, computer PC193,
    // operator 操作员1. Every third row is a card session (刷卡), the others cash (现金) without a card.
    const QString sessions =
        postgres
            ? QStringLiteral(
                  "INSERT INTO uselog(Time1,time2,yingshou,shishou,huiyuanka,jisuanji,fujia,smode,smemo,jingban) "
                  "SELECT e - (10 + (i*37)%300) * interval '1 minute', e, d, d, "
                  "CASE WHEN i%3=0 THEN 'C'||((i*7919)%:cards) ELSE '' END, 'PC'||lpad(((i*131)%200)::text,3,'0'), "
                  "0, CASE WHEN i%3=0 THEN '刷卡' ELSE '现金' END, '', '操作员'||((i*17)%5) "
                  "FROM (SELECT i, timestamp '2025-01-01' + (i*730.0/:rows) * interval '1 day' "
                  "+ ((i*13)%60) * interval '1 second' AS e, 0.5*(1+(i*29)%40) AS d "
                  "FROM generate_series(0::bigint, :rows - 1) AS i) s")
            : QStringLiteral(
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i < :rows - 1) "
                  "INSERT INTO uselog(Time1,time2,yingshou,shishou,huiyuanka,jisuanji,fujia,smode,smemo,jingban) "
                  "SELECT strftime('%Y-%m-%d %H:%M:%f', e - (10 + (i*37)%300)/1440.0), "
                  "strftime('%Y-%m-%d %H:%M:%f', e), d, d, "
                  "CASE WHEN i%3=0 THEN 'C'||((i*7919)%:cards) ELSE '' END, printf('PC%03d',(i*131)%200), "
                  "0, CASE WHEN i%3=0 THEN '刷卡' ELSE '现金' END, '', '操作员'||((i*17)%5) "
                  "FROM (SELECT i, julianday('2025-01-01') + (i*730.0/:rows) + ((i*13)%60)/86400.0 AS e, "
                  "0.5*(1+(i*29)%40) AS d FROM n)");
    db.transaction([&] {
        QSqlQuery insert(db.connection());
        QString statement = sessions;
        // The counts are pasted into the text rather than bound; the cards count is raised to at
        // least 1 so the modulo that picks a card never divides by zero.
        statement.replace(QStringLiteral(":rows"), QString::number(rows));
        statement.replace(QStringLiteral(":cards"), QString::number(std::max(cards, 1)));
        if (!insert.exec(statement)) {
            // The failure reaches main's catch, which prints the message and exits with 1.
            throw EDataSourceError::fromSqlError(insert.lastError(), QStringLiteral("filling uselog"));
        }
    });
    // Cards go in 500 rows per INSERT, each batch in its own transaction; 100,000 cards make 200
    // full batches, while 1,250 would end with a batch of 250.
    constexpr int Batch = 500;
    for (int done = 0; done < cards; done += Batch) {
        db.transaction([&] {
            QString sql = QStringLiteral(
                "INSERT INTO "
                "userlist(UserName,AccountDate,CardId,remain,password,status,tmemo,zhekou,jishi,vail,jingban) VALUES ");
            const int n = std::min(Batch, cards - done);
            for (int i = 0; i < n; ++i) {
                // Each row gets placeholders suffixed with its index (:n0 to :n499); only the
                // first row has no leading comma.
                sql += (i == 0 ? QStringLiteral("(:n%1,:d%1,:c%1,:r%1,'','正常',' ',100,0,:v%1,'张三')")
                               : QStringLiteral(",(:n%1,:d%1,:c%1,:r%1,'','正常',' ',100,0,:v%1,'张三')"))
                           .arg(i);
            }
            q.setText(sql);
            for (int i = 0; i < n; ++i) {
                q.bindText(QStringLiteral(":n%1").arg(i), QStringLiteral("会员%1").arg(done + i));
                q.bindDateTime(QStringLiteral(":d%1").arg(i), FirstDay);
                // Card numbers run C0 to C(cards-1), the same range the sessions' huiyuanka values
                // and cardLookups draw from.
                q.bindText(QStringLiteral(":c%1").arg(i), QStringLiteral("C%1").arg(done + i));
                // A balance of 0 to 499 whole yuan.
                q.bindMoney(QStringLiteral(":r%1").arg(i), Money::fromYuan(random.bounded(500)));
                q.bindDateTime(QStringLiteral(":v%1").arg(i), FirstDay.addYears(3));
            }
            q.execute();
        });
    }
    // Fresh statistics for the planners, as a database in use would have.
    QSqlQuery(db.connection()).exec(QStringLiteral("ANALYZE"));
    out() << "filled " << rows << " uselog rows and " << cards << " cards in " << timer.elapsed() / 1000.0 << " s"
          << Qt::endl;
}

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // For an even count this picks the upper of the two middle samples; callers always pass 5 or 3
    // samples.
    return samples.at(samples.size() / 2);
}

// Runs the four statements of the period statistics and reads every cell.
double statistics(Database& db, const QDateTime& start, const QDateTime& end)
{
    std::vector<double> samples;
    // Each of the five samples covers all four statements in a row.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& statement : Statistics) {
            Query& q = db.query();
            q.setText(statement);
            q.bindDateTime(QStringLiteral(":a"), start);
            q.bindDateTime(QStringLiteral(":b"), end);
            q.open();
            for (; !q.atEnd(); q.next()) {
                // Three columns for the ungrouped total, four for the grouped ones.
                const int columns = statement.startsWith(QStringLiteral("SELECT count")) ? 3 : 4;
                for (int c = 0; c < columns; ++c) {
                    // Each cell is read as text so that the value conversion is part of the time.
                    [[maybe_unused]] const QString text = q.asText(c);
                }
            }
        }
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return medianMs(samples);
}

// The statistics as the session record window works them out: one grouped
// pass a month, summed up in the program.
double windowStatistics(Database& db, const QDateTime& start, const QDateTime& end)
{
    std::vector<double> samples;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The result is discarded; only the time of compute is kept.
        [[maybe_unused]] const auto statistics = UsageStatistics::compute(db, {start, end});
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return medianMs(samples);
}

// The period's list as the window loads it (every value read).
double windowList(Database& db, const QDateTime& start, const QDateTime& end, qsizetype& rows)
{
    std::vector<double> samples;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Three rounds; rows is left holding the count of the last one.
        rows = UsageLog::records(db, {start, end}, SessionSort::End).size();
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return medianMs(samples);
}

double cardLookups(Database& db, int cards)
{
    // Seed 7, as in main's look-up script: that script's 1,000 card numbers are the ones drawn in
    // this function's first round.
    QRandomGenerator random(7);
    std::vector<double> samples;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 1000; ++i) {
            Query& q = db.query();
            q.setText(QStringLiteral("SELECT * FROM userlist WHERE CardId=:a"));
            // bounded(cards) yields 0 to cards-1, so every number names a card fill created.
            q.bindText(QStringLiteral(":a"), QStringLiteral("C%1").arg(random.bounded(cards)));
            q.open();
            // A card that is not found is skipped without reading.
            if (!q.atEnd()) {
                [[maybe_unused]] const Money remain = q.asMoney(QStringLiteral("remain"));
                [[maybe_unused]] const QString status = q.asText(QStringLiteral("status"));
                [[maybe_unused]] const QDateTime valid = q.asDateTime(QStringLiteral("vail"));
            }
        }
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return medianMs(samples);
}

QString literal(const QDateTime& value, bool postgres)
{
    const QString text = value.toString(ValueBinding::dateTimeFormat());
    // PostgreSQL gets a typed TIMESTAMP literal; for SQLite the time is a quoted string, as fill
    // stores the times as formatted text.
    return postgres ? QStringLiteral("TIMESTAMP '%1'").arg(text) : QStringLiteral("'%1'").arg(text);
}

} // namespace

int main(int argc, char** argv)
{
    DateTime::keepLocalTimeZone(); // as Server does
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dirOption(
        QStringLiteral("dir"), QStringLiteral("Folder for the SQLite file and the .sql files."), QStringLiteral("DIR"));
    const QCommandLineOption engineOption(QStringLiteral("engine"), QStringLiteral("sqlite or postgresql."),
                                          QStringLiteral("ENGINE"), QStringLiteral("sqlite"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("uselog rows."), QStringLiteral("N"),
                                        QStringLiteral("2000000"));
    const QCommandLineOption cardsOption(QStringLiteral("cards"), QStringLiteral("Member cards."), QStringLiteral("N"),
                                         QStringLiteral("100000"));
    parser.addOptions({dirOption, engineOption, rowsOption, cardsOption});
    parser.process(app);
    const QString dir = parser.value(dirOption);
    // mkpath also creates missing parent folders; a missing or uncreatable folder ends the run
    // with 2.
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        QTextStream(stderr) << "give a folder with --dir" << Qt::endl;
        return 2;
    }
    // Any engine value other than "postgresql" selects SQLite.
    const bool postgres = parser.value(engineOption) == QStringLiteral("postgresql");
    DataSourceSettings settings;
    settings.sqliteFile = QDir(dir).filePath(DataSourceSettings::defaultFileName());
    if (postgres) {
        // The SQLite path is carried across the replacement, and the password comes from its own
        // variable.
        const QString sqlite = settings.sqliteFile;
        settings = DataSourceSettings::fromConnectionString(qEnvironmentVariable("BRENVIK_TEST_PG"));
        settings.sqliteFile = sqlite;
        settings.password = qEnvironmentVariable("BRENVIK_TEST_PG_PASSWORD");
    }
    // A value that is not a number reads as 0.
    const int rows = parser.value(rowsOption).toInt();
    const int cards = parser.value(cardsOption).toInt();
    try {
        Database db(settings);
        db.open();
        fill(db, rows, cards);

        // Each start is set directly and only the second member of ValueBinding::period is used as
        // the end, so all three periods reuse day in the first argument.
        const QDate day(2026, 3, 18);
        struct Period
        {
            const char* name;
            QDateTime start;
            QDateTime end;
        };
        // Day 2026-03-18, March 2026, and June 2025 to May 2026, each ending at 23:59:59 of its
        // last day.
        const Period periods[] = {
            {"day", QDateTime(day, QTime(0, 0)), ValueBinding::period(day, QTime(0, 0), day, QTime(23, 59, 59)).second},
            {"month", QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
             ValueBinding::period(day, QTime(0, 0), QDate(2026, 3, 31), QTime(23, 59, 59)).second},
            {"year", QDateTime(QDate(2025, 6, 1), QTime(0, 0)),
             ValueBinding::period(day, QTime(0, 0), QDate(2026, 5, 31), QTime(23, 59, 59)).second},
        };
        QFile script(
            QDir(dir).filePath(postgres ? QStringLiteral("stats-postgresql.sql") : QStringLiteral("stats-sqlite.sql")));
        // Truncate replaces a script left by an earlier run.
        script.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream sql(&script);
        // psql times each statement and sends the rows to /dev/null; for sqlite3 a cache_size of
        // -32768 means 32768 KiB of page cache, then timing on and output discarded.
        sql << (postgres ? "\\timing on\n\\o /dev/null\n"
                         : "PRAGMA cache_size=-32768;\n.timer on\n.output /dev/null\n");
        for (const Period& period : periods) {
            out() << "statistics " << period.name << ": " << statistics(db, period.start, period.end) << " ms"
                  << Qt::endl;
            out() << "statistics " << period.name
                  << " (the window's, a month a pass): " << windowStatistics(db, period.start, period.end) << " ms"
                  << Qt::endl;
            // This count shadows main's rows option inside the loop.
            qsizetype rows = 0;
            const double listMs = windowList(db, period.start, period.end, rows);
            out() << "list " << period.name << " (" << rows << " sessions): " << listMs << " ms" << Qt::endl;
            sql << "-- " << period.name << ", the window's statements\n";
            // One statement per part that UsageStatistics::parts cuts the period into, each
            // grouped by computer, mode and operator at once.
            for (const UsageLog::Period& part : UsageStatistics::parts({period.start, period.end})) {
                sql << "SELECT jisuanji,smode,jingban,COUNT(yingshou),SUM(yingshou),SUM(shishou) FROM useLog "
                       "WHERE time2>="
                    << literal(part.start, postgres) << " AND time2<=" << literal(part.end, postgres)
                    << " GROUP BY jisuanji,smode,jingban;\n";
            }
            // Taken by value so that the replacements leave Statistics itself unchanged.
            for (QString statement : Statistics) {
                statement.replace(QStringLiteral(":a"), literal(period.start, postgres));
                statement.replace(QStringLiteral(":b"), literal(period.end, postgres));
                sql << "-- " << period.name << "\n" << statement << ";\n";
            }
        }
        out() << "1000 card look-ups: " << cardLookups(db, cards) << " ms" << Qt::endl;
        // The same look-ups for the command-line program, timed as one run.
        QFile lookups(QDir(dir).filePath(postgres ? QStringLiteral("lookups-postgresql.sql")
                                                  : QStringLiteral("lookups-sqlite.sql")));
        lookups.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream lookupSql(&lookups);
        QRandomGenerator random(7);
        for (int i = 0; i < 1000; ++i) {
            // Card numbers are written as literals, so the command-line programs run 1,000
            // separate statements.
            lookupSql << "SELECT * FROM userlist WHERE CardId='C" << random.bounded(cards) << "';\n";
        }
    } catch (const EDataSourceError& error) {
        // Any data source failure, from opening to the last query, ends the run with 1.
        QTextStream(stderr) << error.message() << Qt::endl;
        return 1;
    }
    return 0;
}
