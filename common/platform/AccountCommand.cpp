/*
 * Checks account names before they are handed to sudo, and builds the sudo command line that runs
 * a program as another account.
 */
#include "common/platform/AccountCommand.h"

#include <QRegularExpression>

namespace brenvik::AccountCommand {

bool validAccount(const QString& account)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]{0,31}$"));
    return name.match(account).hasMatch() && account != u"root";
}

std::pair<QString, QStringList> as(const QString& account, const QString& program, const QStringList& arguments)
{
    if (account.isEmpty()) {
        // An empty account means this program's own, so the program and its arguments pass through
        // unchanged.
        return {program, arguments};
    }
    return {QStringLiteral("sudo"),
            QStringList{QStringLiteral("-n"), QStringLiteral("-u"), account, QStringLiteral("--"), program} +
                arguments};
}

} // namespace brenvik::AccountCommand
