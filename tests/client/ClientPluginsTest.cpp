// Client's plug-ins, with real libraries built from tests/client/plugins and
// copied into a plug-in folder of the test's own.
#include "client/ClientPlugins.h"

#include "client/Language.h"
#include "client/PluginMenu.h"
#include "common/AnsiText.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <deque>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace brenvik;

namespace {

// The title the title callback returns; AnEntryWithoutOnMenuClickGivesTheErrorText expects it as
// the second argument of the error signal.
const QString AppTitle = QStringLiteral("网络管理客户端");

// The start menu as the window keeps it.
class FakeMenu : public PluginMenu
{
public:
    // One record per addEntry call, kept so tests can look up the entry a plug-in got and compare
    // what was asked for.
    struct Added
    {
        // Set from the deque's size after insertion, so the first entry is 101, the second 102,
        // and so on; it is also the id menuClick and setCaption take.
        int id = 0;
        QImage picture;
        int requested = 0;
        // Empty until setCaption is called with this entry's id.
        QString caption;
    };

    // Appends to a deque, whose elements keep their addresses when more are appended, so the entry
    // pointer handed back stays valid for every later call.
    Entry addEntry(const QImage& picture, int position) override
    {
        Added& added = m_added.emplace_back();
        // Example: with two entries already added, the third gets 100 + 3 = 103.
        added.id = 100 + static_cast<int>(m_added.size());
        added.picture = picture;
        added.requested = position;
        // The two pointers returned are the same addresses handles() prints, which lets a test
        // match the text a plug-in logged for SetMenuHandle.
        return {&m_startMenu, &added, position, added.id};
    }
    void setCaption(int id, const QString& caption) override
    {
        // Every entry with that id is updated; an id never handed out changes nothing.
        for (Added& added : m_added) {
            if (added.id == id) {
                added.caption = caption;
            }
        }
    }

    const std::deque<Added>& added() const { return m_added; }
    // The entry whose caption names the library file.
    const Added* byFile(const QString& file) const
    {
        // Only a caption that is exactly the prefix followed by the file name matches; the first
        // match is returned, or null when none does.
        for (const Added& added : m_added) {
            if (added.caption == QStringLiteral("菜单:") + file) {
                return &added;
            }
        }
        return nullptr;
    }
    // How a plug-in logs the handles of this entry.
    QString handles(const Added& added) const
    {
        // Prints the address of m_startMenu and of the record in the same format as the plug-in's
        // log line, e.g. "0x7ffd… 0x55e…".
        return QString::asprintf("%p %p", static_cast<const void*>(&m_startMenu), static_cast<const void*>(&added));
    }

private:
    // Only its address is used, as the start menu handle; its value is never read.
    int m_startMenu = 0;
    std::deque<Added> m_added;
};

class ClientPluginsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plug-in folder lives inside the test's own temporary folder, so each test starts
        // with it empty.
        m_folder = m_dir.filePath(QStringLiteral("plugins"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
        // The mode is set explicitly rather than left to the umask, because a group-writable
        // folder makes every plug-in be refused.
        QFile::setPermissions(m_folder, Mode755);
        m_log = m_dir.filePath(QStringLiteral("calls.log"));
        // Exported before any plug-in is loaded, so every library appends its calls to this test's
        // own log file.
        qputenv("BRENVIK_TEST_PLUGIN_LOG", QFile::encodeName(m_log));
        m_plugins = makePlugins();
    }
    void TearDown() override
    {
        // The plug-ins are destroyed before the variable is removed, the reverse of the order
        // SetUp used.
        m_plugins.reset();
        qunsetenv("BRENVIK_TEST_PLUGIN_LOG");
    }

    std::unique_ptr<ClientPlugins> makePlugins()
    {
        // Every instance in these tests gets the same language object, folder and title callback.
        return std::make_unique<ClientPlugins>(m_language, m_folder, [] { return AppTitle; });
    }

    // Copies a built plug-in to a path relative to the plug-in folder (or an
    // absolute path), with the modes an installer gives it.
    QString install(const char* built, const QString& to)
    {
        // A relative path resolves against the plug-in folder, and an absolute one is kept as
        // given, so "../menu.so" lands in the temporary folder itself.
        const QString target = QDir(m_folder).absoluteFilePath(to);
        // Creates parent folders such as "tools" or the outside folder when needed.
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite an existing file, so any older copy is removed first.
        QFile::remove(target);
        // A failed copy is reported with the target path, but the helper still returns the target
        // so the test carries on.
        EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(built), target)) << target.toStdString();
        // The mode is set explicitly because the loader refuses a library that group or others can
        // write.
        QFile::setPermissions(target, Mode755);
        return target;
    }

    // The calls a library (by its file name) logged, oldest first.
    QStringList calls(const QString& file) const
    {
        QFile log(m_log);
        QStringList result;
        // No log file means no library logged anything, which gives an empty list.
        if (!log.open(QIODevice::ReadOnly)) {
            return result;
        }
        // The space keeps lines of one file from matching a file whose name merely starts the
        // same; for example "v22.so GetForVersion" yields "GetForVersion".
        const QString prefix = file + u' ';
        // SkipEmptyParts drops the empty piece after the final newline.
        const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            if (line.startsWith(prefix)) {
                result.append(line.mid(prefix.size()));
            }
        }
        return result;
    }
    QStringList allCalls() const
    {
        QFile log(m_log);
        // Unlike calls(), lines are kept whole with their file names, for checks that nothing at
        // all was logged.
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                             : QStringList();
    }
    // Keeps every call that mentions OnUserListChange, with its arguments.
    static QStringList peerCalls(const QStringList& calls) { return calls.filter(QStringLiteral("OnUserListChange")); }

    // rwxr-xr-x: no write bit for group or others, which is the mode a library needs in order to
    // be loaded.
    static constexpr QFile::Permissions Mode755 = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::ExeOther;

    test::TempDir m_dir;
    QString m_folder;
    QString m_log;
    // Starts without a language file, so messages come in their built-in Chinese text until a test
    // loads one.
    Language m_language;
    FakeMenu m_menu;
    // Held by pointer so a test can destroy it mid-test to check that its libraries are unloaded.
    std::unique_ptr<ClientPlugins> m_plugins;
};

TEST_F(ClientPluginsTest, Versions21And23LoadAnd22IsRefusedAsNotForClients)
{
    install(TEST_PLUGIN_MENU, QStringLiteral("v21.so"));
    install(TEST_PLUGIN_V22, QStringLiteral("v22.so"));
    install(TEST_PLUGIN_MESSAGE, QStringLiteral("v23.so"));

    // Each listing is a name and a path; load returns one message per plug-in that did not start.
    const QStringList messages = m_plugins->load({{QStringLiteral("二一"), QStringLiteral("v21.so")},
                                                  {QStringLiteral("二二"), QStringLiteral("v22.so")},
                                                  {QStringLiteral("二三"), QStringLiteral("v23.so")}},
                                                 m_menu);

    EXPECT_EQ(messages, QStringList{QStringLiteral("\"二二\"不是为客户机版设计的插件")});
    // The started list holds listing names in listing order, without the refused one.
    EXPECT_EQ(m_plugins->started(), (QStringList{QStringLiteral("二一"), QStringLiteral("二三")}));
    // The refused library only ever got GetForVersion, so nothing past the version check ran.
    EXPECT_EQ(calls(QStringLiteral("v22.so")), QStringList{QStringLiteral("GetForVersion")});
    EXPECT_TRUE(calls(QStringLiteral("v21.so")).contains(QStringLiteral("DllExec")));
    EXPECT_TRUE(calls(QStringLiteral("v23.so")).contains(QStringLiteral("DllExec")));
}

TEST_F(ClientPluginsTest, EachCheckStopsThePluginAtItsStepWithItsMessage)
{
    struct Case
    {
        const char* built;         // null: no such file
        QByteArray notALibrary;    // written instead of a library when not empty
        QString message;           // with the name "插件"
        QStringList callsExpected; // what the library got, SetMenuHandle's handles left out
        // Whether one menu entry is left behind after the failure.
        bool entry;
    };
    // The two calls every case past the version and kind checks has logged.
    const QStringList versionAndKind{QStringLiteral("GetForVersion"), QStringLiteral("PlugStyler")};
    const std::vector<Case> cases{
        {nullptr, {}, QStringLiteral("装载插件:\"插件\"失败"), {}, false},
        {nullptr, "not a library", QStringLiteral("装载插件:\"插件\"失败"), {}, false},
        {TEST_PLUGIN_NO_VERSION, {}, QStringLiteral("\"插件\"不是一个合法的插件"), {}, false},
        {TEST_PLUGIN_NO_STYLER,
         {},
         QStringLiteral("Can't found function \"PlugStyler\" in \"插件\""),
         {QStringLiteral("GetForVersion")},
         false},
        {TEST_PLUGIN_NO_MENU_HANDLE, {}, QStringLiteral("error on pass\"插件\" menu handle"), versionAndKind, false},
        {TEST_PLUGIN_NO_SEND_METHED,
         {},
         QStringLiteral("Can't pass message handle to \"插件\""),
         versionAndKind,
         false},
        // The entry stays although the plug-in is not started.
        {TEST_PLUGIN_NO_DLLEXEC,
         {},
         QStringLiteral("Can't load \"插件\""),
         versionAndKind + QStringList{QStringLiteral("MenuBitMap"), QStringLiteral("SetMenuHandle")},
         true},
    };
    // A distinct file name per case keeps the log lines of earlier cases out of this case's
    // calls().
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " " + (c.built ? c.built : "(no library)"));
        const QString file = QStringLiteral("plugin%1.so").arg(++number);
        if (c.built != nullptr) {
            install(c.built, file);
        } else if (!c.notALibrary.isEmpty()) {
            // Relative to the temporary folder, so this puts the non-library file in the plug-in
            // folder.
            m_dir.write(QStringLiteral("plugins/") + file, c.notALibrary);
        }
        // A new menu and a new instance per case, so entries and started plug-ins never carry over
        // between cases.
        FakeMenu menu;
        ClientPlugins plugins(m_language, m_folder, [] { return AppTitle; });

        EXPECT_EQ(plugins.load({{QStringLiteral("插件"), file}}, menu), QStringList{c.message});

        QStringList got = calls(file);
        for (QString& call : got) {
            // Keeps only the first word of each line, which drops the handles SetMenuHandle logs.
            call = call.section(u' ', 0, 0);
        }
        EXPECT_EQ(got, c.callsExpected);
        // Only the case without DllExec keeps an entry: its menu was set up before the start step
        // failed.
        EXPECT_EQ(menu.added().size(), c.entry ? 1u : 0u);
        EXPECT_TRUE(plugins.started().isEmpty());
    }
}

TEST_F(ClientPluginsTest, MenuPluginsGetAnEntryAndMessagePluginsThePeerChanges)
{
    install(TEST_PLUGIN_MENU, QStringLiteral("menu.so"));
    install(TEST_PLUGIN_MESSAGE, QStringLiteral("message.so"));
    install(TEST_PLUGIN_BOTH, QStringLiteral("both.so"));

    EXPECT_TRUE(m_plugins
                    ->load({{QStringLiteral("菜单"), QStringLiteral("menu.so")},
                            {QStringLiteral("消息"), QStringLiteral("message.so")},
                            {QStringLiteral("两者"), QStringLiteral("both.so")}},
                           m_menu)
                    .isEmpty());
    // The peer list reaches the plug-ins later, so the test polls until both.so has logged it
    // before reading any log.
    m_plugins->peersChanged({QStringLiteral("PC01"), QStringLiteral("网吧02")});
    ASSERT_TRUE(test::waitUntil([&] { return !peerCalls(calls(QStringLiteral("both.so"))).isEmpty(); }));

    struct Case
    {
        QString file;
        bool entry;
        bool toldOfPeers;
    };
    // menu.so gets only an entry, message.so only the peers, and both.so both.
    for (const Case& c : {Case{QStringLiteral("menu.so"), true, false}, Case{QStringLiteral("message.so"), false, true},
                          Case{QStringLiteral("both.so"), true, true}}) {
        SCOPED_TRACE(c.file.toStdString());
        const QStringList got = calls(c.file);
        const FakeMenu::Added* entry = m_menu.byFile(c.file);
        ASSERT_EQ(entry != nullptr, c.entry);
        if (c.entry) {
            // Every entry asks for ClientPlugins::MenuPosition, whatever its order in the listing.
            EXPECT_EQ(entry->requested, ClientPlugins::MenuPosition);
            // The plug-in must have been given this entry's own two handles followed by 5.
            EXPECT_TRUE(got.contains(QStringLiteral("SetMenuHandle ") + m_menu.handles(*entry) + QStringLiteral(" 5")));
        }
        // Only plug-ins that are told of peers are expected to get SetSendMethed, with these zero
        // arguments.
        EXPECT_EQ(got.contains(QStringLiteral("SetSendMethed 0 0 0")), c.toldOfPeers);
        // Each such plug-in gets exactly one call, with the names joined by commas.
        EXPECT_EQ(peerCalls(got),
                  c.toldOfPeers ? QStringList{QStringLiteral("OnUserListChange PC01,网吧02")} : QStringList());
    }
    // Only menu.so and both.so add entries.
    EXPECT_EQ(m_menu.added().size(), 2u);
}

TEST_F(ClientPluginsTest, TheTopLeftColourOfThePictureIsTransparent)
{
    install(TEST_PLUGIN_MENU, QStringLiteral("png.so"));
    install(TEST_PLUGIN_BOTH, QStringLiteral("bmp.so"));
    // The file names are only labels; the two libraries are the menu and both builds.
    m_plugins->load(
        {{QStringLiteral("PNG"), QStringLiteral("png.so")}, {QStringLiteral("BMP"), QStringLiteral("bmp.so")}}, m_menu);

    for (const QString& file : {QStringLiteral("png.so"), QStringLiteral("bmp.so")}) {
        SCOPED_TRACE(file.toStdString());
        const FakeMenu::Added* entry = m_menu.byFile(file);
        ASSERT_NE(entry, nullptr);
        const QImage& picture = entry->picture;
        ASSERT_EQ(picture.size(), QSize(4, 4));
        // The top-left pixel and the bottom-right one are expected to be fully transparent.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(3, 3)), 0);
        // qRgb has alpha 255, so these pixels must stay fully opaque with their own colours.
        EXPECT_EQ(picture.pixel(1, 0), qRgb(255, 0, 0));
        EXPECT_EQ(picture.pixel(2, 2), qRgb(0, 160, 0));
    }
}

TEST_F(ClientPluginsTest, AfterAFailingPluginEachEntryCallsItsOwnLibraryAndNeverOneNotStarted)
{
    install(TEST_PLUGIN_NO_DLLEXEC, QStringLiteral("broken.so"));
    install(TEST_PLUGIN_V22, QStringLiteral("old.so"));
    install(TEST_PLUGIN_MENU, QStringLiteral("good.so"));
    m_plugins->load({{QStringLiteral("坏"), QStringLiteral("broken.so")},
                     {QStringLiteral("旧"), QStringLiteral("old.so")},
                     {QStringLiteral("好"), QStringLiteral("good.so")}},
                    m_menu);
    // The spy is attached after load, so it records only errors raised by the clicks.
    QSignalSpy errors(m_plugins.get(), &ClientPlugins::error);
    const FakeMenu::Added* good = m_menu.byFile(QStringLiteral("good.so"));
    // broken.so has an entry even though it never started, because it failed only at DllExec.
    const FakeMenu::Added* broken = m_menu.byFile(QStringLiteral("broken.so"));
    ASSERT_NE(good, nullptr);
    ASSERT_NE(broken, nullptr);

    EXPECT_EQ(m_plugins->menuClick(good->id), ClientPlugins::Click::Called);
    EXPECT_EQ(calls(QStringLiteral("good.so")).constLast(), QStringLiteral("OnMenuClick"));

    // The entry of a plug-in that never started gives NotStarted, and an id no entry has gives
    // UnknownEntry; neither calls any library.
    EXPECT_EQ(m_plugins->menuClick(broken->id), ClientPlugins::Click::NotStarted);
    EXPECT_EQ(m_plugins->menuClick(-7), ClientPlugins::Click::UnknownEntry);
    EXPECT_FALSE(calls(QStringLiteral("broken.so")).contains(QStringLiteral("OnMenuClick")));
    // Exactly one click reached good.so, so the click on broken's entry was not passed to the next
    // library.
    EXPECT_EQ(calls(QStringLiteral("good.so")).filter(QStringLiteral("OnMenuClick")).size(), 1);
    // NotStarted and UnknownEntry are returned quietly, without the error signal.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ClientPluginsTest, AnEntryWithoutOnMenuClickGivesTheErrorText)
{
    install(TEST_PLUGIN_NO_MENU_CLICK, QStringLiteral("mute.so"));
    m_plugins->load({{QStringLiteral("哑"), QStringLiteral("mute.so")}}, m_menu);
    QSignalSpy errors(m_plugins.get(), &ClientPlugins::error);
    ASSERT_EQ(m_menu.added().size(), 1u);

    // The plug-in loaded and has an entry, but lacks OnMenuClick, so the click gives NoHandler.
    EXPECT_EQ(m_plugins->menuClick(m_menu.added().front().id), ClientPlugins::Click::NoHandler);

    ASSERT_EQ(errors.size(), 1);
    // The error signal carries the text first and the window title second.
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("没有找到插件的OnMenuClick事件."));
    EXPECT_EQ(errors.at(0).at(1).toString(), AppTitle);
}

TEST_F(ClientPluginsTest, TheListComesFromTheSettingsInTheirOrderAndAnEmptyKeyLoadsNothing)
{
    install(TEST_PLUGIN_MENU, QStringLiteral("menu.so"));
    install(TEST_PLUGIN_MESSAGE, QStringLiteral("message.so"));
    Registry registry(m_dir.filePath(QStringLiteral("registry.ini")));
    const QString key = RegistryKeys::client() + QStringLiteral("\\插件");
    ASSERT_TRUE(registry.createKey(key));

    // An existing but empty key gives no listings, and loading from it starts nothing and opens no
    // library, so the log stays empty.
    EXPECT_TRUE(ClientPlugins::listings(registry).isEmpty());
    EXPECT_TRUE(m_plugins->load(registry, m_menu).isEmpty());
    EXPECT_TRUE(m_menu.added().empty());
    EXPECT_TRUE(m_plugins->started().isEmpty());
    EXPECT_TRUE(allCalls().isEmpty());

    // The names are not checked against the order they were written in; the listings must follow
    // whatever order valueNames gives.
    registry.writeText(key, QStringLiteral("消息"), QStringLiteral("message.so"));
    registry.writeText(key, QStringLiteral("Menu"), QStringLiteral("menu.so"));
    const QList<ClientPlugins::Listing> listed = ClientPlugins::listings(registry);
    ASSERT_EQ(listed.size(), 2);
    const QStringList names = registry.valueNames(key);
    for (int i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].name, names[i]);
        EXPECT_EQ(listed[i].path, registry.readText(key, names[i], QString()));
    }
    // A fresh instance loads from the filled key and starts both plug-ins under their value names
    // in that same order.
    ClientPlugins fresh(m_language, m_folder, [] { return AppTitle; });
    EXPECT_TRUE(fresh.load(registry, m_menu).isEmpty());
    EXPECT_EQ(fresh.started(), names);
}

TEST_F(ClientPluginsTest, OnlyLibrariesInsideThePluginFolderThatOthersCannotWriteAreLoaded)
{
    // A sibling of the plug-in folder inside the temporary folder, used for libraries that lie
    // outside it.
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    struct Case
    {
        const char* what;
        std::function<QString()> prepare; // installs and gives the value's text
        bool loads;
    };
    // Gives a prepare step that installs the library and then adds one write bit to its 755 mode.
    const auto withMode = [this](QFile::Permissions extra) {
        return [this, extra] {
            const QString file = install(TEST_PLUGIN_MENU, QStringLiteral("menu.so"));
            QFile::setPermissions(file, Mode755 | extra);
            return QStringLiteral("menu.so");
        };
    };
    const std::vector<Case> cases{
        {"a bare file name",
         [this] { return QFileInfo(install(TEST_PLUGIN_MENU, QStringLiteral("menu.so"))).fileName(); }, true},
        {"an absolute path inside", [this] { return install(TEST_PLUGIN_MENU, QStringLiteral("menu.so")); }, true},
        {"a path into a subfolder",
         [this] {
             install(TEST_PLUGIN_MENU, QStringLiteral("tools/menu.so"));
             // The subfolder's mode is set explicitly so that the umask cannot make it
             // group-writable.
             QFile::setPermissions(QDir(m_folder).filePath(QStringLiteral("tools")), Mode755);
             return QStringLiteral("tools/menu.so");
         },
         true},
        {"an absolute path outside",
         [this, outside] { return install(TEST_PLUGIN_MENU, outside + QStringLiteral("/menu.so")); }, false},
        {"a path up out of the folder",
         [this] {
             // This resolves to the temporary folder itself; that copy is removed at the start of
             // each case.
             install(TEST_PLUGIN_MENU, QStringLiteral("../menu.so"));
             return QStringLiteral("../menu.so");
         },
         false},
        {"a link inside to a library outside",
         [this, outside] {
             const QString target = install(TEST_PLUGIN_MENU, outside + QStringLiteral("/menu.so"));
             // The name inside the folder is a symbolic link, and the case expects refusal because
             // its target lies outside.
             QFile::link(target, QDir(m_folder).filePath(QStringLiteral("menu.so")));
             return QStringLiteral("menu.so");
         },
         false},
        {"a Windows path", [] { return QStringLiteral("C:\\Program Files\\Brenvik\\menu.so"); }, false},
        {"an empty text", [] { return QString(); }, false},
        {"a group-writable library", withMode(QFile::WriteGroup), false},
        {"a world-writable library", withMode(QFile::WriteOther), false},
        {"a group-writable folder",
         [this] {
             install(TEST_PLUGIN_MENU, QStringLiteral("menu.so"));
             QFile::setPermissions(m_folder, Mode755 | QFile::WriteGroup);
             return QStringLiteral("menu.so");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty plug-in folder with mode 755, since the group-writable
        // folder case changes it.
        QDir(m_folder).removeRecursively();
        QDir(outside).removeRecursively();
        QFile::remove(m_dir.filePath(QStringLiteral("menu.so")));
        // The log is removed so that allCalls shows only this case.
        QFile::remove(m_log);
        QDir().mkpath(m_folder);
        QFile::setPermissions(m_folder, Mode755);
        const QString value = c.prepare();
        FakeMenu menu;
        ClientPlugins plugins(m_language, m_folder, [] { return AppTitle; });

        const QStringList messages = plugins.load({{QStringLiteral("插件"), value}}, menu);

        if (c.loads) {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(plugins.started(), QStringList{QStringLiteral("插件")});
        } else {
            // Every refused path gives the same message as a missing file, logs no call and adds
            // no entry.
            EXPECT_EQ(messages, QStringList{QStringLiteral("装载插件:\"插件\"失败")});
            EXPECT_TRUE(allCalls().isEmpty());
            EXPECT_TRUE(menu.added().empty());
        }
    }
}

TEST_F(ClientPluginsTest, TheTwelfthPluginThatWouldStartIsRefused)
{
    QList<ClientPlugins::Listing> listed;
    for (int i = 1; i <= 12; ++i) {
        // Names run p01.so to p12.so.
        const QString file = QStringLiteral("p%1.so").arg(i, 2, 10, QLatin1Char('0'));
        install(TEST_PLUGIN_MESSAGE, file);
        listed.append({QStringLiteral("插件%1").arg(i), file});
        // One that fails does not count.
        if (i == 6) {
            install(TEST_PLUGIN_V22, QStringLiteral("old.so"));
            listed.append({QStringLiteral("旧"), QStringLiteral("old.so")});
        }
    }

    // The refused old.so does not count toward the limit, so p01 to p11 start and p12 is the
    // twelfth that would start.
    const QStringList messages = m_plugins->load(listed, m_menu);

    // Messages keep listing order: the refusal of old.so first, then the limit.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("\"旧\"不是为客户机版设计的插件"),
                                     QStringLiteral("最多只能装载11个插件，\"插件12\"没有装载")}));
    EXPECT_EQ(m_plugins->started().size(), ClientPlugins::MaxLoaded);
    EXPECT_FALSE(m_plugins->started().contains(QStringLiteral("插件12")));
    EXPECT_TRUE(calls(QStringLiteral("p11.so")).contains(QStringLiteral("DllExec")));
    // The library over the limit logged nothing at all, so it was turned away before any call into
    // it.
    EXPECT_TRUE(calls(QStringLiteral("p12.so")).isEmpty());
}

TEST_F(ClientPluginsTest, ChangesInARowReachThePluginOnceWithTheLastList)
{
    install(TEST_PLUGIN_MESSAGE, QStringLiteral("message.so"));
    m_plugins->load({{QStringLiteral("消息"), QStringLiteral("message.so")}}, m_menu);

    QStringList peers;
    // Each change passes a list one longer than the one before, from 1 name up to 30.
    for (int i = 1; i <= 30; ++i) {
        peers.append(QStringLiteral("PC%1").arg(i));
        m_plugins->peersChanged(peers);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !peerCalls(calls(QStringLiteral("message.so"))).isEmpty(); }));
    // Nothing of the burst is left to come.
    test::pump(5 * ClientPlugins::PeerDelayMs);
    // The whole burst arrives as one call carrying all 30 names.
    EXPECT_EQ(peerCalls(calls(QStringLiteral("message.so"))),
              QStringList{QStringLiteral("OnUserListChange ") + peers.join(u',')});

    // A later change is told too; an empty list as well.
    m_plugins->peersChanged({});
    ASSERT_TRUE(test::waitUntil([&] { return peerCalls(calls(QStringLiteral("message.so"))).size() == 2; }));
    // An empty list gives the call name with nothing after it.
    EXPECT_EQ(peerCalls(calls(QStringLiteral("message.so"))).constLast(), QStringLiteral("OnUserListChange"));
}

TEST_F(ClientPluginsTest, AMessagePluginWithoutOnUserListChangeStopsTheRestWithAnError)
{
    install(TEST_PLUGIN_MESSAGE, QStringLiteral("first.so"));
    install(TEST_PLUGIN_NO_USER_LIST, QStringLiteral("deaf.so"));
    install(TEST_PLUGIN_BOTH, QStringLiteral("last.so"));
    m_plugins->load({{QStringLiteral("一"), QStringLiteral("first.so")},
                     {QStringLiteral("二"), QStringLiteral("deaf.so")},
                     {QStringLiteral("三"), QStringLiteral("last.so")}},
                    m_menu);
    // A message plug-in without OnUserListChange still starts; it is caught only when peers
    // change.
    ASSERT_EQ(m_plugins->started().size(), 3);
    QSignalSpy errors(m_plugins.get(), &ClientPlugins::error);

    m_plugins->peersChanged({QStringLiteral("PC01")});

    ASSERT_TRUE(test::waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors.at(0).at(0).toString(),
              QStringLiteral("插件\"二\"没有OnUserListChange函数，不再通知其余的插件。"));
    // This error uses a fixed title, not the one AppTitle's callback gives.
    EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Tessu发现了严重错误"));
    // The plug-in listed before the deaf one was told, and the one after it was not.
    EXPECT_EQ(peerCalls(calls(QStringLiteral("first.so"))), QStringList{QStringLiteral("OnUserListChange PC01")});
    EXPECT_TRUE(peerCalls(calls(QStringLiteral("last.so"))).isEmpty());
}

TEST_F(ClientPluginsTest, MessagesWithAKeyTakeTheLanguagesText)
{
    m_dir.write(QStringLiteral("lang.ini"),
                AnsiText::encode(QStringLiteral("[NC]\r\nloadplugerr=无法装载%s\r\nvererr2=%s版本不对\r\n")));
    m_language.load(m_dir.filePath(QStringLiteral("lang.ini")));
    install(TEST_PLUGIN_V22, QStringLiteral("old.so"));

    // missing.so is never installed, so it gives the loading-failure text; both messages take the
    // language's wording with the listing name in place of %s.
    EXPECT_EQ(m_plugins->load({{QStringLiteral("旧"), QStringLiteral("old.so")},
                               {QStringLiteral("无"), QStringLiteral("missing.so")}},
                              m_menu),
              (QStringList{QStringLiteral("旧版本不对"), QStringLiteral("无法装载无")}));
}

TEST_F(ClientPluginsTest, EveryLoadedLibraryIsUnloadedAtTheEnd)
{
    const QString started = install(TEST_PLUGIN_MENU, QStringLiteral("menu.so"));
    const QString refused = install(TEST_PLUGIN_V22, QStringLiteral("old.so"));
    m_plugins->load(
        {{QStringLiteral("菜单"), QStringLiteral("menu.so")}, {QStringLiteral("旧"), QStringLiteral("old.so")}},
        m_menu);
    const auto resident = [](const QString& file) {
        // With RTLD_NOLOAD, dlopen returns a handle only when the library is already loaded, and
        // never loads it.
        void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle != nullptr) {
            // That lookup raised the library's reference count, so it is dropped again here to
            // leave it as it was.
            dlclose(handle);
        }
        return handle != nullptr;
    };
    EXPECT_TRUE(resident(started));
    // The refused library is loaded too, since it was opened to ask its version.
    EXPECT_TRUE(resident(refused));

    // Destroying the instance must unload every library it opened, started or refused.
    m_plugins.reset();

    EXPECT_FALSE(resident(started));
    EXPECT_FALSE(resident(refused));
}

} // namespace
