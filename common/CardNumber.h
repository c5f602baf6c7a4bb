// Member card numbers and how a bill is settled.
//
// A card number is text and the key of a member: the database matches it
// exactly (case and blanks count). A few checks at the counter compare it
// without regard to case (a card already in use on another PC, finding a
// member from a computer row); they say so by calling sameCardIgnoringCase.
#pragma once

#include <QString>

namespace brenvik {

class CardNumber
{
public:
    static bool sameCard(const QString& a, const QString& b) { return a == b; }
    static bool sameCardIgnoringCase(const QString& a, const QString& b)
    {
        return QString::compare(a, b, Qt::CaseInsensitive) == 0;
    }
    // A cash customer's session carries no card number.
    static bool isMember(const QString& cardNumber) { return !cardNumber.isEmpty(); }
};

// Charged to the member card ("刷卡") or paid in cash ("现金").
enum class Settlement
{
    Card,
    Cash
};

inline QString settlementText(Settlement settlement)
{
    return settlement == Settlement::Card ? QStringLiteral("刷卡") : QStringLiteral("现金");
}

// "刷卡" is the card; any other text, "现金" among them, is cash.
inline Settlement settlementFromText(const QString& text)
{
    return text == QStringLiteral("刷卡") ? Settlement::Card : Settlement::Cash;
}

} // namespace brenvik
