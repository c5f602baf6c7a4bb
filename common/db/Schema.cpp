/*
 * Generates the creating statements from two fixed arrays, one of tables with typed columns and
 * one of indexes. statements() emits every table before any index, so each index finds its table,
 * and each statement uses IF NOT EXISTS, so running them at every open leaves existing tables and
 * indexes as they are. A column's kind picks its SQL type per dialect, so one description gives
 * both the PostgreSQL and the SQLite schema; tableNames() lists the same tables in the same order.
 */
#include "common/db/Schema.h"

namespace brenvik {

namespace {

// A column's name as the database knows it and the kind that chooses its type.
struct Column
{
    const char* name;
    enum Kind
    {
        Text,
        DateTime,
        Money,
        Integer,
        Float
    } kind;
};

struct Table
{
    const char* name;
    std::initializer_list<Column> columns;
};

// The order here is the order of creation and of tableNames(), which Database probes one by one
// behind ODBC.
const Table Tables[] = {
    {"userlist",
     {{"UserName", Column::Text},
      {"AccountDate", Column::DateTime},
      {"CardId", Column::Text},
      {"remain", Column::Money},
      {"password", Column::Text},
      {"status", Column::Text},
      {"tmemo", Column::Text},
      {"zhekou", Column::Float},
      {"jishi", Column::Integer},
      {"vail", Column::DateTime},
      {"jingban", Column::Text}}},
    {"ulist",
     {{"cardid", Column::Text},
      {"indate", Column::DateTime},
      {"fee", Column::Money},
      {"usetime", Column::Integer},
      {"incard", Column::Text},
      {"shou", Column::Text}}},
    {"uselog",
     {{"Time1", Column::DateTime},
      {"time2", Column::DateTime},
      {"yingshou", Column::Money},
      {"shishou", Column::Money},
      {"huiyuanka", Column::Text},
      {"jisuanji", Column::Text},
      {"fujia", Column::Money},
      {"smode", Column::Text},
      {"smemo", Column::Text},
      {"jingban", Column::Text}}},
    {"eveLog",
     {{"event", Column::Text},
      {"jingban", Column::Text},
      {"shijian", Column::DateTime},
      {"jine", Column::Money},
      {"beizhu", Column::Text}}},
    {"Sales",
     {{"Time1", Column::DateTime},
      {"jingban", Column::Text},
      {"huowu", Column::Text},
      {"danjia", Column::Money},
      {"shuliang", Column::Float}}},
};

struct Index
{
    const char* name;
    const char* table;
    // May hold several names separated by commas, pasted as they are into the parentheses, making
    // a composite index such as "cardid,fee,usetime".
    const char* column;
    // Only userlist_cardid sets this, so a second member with the same card number is refused.
    bool unique;
};

const Index Indexes[] = {
    {"userlist_cardid", "userlist", "CardId", true},
    {"ulist_cardid", "ulist", "cardid", false},
    {"ulist_indate", "ulist", "indate", false},
    {"uselog_time2", "uselog", "time2", false},
    {"uselog_time1", "uselog", "Time1", false},
    {"evelog_shijian", "eveLog", "shijian", false},
    {"sales_time1", "Sales", "Time1", false},
    // The members' totals read the sums of one card's records from the index alone.
    {"ulist_cardid_totals", "ulist", "cardid,fee,usetime", false},
    // The period statistics read a month's sessions, their groups and amounts from the index alone.
    {"uselog_statistics", "uselog", "time2,jisuanji,smode,jingban,yingshou,shishou", false},
};

const char* typeName(Column::Kind kind, Schema::Dialect dialect)
{
    const bool pg = dialect == Schema::Dialect::PostgreSQL;
    switch (kind) {
    case Column::Text:
        return "TEXT";
    case Column::DateTime:
        // SQLite has no date type, so date-times are stored as text there.
        return pg ? "TIMESTAMP(3)" : "TEXT";
    case Column::Money:
        // NUMERIC(19,4) keeps four decimals, which PostgreSQL returns as decimal text such as
        // "6.5000".
        return pg ? "NUMERIC(19,4)" : "REAL";
    case Column::Integer:
        return pg ? "BIGINT" : "INTEGER";
    case Column::Float:
        return pg ? "DOUBLE PRECISION" : "REAL";
    }
    // A kind outside the enum falls back to TEXT.
    return "TEXT";
}

} // namespace

QStringList Schema::statements(Dialect dialect)
{
    QStringList result;
    for (const Table& table : Tables) {
        QStringList columns;
        for (const Column& column : table.columns) {
            QString definition =
                QString::fromLatin1(column.name) + u' ' + QString::fromLatin1(typeName(column.kind, dialect));
            // The card number is the key of a member.
            if (qstrcmp(table.name, "userlist") == 0 && qstrcmp(column.name, "CardId") == 0) {
                // With the unique index below, every member row carries one card number no other
                // row has.
                definition += QStringLiteral(" NOT NULL");
            }
            columns.append(definition);
        }
        // eveLog on SQLite gives "CREATE TABLE IF NOT EXISTS eveLog (event TEXT, jingban TEXT,
        // shijian TEXT, jine REAL, beizhu TEXT)".
        result.append(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                          .arg(QString::fromLatin1(table.name), columns.join(QStringLiteral(", "))));
    }
    for (const Index& index : Indexes) {
        // The first index gives "CREATE UNIQUE INDEX IF NOT EXISTS userlist_cardid ON userlist
        // (CardId)"; the others get an empty prefix.
        result.append(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                          .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), QString::fromLatin1(index.name),
                               QString::fromLatin1(index.table), QString::fromLatin1(index.column)));
    }
    return result;
}

QStringList Schema::tableNames()
{
    QStringList names;
    for (const Table& table : Tables) {
        names.append(QString::fromLatin1(table.name));
    }
    return names;
}

} // namespace brenvik
