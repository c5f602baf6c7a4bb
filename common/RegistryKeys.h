// The key paths of the settings, as the programs have always named them.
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

} // namespace brenvik::RegistryKeys
