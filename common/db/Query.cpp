/*
 * Wraps one QSqlQuery on the connection: setText resets the state, the bind methods keep name and
 * value pairs converted by kind, and run prepares, binds and executes. When the text and cursor
 * direction match the statement prepared last, run executes again without preparing. After a
 * statement that returns rows the query stands on the first row, m_atEnd says whether one exists,
 * and reads look columns up in the record taken at that run.
 */
#include "common/db/Query.h"

#include "common/DateTime.h"
#include "common/db/EDataSourceError.h"
#include "common/db/ValueBinding.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <cmath>

namespace brenvik {

Query::Query(QSqlDatabase connection, DataSourceSettings::Engine engine)
    : m_connection(std::move(connection))
    , m_engine(engine)
    , m_query(m_connection)
{}

void Query::setText(const QString& statement)
{
    clear();
    m_text = statement;
}

void Query::clear()
{
    // m_preparedText is kept, so a statement set again with the same text reuses its preparation
    // on the next run.
    m_query.finish();
    m_text.clear();
    m_bindings.clear();
    m_atEnd = true;
    m_hasResult = false;
    m_recordCount = -1;
}

void Query::bind(const QString& name, QVariant value)
{
    // A value bound again under its name replaces the one before: a
    // statement run in a loop keeps one value a name.
    for (auto& [bound, old] : m_bindings) {
        if (bound == name) {
            old = std::move(value);
            return;
        }
    }
    m_bindings.append({name, std::move(value)});
}

void Query::bindText(const QString& name, const QString& value)
{
    // A null string is bound as empty text, so such a column gets '' and not NULL.
    bind(name, value.isNull() ? QStringLiteral("") : value);
}

void Query::bindDateTime(const QString& name, const QDateTime& value)
{
    bind(name, ValueBinding::dateTime(value));
}

void Query::bindMoney(const QString& name, Money value)
{
    bind(name, ValueBinding::money(value, m_engine));
}

void Query::bindInteger(const QString& name, qint64 value)
{
    bind(name, value);
}

void Query::bindFloat(const QString& name, double value)
{
    bind(name, value);
}

void Query::run(bool returnsRows, bool forwardOnly)
{
    if (m_text.isEmpty()) {
        throw EDataSourceError({QStringLiteral("没有要执行的语句")});
    }
    m_query.finish();
    // A result can be counted and walked back unless it is read once;
    // changes need no cursor.
    const bool forward = forwardOnly || !returnsRows;
    // A statement run again (a look-up per card, say) keeps its preparation.
    if (m_preparedText != m_text || m_query.isForwardOnly() != forward) {
        // Cleared first, so a failed prepare leaves no match and the next run prepares again on a
        // fresh QSqlQuery that takes the cursor direction before preparing.
        m_preparedText.clear();
        m_query = QSqlQuery(m_connection);
        m_query.setForwardOnly(forward);
        if (!m_query.prepare(m_text)) {
            m_hasResult = false;
            m_atEnd = true;
            throw EDataSourceError::fromSqlError(m_query.lastError(), m_text);
        }
        m_preparedText = m_text;
    }
    // Bindings are applied on every run, so a value rebound under its name reaches the prepared
    // statement without preparing again.
    for (const auto& [name, value] : std::as_const(m_bindings)) {
        m_query.bindValue(name, value);
    }
    if (!m_query.exec()) {
        const QSqlError error = m_query.lastError();
        m_hasResult = false;
        m_atEnd = true;
        throw EDataSourceError::fromSqlError(error, m_text);
    }
    // Only a caller that wants rows and a SELECT give a result; after execute() recordCount is 0
    // and value() raises.
    m_hasResult = returnsRows && m_query.isSelect();
    // The columns once a result, not once a value: a load of many rows asks
    // for every cell.
    m_record = m_hasResult ? m_query.record() : QSqlRecord();
    m_recordCount = -1;
    // Stands on the first row; a SELECT with no rows leaves m_atEnd true at once.
    m_atEnd = !m_hasResult || !m_query.next();
}

void Query::open()
{
    run(true, false);
}

void Query::openForward()
{
    run(true, true);
}

int Query::execute()
{
    run(false, true);
    return m_query.numRowsAffected();
}

void Query::next()
{
    if (!m_atEnd) {
        m_atEnd = !m_query.next();
    }
}

int Query::recordCount()
{
    if (!m_hasResult) {
        return 0;
    }
    // Cached until clear() or the next run resets it to -1.
    if (m_recordCount >= 0) {
        return m_recordCount;
    }
    if (m_connection.driver()->hasFeature(QSqlDriver::QuerySize) && m_query.size() >= 0) {
        m_recordCount = m_query.size();
        return m_recordCount;
    }
    // Count by walking to the end and back to where the caller stands.
    const int here = m_atEnd ? -1 : m_query.at();
    // With five rows last() stands at 4, so the count is 5; from -1, next() after the last row
    // leaves the cursor past the end again.
    if (!m_query.isForwardOnly() && m_query.last() && m_query.at() >= 0) {
        m_recordCount = m_query.at() + 1;
        if (here >= 0) {
            m_query.seek(here);
        } else {
            m_query.next();
        }
        return m_recordCount;
    }
    // A driver whose cursor only goes forward: run the statement again to
    // count, and once more to stand where the caller stood.
    m_recordCount = 0;
    {
        QSqlQuery counter(m_connection);
        counter.setForwardOnly(true);
        if (!counter.prepare(m_text)) {
            throw EDataSourceError::fromSqlError(counter.lastError(), m_text);
        }
        for (const auto& [name, value] : std::as_const(m_bindings)) {
            counter.bindValue(name, value);
        }
        if (!counter.exec()) {
            throw EDataSourceError::fromSqlError(counter.lastError(), m_text);
        }
        while (counter.next()) {
            ++m_recordCount;
        }
    }
    const int count = m_recordCount;
    // run() resets the count to -1 and stands on row 0, hence the saved count.
    run(true, m_query.isForwardOnly());
    m_recordCount = count;
    // here calls of next() return to the caller's row: two for the third row.
    for (int i = 0; i < here && !m_atEnd; ++i) {
        next();
    }
    // A caller past the end stays past it, though the new run stands on the first row.
    if (here < 0) {
        m_atEnd = true;
    }
    return m_recordCount;
}

QVariant Query::value(const QString& column) const
{
    if (m_atEnd) {
        throw EDataSourceError({QStringLiteral("没有当前记录：") + column});
    }
    // QSqlRecord matches field names without regard to case, against the columns taken at the last
    // run.
    const int index = m_record.indexOf(column);
    if (index < 0) {
        throw EDataSourceError({QStringLiteral("找不到字段 ") + column, m_text});
    }
    return m_query.value(index);
}

QVariant Query::value(int position) const
{
    if (m_atEnd) {
        throw EDataSourceError({QStringLiteral("没有当前记录")});
    }
    if (position < 0 || position >= m_record.count()) {
        throw EDataSourceError({QStringLiteral("没有第 %1 个字段").arg(position), m_text});
    }
    return m_query.value(position);
}

QString Query::displayText(const QVariant& value) const
{
    // An empty sum comes back null and shows as empty text.
    if (value.isNull()) {
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Money and fractional quantities: at most four decimals, no noise
        // from binary fractions.
        if (const auto money = Money::fromDouble(number)) {
            return money->toString();
        }
        // A number Money::fromDouble refuses shows with up to 15 significant digits.
        return QString::number(number, 'g', 15);
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime dt = dateTimeOf(value);
        // A value at exactly midnight shows as the date alone.
        return dt.time() == QTime(0, 0) ? DateTime::shortDate(dt.date()) : DateTime::dateTimeText(dt);
    }
    default:
        break;
    }
    QString text = value.toString();
    // PostgreSQL gives NUMERIC as decimal text ("6.5000").
    if (m_engine == DataSourceSettings::Engine::PostgreSQL) {
        // Digits, a point and digits: "6.5000" matches and shows as money, while "6" or "1e5"
        // passes on as text.
        static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
        if (decimal.match(text).hasMatch()) {
            return ValueBinding::moneyFrom(value).toString();
        }
    }
    // Dates stored as text by SQLite.
    if (text.size() >= 19 && text.at(4) == u'-' && text.at(10) == u' ' && text.at(13) == u':') {
        if (const auto dt = ValueBinding::dateTimeFrom(value)) {
            return dt->time() == QTime(0, 0) ? DateTime::shortDate(dt->date()) : DateTime::dateTimeText(*dt);
        }
    }
    return text;
}

QString Query::asDateTimeText(const QString& column) const
{
    return ValueBinding::dateTimeText(value(column));
}

QString Query::asDateTimeText(int position) const
{
    return ValueBinding::dateTimeText(value(position));
}

Money Query::moneyOf(const QVariant& value)
{
    return ValueBinding::moneyFrom(value);
}

qint64 Query::integerOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Doubles round half away from zero: 2.5 gives 3, -2.5 gives -3.
        return std::llround(value.toDouble());
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (ok) {
        return number;
    }
    // Text such as "7.6" fails toLongLong and is read as a double, giving 8.
    return std::llround(value.toString().toDouble());
}

QDateTime Query::dateTimeOf(const QVariant& value)
{
    return ValueBinding::dateTimeFrom(value).value_or(QDateTime());
}

} // namespace brenvik
