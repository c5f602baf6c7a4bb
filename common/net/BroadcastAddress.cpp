/*
 * Resolves where datagrams go: the environment first, then the stored setting, then the limited
 * broadcast address, each text parsed as an IPv4 address.
 */
#include "common/net/BroadcastAddress.h"

#include "common/Registry.h"

#include <QLoggingCategory>

// Declared here and defined in IPX.cpp, so address warnings log under the socket's category.
Q_DECLARE_LOGGING_CATEGORY(lcIpx)

namespace brenvik {

std::optional<QHostAddress> BroadcastAddress::parse(const QString& text)
{
    QHostAddress address;
    // Surrounding blanks are dropped; an IPv6 text such as ::1 parses but is refused by the
    // protocol test.
    if (!address.setAddress(text.trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        return std::nullopt;
    }
    return address;
}

QHostAddress BroadcastAddress::resolve(const Registry& registry, const QString& key)
{
    const QString fromEnvironment = qEnvironmentVariable("BRENVIK_BROADCAST");
    if (!fromEnvironment.isEmpty()) {
        if (const auto address = parse(fromEnvironment)) {
            return *address;
        }
        qCWarning(lcIpx).noquote()
            << QStringLiteral("BRENVIK_BROADCAST \"%1\" is not an IPv4 address; ignored").arg(fromEnvironment);
    }
    // When readText gives no value, the default follows without a warning; only a present but
    // unreadable setting warns.
    if (const auto setting = registry.readText(key, valueName())) {
        if (const auto address = parse(*setting)) {
            return *address;
        }
        qCWarning(lcIpx).noquote()
            << QStringLiteral("setting %1 \"%2\" is not an IPv4 address; ignored").arg(valueName(), *setting);
    }
    return QHostAddress(QHostAddress::Broadcast);
}

} // namespace brenvik
