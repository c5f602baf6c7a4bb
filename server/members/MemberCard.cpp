#include "server/members/MemberCard.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/PasswordHash.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"
#include "server/settings/ServerSettings.h"

namespace brenvik {

namespace {

// The least a card must hold, unless "MustPay" lets it run short.
constexpr Money MinimumRemain = Money::fromCount(2000); // 0.20 yuan
constexpr qint64 MinimumMinutes = 5;

Database& open(Database* database)
{
    if (database == nullptr) {
        throw EDataSourceError({QStringLiteral("数据源没有打开")});
    }
    return *database;
}

} // namespace

bool MemberCard::Info::unlimited() const
{
    return !vail.isValid() || (vail.date() == DateTime::epoch() && vail.time() == QTime(0, 0));
}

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

MemberCard::MemberCard(Database* database, const ServerSettings& settings, const Clock& clock)
    : m_database(database)
    , m_settings(settings)
    , m_clock(clock)
{}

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

QString MemberCard::CheckMemberCard(const QString& cardId, const QString& password, bool checkPassword, Origin origin)
{
    // A card locked for the clients answers as a wrong password would,
    // without looking at the password at all.
    if (origin == Origin::Client && lockedForClients(cardId)) {
        return wrongPasswordText();
    }
    const std::optional<Info> card = find(cardId);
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
    if (checkPassword) {
        const PasswordHash::Check match = PasswordHash::verify(card->password, password);
        if (!match.matches) {
            if (origin == Origin::Client) {
                noteClientFailure(cardId);
            }
            return wrongPasswordText();
        }
        if (match.needsRehash) {
            storeHash(cardId, password);
        }
        if (origin == Origin::Client) {
            m_failures.remove(cardId);
        }
    }
    return ok();
}

bool MemberCard::lockedForClients(const QString& cardId) const
{
    const auto found = m_failures.constFind(cardId);
    return found != m_failures.constEnd() && found->lockedUntil > m_clock.monotonicMs();
}

void MemberCard::noteClientFailure(const QString& cardId)
{
    const qint64 now = m_clock.monotonicMs();
    // Forget cards whose failures and lock have all run out, so that the
    // table only holds cards tried lately.
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        auto& times = it->times;
        while (!times.empty() && now - times.front() >= FailureWindowMs) {
            times.pop_front();
        }
        if (times.empty() && it->lockedUntil <= now) {
            it = m_failures.erase(it);
        } else {
            ++it;
        }
    }
    Failures& failures = m_failures[cardId];
    failures.times.push_back(now);
    if (static_cast<int>(failures.times.size()) >= MaxClientFailures) {
        failures.times.clear();
        failures.lockedUntil = now + LockoutMs;
    }
}

void MemberCard::storeHash(const QString& cardId, const QString& password)
{
    const QString hashed = PasswordHash::hash(password);
    if (hashed.isEmpty()) {
        return; // keep the old value; it is tried again at the next check
    }
    Query& q = open(m_database).query();
    q.setText(QStringLiteral("UPDATE userlist SET password=:a WHERE cardid=:b"));
    q.bindText(QStringLiteral(":a"), hashed);
    q.bindText(QStringLiteral(":b"), cardId);
    q.execute();
    q.clear();
}

} // namespace brenvik
