// The member accounts the counter keeps in userlist: listing them (all,
// filtered by operator and opening day, or by the fees or minutes they used),
// adding, editing and deleting a card, topping money or minutes up (or down),
// and cleaning the card file up. The member window shows and asks; every
// rule and statement is here.
//
//   MemberAccounts accounts(cards /* the data source */, clock, operatorName);
//   MemberListing all = accounts.loadAll();
//   accounts.add(member);  accounts.addMoney("C100", Money::fromYuan(20));
//
// Every statement binds its values. A write that goes with a row of the
// operator event log (add, delete, the top-ups) is one transaction with it.
// Passwords are stored as Argon2id hashes; an edit without a new password
// keeps the stored one. Data-source failures raise EDataSourceError.
#pragma once

#include "common/Money.h"
#include "common/Result.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brenvik {

class Clock;
class Database;
class MemberCard;

// One card as the member grid shows it.
struct MemberRow
{
    QString userName;      // UserName
    QDateTime accountDate; // AccountDate
    QDateTime vail;        // vail; invalid: no end
    QString cardId;        // CardId
    Money remain;          // remain
    qint64 jishi = 0;      // prepaid minutes
    QString status;        // status
    double zhekou = 100;   // percent of the fee the member pays
    QString jingban;       // the operator who opened it
    QString memo;          // tmemo
};

// What a load shows: the rows and, for the status bar, the sum of the
// balances (nothing over no rows).
struct MemberListing
{
    QList<MemberRow> rows;
    std::optional<Money> totalRemain;
};

// What the member dialog holds.
struct MemberFields
{
    QString cardId;
    QString userName;
    QString password; // as typed; empty in an edit: unchanged
    Money remain;
    qint64 jishi = 0;
    QString status = QStringLiteral("正常");
    QString memo;
    double zhekou = 100;
    QDateTime vail;
};

class MemberAccounts
{
public:
    // The four card states, in the order the member dialog offers them.
    static QStringList states();
    // Texts of the operator's mistakes and of the outcomes.
    static QString duplicateText() { return QStringLiteral("您输入的会员卡号已经存在,请另选卡号."); }
    static QString tooLargeText() { return QStringLiteral("输入的数值超出了允许的范围，操作不成功"); }
    static QString discountText() { return QStringLiteral("折扣必须在0到100之间。"); }
    static QString goneText() { return QStringLiteral("该会员卡已经不存在。"); }
    // The discount as typed: a percentage from 0 to 100 (empty: 100, no
    // discount); nothing for any other text, which a checkout could not use.
    static std::optional<double> discountFrom(const QString& text);
    static bool validDiscount(double zhekou);
    // The largest amount and the most minutes one operation may move, and
    // what a card may hold.
    static constexpr qint64 MaxYuan = 1'000'000;
    static constexpr qint64 MaxMinutes = 10'000'000;

    // cards holds the data source (null while it cannot be opened).
    MemberAccounts(MemberCard& cards, const Clock& clock, const QString& operatorName);

    // "select * from userlist Order by CardID" and the sum of the balances.
    MemberListing loadAll();
    // The cards opened by an operator and/or in a span of days (both ends
    // included); nothing to filter by returns nothing.
    QList<MemberRow> filter(const std::optional<QString>& jingban, const std::optional<QDate>& from,
                            const std::optional<QDate>& to);
    // The cards whose usage records (ulist) add up to at least floor: the
    // fees, or the minutes (floor counted in minutes).
    enum class Totals
    {
        Fees,
        Minutes
    };
    QList<MemberRow> totalsAtLeast(Totals which, Money floor);
    // One card, or nothing.
    std::optional<MemberRow> find(const QString& cardId);

    // Opens a card: refused when its number exists or its discount is not
    // one (validDiscount); the event "增加会员" with card/money/minutes as
    // typed goes in the same transaction.
    Result<> add(const MemberFields& member, const QString& remainText, const QString& jishiText);
    // Changes name, state, remark, password (when one is typed), validity
    // and discount; no event. The balance and the minutes change only by
    // top-ups and checkouts. Refused when the card is gone (goneText) or the
    // discount is not one (discountText).
    Result<> update(const MemberFields& member);
    // Deletes a card and writes "删除会员"; its usage records stay. False
    // when there was no such card.
    bool remove(const QString& cardId);
    // Adds (or, negative, takes off) money or minutes and writes "加钱" or
    // "加机时"; the card as it is afterwards, or nothing when it is gone or
    // the change is beyond MaxYuan or MaxMinutes.
    std::optional<MemberRow> addMoney(const QString& cardId, Money amount);
    std::optional<MemberRow> addMinutes(const QString& cardId, qint64 minutes);

    // What the clean-up would delete: cards past their validity, with no
    // balance or fewer than 10 minutes, but none in a running session.
    struct CleanUp
    {
        int cards = 0;
        Money remain; // what those cards still hold
    };
    CleanUp cleanUpPreview(const QStringList& inSession);
    // Deletes them; how many were deleted.
    int cleanUp(const QStringList& inSession);

private:
    Database& database();
    QString cleanUpCondition(const QStringList& inSession) const;

    MemberCard& m_cards;
    const Clock& m_clock;
    const QString& m_operatorName;
};

} // namespace brenvik
