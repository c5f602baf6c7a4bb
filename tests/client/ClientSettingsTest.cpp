/*
 * Checks how ClientSettings reads the Client's values from a Registry file and writes them back:
 * defaults for absent values, values that depend on others, byte-for-byte round trips, and adding
 * only the required values that are missing. Further tests pin the lock flag, the last log-on type
 * and the six passwords to their stored names. Language is checked for taking texts from section
 * NC of an INI file with built-in fallbacks. ClientIpc is checked for which lines from other
 * programs raise a signal, and for taking them through a local socket only its user may open.
 */
#include "client/ClientSettings.h"

#include "client/ClientIpc.h"
#include "client/Language.h"
#include "common/AnsiText.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QFileInfo>
#include <QLocalSocket>

#include <gtest/gtest.h>
#include <tuple>

using namespace brenvik;

TEST(ClientSettings, AbsentValuesGiveTheirDefaultsAndPresenceTestsHold)
{
    test::TempDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    // An empty registry has no set-up marker; setUpDone turns true only after the marker below is
    // written as "Yes".
    EXPECT_FALSE(ClientSettings::setUpDone(registry));
    ClientSettings fresh = ClientSettings::load(registry);
    EXPECT_TRUE(fresh.autoMode);
    EXPECT_FALSE(fresh.showShutDown);
    // Absent optionals stay empty rather than false, so a stored false can be told from a value
    // never written.
    EXPECT_FALSE(fresh.lockAtStart.has_value());
    EXPECT_FALSE(fresh.gamesShown.has_value());
    EXPECT_EQ(fresh.localPort, 11011);
    EXPECT_TRUE(fresh.unlockPassword.isEmpty());
    // Nothing exists under the desktop key yet; the room name written below is what makes it true.
    EXPECT_FALSE(fresh.hasDesktopKey);

    const QString key = RegistryKeys::client();
    // The set-up marker that setUpDone checks.
    registry.writeText(key, QStringLiteral("启动设置程序?"), QStringLiteral("Yes"));
    registry.writeBool(key, QStringLiteral("开机就锁定"), false);
    registry.writeBool(key, QStringLiteral("AutoMode"), false);
    // The start page and wallpaper are read only with "ShowHomePage".
    registry.writeText(key, QStringLiteral("HomePage"), QStringLiteral("http://cafe.example"));
    registry.writeBool(key, QStringLiteral("ShowWall"), true);
    registry.writeInteger(key, QStringLiteral("LPort"), 12011);
    // The unlock password in the older scrambled form, keyed by the current time; load must turn
    // it back into the plain text.
    registry.writeText(key, QStringLiteral("计算机解锁密码"),
                       Scramble(QStringLiteral("old"), QDateTime::currentDateTime()));
    // The exit password is stored as a hash and must come back still a hash that verifies.
    registry.writeText(key, QStringLiteral("退出密码"), PasswordHash::hash(QStringLiteral("bye")));
    registry.writeText(RegistryKeys::clientDesktop(), QStringLiteral("机房名称"), QStringLiteral("二楼机房"));
    ClientSettings set = ClientSettings::load(registry);
    EXPECT_TRUE(ClientSettings::setUpDone(registry));
    EXPECT_EQ(set.lockAtStart, std::optional<bool>(false));
    EXPECT_FALSE(set.autoMode);
    EXPECT_TRUE(set.homePage.isEmpty());
    // ShowWall is stored true, but without "ShowHomePage" it reads as false, like the start page.
    EXPECT_FALSE(set.showWall);
    EXPECT_EQ(set.localPort, 12011);
    // An older scrambled password reads as the plain text; a hash stays one.
    EXPECT_EQ(set.unlockPassword, QStringLiteral("old"));
    EXPECT_TRUE(PasswordHash::verify(set.exitPassword, QStringLiteral("bye")).matches);
    EXPECT_TRUE(set.hasDesktopKey);
    EXPECT_EQ(set.roomName, QStringLiteral("二楼机房"));

    // Once "ShowHomePage" is true, both the start page and the wallpaper flag are taken from the
    // registry.
    registry.writeBool(key, QStringLiteral("ShowHomePage"), true);
    set = ClientSettings::load(registry);
    EXPECT_EQ(set.homePage, QStringLiteral("http://cafe.example"));
    EXPECT_TRUE(set.showWall);
}

TEST(ClientSettings, EveryValueSavedReadsBackAndAbsentOptionalsAreRemoved)
{
    test::TempDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    // Every field gets a value different from a fresh ClientSettings where it can, so a field that
    // is not saved or not read back shows up.
    ClientSettings s;
    s.quickLaunch = false;
    s.hideDocuments = true;
    s.sendDisabled = true;
    s.autoMode = false;
    s.hideLockEntry = true;
    s.showShutDown = true;
    s.lockAtStart = false;
    s.headless = true;
    s.showHomePage = false;
    s.homePage = QStringLiteral("http://cafe.example");
    s.showWall = true;
    s.localPort = 12011;
    s.remotePort = 12012;
    s.reportToServer = true;
    s.doubleClickMode = true;
    // An empty but present language must round-trip as a present empty optional, not as absent.
    s.language = QString();
    s.backgroundPicture = QStringLiteral("/srv/wall.bmp");
    s.gamesShown = false;
    s.hasDesktopKey = true;
    s.showRoomName = true;
    s.roomName = QStringLiteral("二楼机房");
    s.roomNameColor = 0x0000ff;
    s.temporaryFolder = QStringLiteral("/var/tmp/cafe");
    s.browserHistory = QStringLiteral("/home/guest/places.sqlite;/home/guest/History");
    s.wallpaperFolder = QString();
    s.favoritesFolder = QStringLiteral("/home/guest/Favorites");
    ASSERT_TRUE(s.save(registry));

    // Read through a second Registry on the same file, with Reading::Everything, so the start page
    // comes back even though showHomePage is false.
    const ClientSettings r = ClientSettings::load(Registry(registry.filePath()), ClientSettings::Reading::Everything);
    // The eleven plain flags compared in one tuple, so a failure prints them all at once.
    EXPECT_EQ(std::tuple(r.quickLaunch, r.hideDocuments, r.sendDisabled, r.autoMode, r.hideLockEntry, r.showShutDown,
                         r.headless, r.showHomePage, r.showWall, r.reportToServer, r.doubleClickMode),
              std::tuple(false, true, true, false, true, true, true, false, true, true, true));
    EXPECT_EQ(r.lockAtStart, std::optional<bool>(false));
    EXPECT_EQ(r.gamesShown, std::optional<bool>(false));
    EXPECT_EQ(r.language, std::optional<QString>(QString()));
    EXPECT_EQ(r.homePage, s.homePage);
    EXPECT_EQ(r.localPort, 12011);
    EXPECT_EQ(r.remotePort, 12012);
    EXPECT_EQ(r.backgroundPicture, s.backgroundPicture);
    EXPECT_TRUE(r.hasDesktopKey);
    EXPECT_TRUE(r.showRoomName);
    EXPECT_EQ(r.roomName, s.roomName);
    EXPECT_EQ(r.roomNameColor, 0x0000ff);
    EXPECT_EQ(r.temporaryFolder, s.temporaryFolder);
    EXPECT_EQ(r.browserHistory, s.browserHistory);
    EXPECT_EQ(r.wallpaperFolder, std::optional<QString>(QString()));
    EXPECT_EQ(r.favoritesFolder, s.favoritesFolder);
    // As the Client reads them, the start page waits for "ShowHomePage".
    EXPECT_TRUE(ClientSettings::load(registry).homePage.isEmpty());

    // Resetting the optionals and saving again must remove their stored values, not write them
    // empty.
    s.lockAtStart.reset();
    s.language.reset();
    s.gamesShown.reset();
    s.temporaryFolder.reset();
    s.browserHistory.reset();
    s.wallpaperFolder.reset();
    s.favoritesFolder.reset();
    ASSERT_TRUE(s.save(registry));
    // The stored names of the seven optionals reset above.
    for (const QString& name : {QStringLiteral("开机就锁定"), QStringLiteral("语言"), QStringLiteral("HideGame"),
                                QStringLiteral("TempFolder"), QStringLiteral("BrowserHistory"),
                                QStringLiteral("WallpaperFolder"), QStringLiteral("FavoritesFolder")}) {
        EXPECT_FALSE(registry.valueExists(RegistryKeys::client(), name)) << name.toStdString();
    }
}

TEST(ClientSettings, LoadingAndSavingAgainLeavesTheFileAsItWas)
{
    // Every value as the programs have always stored it, one optional absent.
    test::TempDir dir;
    {
        Registry registry(dir.filePath(QStringLiteral("registry.ini")));
        const QString key = RegistryKeys::client();
        // The six flags stored as true.
        for (const char* name :
             {"快速启动工具栏", "AutoMode", "开机就锁定", "ShowHomePage", "保存到服务器", "HideGame"}) {
            registry.writeBool(key, QString::fromUtf8(name), true);
        }
        // The seven flags stored as false.
        for (const char* name :
             {"CIH自动预警", "SendMsg", "vLockMenu", "ShowShutDown", "无界面模式", "ShowWall", "单击使用模式"}) {
            registry.writeBool(key, QString::fromUtf8(name), false);
        }
        registry.writeInteger(key, QStringLiteral("LPort"), 12011);
        registry.writeInteger(key, QStringLiteral("RPort"), 12012);
        registry.writeText(key, QStringLiteral("HomePage"), QStringLiteral("http://cafe.example"));
        registry.writeText(key, QStringLiteral("显示背景图片"), QStringLiteral("/srv/wall.bmp"));
        // The blanks around the folder must survive load and save, since the file is compared byte
        // for byte below.
        registry.writeText(key, QStringLiteral("TempFolder"), QStringLiteral(" /var/tmp/cafe "));
        registry.writeText(key, QStringLiteral("BrowserHistory"), QStringLiteral("/home/guest/places.sqlite"));
        // Present and empty, which must stay present and empty.
        registry.writeText(key, QStringLiteral("WallpaperFolder"), QString());
        registry.writeText(key, QStringLiteral("FavoritesFolder"), QStringLiteral("/home/guest/Favorites"));
        registry.writeText(key, QStringLiteral("启动设置程序?"), QStringLiteral("Yes"));
        // The lock flag, stored under the name "?".
        registry.writeText(key, QStringLiteral("?"), QStringLiteral("Yes"));
        registry.writeText(key, QStringLiteral("退出密码"), PasswordHash::hash(QStringLiteral("bye")));
        registry.writeBool(RegistryKeys::clientDesktop(), QStringLiteral("显示名称"), true);
        registry.writeText(RegistryKeys::clientDesktop(), QStringLiteral("机房名称"), QStringLiteral("二楼机房"));
        registry.writeInteger(RegistryKeys::clientDesktop(), QStringLiteral("文字颜色"), 0x00ff00);
        registry.writeInteger(RegistryKeys::viewSettings(), QStringLiteral("lastval"), 2);
    }
    const QByteArray before = dir.read(QStringLiteral("registry.ini"));
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    // Load and save in one go; the file must not change by a single byte.
    ASSERT_TRUE(ClientSettings::load(registry, ClientSettings::Reading::Everything).save(registry));
    EXPECT_EQ(dir.read(QStringLiteral("registry.ini")), before);
    // Nothing required is missing, so nothing is added.
    const Result<QStringList> missing = ClientSettings().saveMissing(registry);
    ASSERT_TRUE(missing.ok()) << missing.error().toStdString();
    EXPECT_TRUE(missing->isEmpty());
    EXPECT_EQ(dir.read(QStringLiteral("registry.ini")), before);
}

TEST(ClientSettings, OnlyRequiredValuesThatAreMissingAndHaveAValueAreAdded)
{
    test::TempDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    // Written as "autoMODE"; the test expects "AutoMode" neither added nor changed and reads it
    // back as false, so the registry matches value names without regard to case.
    registry.writeBool(RegistryKeys::client(), QStringLiteral("autoMODE"), false);
    // Client's own defaults leave "开机就锁定" and "HideGame" absent.
    const Result<QStringList> written = ClientSettings().saveMissing(registry);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    // Every required name is written except the one already present and the two that a default
    // ClientSettings leaves absent.
    QStringList expected = ClientSettings::requiredNames();
    for (const QString& absent :
         {QStringLiteral("AutoMode"), QStringLiteral("开机就锁定"), QStringLiteral("HideGame")}) {
        EXPECT_TRUE(expected.removeOne(absent)) << absent.toStdString();
    }
    EXPECT_EQ(*written, expected);
    EXPECT_EQ(registry.readText(RegistryKeys::client(), QStringLiteral("启动设置程序?")),
              std::optional<QString>(QStringLiteral("Yes")));
    // A default ClientSettings writes port 11011 for the remote port.
    EXPECT_EQ(registry.readInteger(RegistryKeys::client(), QStringLiteral("RPort")), std::optional<qint32>(11011));
    EXPECT_EQ(registry.readBool(RegistryKeys::client(), QStringLiteral("AutoMode")), std::optional<bool>(false));
    EXPECT_FALSE(registry.valueExists(RegistryKeys::client(), QStringLiteral("开机就锁定")));
}

TEST(ClientSettings, TheLockFlagAndTheLastLogOnTypeAreStoredWhereTheyAlwaysWere)
{
    test::TempDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    // With nothing stored the computer is not locked and the last log-on type is 1.
    EXPECT_FALSE(ClientSettings::locked(registry));
    EXPECT_EQ(ClientSettings::lastLogOnType(registry), 1);
    // Both values are written and read back through a fresh Registry, so the second write must
    // replace the first.
    for (const bool locked : {true, false}) {
        ASSERT_TRUE(ClientSettings::saveLocked(registry, locked));
        EXPECT_EQ(registry.readText(RegistryKeys::client(), QStringLiteral("?")),
                  std::optional<QString>(locked ? QStringLiteral("Yes") : QStringLiteral("No")));
        EXPECT_EQ(ClientSettings::locked(Registry(registry.filePath())), locked);
    }
    ASSERT_TRUE(ClientSettings::saveLastLogOnType(registry, 2));
    // The literal key path pins where the value is stored, independent of RegistryKeys.
    EXPECT_EQ(registry.readInteger(QStringLiteral("\\SOFTWARE\\Velmora\\Settings"), QStringLiteral("lastval")),
              std::optional<qint32>(2));
    EXPECT_EQ(ClientSettings::lastLogOnType(Registry(registry.filePath())), 2);
}

TEST(ClientSettings, TheSixPasswordsHaveOneNameEachInTheOrderCpassCarriesThem)
{
    QStringList names;
    // Passwords is iterated in its declared order, which must match the order of the lines of the
    // "cpass" command.
    for (const ClientSettings::Password password : ClientSettings::Passwords) {
        names << ClientSettings::passwordName(password);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("退出密码"), QStringLiteral("运行设置程序密码"),
                                  QStringLiteral("计算机解锁密码"), QStringLiteral("历史记录密码"),
                                  QStringLiteral("DownloadPassword"), QStringLiteral("VisitDiskPassword")}));
    test::TempDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    const QString hash = PasswordHash::hash(QStringLiteral("pw"));
    ASSERT_TRUE(ClientSettings::storePassword(registry, ClientSettings::Password::Unlock, hash));
    EXPECT_TRUE(ClientSettings::passwordSet(registry, ClientSettings::Password::Unlock));
    EXPECT_EQ(ClientSettings::load(registry).password(ClientSettings::Password::Unlock), hash);
    // Storing an empty text keeps the value but counts as no password set; clearPassword then
    // removes the value itself.
    ASSERT_TRUE(ClientSettings::storePassword(registry, ClientSettings::Password::Unlock, QString()));
    EXPECT_FALSE(ClientSettings::passwordSet(registry, ClientSettings::Password::Unlock));
    ASSERT_TRUE(ClientSettings::clearPassword(registry, ClientSettings::Password::Unlock));
    EXPECT_FALSE(registry.valueExists(RegistryKeys::client(), QStringLiteral("计算机解锁密码")));
}

TEST(ClientSettings, TheLanguageFileIsTheSettingElseDefaultIniElseNone)
{
    test::TempDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    // No setting and no default.ini in the folder: no language file.
    EXPECT_TRUE(ClientSettings::load(registry).languageFile(dir.path()).isEmpty());
    // A default.ini in the given folder is taken when no language is set.
    const QString fallback = dir.write(QStringLiteral("default.ini"), "[NC]\n");
    EXPECT_EQ(ClientSettings::load(registry).languageFile(dir.path()), fallback);
    // An empty setting chooses the built-in texts.
    registry.writeText(RegistryKeys::client(), QStringLiteral("语言"), QString());
    EXPECT_TRUE(ClientSettings::load(registry).languageFile(dir.path()).isEmpty());
    // A set path outranks default.ini.
    registry.writeText(RegistryKeys::client(), QStringLiteral("语言"), QStringLiteral("/srv/english.ini"));
    EXPECT_EQ(ClientSettings::load(registry).languageFile(dir.path()), QStringLiteral("/srv/english.ini"));
}

TEST(Language, TextsComeFromSectionNCWithTheirDefaultsOtherwise)
{
    test::TempDir dir;
    // Longer than Language::MaxLength, so the cut can be seen.
    const QString longText(300, u'x');
    // The file is written in the ANSI encoding Language reads. Its section name "[nc]" and key
    // "Sender" are in other cases than asked for, a "[Other]" section and a "[Later]" section hold
    // keys that must not be taken, and one line is a comment.
    const QString file = dir.write(
        QStringLiteral("english.ini"),
        AnsiText::encode(
            QStringLiteral("[Other]\nsender=wrong\n[nc]\n; a comment\nSender = From: \nsendtime=\"  sent at \"\n"
                           "termisucc=%s was ended.\nlong=") +
            longText + QStringLiteral("\n[Later]\ntype1=no\n")));
    const Language language(file);
    // The blanks around an unquoted value are trimmed.
    EXPECT_EQ(language.text(QStringLiteral("sender"), QStringLiteral("发件人：")), QStringLiteral("From:"));
    // Quotes keep the blanks inside them and are themselves dropped.
    EXPECT_EQ(language.text(QStringLiteral("sendtime"), QString()), QStringLiteral("  sent at "));
    EXPECT_EQ(language.text(QStringLiteral("termisucc"), QString()), QStringLiteral("%s was ended."));
    // Cut to MaxLength characters.
    EXPECT_EQ(language.text(QStringLiteral("long"), QString()).size(), Language::MaxLength);
    // type1 sits only in the section after NC, so the built-in text is used.
    EXPECT_EQ(language.text(QStringLiteral("type1"), QStringLiteral("上网")), QStringLiteral("上网"));

    // No file, or a file that is gone: every text is the built-in one.
    EXPECT_EQ(Language().text(QStringLiteral("sender"), QStringLiteral("发件人：")), QStringLiteral("发件人："));
    EXPECT_EQ(
        Language(dir.filePath(QStringLiteral("gone.ini"))).text(QStringLiteral("sender"), QStringLiteral("发件人：")),
        QStringLiteral("发件人："));
}

TEST(ClientIpc, OnlyRestrictingModesAndTheLockAreTakenFromOtherPrograms)
{
    ClientIpc ipc;
    QStringList modes;
    int locks = 0;
    QStringList urls;
    QObject::connect(&ipc, &ClientIpc::sessionModeRequested, [&](const QString& mode) { modes << mode; });
    QObject::connect(&ipc, &ClientIpc::lockRequested, [&] { ++locks; });
    QObject::connect(&ipc, &ClientIpc::urlReported, [&](const QString& url) { urls << url; });
    // Of these ten lines exactly one gives a session mode, one the lock and one an address; every
    // other line must be dropped without a signal.
    for (const char* line : {"5FCC 1", "5fcc 2", "5FCC 3", "5FCC 4", "5FCC 10", "5FCC x", "5FCC 7",
                             "COPYDATA http://a.example/", "COPYDATA", "OTHER 1"}) {
        ipc.handleLine(QString::fromUtf8(line));
    }
    EXPECT_EQ(modes, QStringList{QStringLiteral("没开始")});
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(urls, QStringList{QStringLiteral("http://a.example/")});
}

TEST(ClientIpc, MessagesArriveThroughTheDataFoldersSocket)
{
    test::TempDir dir;
    ClientIpc ipc;
    // The socket's name comes from the data folder, so the sender below finds it through the same
    // folder.
    ASSERT_TRUE(ipc.listen(dir.path()));
    int locks = 0;
    QObject::connect(&ipc, &ClientIpc::lockRequested, [&] { ++locks; });
    QLocalSocket socket;
    socket.connectToServer(ClientIpc::socketName(dir.path()));
    ASSERT_TRUE(socket.waitForConnected(2000));
    // A line ending in a newline; the lock signal comes through the event loop, hence the wait.
    socket.write("5FCC 10\n");
    socket.flush();
    EXPECT_TRUE(test::waitUntil([&] { return locks == 1; }, 3000));
    // Only this user may connect.
    EXPECT_EQ(QFileInfo(ClientIpc::socketName(dir.path())).permissions() & (QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}
