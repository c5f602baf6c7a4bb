/*
 * Reads and writes the operator list under numbered registry keys and checks log-ons against it.
 * Loading walks the keys from 0 until one is missing. Saving deletes the whole key and writes the
 * list back in one batch. OperatorLogOn works on the list it was given, so a rehashed password
 * reaches the registry only when the caller saves that list.
 */
#include "server/shell/OperatorList.h"

#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"

namespace brenvik {

namespace {

QString operatorKey(qsizetype n)
{
    return RegistryKeys::operators() + QStringLiteral("\\用户") + QString::number(n);
}

} // namespace

bool OperatorList::hasRight(const QString& rights, Right right)
{
    // The enum value is the index into the rights string. For "0100000", Settings (1) is granted
    // and Execute (0) is not. A string shorter than the index grants nothing.
    const auto position = static_cast<qsizetype>(right);
    return position < rights.size() && rights.at(position) == u'1';
}

OperatorList OperatorList::load(const Registry& registry)
{
    OperatorList list;
    // The first missing number ends the list, so operators after a gap are not read.
    for (qsizetype n = 0; registry.keyExists(operatorKey(n)); ++n) {
        const QString key = operatorKey(n);
        Operator op;
        const QString storedPassword = registry.readText(key, QStringLiteral("用户名"), QString());
        // An empty value or a hash is kept as it is. Other text is unscrambled, and if that fails,
        // the stored text itself is taken as the password.
        op.password = storedPassword.isEmpty() || PasswordHash::isHash(storedPassword)
                          ? storedPassword
                          : tryUnscramble(storedPassword).value_or(storedPassword);
        op.name = Unscramble(registry.readText(key, QStringLiteral("密码"), QString()));
        op.rights = Unscramble(registry.readText(key, QStringLiteral("权力"), QString()));
        list.m_operators.append(op);
    }
    return list;
}

bool OperatorList::save(Registry& registry, const Clock& clock) const
{
    Registry::Batch batch(registry);
    // Deleting first drops the keys of removed operators. The batch makes the deletion and the
    // writes one save, and commit reports whether it succeeded.
    registry.deleteKey(RegistryKeys::operators());
    for (qsizetype n = 0; n < m_operators.size(); ++n) {
        const Operator& op = m_operators.at(n);
        const QString key = operatorKey(n);
        // A plain password, whether loaded or newly edited, is hashed here; an empty one stays
        // empty.
        const QString password =
            op.password.isEmpty() || PasswordHash::isHash(op.password) ? op.password : PasswordHash::hash(op.password);
        registry.writeText(key, QStringLiteral("用户名"), password);
        registry.writeText(key, QStringLiteral("密码"), Scramble(op.name, clock));
        registry.writeText(key, QStringLiteral("权力"), Scramble(op.rights, clock));
    }
    return batch.commit();
}

std::optional<qsizetype> OperatorList::find(const QString& name) const
{
    for (qsizetype i = 0; i < m_operators.size(); ++i) {
        if (m_operators.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

OperatorLogOn::OperatorLogOn(OperatorList& list)
    : m_list(list)
{}

OperatorLogOn::Outcome OperatorLogOn::confirm(const QString& name, const QString& password)
{
    // Both results are cleared first, so a failed press never leaves an earlier confirmation
    // visible.
    m_confirmed = -1;
    m_upgraded = false;
    // The counter rises before the check. From 0, presses 1 to 3 are tried and the fourth cancels;
    // after setAttempts(1), only presses 2 and 3 are tried.
    if (++m_attempts >= 4) {
        return Outcome::Cancelled;
    }
    const std::optional<qsizetype> index = m_list.find(name);
    if (!index) {
        return Outcome::UnknownName;
    }
    const QString verified = m_list.operators().at(*index).password;
    const PasswordHash::Check check = PasswordHash::verifyAside(verified, password);
    // The list is looked at again: it may have changed during the wait.
    if (m_list.find(name) != index) {
        return Outcome::UnknownName;
    }
    const auto unchanged = [&] {
        return m_list.operators().at(*index).password == verified;
    };
    if (!check.matches || !unchanged()) {
        return Outcome::WrongPassword;
    }
    // The new hash is stored only if the entry is still the one that was checked. Otherwise the
    // log-on is still confirmed and the old value is kept.
    if (check.needsRehash) {
        const QString hashed = PasswordHash::hashAside(password);
        if (!hashed.isEmpty() && m_list.find(name) == index && unchanged()) {
            m_list.operators()[*index].password = hashed;
            m_upgraded = true;
        }
    }
    m_confirmed = *index;
    return Outcome::Confirmed;
}

} // namespace brenvik
