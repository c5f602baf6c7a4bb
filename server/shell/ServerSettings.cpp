/*
 * Reads ServerSettings from the server's registry key and tests a time of day against the free
 * period. The broadcast address is resolved whether or not the key exists. Each other field keeps
 * its initial value when its registry value is missing or unusable.
 */
#include "server/shell/ServerSettings.h"

#include "common/DateTime.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/net/BroadcastAddress.h"

namespace brenvik {

namespace {

// A value that is missing, zero, negative or above 65535 gives the fallback. For example, 0 or
// 70000 leaves the initial 11011.
quint16 portValue(const Registry& registry, const QString& name, quint16 fallback)
{
    const std::optional<qint32> value = registry.readInteger(RegistryKeys::server(), name);
    if (!value || *value <= 0 || *value > 65535) {
        return fallback;
    }
    return static_cast<quint16>(*value);
}

} // namespace

ServerSettings ServerSettings::load(const Registry& registry)
{
    ServerSettings settings;
    const QString key = RegistryKeys::server();
    // Resolved before the key check, so a computer without the server key still gets an address.
    settings.broadcastAddress = BroadcastAddress::resolve(registry, key);
    if (!registry.keyExists(key)) {
        return settings;
    }
    // FreeTime1 and FreeTime2 are read only when ForFree itself is present. Of each, only the time
    // of day is kept.
    if (const std::optional<bool> forFree = registry.readBool(key, QStringLiteral("ForFree"))) {
        settings.forFree = *forFree;
        if (const auto start = registry.readDateTime(key, QStringLiteral("FreeTime1"))) {
            settings.freeTime1 = DateTime::timeOfDay(*start);
        }
        if (const auto end = registry.readDateTime(key, QStringLiteral("FreeTime2"))) {
            settings.freeTime2 = DateTime::timeOfDay(*end);
        }
    }
    settings.localPort = portValue(registry, QStringLiteral("LPort"), settings.localPort);
    settings.remotePort = portValue(registry, QStringLiteral("RPort"), settings.remotePort);
    return settings;
}

bool ServerSettings::inFreePeriod(const QTime& timeOfDay) const
{
    // Both ends are excluded: with 10:00 to 15:00, 10:00 itself is not free, while 10:00:01 is.
    return forFree && freeTime1 < timeOfDay && timeOfDay < freeTime2;
}

} // namespace brenvik
