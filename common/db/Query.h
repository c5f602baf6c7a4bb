// The query object: the one way the programs run statements. Set the text,
// bind named parameters (:a, :b, …) by kind, open a result or execute, walk
// the rows and read columns by name or position. Every value from outside is
// bound, never pasted into the text, and each kind is bound the same way on
// every engine (see ValueBinding.h). Failures raise EDataSourceError.
#pragma once

#include "common/Money.h"
#include "common/db/DataSourceSettings.h"

#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <utility>

namespace brenvik {

class Query
{
public:
    Query(QSqlDatabase connection, DataSourceSettings::Engine engine);

    void setText(const QString& statement);
    // Lets go of the current statement and its result.
    void clear();
    const QString& text() const { return m_text; }

    void bindText(const QString& name, const QString& value);
    void bindDateTime(const QString& name, const QDateTime& value);
    void bindMoney(const QString& name, Money value);
    void bindInteger(const QString& name, qint64 value);
    void bindFloat(const QString& name, double value);

    // Runs a statement that returns rows and stands on the first.
    void open();
    // The same for rows read once, first to last (a list of many rows): the
    // driver keeps no row already read. A walk cannot go back.
    void openForward();
    // Runs a statement that changes rows; returns how many it changed.
    int execute();

    bool atEnd() const { return m_atEnd; }
    void next();
    // Rows of the open result.
    int recordCount();

    bool isNull(const QString& column) const { return value(column).isNull(); }
    bool isNull(int position) const { return value(position).isNull(); }
    // A column as the screens show it: money as money text, a date-time as
    // date and time (the date alone at midnight), an empty value (an empty
    // sum) as empty text.
    QString asText(const QString& column) const { return displayText(value(column)); }
    QString asText(int position) const { return displayText(value(position)); }
    // Money; an empty value is 0.
    Money asMoney(const QString& column) const { return moneyOf(value(column)); }
    Money asMoney(int position) const { return moneyOf(value(position)); }
    qint64 asInteger(const QString& column) const { return integerOf(value(column)); }
    qint64 asInteger(int position) const { return integerOf(value(position)); }
    // A date-time; invalid for an empty value.
    QDateTime asDateTime(const QString& column) const { return dateTimeOf(value(column)); }
    QDateTime asDateTime(int position) const { return dateTimeOf(value(position)); }
    // A date-time as date and time text ("yyyy-MM-dd HH:mm:ss"), read
    // without time-zone look-ups where the engine keeps it as text; empty for
    // an empty value.
    QString asDateTimeText(const QString& column) const;
    QString asDateTimeText(int position) const;
    double asFloat(const QString& column) const { return value(column).toDouble(); }
    double asFloat(int position) const { return value(position).toDouble(); }

    // The raw value as the driver gave it.
    QVariant value(const QString& column) const;
    QVariant value(int position) const;

private:
    void run(bool returnsRows, bool forwardOnly);
    void bind(const QString& name, QVariant value);
    QString displayText(const QVariant& value) const;
    static Money moneyOf(const QVariant& value);
    static qint64 integerOf(const QVariant& value);
    static QDateTime dateTimeOf(const QVariant& value);

    QSqlDatabase m_connection;
    DataSourceSettings::Engine m_engine;
    QSqlQuery m_query;
    QSqlRecord m_record; // the columns of the current result
    QString m_text;
    QString m_preparedText; // the statement m_query holds prepared
    QList<std::pair<QString, QVariant>> m_bindings;
    bool m_atEnd = true;
    bool m_hasResult = false;
    int m_recordCount = -1;
};

} // namespace brenvik
