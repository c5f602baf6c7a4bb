/*
 * Prepares a client's data folder from an enrolment file. enrol checks the keys, writes the
 * missing default settings and an optional unlock password in one registry batch, and imports the
 * keys only after that batch commits. Each failing step ends enrol with its message, and result.ok
 * is set only by the final import.
 */
#include "setwell/SetwellDefaults.h"

#include "client/ClientSettings.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "common/net/RoomKeys.h"

#include <QDir>

namespace brenvik {

namespace {

QString saveProblem(const Registry& registry)
{
    // The registry's own problem takes precedence; when it has none, a generic message names the
    // file.
    return registry.problem().isEmpty()
               ? QStringLiteral("无法保存设置文件 %1。").arg(QDir::toNativeSeparators(registry.filePath()))
               : registry.problem();
}

} // namespace

ClientSettings SetwellDefaults::settings()
{
    ClientSettings defaults;
    defaults.lockAtStart = true;
    defaults.gamesShown = true;
    return defaults;
}

SetwellDefaults::Written SetwellDefaults::writeMissing(Registry& registry)
{
    Written result;
    const Result<QStringList> written = settings().saveMissing(registry);
    result.ok = written.ok();
    if (written) {
        result.names = *written;
    } else {
        result.error = written.error();
    }
    return result;
}

SetwellDefaults::Enrolled SetwellDefaults::enrol(const QString& enrolmentFile, const QString& dataFolder,
                                                 const QString& unlockPasswordHash)
{
    Enrolled result;
    // Set first, so the result names the key file even when enrol fails.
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
        // The password is stored only when the defaults were written and a hash was given.
        if (defaults.ok && !unlockPasswordHash.isEmpty() &&
            !ClientSettings::storePassword(registry, ClientSettings::Password::Unlock, unlockPasswordHash)) {
            defaults.ok = false;
        }
        // commit runs even after a failure above, since it is the left operand and is evaluated
        // first.
        defaults.ok = batch.commit() && defaults.ok;
    }
    if (!defaults.ok) {
        result.error = defaults.error.isEmpty() ? saveProblem(registry) : defaults.error;
        return result;
    }
    result.defaults = defaults.names;
    result.unlockPasswordSet = ClientSettings::passwordSet(registry, ClientSettings::Password::Unlock);
    // Keys are imported last, so a failed settings write leaves the folder without keys.
    result.error = RoomKeys::importEnrolment(enrolmentFile, dataFolder);
    result.ok = result.error.isEmpty();
    return result;
}

} // namespace brenvik
