/*
 * Reads and writes the client's settings through Registry, by the value names defined at the top.
 * load starts from a copy of the defaults and replaces each field with the stored value when there
 * is one. save and saveMissing both build their name and value pairs from clientValues and write
 * each one by the type its QVariant holds, inside one Registry::Batch. Passwords are only read
 * here as a group; they are written one at a time through storePassword and clearPassword. The
 * desktop subkey values are read and written only when that subkey exists.
 */
#include "client/ClientSettings.h"

#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/ShellServices.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QVariant>

#include <algorithm>

namespace brenvik {

namespace ClientSettingNames {
// Each of these returns a stored value name. load, clientValues and requiredNames all use them, so
// renaming one here changes it for reading, writing and the required check together.
QString quickLaunch()
{
    return QStringLiteral("快速启动工具栏");
}
QString hideDocuments()
{
    return QStringLiteral("CIH自动预警");
}
QString sendDisabled()
{
    return QStringLiteral("SendMsg");
}
QString autoMode()
{
    return QStringLiteral("AutoMode");
}
QString hideLockEntry()
{
    return QStringLiteral("vLockMenu");
}
QString showShutDown()
{
    return QStringLiteral("ShowShutDown");
}
QString lockAtStart()
{
    return QStringLiteral("开机就锁定");
}
QString headless()
{
    return QStringLiteral("无界面模式");
}
QString showHomePage()
{
    return QStringLiteral("ShowHomePage");
}
QString homePage()
{
    return QStringLiteral("HomePage");
}
QString showWall()
{
    return QStringLiteral("ShowWall");
}
QString localPort()
{
    return QStringLiteral("LPort");
}
QString remotePort()
{
    return QStringLiteral("RPort");
}
QString reportToServer()
{
    return QStringLiteral("保存到服务器");
}
QString doubleClickMode()
{
    return QStringLiteral("单击使用模式");
}
QString language()
{
    return QStringLiteral("语言");
}
QString backgroundPicture()
{
    return QStringLiteral("显示背景图片");
}
QString gamesShown()
{
    return QStringLiteral("HideGame");
}
QString showRoomName()
{
    return QStringLiteral("显示名称");
}
QString roomName()
{
    return QStringLiteral("机房名称");
}
QString roomNameColor()
{
    return QStringLiteral("文字颜色");
}
QString temporaryFolder()
{
    return QStringLiteral("TempFolder");
}
QString browserHistory()
{
    return QStringLiteral("BrowserHistory");
}
QString wallpaperFolder()
{
    return QStringLiteral("WallpaperFolder");
}
QString favoritesFolder()
{
    return QStringLiteral("FavoritesFolder");
}
QString lastLogOnType()
{
    return QStringLiteral("lastval");
}
} // namespace ClientSettingNames

namespace {

namespace N = ClientSettingNames;

// Only 1 to 65535 is kept, which also makes the narrowing cast safe to take: a stored 8080 gives
// 8080, while 0, -5 or 70000 each give the fallback.
quint16 port(const Registry& registry, const QString& name, quint16 fallback)
{
    const qint32 value = registry.readInteger(RegistryKeys::client(), name, fallback);
    return value > 0 && value <= 65535 ? static_cast<quint16>(value) : fallback;
}

// An absent password value is passed on as an empty text; whatever PasswordHash::fromSetting makes
// of the stored text is what the field holds.
QString readPassword(const Registry& registry, ClientSettings::Password which)
{
    return PasswordHash::fromSetting(
        registry.readText(RegistryKeys::client(), ClientSettings::passwordName(which), QString()));
}

// A read value wins, otherwise the caller's default, which may itself be absent. An absent
// lockAtStart with an absent default stays absent, and save() then removes it.
template <typename T> std::optional<T> orDefault(std::optional<T> read, const std::optional<T>& fallback)
{
    return read ? read : fallback;
}

// One value as it is written: a bool (yes/no), an int (integer) or a QString
// (text); an invalid QVariant when the value is to be absent.
struct Value
{
    QString name;
    QVariant value;
};

// An empty optional becomes an invalid QVariant, which write() turns into a deletion and
// saveMissing skips.
template <typename T> QVariant valueOrAbsent(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Every value of the client key that save() writes (not the passwords).
QList<Value> clientValues(const ClientSettings& s)
{
    // The ports are cast to int so the QVariant holds QMetaType::Int and write() picks
    // writeInteger. A quint16 would hold another type id and fall to the default branch, deleting
    // the value.
    return {
        {N::quickLaunch(), s.quickLaunch},
        {N::hideDocuments(), s.hideDocuments},
        {N::sendDisabled(), s.sendDisabled},
        {N::autoMode(), s.autoMode},
        {N::hideLockEntry(), s.hideLockEntry},
        {N::showShutDown(), s.showShutDown},
        {N::lockAtStart(), valueOrAbsent(s.lockAtStart)},
        {N::headless(), s.headless},
        {N::showHomePage(), s.showHomePage},
        {N::homePage(), s.homePage},
        {N::showWall(), s.showWall},
        {N::localPort(), static_cast<int>(s.localPort)},
        {N::remotePort(), static_cast<int>(s.remotePort)},
        {N::reportToServer(), s.reportToServer},
        {N::doubleClickMode(), s.doubleClickMode},
        {N::language(), valueOrAbsent(s.language)},
        {N::backgroundPicture(), s.backgroundPicture},
        {N::gamesShown(), valueOrAbsent(s.gamesShown)},
        {N::temporaryFolder(), valueOrAbsent(s.temporaryFolder)},
        {N::browserHistory(), valueOrAbsent(s.browserHistory)},
        {N::wallpaperFolder(), valueOrAbsent(s.wallpaperFolder)},
        {N::favoritesFolder(), valueOrAbsent(s.favoritesFolder)},
    };
}

// The branch is chosen by the QVariant's type id. Any other type, including an invalid QVariant,
// deletes the value, and the Registry call's result is returned.
bool write(Registry& registry, const QString& key, const Value& value)
{
    switch (value.value.typeId()) {
    case QMetaType::Bool:
        return registry.writeBool(key, value.name, value.value.toBool());
    case QMetaType::Int:
        return registry.writeInteger(key, value.name, value.value.toInt());
    case QMetaType::QString:
        return registry.writeText(key, value.name, value.value.toString());
    default:
        return registry.deleteValue(key, value.name);
    }
}

// The registry's own problem text is preferred; only when it is empty is a message built from the
// settings file path with native separators.
QString saveProblem(const Registry& registry)
{
    return registry.problem().isEmpty()
               ? QStringLiteral("无法保存设置文件 %1。").arg(QDir::toNativeSeparators(registry.filePath()))
               : registry.problem();
}

} // namespace

QString ClientSettings::passwordName(Password password)
{
    return RegistryKeys::clientPasswordName(password);
}

bool ClientSettings::setUpDone(const Registry& registry)
{
    return registry.valueExists(RegistryKeys::client(), setUpMarker());
}

ClientSettings ClientSettings::load(const Registry& registry, Reading reading)
{
    return load(registry, reading, ClientSettings());
}

ClientSettings ClientSettings::load(const Registry& registry, Reading reading, const ClientSettings& defaults)
{
    const QString key = RegistryKeys::client();
    // Fields that are not read below keep the defaults' values. These are homePage and showWall
    // when they are skipped, and the desktop fields when the subkey is missing.
    ClientSettings s = defaults;
    s.quickLaunch = registry.readBool(key, N::quickLaunch(), defaults.quickLaunch);
    s.hideDocuments = registry.readBool(key, N::hideDocuments(), defaults.hideDocuments);
    s.sendDisabled = registry.readBool(key, N::sendDisabled(), defaults.sendDisabled);
    s.autoMode = registry.readBool(key, N::autoMode(), defaults.autoMode);
    s.hideLockEntry = registry.readBool(key, N::hideLockEntry(), defaults.hideLockEntry);
    s.showShutDown = registry.readBool(key, N::showShutDown(), defaults.showShutDown);
    s.lockAtStart = orDefault(registry.readBool(key, N::lockAtStart()), defaults.lockAtStart);
    s.headless = registry.readBool(key, N::headless(), defaults.headless);
    s.showHomePage = registry.readBool(key, N::showHomePage(), defaults.showHomePage);
    // With AsClient and ShowHomePage stored false, homePage and showWall are not read at all.
    // Everything reads them whatever ShowHomePage says.
    if (s.showHomePage || reading == Reading::Everything) {
        s.homePage = registry.readText(key, N::homePage(), defaults.homePage);
        s.showWall = registry.readBool(key, N::showWall(), defaults.showWall);
    }
    s.localPort = port(registry, N::localPort(), defaults.localPort);
    s.remotePort = port(registry, N::remotePort(), defaults.remotePort);
    s.reportToServer = registry.readBool(key, N::reportToServer(), defaults.reportToServer);
    s.doubleClickMode = registry.readBool(key, N::doubleClickMode(), defaults.doubleClickMode);
    s.language = orDefault(registry.readText(key, N::language()), defaults.language);
    s.backgroundPicture = registry.readText(key, N::backgroundPicture(), defaults.backgroundPicture);
    s.gamesShown = orDefault(registry.readBool(key, N::gamesShown()), defaults.gamesShown);
    // Passwords ignore the defaults and come only from the stored values.
    s.exitPassword = readPassword(registry, Password::Exit);
    s.setupPassword = readPassword(registry, Password::Setup);
    s.unlockPassword = readPassword(registry, Password::Unlock);
    s.historyPassword = readPassword(registry, Password::History);
    s.downloadPassword = readPassword(registry, Password::Download);
    s.visitDiskPassword = readPassword(registry, Password::VisitDisk);
    // This tests only that the value exists, so an existing empty value counts as set, unlike
    // passwordSet(), which requires non-empty text.
    s.visitDiskPasswordSet = registry.valueExists(key, passwordName(Password::VisitDisk));
    s.temporaryFolder = orDefault(registry.readText(key, N::temporaryFolder()), defaults.temporaryFolder);
    s.browserHistory = orDefault(registry.readText(key, N::browserHistory()), defaults.browserHistory);
    s.wallpaperFolder = orDefault(registry.readText(key, N::wallpaperFolder()), defaults.wallpaperFolder);
    s.favoritesFolder = orDefault(registry.readText(key, N::favoritesFolder()), defaults.favoritesFolder);

    const QString desktop = RegistryKeys::clientDesktop();
    // The subkey's existence is recorded so save() writes the desktop values back only where they
    // were found.
    s.hasDesktopKey = registry.keyExists(desktop);
    if (s.hasDesktopKey) {
        s.showRoomName = registry.readBool(desktop, N::showRoomName(), defaults.showRoomName);
        s.roomName = registry.readText(desktop, N::roomName(), defaults.roomName);
        s.roomNameColor = registry.readInteger(desktop, N::roomNameColor(), defaults.roomNameColor);
    }
    return s;
}

bool ClientSettings::save(Registry& registry) const
{
    // All writes below go into one batch, and the result is false if any single write or the
    // commit fails.
    Registry::Batch batch(registry);
    bool written = true;
    for (const Value& value : clientValues(*this)) {
        // write() is called before the && so a failed value does not stop later values from being
        // written.
        written = write(registry, RegistryKeys::client(), value) && written;
    }
    if (hasDesktopKey) {
        const QList<Value> desktop = {
            {N::showRoomName(), showRoomName},
            {N::roomName(), roomName},
            {N::roomNameColor(), static_cast<int>(roomNameColor)},
        };
        for (const Value& value : desktop) {
            written = write(registry, RegistryKeys::clientDesktop(), value) && written;
        }
    }
    return batch.commit() && written;
}

QStringList ClientSettings::requiredNames()
{
    return {setUpMarker(),      N::quickLaunch(),  N::hideDocuments(),  N::sendDisabled(),    N::autoMode(),
            N::hideLockEntry(), N::showShutDown(), N::lockAtStart(),    N::headless(),        N::showHomePage(),
            N::localPort(),     N::remotePort(),   N::reportToServer(), N::doubleClickMode(), N::gamesShown()};
}

Result<QStringList> ClientSettings::saveMissing(Registry& registry) const
{
    const QString key = RegistryKeys::client();
    QList<Value> values = clientValues(*this);
    // The set-up marker is not part of clientValues, so it is added here with "Yes" so the lookup
    // below finds it.
    values.prepend({setUpMarker(), QStringLiteral("Yes")});
    QStringList names;
    bool written = true;
    {
        Registry::Batch batch(registry);
        for (const QString& name : requiredNames()) {
            const auto value = std::find_if(values.cbegin(), values.cend(),
                                            [&](const Value& candidate) { return candidate.name == name; });
            // A name is skipped when it already exists or when this object has no value for it.
            // For example, an absent gamesShown with no stored "HideGame" is neither written nor
            // reported.
            if (value == values.cend() || !value->value.isValid() || registry.valueExists(key, name)) {
                continue;
            }
            written = write(registry, key, *value) && written;
            // A name is recorded even if its write failed; the list is returned only when every
            // write and the commit succeeded.
            names.append(name);
        }
        written = batch.commit() && written;
    }
    if (!written) {
        return Result<QStringList>::failure(saveProblem(registry));
    }
    return names;
}

const QString& ClientSettings::password(Password which) const
{
    // VisitDisk breaks out of the switch to the final return, which also answers any value outside
    // the listed enumerators.
    switch (which) {
    case Password::Exit:
        return exitPassword;
    case Password::Setup:
        return setupPassword;
    case Password::Unlock:
        return unlockPassword;
    case Password::History:
        return historyPassword;
    case Password::Download:
        return downloadPassword;
    case Password::VisitDisk:
        break;
    }
    return visitDiskPassword;
}

bool ClientSettings::passwordSet(const Registry& registry, Password which)
{
    // Reads the stored text as it is, so an absent value and an empty one both give false.
    return !registry.readText(RegistryKeys::client(), passwordName(which), QString()).isEmpty();
}

bool ClientSettings::storePassword(Registry& registry, Password which, const QString& stored)
{
    // The text is written as given; an empty text is stored as an empty value, not deleted, so
    // passwordSet() then reports false.
    return registry.writeText(RegistryKeys::client(), passwordName(which), stored);
}

bool ClientSettings::clearPassword(Registry& registry, Password which)
{
    return registry.deleteValue(RegistryKeys::client(), passwordName(which));
}

bool ClientSettings::saveGamesShown(Registry& registry, bool shown)
{
    return registry.writeBool(RegistryKeys::client(), N::gamesShown(), shown);
}

bool ClientSettings::saveLanguage(Registry& registry, const QString& filePath)
{
    return registry.writeText(RegistryKeys::client(), N::language(), filePath);
}

bool ClientSettings::saveDoubleClickMode(Registry& registry, bool doubleClick)
{
    return registry.writeBool(RegistryKeys::client(), N::doubleClickMode(), doubleClick);
}

bool ClientSettings::locked(const Registry& registry)
{
    // The flag is read by the shared shell services, under the name saveLocked writes as "Yes" or
    // "No" text.
    return ShellServices::lockFlagSet(registry);
}

bool ClientSettings::saveLocked(Registry& registry, bool locked)
{
    return registry.writeText(RegistryKeys::client(), RegistryKeys::clientLockFlag(),
                              locked ? QStringLiteral("Yes") : QStringLiteral("No"));
}

int ClientSettings::lastLogOnType(const Registry& registry)
{
    // This value lives in a separate settings key, and 1 is returned when it is absent.
    return registry.readInteger(RegistryKeys::viewSettings(), N::lastLogOnType(), 1);
}

bool ClientSettings::saveLastLogOnType(Registry& registry, int type)
{
    return registry.writeInteger(RegistryKeys::viewSettings(), N::lastLogOnType(), type);
}

QString ClientSettings::languageFile(const QString& clientFolder) const
{
    // A present but empty language is returned as empty, meaning the built-in texts; default.ini
    // is tried only when the value is absent.
    if (language) {
        return *language;
    }
    const QString fallback = QDir(clientFolder).filePath(QStringLiteral("default.ini"));
    // When default.ini does not exist in the folder, an empty text is returned, so the built-in
    // texts are used.
    return QFile::exists(fallback) ? fallback : QString();
}

} // namespace brenvik
