/*
 * Converts money and date-time values to what the database drivers are bound with and reads them
 * back, choosing by engine for money. It also builds LIKE patterns and the bounds of period
 * filters. Writing formats the local time with dateTimeFormat(). Reading takes driver types first,
 * then the program's own text through a hand-written parser, then a list of Qt formats.
 * dateTimeText() cuts the program's own text rather than converting it.
 */
#include "common/db/ValueBinding.h"

#include "common/DateTime.h"

namespace brenvik {

QVariant ValueBinding::money(Money value, DataSourceSettings::Engine engine)
{
    if (engine == DataSourceSettings::Engine::PostgreSQL) {
        return value.toString();
    }
    // count() is divided by 10000, so a count of 12345 binds as 1.2345.
    return static_cast<double>(value.count()) / 10000.0;
}

QVariant ValueBinding::dateTime(const QDateTime& value)
{
    if (!value.isValid()) {
        // An invalid date-time binds as a null variant of string type rather than as text.
        return QVariant(QMetaType::fromType<QString>());
    }
    // Converted to local time first, so stored text always reads as local time with milliseconds.
    return value.toLocalTime().toString(dateTimeFormat());
}

Money ValueBinding::moneyFrom(const QVariant& value)
{
    if (value.isNull()) {
        return Money();
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // A double that Money::fromDouble rejects reads as zero money, not as an error.
        return Money::fromDouble(value.toDouble()).value_or(Money());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integer columns are taken as whole yuan.
        return Money::fromYuan(value.toLongLong());
    default: {
        const QString text = value.toString().trimmed();
        if (const auto parsed = Money::parse(text)) {
            return *parsed;
        }
        bool ok = false;
        const double number = text.toDouble(&ok); // "1e-04" and the like
        // Text that neither parser reads gives zero money, the same as a null value.
        return ok ? Money::fromDouble(number).value_or(Money()) : Money();
    }
    }
}

namespace {

// The number of `count` digits at `from`, or -1.
int digits(const QString& text, qsizetype from, int count)
{
    // A non-digit anywhere gives -1, which makes the QDate or QTime built from it invalid. For
    // "07" the loop gives 0*10+0, then 0*10+7, so 7.
    int number = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        number = number * 10 + (c - u'0');
    }
    return number;
}

// The date and time of text in the form this program writes, or nothing.
std::optional<std::pair<QDate, QTime>> fixedParts(const QString& text)
{
    const qsizetype length = text.size();
    // The length is checked before any at(), and every accepted length is at least 10, so
    // positions 4 and 7 exist.
    if ((length != 10 && length != 19 && length != 23) || text.at(4) != u'-' || text.at(7) != u'-') {
        return std::nullopt;
    }
    const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    if (!date.isValid()) {
        return std::nullopt;
    }
    if (length == 10) {
        return std::pair(date, QTime(0, 0));
    }
    // For "2020-01-02 12:30:05.250" (23 characters) the dot at 19 is required and 250 becomes the
    // milliseconds.
    if (text.at(10) != u' ' || text.at(13) != u':' || text.at(16) != u':' || (length == 23 && text.at(19) != u'.')) {
        return std::nullopt;
    }
    const QTime time(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2),
                     length == 23 ? digits(text, 20, 3) : 0);
    if (!time.isValid()) {
        return std::nullopt;
    }
    return std::pair(date, time);
}

std::optional<QDateTime> fixedDateTime(const QString& text)
{
    if (const auto parts = fixedParts(text)) {
        return QDateTime(parts->first, parts->second);
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> ValueBinding::dateTimeFrom(const QVariant& value)
{
    if (value.isNull()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    if (value.typeId() == QMetaType::QDate) {
        // A bare date is read as midnight.
        return QDateTime(value.toDate(), QTime(0, 0));
    }
    QString text = value.toString().trimmed();
    // Each 'T' becomes a space, so ISO text such as "yyyy-MM-ddTHH:mm:ss" also takes the fast
    // path.
    text.replace(u'T', u' ');
    // The form this program writes ("yyyy-MM-dd HH:mm:ss.zzz", or its first
    // 19 or 10 characters), read without the general parser: a list of many
    // rows reads two dates a row.
    if (const std::optional<QDateTime> fast = fixedDateTime(text)) {
        return fast;
    }
    // The formats are tried in order and the first valid result wins; they also cover one or two
    // fraction digits and minutes-only text.
    for (const QString& format :
         {dateTimeFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss.z"),
          QStringLiteral("yyyy-MM-dd HH:mm:ss.zz"), QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime parsed = QDateTime::fromString(text, format);
        if (parsed.isValid()) {
            return parsed;
        }
    }
    return std::nullopt;
}

QString ValueBinding::dateTimeText(const QVariant& value)
{
    if (value.isNull()) {
        return {};
    }
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        text.replace(u'T', u' ');
        // fixedParts() only validates here; its result is not used.
        if (fixedParts(text)) {
            // A 10-character date gains " 00:00:00", and a 23-character value loses its ".zzz".
            return text.size() == 10 ? text + QStringLiteral(" 00:00:00") : text.left(19);
        }
    }
    const std::optional<QDateTime> dt = dateTimeFrom(value);
    // Other types and forms go through the full parse and DateTime::dateTimeText(), or give empty
    // text when unreadable.
    return dt ? DateTime::dateTimeText(*dt) : QString();
}

QString ValueBinding::containsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    // Each "!", "%" and "_" gets a "!" before it, and the whole is wrapped in "%": "5%_a" becomes
    // "%5!%!_a%".
    escaped += u'%';
    for (const QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_') {
            escaped += u'!';
        }
        escaped += c;
    }
    escaped += u'%';
    return escaped;
}

std::pair<QDateTime, QDateTime> ValueBinding::period(const QDate& startDate, const QTime& startTime,
                                                     const QDate& endDate, const QTime& endTime)
{
    // The start drops milliseconds and the end is set to 999 of its second, so an end of 23:59:59
    // becomes 23:59:59.999.
    const QTime end(endTime.hour(), endTime.minute(), endTime.second(), 999);
    return {QDateTime(startDate, QTime(startTime.hour(), startTime.minute(), startTime.second())),
            QDateTime(endDate, end)};
}

} // namespace brenvik
