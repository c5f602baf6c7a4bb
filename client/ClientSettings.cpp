#include "client/ClientSettings.h"

#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"

#include <QDir>
#include <QFile>

namespace brenvik {

namespace {

quint16 port(const Registry& registry, const QString& name)
{
    const qint32 value = registry.readInteger(RegistryKeys::client(), name, 11011);
    return value > 0 && value <= 65535 ? static_cast<quint16>(value) : quint16(11011);
}

QString password(const Registry& registry, const QString& name)
{
    return PasswordHash::fromSetting(registry.readText(RegistryKeys::client(), name, QString()));
}

} // namespace

bool ClientSettings::setUpDone(const Registry& registry)
{
    return registry.valueExists(RegistryKeys::client(), setUpMarker());
}

ClientSettings ClientSettings::load(const Registry& registry)
{
    const QString key = RegistryKeys::client();
    ClientSettings s;
    s.quickLaunch = registry.readBool(key, QStringLiteral("快速启动工具栏"), true);
    s.hideDocuments = registry.readBool(key, QStringLiteral("CIH自动预警"), false);
    s.sendDisabled = registry.readBool(key, QStringLiteral("SendMsg"), false);
    s.autoMode = registry.readBool(key, QStringLiteral("AutoMode"), true);
    s.hideLockEntry = registry.readBool(key, QStringLiteral("vLockMenu"), false);
    s.showShutDown = registry.readBool(key, QStringLiteral("ShowShutDown"), false);
    s.lockAtStart = registry.readBool(key, QStringLiteral("开机就锁定"));
    s.historyPassword = password(registry, QStringLiteral("历史记录密码"));
    s.headless = registry.readBool(key, QStringLiteral("无界面模式"), false);
    s.showHomePage = registry.readBool(key, QStringLiteral("ShowHomePage"), false);
    if (s.showHomePage) {
        s.homePage = registry.readText(key, QStringLiteral("HomePage"), QString());
        s.showWall = registry.readBool(key, QStringLiteral("ShowWall"), false);
    }
    s.localPort = port(registry, QStringLiteral("LPort"));
    s.remotePort = port(registry, QStringLiteral("RPort"));
    s.reportToServer = registry.readBool(key, QStringLiteral("保存到服务器"), false);
    s.doubleClickMode = registry.readBool(key, QStringLiteral("单击使用模式"), false);
    s.language = registry.readText(key, QStringLiteral("语言"));
    s.backgroundPicture = registry.readText(key, QStringLiteral("显示背景图片"), QString());
    s.gamesShown = registry.readBool(key, QStringLiteral("HideGame"));
    s.exitPassword = password(registry, QStringLiteral("退出密码"));
    s.setupPassword = password(registry, QStringLiteral("运行设置程序密码"));
    s.unlockPassword = password(registry, QStringLiteral("计算机解锁密码"));
    s.downloadPassword = password(registry, QStringLiteral("DownloadPassword"));
    s.visitDiskPassword = password(registry, QStringLiteral("VisitDiskPassword"));
    s.visitDiskPasswordSet = registry.valueExists(key, QStringLiteral("VisitDiskPassword"));

    const QString desktop = RegistryKeys::clientDesktop();
    s.hasDesktopKey = registry.keyExists(desktop);
    if (s.hasDesktopKey) {
        s.showRoomName = registry.readBool(desktop, QStringLiteral("显示名称"), false);
        s.roomName = registry.readText(desktop, QStringLiteral("机房名称"), QString());
        s.roomNameColor = registry.readInteger(desktop, QStringLiteral("文字颜色"), 0);
    }
    return s;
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
