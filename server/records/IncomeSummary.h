// The income summary of a period ("今日收入统计"): the cash taken for
// sessions, the additional charges sold, the money of new member cards and
// of top-ups, each with its count, and the memo lines the summary window
// shows and prints.
//
//   IncomeSummary summary(core.database());
//   const IncomeSummary::Figures figures = summary.compute(start, end);
//   memo = IncomeSummary::lines(figures);
//
// Every amount is exact: the rows' amounts are read and added as Money, not
// summed by the engine (SQLite adds REAL yuan in binary floating point, so
// 0.1 + 0.2 is not 0.3 there), and a sale's amount is its price times its
// quantity as decimals, rounded to the ten-thousandth with halves to even.
// Data-source failures raise EDataSourceError.
#pragma once

#include "common/Money.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace brenvik {

class Database;

class IncomeSummary
{
public:
    // A count of rows and the sum of their amounts; no sum over no amounts
    // (shown as empty text, counted as 0).
    struct Tally
    {
        qint64 count = 0;
        std::optional<Money> sum;

        Money amount() const { return sum.value_or(Money()); }
        void add(Money value) { sum = amount() + value; }
    };

    struct Figures
    {
        QDateTime start;
        QDateTime end;
        Tally cash;     // sessions settled in cash (uselog, by end time)
        Tally charges;  // additional charges sold (Sales)
        Tally newCards; // "增加会员" events
        Tally topUps;   // "加钱" events

        // "实际上机收入": the cash less every additional charge sold.
        Money sessionIncome() const { return cash.amount() - charges.amount(); }
        // "收入总计": the cash, the new cards and the top-ups.
        Money total() const { return cash.amount() + newCards.amount() + topUps.amount(); }
    };

    // database null: computing raises EDataSourceError (no data source).
    explicit IncomeSummary(Database* database);

    // The figures of the period, its bounds included.
    Figures compute(const QDateTime& start, const QDateTime& end);

    // The memo lines of the figures.
    static QStringList lines(const Figures& figures);

    // A sale's amount: the price times the quantity (a floating number, goods
    // may be sold by weight) taken as the decimal it was typed as, rounded to
    // the ten-thousandth with halves to even; nothing when it does not fit.
    static std::optional<Money> saleAmount(Money price, double quantity);

private:
    Tally moneyColumn(const QString& statement, const QString& name, const QString& value, const QDateTime& start,
                      const QDateTime& end);
    Tally sales(const QDateTime& start, const QDateTime& end);

    Database* m_database;
};

} // namespace brenvik
