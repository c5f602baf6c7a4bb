#include "setwell/SetwellDefaults.h"

#include "client/ClientSettings.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/net/RoomKeys.h"

#include <QDir>

namespace brenvik {

namespace {

const SetwellDefaults::Entry* find(const QString& name)
{
    for (const SetwellDefaults::Entry& entry : SetwellDefaults::entries()) {
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

bool writeEntry(Registry& registry, const SetwellDefaults::Entry& entry)
{
    const QString key = RegistryKeys::client();
    switch (entry.value.typeId()) {
    case QMetaType::Bool:
        return registry.writeBool(key, entry.name, entry.value.toBool());
    case QMetaType::Int:
        return registry.writeInteger(key, entry.name, entry.value.toInt());
    default:
        return registry.writeText(key, entry.name, entry.value.toString());
    }
}

QString saveProblem(const Registry& registry)
{
    return registry.problem().isEmpty()
               ? QStringLiteral("无法保存设置文件 %1。").arg(QDir::toNativeSeparators(registry.filePath()))
               : registry.problem();
}

} // namespace

const QList<SetwellDefaults::Entry>& SetwellDefaults::entries()
{
    // A café PC is locked at start and shows its games.
    namespace N = ClientSettingNames;
    static const QList<Entry> table = {
        {ClientSettings::setUpMarker(), QStringLiteral("Yes")},
        {N::quickLaunch(), true},
        {N::hideDocuments(), false},
        {N::sendDisabled(), false},
        {N::autoMode(), true},
        {N::hideLockEntry(), false},
        {N::showShutDown(), false},
        {N::lockAtStart(), true},
        {N::headless(), false},
        {N::showHomePage(), false},
        {N::localPort(), 11011},
        {N::remotePort(), 11011},
        {N::reportToServer(), false},
        {N::doubleClickMode(), false},
        {N::gamesShown(), true},
    };
    return table;
}

bool SetwellDefaults::flag(const QString& name, bool fallback)
{
    const Entry* entry = find(name);
    return entry && entry->value.typeId() == QMetaType::Bool ? entry->value.toBool() : fallback;
}

qint32 SetwellDefaults::integer(const QString& name, qint32 fallback)
{
    const Entry* entry = find(name);
    return entry && entry->value.typeId() == QMetaType::Int ? entry->value.toInt() : fallback;
}

SetwellDefaults::Written SetwellDefaults::writeMissing(Registry& registry)
{
    Written result;
    bool written = true;
    {
        Registry::Batch batch(registry);
        for (const Entry& entry : entries()) {
            if (registry.valueExists(RegistryKeys::client(), entry.name)) {
                continue;
            }
            written = writeEntry(registry, entry) && written;
            result.names.append(entry.name);
        }
        written = batch.commit() && written;
    }
    result.ok = written;
    if (!written) {
        result.error = saveProblem(registry);
        result.names.clear();
    }
    return result;
}

SetwellDefaults::Enrolled SetwellDefaults::enrol(const QString& enrolmentFile, const QString& dataFolder,
                                                 const QString& unlockPasswordHash)
{
    Enrolled result;
    result.keyFile = QDir(dataFolder).filePath(RoomKeys::fileName());
    // A file that holds no keys is turned away before anything is written.
    const RoomKeys::Loaded keys = RoomKeys::loadEnrolment(enrolmentFile);
    if (!keys) {
        result.error = keys.error();
        return result;
    }
    Registry registry(DataFolder::registryFile(dataFolder));
    if (registry.status() == Registry::Status::Unreadable) {
        result.error = registry.problem();
        return result;
    }
    Written defaults;
    {
        Registry::Batch batch(registry);
        defaults = writeMissing(registry);
        if (defaults.ok && !unlockPasswordHash.isEmpty() &&
            !ClientSettings::storePassword(registry, ClientSettings::Password::Unlock, unlockPasswordHash)) {
            defaults.ok = false;
        }
        defaults.ok = batch.commit() && defaults.ok;
    }
    if (!defaults.ok) {
        result.error = defaults.error.isEmpty() ? saveProblem(registry) : defaults.error;
        return result;
    }
    result.defaults = defaults.names;
    result.unlockPasswordSet = ClientSettings::passwordSet(registry, ClientSettings::Password::Unlock);
    result.error = RoomKeys::importEnrolment(enrolmentFile, dataFolder);
    result.ok = result.error.isEmpty();
    return result;
}

} // namespace brenvik
