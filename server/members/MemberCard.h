// Member cards as the counter and the clients use them: reading one card
// from userlist, and the member card check that decides whether a card may
// open a session (CheckMemberCard).
//
// Server keeps ONE MemberCard for its life, next to the data source, and
// hands it to everything that checks cards (the start dialog at the counter,
// the member log-on requests of the clients). Wrong passwords typed at the
// clients are slowed down per computer and card (LogOnThrottle): 5 within 15
// minutes lock that card at that computer for 15 minutes, and a computer
// trying many cards is locked for all of them; a locked attempt is told to
// wait, not that the password is wrong. The card stays usable at every other
// computer and at the counter, whose checks are never counted or refused.
//
// Card passwords are stored as Argon2id hashes (PasswordHash); a stored value
// from before is compared as it is, and replaced by its hash when it matched.
// A verification takes 100–150 ms: checkMemberCardLater() runs it on a
// worker thread (PasswordVerifier) and answers on the caller's thread, after
// reading the card again to see that it is still usable. The card is read
// and written on the caller's (the GUI) thread only: the data-source
// connection belongs to it.
//
// Every statement binds its values. Data-source failures raise
// EDataSourceError, which the caller reports (checkMemberCardLater hands them
// to its answer instead); without a data source (database null) every read
// fails as the data source too.
//
//   MemberCard cards(database, settings, clock);
//   cards.find(card)                      the card's row, or nothing
//   cards.CheckMemberCard(card, password, settings.cardNeedsPassword, MemberCard::Origin::Counter)
//                                         "ok", or the message to show
//   cards.checkMemberCardLater(card, password, true, MemberCard::Origin::Client, "PC01",
//                              [](const Result<QString>& verdict) { … });
#pragma once

#include "common/Money.h"
#include "common/Result.h"
#include "server/members/LogOnThrottle.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace brenvik {

class Clock;
class Database;
class PasswordVerifier;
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
    // A log-on refused by the throttle, whatever the password.
    static QString tooManyFailuresText();
    // The answers to a member's password change at a client.
    static QString notMemberText();
    static QString wrongOldPasswordText();
    static QString passwordChangedText();
    static QString unusableNewPasswordText();
    // The longest password a member may choose, in UTF-8 bytes.
    static constexpr int MaxPasswordBytes = 64;
    // A password a member may choose: at most MaxPasswordBytes, no control
    // characters.
    static bool usablePassword(const QString& password);

    static constexpr int MaxClientFailures = LogOnThrottle::MaxPairFailures;
    static constexpr int MaxComputerFailures = LogOnThrottle::MaxComputerFailures;
    static constexpr qint64 FailureWindowMs = LogOnThrottle::FailureWindowMs;
    static constexpr qint64 LockoutMs = LogOnThrottle::LockoutMs;

    // The outcome of a check made later: "ok" or the message to show, or
    // the data source's failure (its message) when the card could not be read.
    using CheckDone = std::function<void(const Result<QString>& verdict)>;

    // settings ("MustPay", "结算方式") are read at each check.
    MemberCard(Database* database, const ServerSettings& settings, const Clock& clock);
    ~MemberCard();
    MemberCard(const MemberCard&) = delete;
    MemberCard& operator=(const MemberCard&) = delete;

    // The data source may come and go (null while it cannot be opened).
    void setDatabase(Database* database) { m_database = database; }
    Database* database() const { return m_database; }

    // "select * from userlist where cardid=:a". Nothing when there is no
    // such card. Raises EDataSourceError.
    std::optional<Info> find(const QString& cardId) const;

    // What the supervision needs of a card every 30 seconds.
    struct Balance
    {
        Money remain;     // remain
        qint64 jishi = 0; // prepaid minutes left
        QString status;   // status
    };
    // The balances of many cards in few statements (a few hundred numbers
    // each), by card number; cards not in userlist are missing from the
    // answer. Raises EDataSourceError.
    QHash<QString, Balance> balances(const QStringList& cardIds) const;

    // The member card check: "ok", or the message to show. In order: from a
    // client, the card is not locked at that computer; the card exists; its
    // state is usable; unless "MustPay" is on, at least 0.20 yuan and 5
    // minutes are left; under card settlement ("刷卡") it is not past its
    // validity; with checkPassword, the password matches. computer names the
    // client a check of Origin::Client comes from. The password is verified
    // on a worker while the calling thread serves its events (held-back user
    // input aside), and the card is read again after it, as by
    // checkMemberCardLater. Raises EDataSourceError.
    QString CheckMemberCard(const QString& cardId, const QString& password, bool checkPassword, Origin origin,
                            const QString& computer = QString());

    // The same check with the password verified on a worker thread. done
    // runs on the calling thread: at once when no password needs verifying
    // (a refusal before it, or checkPassword off), else from the event loop
    // once the verification ended and the card, read again, is still usable
    // (a password changed meanwhile is verified anew). A legacy password that
    // matched is replaced by its hash after done. Not called when the
    // MemberCard goes first.
    void checkMemberCardLater(const QString& cardId, const QString& password, bool checkPassword, Origin origin,
                              const QString& computer, CheckDone done);
    // Checks whose password is being verified.
    int checksInFlight() const;

    // A member's own password change from a client, for the card of that
    // computer's session: the old password (blanks trimmed) is verified on
    // a worker thread and counts with the log-on throttle of that computer
    // and card (it tells a password as well as a log-on does); the new one
    // must be usablePassword() and is stored as its hash. done gets the
    // reply text, or the data source's failure.
    void changePasswordLater(const QString& computer, const QString& cardId, const QString& oldPassword,
                             const QString& newPassword, CheckDone done);

    // Log-ons of this card from this client are refused now (too many wrong
    // passwords for it there, or for any card there).
    bool lockedForClient(const QString& computer, const QString& cardId) const;

private:
    // The checks that need no password: "ok" or the message.
    QString checkCard(const std::optional<Info>& card) const;
    void finishCheck(const QString& cardId, const QString& password, Origin origin, const QString& computer,
                     const QString& verifiedAgainst, bool matches, const QString& newHash, const CheckDone& done);
    void storeHash(const QString& cardId, const QString& hashed);

    Database* m_database;
    const ServerSettings& m_settings;
    const Clock& m_clock;
    LogOnThrottle m_throttle;
    std::unique_ptr<PasswordVerifier> m_verifier;
};

} // namespace brenvik
