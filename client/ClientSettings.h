// The settings of a café PC's Client, kept in the client key
// "\SOFTWARE\Velmora\Brenvik网管软件" (written by Setwell, some by Client),
// read as they have always been read: some only when present, with the
// defaults below. Passwords are password hashes ("$argon2id$…"); a value
// from an older version (scrambled) is read as the plain password it was.
#pragma once

#include <QString>

#include <optional>

namespace brenvik {

class Registry;

struct ClientSettings
{
    bool quickLaunch = true;           // "快速启动工具栏": false disables the quick-launch bar
    bool hideDocuments = false;        // "CIH自动预警": the documents menu is hidden
    bool sendDisabled = false;         // "SendMsg": sending messages is disabled
    bool autoMode = true;              // "AutoMode"
    bool hideLockEntry = false;        // "vLockMenu"
    bool showShutDown = false;         // "ShowShutDown"
    std::optional<bool> lockAtStart;   // "开机就锁定": absent = neither effect
    QString historyPassword;           // "历史记录密码"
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
    QString downloadPassword;          // "DownloadPassword"
    QString visitDiskPassword;         // "VisitDiskPassword"
    bool visitDiskPasswordSet = false; // whether "VisitDiskPassword" exists

    // The "桌面" subkey, when it exists.
    bool hasDesktopKey = false;
    bool showRoomName = false; // "显示名称"
    QString roomName;          // "机房名称"
    qint32 roomNameColor = 0;  // "文字颜色" (a Windows colour value, 0x00BBGGRR)

    // Whether Setwell has been run ("启动设置程序?" exists).
    static bool setUpDone(const Registry& registry);
    static ClientSettings load(const Registry& registry);

    // The language file to use: "语言" when set, else default.ini in the
    // folder when it exists, else none (built-in texts).
    QString languageFile(const QString& clientFolder) const;

    // Value names that the programs share.
    static QString setUpMarker() { return QStringLiteral("启动设置程序?"); }
};

} // namespace brenvik
