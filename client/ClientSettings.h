// The settings of a café PC's Client, kept in the client key
// "\SOFTWARE\Velmora\Brenvik网管软件" (written by Setwell, some by Client):
// every value's name, its default when absent, reading and writing. Values
// are read as they have always been read: some only when present, with the
// defaults below. Client and Setwell read and write the client values only
// through here (the "插件" subkey, a list of plug-ins, is ClientPlugins').
// The common shell services read the lock flag and the exit password by the
// names in common/RegistryKeys.h, the ones used here.
//
// Passwords are password hashes ("$argon2id$…"); a value from an older
// version (scrambled) is read as the plain password it was. They are not
// written by save(): Setwell and the "cpass" command store them one by one
// (storePassword, clearPassword), in the order "cpass" carries them.
#pragma once

#include "common/RegistryKeys.h"
#include "common/Result.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace brenvik {

class Registry;

struct ClientSettings
{
    // The six client passwords, in the order "cpass" carries them.
    using Password = RegistryKeys::ClientPassword;
    static constexpr std::array<Password, 6> Passwords{Password::Exit,    Password::Setup,    Password::Unlock,
                                                       Password::History, Password::Download, Password::VisitDisk};
    static QString passwordName(Password password);

    // How values that the Client reads only under a condition are read.
    enum class Reading
    {
        AsClient,  // "HomePage" and "ShowWall" only with "ShowHomePage"
        Everything // every value that is there (Setwell shows and saves them all)
    };

    bool quickLaunch = true;           // "快速启动工具栏": false disables the quick-launch bar
    bool hideDocuments = false;        // "CIH自动预警": the documents menu is hidden
    bool sendDisabled = false;         // "SendMsg": sending messages is disabled
    bool autoMode = true;              // "AutoMode"
    bool hideLockEntry = false;        // "vLockMenu"
    bool showShutDown = false;         // "ShowShutDown"
    std::optional<bool> lockAtStart;   // "开机就锁定": absent = neither effect
    bool headless = false;             // "无界面模式"
    bool showHomePage = false;         // "ShowHomePage"
    QString homePage;                  // "HomePage" (read only with ShowHomePage)
    bool showWall = false;             // "ShowWall" (read only with ShowHomePage)
    quint16 localPort = 11011;         // "LPort"
    quint16 remotePort = 11011;        // "RPort"
    bool reportToServer = false;       // "保存到服务器"
    bool doubleClickMode = false;      // "单击使用模式": true = double click on the desktop
    std::optional<QString> language;   // "语言": absent = default.ini when present; empty = built-in
    QString backgroundPicture;         // "显示背景图片"
    std::optional<bool> gamesShown;    // "HideGame": true = game entries shown
    QString exitPassword;              // "退出密码"
    QString setupPassword;             // "运行设置程序密码"
    QString unlockPassword;            // "计算机解锁密码"
    QString historyPassword;           // "历史记录密码"
    QString downloadPassword;          // "DownloadPassword"
    QString visitDiskPassword;         // "VisitDiskPassword"
    bool visitDiskPasswordSet = false; // whether "VisitDiskPassword" exists

    // What Server's clean-up command ("cldi") may clean; absent or empty =
    // nothing to clean (the temporary folder then is Client's own).
    std::optional<QString> temporaryFolder; // "TempFolder"
    std::optional<QString> browserHistory;  // "BrowserHistory": files, separated by ";"
    std::optional<QString> wallpaperFolder; // "WallpaperFolder"
    std::optional<QString> favoritesFolder; // "FavoritesFolder"

    // The "桌面" subkey, when it exists.
    bool hasDesktopKey = false;
    bool showRoomName = false; // "显示名称"
    QString roomName;          // "机房名称"
    qint32 roomNameColor = 0;  // "文字颜色" (a Windows colour value, 0x00BBGGRR)

    // Whether Setwell has been run ("启动设置程序?" exists).
    static bool setUpDone(const Registry& registry);
    static ClientSettings load(const Registry& registry, Reading reading = Reading::AsClient);
    // The same, with the values that are absent taken from defaults (Setwell
    // shows its own defaults for them).
    static ClientSettings load(const Registry& registry, Reading reading, const ClientSettings& defaults);
    // Writes every value above except the passwords, in one save: an absent
    // optional value is removed, the "桌面" values are written when
    // hasDesktopKey. False when the settings file could not be written.
    bool save(Registry& registry) const;

    // The values Client must find (it reads some without a fallback), the
    // set-up marker first, in the order Setwell writes them.
    static QStringList requiredNames();
    // Writes each of requiredNames() that is absent with its value here (the
    // set-up marker says "Yes"), in one save, and never changes one that
    // exists. The names written, or why the settings file was not written.
    Result<QStringList> saveMissing(Registry& registry) const;

    // The stored text of a password (a hash, or an older scrambled value read
    // as its plain text); empty when none is set.
    const QString& password(Password which) const;
    // Whether a non-empty password is stored.
    static bool passwordSet(const Registry& registry, Password which);
    // Stores a password as it is (a hash; an empty text stores "no password").
    static bool storePassword(Registry& registry, Password which, const QString& stored);
    static bool clearPassword(Registry& registry, Password which);

    // The one value Client itself writes when Server says so ("clgame").
    static bool saveGamesShown(Registry& registry, bool shown);
    // The values the tray menu writes: the language file ("语言"; empty for
    // the built-in texts) and the click mode ("单击使用模式").
    static bool saveLanguage(Registry& registry, const QString& filePath);
    static bool saveDoubleClickMode(Registry& registry, bool doubleClick);

    // The lock that outlives Client ("?"): whether the PC was locked when
    // Client last ran, and writing it as the lock changes.
    static bool locked(const Registry& registry);
    static bool saveLocked(Registry& registry, bool locked);
    // The log-on type last chosen on the lock screen ("lastval" of the
    // "\SOFTWARE\Velmora\Settings" key): its index, 1 when none was chosen.
    static int lastLogOnType(const Registry& registry);
    static bool saveLastLogOnType(Registry& registry, int type);

    // The language file to use: "语言" when set, else default.ini in the
    // folder when it exists, else none (built-in texts).
    QString languageFile(const QString& clientFolder) const;

    // Value names that the programs share.
    static QString setUpMarker() { return QStringLiteral("启动设置程序?"); }
};

// The names of the values, for the programs that write them with defaults
// of their own (Setwell) and for tests.
namespace ClientSettingNames {
QString quickLaunch();
QString hideDocuments();
QString sendDisabled();
QString autoMode();
QString hideLockEntry();
QString showShutDown();
QString lockAtStart();
QString headless();
QString showHomePage();
QString homePage();
QString showWall();
QString localPort();
QString remotePort();
QString reportToServer();
QString doubleClickMode();
QString language();
QString backgroundPicture();
QString gamesShown();
QString temporaryFolder();
QString browserHistory();
QString wallpaperFolder();
QString favoritesFolder();
QString lastLogOnType(); // in the "\SOFTWARE\Velmora\Settings" key
QString showRoomName();  // in the "桌面" subkey
QString roomName();      // in the "桌面" subkey
QString roomNameColor(); // in the "桌面" subkey
} // namespace ClientSettingNames

} // namespace brenvik
