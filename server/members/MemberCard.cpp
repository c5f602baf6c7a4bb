/*
 * Decides whether a member card may be used at a client PC or from the counter. It looks the card
 * up, applies status, balance and validity rules taken from the settings, and then verifies the
 * password through PasswordVerifier, whose answer arrives later by callback. finishCheck rereads
 * the card once verification ends and restarts the check if the stored password changed meanwhile.
 * Client log-ons and password changes feed LogOnThrottle with failures and successes.
 * CheckMemberCard wraps the callback path for the counter's dialogs by serving events until the
 * answer arrives. A rehash the verifier produces is stored after a match.
 */
#include "server/members/MemberCard.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/PasswordHash.h"
#include "common/RunAside.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"
#include "server/members/PasswordVerifier.h"
#include "server/settings/ServerSettings.h"

#include <QLoggingCategory>

// Used for warnings when a rehashed password cannot be stored.
Q_LOGGING_CATEGORY(lcCards, "brenvik.server.cards")

namespace brenvik {

namespace {

// The least a card must hold, unless "MustPay" lets it run short.
constexpr Money MinimumRemain = Money::fromCount(2000); // 0.20 yuan
// A card holding fewer minutes than this is refused under the same mustPay rule as MinimumRemain.
constexpr qint64 MinimumMinutes = 5;

// Each query goes through this, so a null data source raises EDataSourceError.
Database& open(Database* database)
{
    if (database == nullptr) {
        throw EDataSourceError({QStringLiteral("数据源没有打开")});
    }
    return *database;
}

} // namespace

// An invalid vail and exactly epoch midnight both mean the card never expires. cleanUpCondition
// skips the same marker.
bool MemberCard::Info::unlimited() const
{
    return !vail.isValid() || (vail.date() == DateTime::epoch() && vail.time() == QTime(0, 0));
}

// Only these two states pass. Any other state, including an unknown one, is refused by checkCard,
// which names the state.
bool MemberCard::Info::usableStatus() const
{
    return status == QStringLiteral("正常") || status == QStringLiteral("能透支");
}

QString MemberCard::notFoundText()
{
    return QStringLiteral("您输入的会员卡号不存在，请查证，如果您还没有设定会员制管理，请不要输入会员卡号，"
                          "您想设置会员管理方式，请选择“机房管理”菜单下面的“会员管理”");
}

QString MemberCard::unusableText(const QString& status)
{
    return QStringLiteral("这张会员卡正处于") + status + QStringLiteral("状态,不能使用");
}

QString MemberCard::shortText()
{
    return QStringLiteral("这张会员卡内的所剩金额不足,或者所剩机时不够，不能使用。请在服务端添加机时或者金额。");
}

QString MemberCard::expiredText()
{
    return QStringLiteral("这张会员卡已经过了有效期");
}

QString MemberCard::wrongPasswordText()
{
    return QStringLiteral("密码错误,不能使用这张卡.");
}

QString MemberCard::tooManyFailuresText()
{
    return QStringLiteral("密码错误次数过多，请15分钟后再试。");
}

QString MemberCard::notMemberText()
{
    return QStringLiteral("您不是会员，不能修改会员卡密码");
}

QString MemberCard::wrongOldPasswordText()
{
    return QStringLiteral("您的原始会员密码不正确，不允许修改");
}

QString MemberCard::passwordChangedText()
{
    return QStringLiteral("密码修改成功，您下次登录时就要是用新改的这个密码了。");
}

QString MemberCard::unusableNewPasswordText()
{
    return QStringLiteral("新密码不能超过64个字节，也不能含有控制字符，请重新输入。");
}

// The limit counts UTF-8 bytes, not characters, so a CJK character costs three bytes. Any
// character of category Other_Control, such as a tab or a newline, is refused.
bool MemberCard::usablePassword(const QString& password)
{
    if (password.toUtf8().size() > MaxPasswordBytes) {
        return false;
    }
    for (const QChar c : password) {
        if (c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

// The throttle reads the same clock. The database may be null, in which case each later query
// throws.
MemberCard::MemberCard(Database* database, const ServerSettings& settings, const Clock& clock)
    : m_database(database)
    , m_settings(settings)
    , m_clock(clock)
    , m_throttle(clock)
    , m_verifier(std::make_unique<PasswordVerifier>())
{}

MemberCard::~MemberCard() = default;

// The lookup uses select * and reads by column name. A NULL password becomes an empty string, and
// a NULL discount becomes 100.
std::optional<MemberCard::Info> MemberCard::find(const QString& cardId) const
{
    Query& q = open(m_database).query();
    q.setText(QStringLiteral("select * from userlist where cardid=:a"));
    q.bindText(QStringLiteral(":a"), cardId);
    q.open();
    if (q.atEnd()) {
        q.clear();
        return std::nullopt;
    }
    Info info;
    info.cardId = q.asText(QStringLiteral("CardId"));
    info.userName = q.asText(QStringLiteral("UserName"));
    info.remain = q.asMoney(QStringLiteral("remain"));
    info.password = q.isNull(QStringLiteral("password")) ? QString() : q.value(QStringLiteral("password")).toString();
    info.status = q.asText(QStringLiteral("status"));
    info.memo = q.asText(QStringLiteral("tmemo"));
    info.zhekou = q.isNull(QStringLiteral("zhekou")) ? 100 : q.asFloat(QStringLiteral("zhekou"));
    info.jishi = q.asInteger(QStringLiteral("jishi"));
    info.vail = q.asDateTime(QStringLiteral("vail"));
    q.clear();
    return info;
}

// Ids are queried in batches of 400 bound marks. For example, 1,000 ids run three statements of
// 400, 400 and 200, merged into one hash. Ids with no card are absent, and an empty list runs
// nothing.
QHash<QString, MemberCard::Balance> MemberCard::balances(const QStringList& cardIds) const
{
    // Well below the engines' limits on bound values.
    constexpr qsizetype Batch = 400;
    QHash<QString, Balance> found;
    Query& q = open(m_database).query();
    for (qsizetype first = 0; first < cardIds.size(); first += Batch) {
        const QStringList batch = cardIds.mid(first, Batch);
        QStringList marks;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            marks.append(QStringLiteral(":c") + QString::number(i));
        }
        q.setText(QStringLiteral("SELECT cardid,remain,jishi,status FROM userlist WHERE cardid IN (") +
                  marks.join(u',') + u')');
        for (qsizetype i = 0; i < batch.size(); ++i) {
            q.bindText(marks.at(i), batch.at(i));
        }
        q.open();
        while (!q.atEnd()) {
            found.insert(q.asText(0), Balance{q.asMoney(1), q.asInteger(2), q.asText(3)});
            q.next();
        }
    }
    q.clear();
    return found;
}

// Rules are checked in order: existence, status, balance (skipped when mustPay is set), then
// expiry (only with settleFromCard and a card that has an end). The first failing rule's text is
// returned. A card with 0.10 yuan, or with 4 minutes, is refused when mustPay is off.
QString MemberCard::checkCard(const std::optional<Info>& card) const
{
    if (!card) {
        return notFoundText();
    }
    if (!card->usableStatus()) {
        return unusableText(card->status);
    }
    if (!m_settings.mustPay && (card->remain < MinimumRemain || card->jishi < MinimumMinutes)) {
        return shortText();
    }
    if (m_settings.settleFromCard && !card->unlimited() && m_clock.now() > card->vail) {
        return expiredText();
    }
    return ok();
}

// Data-source errors come back from the callback path as a failure. Here they are thrown again,
// with the message split into lines.
QString MemberCard::CheckMemberCard(const QString& cardId, const QString& password, bool checkPassword, Origin origin,
                                    const QString& computer)
{
    // The check of the counter's dialogs: the same as a PC's, waited for
    // while the counter goes on serving its windows and the PCs.
    std::optional<Result<QString>> verdict;
    checkMemberCardLater(cardId, password, checkPassword, origin, computer,
                         [&verdict](const Result<QString>& answer) { verdict = answer; });
    serveEventsUntil([&verdict] { return verdict.has_value(); });
    if (!*verdict) {
        throw EDataSourceError(verdict->error().split(u'\n'));
    }
    return verdict->value();
}

// Only client log-ons are throttled. A refusal, or a check without a password, answers at once
// before this returns. Otherwise the callback keeps copies of the inputs and of the stored value,
// so finishCheck can tell whether the password changed during verification.
void MemberCard::checkMemberCardLater(const QString& cardId, const QString& password, bool checkPassword, Origin origin,
                                      const QString& computer, CheckDone done)
{
    if (origin == Origin::Client && m_throttle.locked(computer, cardId)) {
        done(tooManyFailuresText());
        return;
    }
    std::optional<Info> card;
    try {
        card = find(cardId);
    } catch (const EDataSourceError& error) {
        done(Result<QString>::failure(error.message()));
        return;
    }
    if (const QString verdict = checkCard(card); verdict != ok() || !checkPassword) {
        done(verdict);
        return;
    }
    const QString stored = card->password;
    m_verifier->verify(stored, password,
                       [this, cardId, password, origin, computer, stored,
                        done = std::move(done)](const PasswordVerifier::Outcome& outcome) {
                           finishCheck(cardId, password, origin, computer, stored, outcome.check.matches,
                                       outcome.newHash, done);
                       });
}

void MemberCard::finishCheck(const QString& cardId, const QString& password, Origin origin, const QString& computer,
                             const QString& verifiedAgainst, bool matches, const QString& newHash,
                             const CheckDone& done)
{
    // The card as it is now: the operator may have blocked it, or another
    // session used it up, while the password was being verified.
    std::optional<Info> card;
    try {
        card = find(cardId);
    } catch (const EDataSourceError& error) {
        done(Result<QString>::failure(error.message()));
        return;
    }
    if (const QString verdict = checkCard(card); verdict != ok()) {
        done(verdict);
        return;
    }
    if (card->password != verifiedAgainst) {
        // Changed meanwhile (or just rehashed by another log-on of the same
        // card): the answer must be the new password's.
        checkMemberCardLater(cardId, password, true, origin, computer, done);
        return;
    }
    // Only client failures are counted. A client success clears that pair's failures.
    if (!matches) {
        if (origin == Origin::Client) {
            m_throttle.noteFailure(computer, cardId);
        }
        done(wrongPasswordText());
        return;
    }
    if (origin == Origin::Client) {
        m_throttle.noteSuccess(computer, cardId);
    }
    // The answer goes out before the rehash is written, so a failed write cannot turn a valid
    // log-on into an error.
    done(ok());
    if (!newHash.isEmpty()) {
        try {
            storeHash(cardId, newHash);
        } catch (const EDataSourceError& error) {
            // The old value stays and is matched again next time.
            qCWarning(lcCards).noquote() << "the new password hash of" << cardId
                                         << "could not be stored:" << error.message();
        }
    }
}

// Every password change is throttled, whatever its origin. The new password is vetted before any
// lookup. A missing card gets the same answer as a wrong old password. The old password is
// trimmed, but the new one is stored as typed.
void MemberCard::changePasswordLater(const QString& computer, const QString& cardId, const QString& oldPassword,
                                     const QString& newPassword, CheckDone done)
{
    if (m_throttle.locked(computer, cardId)) {
        done(tooManyFailuresText());
        return;
    }
    if (!usablePassword(newPassword)) {
        done(unusableNewPasswordText());
        return;
    }
    std::optional<Info> card;
    try {
        card = find(cardId);
    } catch (const EDataSourceError& error) {
        done(Result<QString>::failure(error.message()));
        return;
    }
    if (!card) {
        done(wrongOldPasswordText());
        return;
    }
    const QString stored = card->password;
    const QString typed = oldPassword.trimmed();
    m_verifier->verifyAndReplace(
        stored, typed, newPassword,
        [this, computer, cardId, typed, newPassword, stored,
         done = std::move(done)](const PasswordVerifier::Outcome& outcome) {
            std::optional<Info> now;
            try {
                now = find(cardId);
                if (now && now->password != stored) {
                    // Changed meanwhile: the old password is the new value's.
                    changePasswordLater(computer, cardId, typed, newPassword, done);
                    return;
                }
                // A card deleted meanwhile and a mismatch both count as a failure.
                if (!now || !outcome.check.matches) {
                    m_throttle.noteFailure(computer, cardId);
                    done(wrongOldPasswordText());
                    return;
                }
                // A match whose new hash came back empty stores nothing and leaves the throttle as
                // it was.
                if (outcome.newHash.isEmpty()) {
                    done(Result<QString>::failure(QStringLiteral("the new password could not be hashed")));
                    return;
                }
                // The success is noted before the write, so if storeHash throws, the caller
                // receives the error while the pair's failures are already cleared.
                m_throttle.noteSuccess(computer, cardId);
                storeHash(cardId, outcome.newHash);
            } catch (const EDataSourceError& error) {
                done(Result<QString>::failure(error.message()));
                return;
            }
            done(passwordChangedText());
        });
}

// The count of verifications the verifier still has running.
int MemberCard::checksInFlight() const
{
    return m_verifier->pending();
}

bool MemberCard::lockedForClient(const QString& computer, const QString& cardId) const
{
    return m_throttle.locked(computer, cardId);
}

// An update that matches no card changes nothing and reports nothing.
void MemberCard::storeHash(const QString& cardId, const QString& hashed)
{
    if (hashed.isEmpty()) {
        return; // hashing failed: keep the old value; it is tried again at the next check
    }
    Query& q = open(m_database).query();
    q.setText(QStringLiteral("UPDATE userlist SET password=:a WHERE cardid=:b"));
    q.bindText(QStringLiteral(":a"), hashed);
    q.bindText(QStringLiteral(":b"), cardId);
    q.execute();
    q.clear();
}

} // namespace brenvik
