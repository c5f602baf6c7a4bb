// The key paths of the settings, as the programs have always named them, and
// the names of the client values that the common services read as well as
// Client's settings (ClientSettings holds every other client value name).
#pragma once

#include <QString>

namespace brenvik::RegistryKeys {

// Server: general options and passwords.
inline QString server()
{
    return QStringLiteral("\\SOFTWARE\\Velmora\\Brenvik网管软件服务器端");
}
// Server: rate table and billing options.
inline QString billing()
{
    return server() + QStringLiteral("\\计费管理");
}
// Server: operators, one subkey "用户" + N each.
inline QString operators()
{
    return server() + QStringLiteral("\\用户组");
}
// Server: start-up entries.
inline QString serverRun()
{
    return server() + QStringLiteral("\\Run");
}
// Server: mail settings of the business report.
inline QString mail()
{
    return server() + QStringLiteral("\\mail");
}
// The SQL tool's preset queries.
inline QString anaqorPresets()
{
    return server() + QStringLiteral("\\AnaqorStat");
}
// View options (Server) and the chosen log-on type (Client).
inline QString viewSettings()
{
    return QStringLiteral("\\SOFTWARE\\Velmora\\Settings");
}
// Client: settings, passwords and the persisted lock flag "?".
inline QString client()
{
    return QStringLiteral("\\SOFTWARE\\Velmora\\Brenvik网管软件");
}
inline QString clientDesktop()
{
    return client() + QStringLiteral("\\桌面");
}
inline QString clientPlugins()
{
    return client() + QStringLiteral("\\插件");
}

// The client's six passwords, in the order "cpass" carries them.
enum class ClientPassword
{
    Exit,      // "退出密码": asked before Client may close
    Setup,     // "运行设置程序密码"
    Unlock,    // "计算机解锁密码": the administrator unlock on the lock screen
    History,   // "历史记录密码"
    Download,  // "DownloadPassword"
    VisitDisk, // "VisitDiskPassword"
};
// The value of the client key that holds the password.
inline QString clientPasswordName(ClientPassword password)
{
    switch (password) {
    case ClientPassword::Exit:
        return QStringLiteral("退出密码");
    case ClientPassword::Setup:
        return QStringLiteral("运行设置程序密码");
    case ClientPassword::Unlock:
        return QStringLiteral("计算机解锁密码");
    case ClientPassword::History:
        return QStringLiteral("历史记录密码");
    case ClientPassword::Download:
        return QStringLiteral("DownloadPassword");
    case ClientPassword::VisitDisk:
        return QStringLiteral("VisitDiskPassword");
    }
    return {};
}
// The value of the client key that persists the lock: "Yes" while the PC is
// locked, so that it is locked again after a restart.
inline QString clientLockFlag()
{
    return QStringLiteral("?");
}

} // namespace brenvik::RegistryKeys
