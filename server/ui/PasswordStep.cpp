/*
 * Gates an action on the setting that `stored` points to: an empty setting lets it through
 * unasked, otherwise the typed text must pass ServerCore::checkPassword().
 */
#include "server/ui/PasswordStep.h"

#include "common/dialogs/Dialogs.h"
#include "server/core/ServerCore.h"

namespace brenvik {

bool passwordGranted(ServerCore& core, Dialogs& dialogs, QString ServerSettings::*stored, const QString& prompt)
{
    if ((core.settings().*stored).isEmpty()) {
        return true;
    }
    const QString typed = dialogs.askText(prompt, Dialogs::InputMode::Password);
    if (typed == Dialogs::cancelledText()) {
        return false;
    }
    // The check gets the member pointer rather than the stored text, so ServerCore decides how the
    // two are compared.
    if (!core.checkPassword(stored, typed)) {
        dialogs.message(QStringLiteral("密码错误."), QStringLiteral("错误"), Dialogs::Icon::Error,
                        Dialogs::Buttons::Ok);
        return false;
    }
    return true;
}

} // namespace brenvik
