/*
 * Validates a member's card password change before anything is sent. check returns the first
 * problem found, warning turns a problem into text in the PC's language, and submit runs check and
 * sends the change through ClientCore only when nothing is wrong.
 */
#include "client/CardPasswordChange.h"

#include "client/ClientCore.h"
#include "client/Language.h"

namespace brenvik {

namespace {

// Characters as the user typed them (a character outside the basic plane
// counts once).
qsizetype characters(const QString& text)
{
    // Counts code points, not UTF-16 units: a character outside the basic plane takes two QChars
    // but counts as one.
    return text.toUcs4().size();
}

} // namespace

// Problems are found in a fixed order, so empty old and new passwords report only OldEmpty. A
// 33-character password gives TooLong, while exactly 32 passes.
CardPasswordChange::Problem CardPasswordChange::check(const QString& oldPassword, const QString& newPassword,
                                                      const QString& repeated)
{
    if (oldPassword.isEmpty()) {
        return Problem::OldEmpty;
    }
    if (newPassword.isEmpty()) {
        return Problem::NewEmpty;
    }
    if (newPassword != repeated) {
        return Problem::Mismatch;
    }
    if (oldPassword.contains(u'~') || newPassword.contains(u'~')) {
        return Problem::Tilde;
    }
    if (characters(oldPassword) > MaxLength || characters(newPassword) > MaxLength) {
        return Problem::TooLong;
    }
    return Problem::None;
}

QString CardPasswordChange::warning(Problem problem, const Language& language)
{
    switch (problem) {
    case Problem::None:
        break;
    case Problem::OldEmpty:
        return language.text(QStringLiteral("opasserr"), QStringLiteral("原始密码不能为空。"));
    case Problem::NewEmpty:
        return language.text(QStringLiteral("newperr"), QStringLiteral("新密码不能为空。"));
    case Problem::Mismatch:
        return language.text(QStringLiteral("comferr"), QStringLiteral("新密码与校验密码不同。"));
    case Problem::Tilde:
        return tildeText();
    case Problem::TooLong:
        return tooLongText();
    }
    // Reached only for None, giving the empty text promised for it.
    return {};
}

CardPasswordChange::Problem CardPasswordChange::submit(ClientCore& core, const QString& oldPassword,
                                                       const QString& newPassword, const QString& repeated)
{
    // The request is sent only when check finds nothing; the problem is returned either way so the
    // caller can show its warning.
    const Problem problem = check(oldPassword, newPassword, repeated);
    if (problem == Problem::None) {
        core.changeCardPassword(oldPassword, newPassword);
    }
    return problem;
}

} // namespace brenvik
