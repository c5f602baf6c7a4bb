/*
 * Serves the history viewer: mayOpen checks the stored history password, and lines, clear and path
 * go to the shell's event log. Each disk write (a rehashed password, deleting the log) happens
 * inside a DiskGuardPause, so the protection resumes as soon as that scope ends.
 */
#include "client/HistoryLog.h"

#include "client/ClientCore.h"
#include "client/ClientSettings.h"
#include "client/DriverCodes.h"
#include "common/PasswordHash.h"
#include "common/ShellServices.h"
#include "common/dialogs/Dialogs.h"

namespace brenvik {

HistoryLog::HistoryLog(ClientCore& core)
    : m_core(core)
{}

bool HistoryLog::mayOpen()
{
    using Password = ClientSettings::Password;
    const QString stored = ClientSettings::load(m_core.registry()).password(Password::History);
    if (stored.isEmpty()) {
        return true;
    }
    const QString typed = m_core.shell().InputBoxEx(
        m_core.language().text(QStringLiteral("password"), QStringLiteral("请输入密码")), true);
    if (typed == Dialogs::cancelledText()) {
        return false;
    }
    const PasswordHash::Check check = PasswordHash::verifyAside(stored, typed);
    if (!check.matches) {
        return false;
    }
    if (check.needsRehash) {
        // The settings are read again and the hash is stored only if the value is still the one
        // just checked, so a password changed meanwhile is not overwritten; an empty hash leaves
        // the old value in place.
        if (const QString hash = PasswordHash::hashAside(typed);
            !hash.isEmpty() && ClientSettings::load(m_core.registry()).password(Password::History) == stored) {
            const DriverCodes::DiskGuardPause paused(m_core.devices());
            ClientSettings::storePassword(m_core.registry(), Password::History, hash);
        }
    }
    return true;
}

QStringList HistoryLog::lines() const
{
    return m_core.shell().eventLog().lines();
}

bool HistoryLog::clear()
{
    const DriverCodes::DiskGuardPause paused(m_core.devices());
    return m_core.shell().eventLog().clear();
}

QString HistoryLog::path() const
{
    return m_core.shell().eventLog().path();
}

} // namespace brenvik
