/*
 * Carries out the shell requests through the services handed in at construction. Each platform
 * failure is kept in m_lastError and logged under brenvik.shell. A later success does not clear
 * m_lastError. CanExit builds on NeedLock and InputBoxEx, and it writes back the stored exit
 * password when that password needs a new hash.
 */
#include "common/ShellServices.h"

#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/dialogs/Dialogs.h"
#include "common/platform/Autostart.h"
#include "common/platform/Power.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkInterface>

Q_LOGGING_CATEGORY(lcShell, "brenvik.shell")

namespace brenvik {

ShellServices::ShellServices(Services services, QString dataFolder, QString program, QStringList arguments)
    : m_services(services)
    , m_eventLog(dataFolder, services.clock)
    , m_program(std::move(program))
    , m_arguments(std::move(arguments))
{}

bool ShellServices::WinExit(int flags)
{
    const PlatformResult result = m_services.power.winExit(flags);
    if (!result) {
        m_lastError = result.error();
        qCWarning(lcShell).noquote() << "ending the session with flags" << flags << "failed:" << result.error();
    }
    return result.ok();
}

bool ShellServices::lockFlagSet(const Registry& registry)
{
    // Compared exactly and case-sensitively: a missing value reads as empty, and "yes" also counts
    // as unlocked.
    return registry.readText(RegistryKeys::client(), RegistryKeys::clientLockFlag(), QString()) ==
           QStringLiteral("Yes");
}

QString ShellServices::LocalIP()
{
    // Interfaces are taken in enumeration order, and those that are down, not running or loopback
    // are skipped. IPv6 addresses are passed over, so an IPv6-only PC gets the fallback.
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
                return address.toString();
            }
        }
    }
    return QStringLiteral("127.0.0.1");
}

int ShellServices::MsgBoxEx(const QString& text, const QString& title, int type)
{
    // Any type other than 3 informs: type 1 answers 1, and type 3 answers 6 on Yes or 2 otherwise.
    if (type == BoxQuestion) {
        return m_services.dialogs.question(text, title) ? AnswerYes : AnswerDeclined;
    }
    m_services.dialogs.inform(text, title, Dialogs::Icon::Information);
    return AnswerOk;
}

QString ShellServices::InputBoxEx(const QString& prompt, bool masked)
{
    return m_services.dialogs.askText(prompt, masked ? Dialogs::InputMode::Password : Dialogs::InputMode::Text);
}

bool ShellServices::SaveEventLog(const QString& text)
{
    if (!m_eventLog.append(text)) {
        m_lastError = m_eventLog.error();
        qCWarning(lcShell).noquote() << "cannot write" << m_eventLog.path() << ':' << m_lastError;
        return false;
    }
    return true;
}

bool ShellServices::SetToRunOnce()
{
    const PlatformResult result = m_services.autostart.setRunOnce(autostartId(), m_program, m_arguments);
    if (!result) {
        m_lastError = result.error();
        qCWarning(lcShell).noquote() << "cannot register the next start:" << result.error();
    }
    return result.ok();
}

bool ShellServices::CanExit()
{
    // Checked before any prompt, so a locked PC never shows the password box.
    if (NeedLock()) {
        return false;
    }
    // Read as Client's settings read it: a value kept from before hashing is
    // scrambled, and compared as the text it holds.
    Registry& registry = m_services.registry;
    const QString name = RegistryKeys::clientPasswordName(RegistryKeys::ClientPassword::Exit);
    const QString stored = PasswordHash::fromSetting(registry.readText(RegistryKeys::client(), name, QString()));
    // An empty stored value means no exit password is set.
    if (stored.isEmpty()) {
        return true;
    }
    const QString typed = InputBoxEx(QStringLiteral("请输入退出密码"), true);
    // The cancel text counts as a refusal. It is never verified as a password.
    if (typed == Dialogs::cancelledText()) {
        return false;
    }
    const PasswordHash::Check check = PasswordHash::verify(stored, typed);
    // Only a matching password is rehashed. An empty hash result is not written, so the old stored
    // value stays.
    if (check.matches && check.needsRehash) {
        const QString hash = PasswordHash::hash(typed);
        if (!hash.isEmpty()) {
            registry.writeText(RegistryKeys::client(), name, hash);
        }
    }
    return check.matches;
}

void ShellServices::About(const QString& title)
{
    m_services.dialogs.about(title);
}

} // namespace brenvik
