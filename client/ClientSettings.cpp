#include "client/ClientSettings.h"

#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"

#include <QDir>
#include <QFile>

namespace brenvik {

namespace ClientSettingNames {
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
} // namespace ClientSettingNames

namespace {

namespace N = ClientSettingNames;

constexpr quint16 DefaultPort = 11011;

quint16 port(const Registry& registry, const QString& name)
{
    const qint32 value = registry.readInteger(RegistryKeys::client(), name, DefaultPort);
    return value > 0 && value <= 65535 ? static_cast<quint16>(value) : DefaultPort;
}

QString readPassword(const Registry& registry, ClientSettings::Password which)
{
    return PasswordHash::fromSetting(
        registry.readText(RegistryKeys::client(), ClientSettings::passwordName(which), QString()));
}

} // namespace

QString ClientSettings::passwordName(Password password)
{
    switch (password) {
    case Password::Exit:
        return QStringLiteral("退出密码");
    case Password::Setup:
        return QStringLiteral("运行设置程序密码");
    case Password::Unlock:
        return QStringLiteral("计算机解锁密码");
    case Password::History:
        return QStringLiteral("历史记录密码");
    case Password::Download:
        return QStringLiteral("DownloadPassword");
    case Password::VisitDisk:
        return QStringLiteral("VisitDiskPassword");
    }
    return {};
}

bool ClientSettings::setUpDone(const Registry& registry)
{
    return registry.valueExists(RegistryKeys::client(), setUpMarker());
}

ClientSettings ClientSettings::load(const Registry& registry, Reading reading)
{
    const QString key = RegistryKeys::client();
    const ClientSettings defaults;
    ClientSettings s;
    s.quickLaunch = registry.readBool(key, N::quickLaunch(), defaults.quickLaunch);
    s.hideDocuments = registry.readBool(key, N::hideDocuments(), defaults.hideDocuments);
    s.sendDisabled = registry.readBool(key, N::sendDisabled(), defaults.sendDisabled);
    s.autoMode = registry.readBool(key, N::autoMode(), defaults.autoMode);
    s.hideLockEntry = registry.readBool(key, N::hideLockEntry(), defaults.hideLockEntry);
    s.showShutDown = registry.readBool(key, N::showShutDown(), defaults.showShutDown);
    s.lockAtStart = registry.readBool(key, N::lockAtStart());
    s.headless = registry.readBool(key, N::headless(), defaults.headless);
    s.showHomePage = registry.readBool(key, N::showHomePage(), defaults.showHomePage);
    if (s.showHomePage || reading == Reading::Everything) {
        s.homePage = registry.readText(key, N::homePage(), defaults.homePage);
        s.showWall = registry.readBool(key, N::showWall(), defaults.showWall);
    }
    s.localPort = port(registry, N::localPort());
    s.remotePort = port(registry, N::remotePort());
    s.reportToServer = registry.readBool(key, N::reportToServer(), defaults.reportToServer);
    s.doubleClickMode = registry.readBool(key, N::doubleClickMode(), defaults.doubleClickMode);
    s.language = registry.readText(key, N::language());
    s.backgroundPicture = registry.readText(key, N::backgroundPicture(), defaults.backgroundPicture);
    s.gamesShown = registry.readBool(key, N::gamesShown());
    s.exitPassword = readPassword(registry, Password::Exit);
    s.setupPassword = readPassword(registry, Password::Setup);
    s.unlockPassword = readPassword(registry, Password::Unlock);
    s.historyPassword = readPassword(registry, Password::History);
    s.downloadPassword = readPassword(registry, Password::Download);
    s.visitDiskPassword = readPassword(registry, Password::VisitDisk);
    s.visitDiskPasswordSet = registry.valueExists(key, passwordName(Password::VisitDisk));

    const QString desktop = RegistryKeys::clientDesktop();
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
    const QString key = RegistryKeys::client();
    bool written = true;
    const auto yesNo = [&](const QString& name, bool value) {
        written = registry.writeBool(key, name, value) && written;
    };
    const auto text = [&](const QString& name, const QString& value) {
        written = registry.writeText(key, name, value) && written;
    };
    const auto remove = [&](const QString& name) {
        written = registry.deleteValue(key, name) && written;
    };
    Registry::Batch batch(registry);
    yesNo(N::quickLaunch(), quickLaunch);
    yesNo(N::hideDocuments(), hideDocuments);
    yesNo(N::sendDisabled(), sendDisabled);
    yesNo(N::autoMode(), autoMode);
    yesNo(N::hideLockEntry(), hideLockEntry);
    yesNo(N::showShutDown(), showShutDown);
    lockAtStart ? yesNo(N::lockAtStart(), *lockAtStart) : remove(N::lockAtStart());
    yesNo(N::headless(), headless);
    yesNo(N::showHomePage(), showHomePage);
    text(N::homePage(), homePage);
    yesNo(N::showWall(), showWall);
    written = registry.writeInteger(key, N::localPort(), localPort) && written;
    written = registry.writeInteger(key, N::remotePort(), remotePort) && written;
    yesNo(N::reportToServer(), reportToServer);
    yesNo(N::doubleClickMode(), doubleClickMode);
    language ? text(N::language(), *language) : remove(N::language());
    text(N::backgroundPicture(), backgroundPicture);
    gamesShown ? yesNo(N::gamesShown(), *gamesShown) : remove(N::gamesShown());
    if (hasDesktopKey) {
        const QString desktop = RegistryKeys::clientDesktop();
        written = registry.writeBool(desktop, N::showRoomName(), showRoomName) && written;
        written = registry.writeText(desktop, N::roomName(), roomName) && written;
        written = registry.writeInteger(desktop, N::roomNameColor(), roomNameColor) && written;
    }
    return batch.commit() && written;
}

const QString& ClientSettings::password(Password which) const
{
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
    return !registry.readText(RegistryKeys::client(), passwordName(which), QString()).isEmpty();
}

bool ClientSettings::storePassword(Registry& registry, Password which, const QString& stored)
{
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

QString ClientSettings::languageFile(const QString& clientFolder) const
{
    if (language) {
        return *language;
    }
    const QString fallback = QDir(clientFolder).filePath(QStringLiteral("default.ini"));
    return QFile::exists(fallback) ? fallback : QString();
}

} // namespace brenvik
