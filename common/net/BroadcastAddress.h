// Where the programs send their datagrams. Every datagram is a broadcast; the
// address is the setting "BroadcastAddress" of the program's settings key
// (default 255.255.255.255, the local network), and the environment variable
// BRENVIK_BROADCAST overrides it (tests and demos on one machine use the
// loopback broadcast 127.255.255.255).
#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

namespace brenvik {

class Registry;

class BroadcastAddress
{
public:
    static QString valueName() { return QStringLiteral("BroadcastAddress"); }
    static QString environmentVariable() { return QStringLiteral("BRENVIK_BROADCAST"); }

    // The address to use, from the environment, the setting under key, or
    // the default, in this order. An unreadable text is skipped with a warning.
    static QHostAddress resolve(const Registry& registry, const QString& key);
    // An IPv4 address in dotted form; nothing for anything else.
    static std::optional<QHostAddress> parse(const QString& text);
};

} // namespace brenvik
