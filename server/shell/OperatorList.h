// The operators who may work at the counter, in the order of their keys
// "用户组\用户0", "用户1", … Each key holds three values, under names that
// have always been crossed over: "用户名" the password (a password hash),
// "密码" the operator's name and "权力" the rights string (both scrambled).
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace brenvik {

class Clock;
class Registry;

struct Operator
{
    QString name;
    QString password; // a hash; from an older version the plain password
    QString rights = QStringLiteral("0000000");
};

class OperatorList
{
public:
    // The seven rights, in the order of the rights string.
    enum class Right
    {
        Execute,         // 执行
        Settings,        // 可选项设置
        MemberRecords,   // 会员详细记录
        Members,         // 会员管理
        LocalLog,        // 本机日志
        RemoteComputers, // 操纵网络计算机
        Statistics,      // 统计
    };
    static constexpr int RightCount = 7;

    static bool hasRight(const QString& rights, Right right);

    static OperatorList load(const Registry& registry);
    // Replaces the stored list: the whole "用户组" key is rewritten.
    bool save(Registry& registry, const Clock& clock) const;

    QList<Operator>& operators() { return m_operators; }
    const QList<Operator>& operators() const { return m_operators; }
    bool isEmpty() const { return m_operators.isEmpty(); }

    // The operator of that name, compared without regard to case.
    std::optional<qsizetype> find(const QString& name) const;

private:
    QList<Operator> m_operators;
};

// The log-on dialog's rules: a counter of confirmations (three wrong tries,
// the fourth confirmation cancels), the name looked up without regard to
// case, the password checked against its hash.
class OperatorLogOn
{
public:
    enum class Outcome
    {
        Confirmed,
        UnknownName,
        WrongPassword,
        Cancelled
    };

    explicit OperatorLogOn(OperatorList& list);

    // At a change of operator the counter starts at 1 (two tries).
    void setAttempts(int attempts) { m_attempts = attempts; }
    int attempts() const { return m_attempts; }

    // One press of "确认". On Confirmed, confirmedIndex() is the operator;
    // a password stored by an older version is replaced by its hash in the
    // list (passwordUpgraded() says so, and the list should be saved).
    Outcome confirm(const QString& name, const QString& password);
    qsizetype confirmedIndex() const { return m_confirmed; }
    bool passwordUpgraded() const { return m_upgraded; }

private:
    OperatorList& m_list;
    int m_attempts = 0;
    qsizetype m_confirmed = -1;
    bool m_upgraded = false;
};

} // namespace brenvik
