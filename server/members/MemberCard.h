// Member cards as the counter and the clients use them: reading one card
// from userlist, and the member card check that decides whether a card may
// open a session (CheckMemberCard).
//
// Server keeps ONE MemberCard for its life, next to the data source, and
// hands it to everything that checks cards (the start dialog at the counter,
// the member log-on requests of the clients): the check remembers wrong
// passwords typed at the clients, per card, in memory. After 5 of them within
// 15 minutes the card refuses every log-on from a client for 15 minutes, with
// the same answer as a wrong password, right password or not. Checks at the
// counter are never slowed down and never count.
//
// Card passwords are stored as Argon2id hashes (PasswordHash); a stored value
// from before is compared as it is, and replaced by its hash when it matched.
//
// Every statement binds its values. Data-source failures raise
// EDataSourceError, which the caller reports; without a data source
// (database null) every read raises it too.
//
//   MemberCard cards(database, settings, clock);
//   cards.find(card)                      the card's row, or nothing
//   cards.CheckMemberCard(card, password, settings.cardNeedsPassword, MemberCard::Origin::Counter)
//                                         "ok", or the message to show
#pragma once

#include "common/Money.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <deque>
#include <optional>

namespace brenvik {

class Clock;
class Database;
struct ServerSettings;

class MemberCard
{
public:
    // One row of userlist.
    struct Info
    {
        QString cardId;      // CardId
        QString userName;    // UserName
        Money remain;        // remain
        QString password;    // password: a hash, or a value stored before hashes
        QString status;      // status: "正常", "禁用", "挂失", "能透支"
        QString memo;        // tmemo
        double zhekou = 100; // percent of the normal fee the member pays
        qint64 jishi = 0;    // prepaid minutes left
        QDateTime vail;      // valid until; invalid when the card has no end

        // A card without an end date (vail empty, or the day count zero).
        bool unlimited() const;
        // The card may be used in this state ("正常" or "能透支").
        bool usableStatus() const;
    };

    // Where a check comes from: the operator at the counter, or a member
    // logging on at a client (slowed down after repeated wrong passwords).
    enum class Origin
    {
        Counter,
        Client
    };

    // The answer of a check that passed.
    static QString ok() { return QStringLiteral("ok"); }
    // The answers of a check that failed.
    static QString notFoundText();
    static QString unusableText(const QString& status);
    static QString shortText();
    static QString expiredText();
    static QString wrongPasswordText();

    static constexpr int MaxClientFailures = 5;
    static constexpr qint64 FailureWindowMs = 15 * 60 * 1000;
    static constexpr qint64 LockoutMs = 15 * 60 * 1000;

    // settings ("MustPay", "结算方式") are read at each check.
    MemberCard(Database* database, const ServerSettings& settings, const Clock& clock);

    // The data source may come and go (null while it cannot be opened).
    void setDatabase(Database* database) { m_database = database; }
    Database* database() const { return m_database; }

    // "select * from userlist where cardid=:a". Nothing when there is no
    // such card. Raises EDataSourceError.
    std::optional<Info> find(const QString& cardId) const;

    // The member card check: "ok", or the message to show. In order: the
    // card exists; its state is usable; unless "MustPay" is on, at least
    // 0.20 yuan and 5 minutes are left; under card settlement ("刷卡") it is
    // not past its validity; with checkPassword, the password matches.
    // Raises EDataSourceError.
    QString CheckMemberCard(const QString& cardId, const QString& password, bool checkPassword, Origin origin);

    // The card refuses log-ons from clients now (too many wrong passwords).
    bool lockedForClients(const QString& cardId) const;

private:
    void noteClientFailure(const QString& cardId);
    void storeHash(const QString& cardId, const QString& password);

    struct Failures
    {
        std::deque<qint64> times; // monotonic ms of recent wrong passwords
        qint64 lockedUntil = 0;   // monotonic ms; 0: not locked
    };

    Database* m_database;
    const ServerSettings& m_settings;
    const Clock& m_clock;
    QHash<QString, Failures> m_failures;
};

} // namespace brenvik
