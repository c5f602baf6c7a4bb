// Setwell: the defaults it guarantees, "--import" run as the real program,
// and the window driven through its controls (what "确定" writes, and that a
// mismatched password pair or "取消" writes nothing).
#include "client/ClientSettings.h"
#include "common/DataFolder.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"
#include "common/net/RoomKeys.h"
#include "setwell/SetwellDefaults.h"
#include "setwell/TfrmSetwell.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/support/EnrolledRoom.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace brenvik {
namespace {

// The enrolment file Server writes for PC01 of a room with these keys.
RoomKeys pcEnrolment(const RoomKeys& server)
{
    // Builds a room with the one PC "PC01" from the given server keys and returns that PC's share,
    // which is what an enrolment file for PC01 holds. The window test later expects its enrolment
    // label to name "PC01".
    return test::EnrolledRoom({QStringLiteral("PC01")}, server).pc(QStringLiteral("PC01"));
}

// Turns a UTF-8 literal into a QString. Most registry names and expected texts in these tests are
// Chinese, so every literal goes through here.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Every Client value these tests write or read sits under this one registry key.
const QString Key = RegistryKeys::client();

// ---------------------------------------------------------------------------
// The defaults

TEST(SetwellDefaults, AnEmptyRegistryGetsEveryValueClientNeeds)
{
    // Each test gets its own temporary data folder, so the registry file starts absent and no test
    // sees another's values.
    test::TempDir dir;
    Registry registry(DataFolder::registryFile(dir.path()));
    // writeMissing reports ok or an error text, plus the names it actually added, in the order it
    // added them.
    const SetwellDefaults::Written written = SetwellDefaults::writeMissing(registry);
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    // The order here matters: the EXPECT_EQ below compares written.names as a list. The stored
    // names are compared only after sorting, because valueNames need not return them in that
    // order.
    const QStringList expected = {s("启动设置程序?"), s("快速启动工具栏"), s("CIH自动预警"),  s("SendMsg"),
                                  s("AutoMode"),      s("vLockMenu"),      s("ShowShutDown"), s("开机就锁定"),
                                  s("无界面模式"),    s("ShowHomePage"),   s("LPort"),        s("RPort"),
                                  s("保存到服务器"),  s("单击使用模式"),   s("HideGame")};
    EXPECT_EQ(written.names, expected);
    // The registry must hold exactly these names. In particular it holds no password values, so a
    // fresh PC starts with every password unset.
    QStringList stored = registry.valueNames(Key);
    stored.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    // No password and nothing else.
    EXPECT_EQ(stored, sortedExpected);
    // The set-up flag is stored as the text "Yes", which is what setUpDone on the reread registry
    // accepts.
    EXPECT_EQ(registry.readText(Key, s("启动设置程序?")), std::optional<QString>(s("Yes")));

    // What Client reads from a file on disk, values read without a fallback included.
    const Registry reread(DataFolder::registryFile(dir.path()));
    // A second Registry reads the same file back from disk. This proves the defaults reached the
    // file and did not stay only in the first object's memory.
    EXPECT_TRUE(ClientSettings::setUpDone(reread));
    EXPECT_EQ(reread.readBool(Key, s("快速启动工具栏")), std::optional<bool>(true));
    EXPECT_EQ(reread.readBool(Key, s("CIH自动预警")), std::optional<bool>(false));
    const ClientSettings settings = ClientSettings::load(reread);
    EXPECT_TRUE(settings.quickLaunch);
    EXPECT_FALSE(settings.hideDocuments);
    EXPECT_FALSE(settings.sendDisabled);
    EXPECT_TRUE(settings.autoMode);
    EXPECT_FALSE(settings.hideLockEntry);
    EXPECT_FALSE(settings.showShutDown);
    EXPECT_EQ(settings.lockAtStart, std::optional<bool>(true));
    EXPECT_FALSE(settings.headless);
    EXPECT_FALSE(settings.showHomePage);
    EXPECT_EQ(settings.localPort, 11011);
    EXPECT_EQ(settings.remotePort, 11011);
    EXPECT_FALSE(settings.reportToServer);
    EXPECT_FALSE(settings.doubleClickMode);
    EXPECT_EQ(settings.gamesShown, std::optional<bool>(true));
    // Language, the visit-disk password and the unlock password get no default. They are read back
    // as absent or empty.
    EXPECT_FALSE(settings.language.has_value());
    EXPECT_FALSE(settings.visitDiskPasswordSet);
    EXPECT_TRUE(settings.unlockPassword.isEmpty());

    // A second run finds nothing missing.
    const SetwellDefaults::Written again = SetwellDefaults::writeMissing(registry);
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(again.names.isEmpty());
}

// Each value written below would be replaced by its default if writeMissing overwrote existing
// values. Reading them back unchanged proves it only ever fills gaps.
TEST(SetwellDefaults, ValuesThatExistAreNeverChanged)
{
    test::TempDir dir;
    Registry registry(DataFolder::registryFile(dir.path()));
    // Every value the opposite of its default, some under another spelling
    // (names match without regard to case) or another type.
    registry.writeText(Key, s("启动设置程序?"), s("done long ago"));
    // Written as "autoMODE", this must still count as the existing "AutoMode", because names match
    // without regard to case. That is why the check below uses Qt::CaseInsensitive.
    registry.writeBool(Key, s("autoMODE"), false);
    registry.writeBool(Key, s("开机就锁定"), false);
    registry.writeBool(Key, s("HideGame"), false);
    registry.writeBool(Key, s("CIH自动预警"), true);
    registry.writeInteger(Key, s("LPort"), 12000);
    // A port stored as text that is not a number still counts as present. It must come back as the
    // same text, not be replaced by 11011.
    registry.writeText(Key, s("RPort"), s("not a number"));
    const QString unlock = PasswordHash::hash(s("pc"));
    registry.writeText(Key, s("计算机解锁密码"), unlock);
    // A value that writeMissing does not know about must survive as it is.
    registry.writeText(Key, s("?"), s("1"));

    const SetwellDefaults::Written written = SetwellDefaults::writeMissing(registry);
    ASSERT_TRUE(written.ok);
    for (const char* existing :
         {"启动设置程序?", "AutoMode", "开机就锁定", "HideGame", "CIH自动预警", "LPort", "RPort"}) {
        // None of the names that already existed may appear among the names that were written.
        EXPECT_FALSE(written.names.contains(s(existing), Qt::CaseInsensitive)) << existing;
    }
    // SendMsg was not written before the call, so it is the proof that the gaps around the
    // existing values were still filled.
    EXPECT_TRUE(written.names.contains(s("SendMsg")));

    const Registry reread(DataFolder::registryFile(dir.path()));
    EXPECT_EQ(reread.readText(Key, s("启动设置程序?")), std::optional<QString>(s("done long ago")));
    EXPECT_EQ(reread.readText(Key, s("RPort")), std::optional<QString>(s("not a number")));
    EXPECT_EQ(reread.readText(Key, s("计算机解锁密码")), std::optional<QString>(unlock));
    EXPECT_EQ(reread.readText(Key, s("?")), std::optional<QString>(s("1")));
    const ClientSettings settings = ClientSettings::load(reread);
    EXPECT_FALSE(settings.autoMode);
    // The two booleans stored as false stay false here, where the empty registry gave true for
    // both.
    EXPECT_EQ(settings.lockAtStart, std::optional<bool>(false));
    EXPECT_EQ(settings.gamesShown, std::optional<bool>(false));
    EXPECT_TRUE(settings.hideDocuments);
    // The stored 12000 wins over the 11011 default. quickLaunch was never written, so it still
    // gets its default, true.
    EXPECT_EQ(settings.localPort, 12000);
    EXPECT_TRUE(settings.quickLaunch);
}

// ---------------------------------------------------------------------------
// setwell --import, as a process

struct Outcome
{
    // Stays -1 when the process fails to end normally. Any exit-code check then fails, and err
    // says why.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with no display at all.
Outcome setwell(const QStringList& arguments)
{
    // Runs the SETWELL_PROGRAM build path as a child process, with stdout and stderr kept apart so
    // each can be checked on its own.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Clearing the platform and display variables leaves setwell no display, as on a PC set up
    // from a script. BRENVIK_HOME is cleared too, so a value in the test's own environment cannot
    // reach the program.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "BRENVIK_HOME"}) {
        environment.remove(QString::fromLatin1(name));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(SETWELL_PROGRAM), arguments);
    Outcome run;
    // Gives the program 60 seconds. If it hangs or crashes it is killed and waited for, so no
    // child outlives the test.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("setwell did not end normally");
        return run;
    }
    // Both outputs are trimmed, so a trailing newline does not count when a test counts the lines
    // of the output.
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

// The data folder given with --data-dir does not exist yet, so a successful import must create it
// along with the keys and the registry.
TEST(SetwellImport, EnrolsANewDataFolderWithoutADisplay)
{
    test::TempDir dir;
    const RoomKeys server = RoomKeys::generate();
    const QString enrolment = dir.filePath(s("cafe.enrol"));
    // saveEnrolment returns an error text, and an empty text means the file was written.
    ASSERT_TRUE(pcEnrolment(server).saveEnrolment(enrolment).isEmpty());
    // The folder does not exist yet.
    const QString client = dir.filePath(s("pc-07/client"));

    const Outcome run = setwell({s("--data-dir"), client, s("--import"), enrolment});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // No newline in the trimmed output means a successful import prints exactly one line, and that
    // line names the installed key file.
    EXPECT_EQ(run.out.count(u'\n'), 0) << run.out.toStdString();
    // The printed path uses the platform's native separators, so the expected path is converted
    // the same way before searching for it.
    EXPECT_TRUE(run.out.contains(QDir::toNativeSeparators(QDir(client).filePath(s("room.key")))))
        << run.out.toStdString();

    const RoomKeys::Loaded keys = RoomKeys::load(QDir(client).filePath(RoomKeys::fileName()));
    ASSERT_TRUE(keys.ok()) << keys.error().toStdString();
    EXPECT_EQ(keys->roomKey(), server.roomKey());
    EXPECT_EQ(keys->serverPublicKey(), server.serverPublicKey());
    // The installed keys hold the room key and the server's public key. They cannot sign, so a PC
    // never holds the server's signing key.
    EXPECT_FALSE(keys->canSign());

    const Registry registry(DataFolder::registryFile(client));
    EXPECT_TRUE(ClientSettings::setUpDone(registry));
    EXPECT_EQ(ClientSettings::load(registry).lockAtStart, std::optional<bool>(true));

    // Enrolling again (Server's keys were made anew) replaces the keys and
    // keeps the settings as they are.
    Registry(DataFolder::registryFile(client)).writeBool(Key, s("AutoMode"), false);
    // Fresh server keys and a second import into the same folder. The key file must hold the new
    // room key, and AutoMode, set to false just above, must stay false.
    const RoomKeys renewed = RoomKeys::generate();
    ASSERT_TRUE(pcEnrolment(renewed).saveEnrolment(enrolment).isEmpty());
    const Outcome again = setwell({s("--data-dir"), client, s("--import"), enrolment});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // The room key is compared with the renewed keys, not with the first ones, so this proves the
    // old key file was replaced.
    EXPECT_EQ(RoomKeys::load(QDir(client).filePath(RoomKeys::fileName()))->roomKey(), renewed.roomKey());
    EXPECT_FALSE(ClientSettings::load(Registry(DataFolder::registryFile(client))).autoMode);
}

TEST(SetwellImport, FailuresSayWhyAndLeaveTheFolderAlone)
{
    // Each case builds its own command line from a fresh folder. It names the exit code expected
    // and a piece of text that stderr must contain.
    struct Case
    {
        const char* what;
        std::function<QStringList(const test::TempDir&)> arguments;
        int exitCode;
        const char* saysOnError;
    };
    // The same folder name is used to build the arguments and, after the run, to check that
    // neither the key file nor the registry file appeared there.
    const auto client = [](const test::TempDir& dir) {
        return dir.filePath(s("client"));
    };
    // Exit code 2 goes with a command line that cannot be parsed (a missing argument, an unknown
    // option, or the option given without --import). Exit code 1 goes with a command line that
    // parses but cannot be carried out.
    const Case cases[] = {
        {"a file that is not an enrolment file",
         [&](const test::TempDir& dir) {
             return QStringList{s("--data-dir"), client(dir), s("--import"),
                                dir.write(s("notes.txt"), "room is not a key\n")};
         },
         1, "notes.txt"},
        {"an enrolment file that does not exist",
         [&](const test::TempDir& dir) {
             return QStringList{s("--data-dir"), client(dir), s("--import"), dir.filePath(s("missing.enrol"))};
         },
         1, "missing.enrol"},
        {"an enrolment file from before each PC had its own key",
         [&](const test::TempDir& dir) {
             RoomKeys::generate().saveEnrolment(dir.filePath(s("old.enrol")), {});
             return QStringList{s("--data-dir"), client(dir), s("--import"), dir.filePath(s("old.enrol"))};
         },
         1, "--computer"},
        {"a data folder that cannot be made",
         [](const test::TempDir& dir) {
             pcEnrolment(RoomKeys::generate()).saveEnrolment(dir.filePath(s("cafe.enrol")));
             // The data folder is asked for under a plain file, so it cannot be created. The error
             // must name that file.
             return QStringList{s("--data-dir"), dir.write(s("plain-file"), "x") + s("/client"), s("--import"),
                                dir.filePath(s("cafe.enrol"))};
         },
         1, "plain-file"},
        {"--import without its file",
         [&](const test::TempDir& dir) {
             return QStringList{s("--data-dir"), client(dir), s("--import")};
         },
         2, "import"},
        {"an unknown option",
         [&](const test::TempDir& dir) {
             // The unknown option is rejected with 2 before the import file "x" is even looked at.
             return QStringList{s("--data-dir"), client(dir), s("--import"), s("x"), s("--frobnicate")};
         },
         2, "frobnicate"},
        {"the window with no display",
         [&](const test::TempDir& dir) {
             // Without --import, setwell needs a window. With no display it fails with 1 and
             // points the user to --import.
             return QStringList{s("--data-dir"), client(dir)};
         },
         1, "--import"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // A new TempDir per case keeps one case's files from making another pass or fail.
        const Outcome run = setwell(c.arguments(dir));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(s(c.saysOnError))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        // Every failure leaves the data folder without keys and without a registry file, so a
        // failed import never half-enrols a PC.
        EXPECT_FALSE(QFile::exists(QDir(client(dir)).filePath(RoomKeys::fileName())));
        EXPECT_FALSE(QFile::exists(DataFolder::registryFile(client(dir))));
    }
}

// --help needs neither a display nor a data folder. It exits 0 and names both options on stdout.
TEST(SetwellImport, HelpNamesTheOptions)
{
    const Outcome run = setwell({s("--help")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(s("--import")) && run.out.contains(s("--data-dir"))) << run.out.toStdString();
}

// Three ways to run the import without a terminal: no password option (enrolled, with a notice
// that the password is not set), a password file (its first line is hashed and stored), or a file
// that gives no password (refused with nothing written).
TEST(SetwellImport, TheUnlockPasswordComesFromAFileOrTheAdministratorUnlockStaysOffAndItSaysSo)
{
    test::TempDir dir;
    const QString enrolment = dir.filePath(s("cafe.enrol"));
    ASSERT_TRUE(pcEnrolment(RoomKeys::generate()).saveEnrolment(enrolment).isEmpty());
    // Reads the stored unlock value with an empty fallback, so "not set" shows up as an empty
    // string.
    const auto unlockPassword = [](const QString& client) {
        return Registry(DataFolder::registryFile(client)).readText(Key, s("计算机解锁密码"), QString());
    };

    // From a script, without a terminal and without the option: enrolled, and told.
    const QString plain = dir.filePath(s("pc-01"));
    const Outcome without = setwell({s("--data-dir"), plain, s("--import"), enrolment});
    ASSERT_EQ(without.exitCode, 0) << without.err.toStdString();
    // Without a terminal and without the option, setwell cannot ask for a password. It still
    // enrols, and the stdout line says the unlock password was not set.
    EXPECT_TRUE(without.out.contains(s("未设置计算机解锁密码"))) << without.out.toStdString();
    EXPECT_TRUE(unlockPassword(plain).isEmpty());

    const QString withFile = dir.filePath(s("pc-02"));
    // Only the first line of the file is the password, space included. The "ignored" line must not
    // become part of it, as the verify below shows.
    const Outcome given = setwell({s("--data-dir"), withFile, s("--import"), enrolment, s("--unlock-password-file"),
                                   dir.write(s("unlock.txt"), "管理员 pw\nignored\n")});
    ASSERT_EQ(given.exitCode, 0) << given.err.toStdString();
    EXPECT_EQ(given.out.count(u'\n'), 0) << given.out.toStdString();
    EXPECT_TRUE(given.out.contains(s("已设置计算机解锁密码"))) << given.out.toStdString();
    EXPECT_TRUE(PasswordHash::isHash(unlockPassword(withFile)));
    // What is stored is a hash, not the typed text, and it verifies against exactly the first line
    // of the file.
    EXPECT_TRUE(PasswordHash::verify(unlockPassword(withFile), s("管理员 pw")).matches);

    // A file that gives no password stops the import before anything is written.
    const QString refused = dir.filePath(s("pc-03"));
    // An empty file and a missing file both exit with 1, the error names the file, and no key file
    // is installed.
    for (const QString& file : {dir.write(s("empty.txt"), "\n"), dir.filePath(s("missing.txt"))}) {
        const Outcome run =
            setwell({s("--data-dir"), refused, s("--import"), enrolment, s("--unlock-password-file"), file});
        EXPECT_EQ(run.exitCode, 1);
        // QFileInfo takes the bare file name, so the check does not depend on how the full path is
        // printed.
        EXPECT_TRUE(run.err.contains(QFileInfo(file).fileName())) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(refused).filePath(RoomKeys::fileName())));
    }
    // Without --import the option means nothing.
    EXPECT_EQ(setwell({s("--data-dir"), refused, s("--unlock-password-file"), s("x")}).exitCode, 2);
}

// script(1) runs setwell on a pseudo-terminal, so it asks for the unlock password there. The test
// answers twice and then checks that the answer never shows in the transcript.
TEST(SetwellImport, OnATerminalItAsksForTheUnlockPasswordTwiceWithoutShowingIt)
{
    // The test is skipped, not failed, on a system without script, since setwell cannot be given a
    // terminal otherwise.
    const QString script = QStandardPaths::findExecutable(s("script"));
    if (script.isEmpty()) {
        GTEST_SKIP() << "no script(1) to give setwell a terminal";
    }
    test::TempDir dir;
    const QString enrolment = dir.filePath(s("cafe.enrol"));
    ASSERT_TRUE(pcEnrolment(RoomKeys::generate()).saveEnrolment(enrolment).isEmpty());
    const QString client = dir.filePath(s("pc-07"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(s("QT_QPA_PLATFORM"));
    environment.remove(s("DISPLAY"));
    process.setProcessEnvironment(environment);
    // script -c takes the whole command as one string, so the arguments are joined with spaces.
    const QString command =
        QStringList{s(SETWELL_PROGRAM), s("--data-dir"), client, s("--import"), enrolment}.join(u' ');
    // -q suppresses script's own messages, -e passes on setwell's exit code, and the typescript
    // goes to /dev/null because the output is read from the pipe.
    process.start(script, {s("-qec"), command, s("/dev/null")});
    ASSERT_TRUE(process.waitForStarted());
    QString transcript;
    // Reads output into transcript until the prompt appears, or until nothing arrives for 10
    // seconds, and reports whether the prompt was seen. Earlier output stays in transcript, so
    // later checks see the whole session.
    const auto waitForPrompt = [&](const QString& prompt) {
        while (!transcript.contains(prompt) && process.waitForReadyRead(10000)) {
            transcript += QString::fromUtf8(process.readAll());
        }
        return transcript.contains(prompt);
    };
    // Each answer is written only after its prompt appears. Writing early could be swallowed
    // before setwell reads from the terminal.
    ASSERT_TRUE(waitForPrompt(s("计算机解锁密码"))) << transcript.toStdString();
    process.write("typed-pw\n");
    ASSERT_TRUE(waitForPrompt(s("再输入一次"))) << transcript.toStdString();
    process.write("typed-pw\n");
    ASSERT_TRUE(process.waitForFinished(60000));
    transcript += QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << transcript.toStdString();
    EXPECT_TRUE(transcript.contains(s("计算机解锁密码"))) << transcript.toStdString();
    // The typed password must never appear in the transcript, which proves setwell turned off the
    // terminal's echo while asking.
    EXPECT_FALSE(transcript.contains(s("typed-pw"))) << transcript.toStdString();
    const QString stored = Registry(DataFolder::registryFile(client)).readText(Key, s("计算机解锁密码"), QString());
    EXPECT_TRUE(PasswordHash::verify(stored, s("typed-pw")).matches);
}

// ---------------------------------------------------------------------------
// The window

template <typename T> T* child(const QWidget& window, const char* name)
{
    // A missing control throws with its name. The test then fails with that name, instead of
    // crashing on a null pointer.
    T* found = window.findChild<T*>(s(name));
    if (found == nullptr) {
        throw std::runtime_error(std::string("no control ") + name);
    }
    return found;
}

// Pairs each password's registry value with the name part shared by its four controls, so one loop
// can check every password row of the window.
struct PasswordField
{
    const char* value;      // the registry value
    const char* objectName; // edt<X>, edt<X>Check, cbClear<X>, lbl<X>State
};

// Six passwords. A test gives each one its own text by position ("pass-0" to "pass-5"), so a row
// written to another field's value would fail verification.
const PasswordField Passwords[] = {
    {"计算机解锁密码", "UnlockPassword"},     {"退出密码", "ExitPassword"},
    {"运行设置程序密码", "SetupPassword"},    {"历史记录密码", "HistoryPassword"},
    {"DownloadPassword", "DownloadPassword"}, {"VisitDiskPassword", "VisitDiskPassword"},
};

// Fixture for the window tests. It owns a temporary data folder, a registry file inside it and
// fake dialogs that record every box shown and hand out queued answers.
class TfrmSetwellTest : public ::testing::Test
{
protected:
    // The window works on the fixture's registry and folder and shows its boxes through the fake
    // dialogs. It is shown so that mouse clicks reach it.
    std::unique_ptr<TfrmSetwell> open()
    {
        auto window = std::make_unique<TfrmSetwell>(registry, dir.path(), dialogs);
        window->show();
        return window;
    }
    // A real mouse click through QTest, so the button's normal clicked path runs.
    static void click(const QWidget& window, const char* name)
    {
        QTest::mouseClick(child<QPushButton>(window, name), Qt::LeftButton);
    }
    // Sets the checkbox state directly. The tests care about the value written on "确定", not about
    // how the box was toggled.
    static void check(const QWidget& window, const char* name, bool on)
    {
        child<QCheckBox>(window, name)->setChecked(on);
    }
    static bool checked(const QWidget& window, const char* name) { return child<QCheckBox>(window, name)->isChecked(); }
    static void type(const QWidget& window, const char* name, const QString& text)
    {
        child<QLineEdit>(window, name)->setText(text);
    }
    static QString text(const QWidget& window, const char* name) { return child<QLineEdit>(window, name)->text(); }
    // Fills the password edit and its confirmation edit. Passing two different texts is how a test
    // makes a mismatched pair.
    static void typePassword(const QWidget& window, const char* objectName, const QString& first, const QString& second)
    {
        const std::string base = std::string("edt") + objectName;
        type(window, base.c_str(), first);
        type(window, (base + "Check").c_str(), second);
    }
    // Answers the next file chooser with the file.
    static test::ModalDriver::Step chooseFile(const QString& file)
    {
        // A step for ModalDriver. It receives the modal widget, fails the test if it is not a file
        // dialog, selects the file and accepts.
        return [file](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(chooser, nullptr);
            chooser->selectFile(file);
            // QFileDialog declares accept as protected. The cast reaches QDialog's public accept,
            // and virtual dispatch still runs the file dialog's own accept.
            static_cast<QDialog*>(chooser)->accept();
        };
    }
    // The raw bytes of the registry file, for proving that a cancelled or refused confirmation
    // left the file byte for byte unchanged.
    QByteArray registryBytes() const { return dir.read(s("registry.ini")); }

    // dir is declared before registry, and members are built in declaration order, so the folder
    // exists when the registry's file path is taken from it.
    test::TempDir dir;
    Registry registry{DataFolder::registryFile(dir.path())};
    FakeDialogs dialogs;
};

// A window on an empty registry shows the defaults. "确定" with nothing changed writes every value
// Client requires and shows no box.
TEST_F(TfrmSetwellTest, AFreshPCShowsTheDefaultsAndConfirmingWritesThem)
{
    auto window = open();
    EXPECT_EQ(window->windowTitle(), s("Brenvik网管软件设置程序"));
    EXPECT_TRUE(checked(*window, "cbLockAtStart"));
    EXPECT_TRUE(checked(*window, "cbAutoMode"));
    EXPECT_TRUE(checked(*window, "cbShowGames"));
    EXPECT_TRUE(checked(*window, "cbQuickLaunch"));
    EXPECT_FALSE(checked(*window, "cbShowShutDown"));
    EXPECT_EQ(child<QSpinBox>(*window, "seLPort")->value(), 11011);
    EXPECT_EQ(child<QSpinBox>(*window, "seRPort")->value(), 11011);
    EXPECT_EQ(child<QLabel>(*window, "lblEnrolment")->text(), s("本机尚未登记到服务器"));
    // Each password row is masked and says no password is set. With nothing stored, its clear box
    // is disabled.
    for (const PasswordField& field : Passwords) {
        const std::string base = field.objectName;
        EXPECT_EQ(child<QLineEdit>(*window, ("edt" + base).c_str())->echoMode(), QLineEdit::Password);
        EXPECT_EQ(child<QLabel>(*window, ("lbl" + base + "State").c_str())->text(), s("未设置密码"));
        EXPECT_FALSE(child<QCheckBox>(*window, ("cbClear" + base).c_str())->isEnabled());
    }

    // No answers are queued on the fake dialogs, so any box shown here would show up in shown()
    // below.
    click(*window, "btnOK");
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    const Registry reread(DataFolder::registryFile(dir.path()));
    EXPECT_TRUE(ClientSettings::setUpDone(reread));
    // Checked against ClientSettings' own list of required names, so a name added there but not
    // written by the window fails here.
    for (const QString& name : ClientSettings::requiredNames()) {
        EXPECT_TRUE(reread.valueExists(Key, name)) << name.toStdString();
    }
    const ClientSettings settings = ClientSettings::load(reread);
    EXPECT_EQ(settings.lockAtStart, std::optional<bool>(true));
    EXPECT_EQ(settings.gamesShown, std::optional<bool>(true));
    // An empty pair is no password.
    for (const PasswordField& field : Passwords) {
        EXPECT_FALSE(reread.valueExists(Key, s(field.value))) << field.value;
    }
    // "语言" left empty stays absent: default.ini when there is one.
    EXPECT_FALSE(settings.language.has_value());
}

// Every control is moved away from what the window first shows, then confirmed. The registry must
// hold each new value, and a reopened window must show them again.
TEST_F(TfrmSetwellTest, ConfirmedValuesAreWrittenAndShownWhenReopened)
{
    test::TempDir elsewhere;
    const RoomKeys server = RoomKeys::generate();
    const QString enrolment = elsewhere.filePath(s("cafe.enrol"));
    ASSERT_TRUE(pcEnrolment(server).saveEnrolment(enrolment).isEmpty());
    // Only a path for the file chooser to return. The content is two bytes and is never opened as
    // a picture here.
    const QString background = elsewhere.write(s("wall.bmp"), "BM");

    auto window = open();
    // Every control away from its default.
    const char* const flipped[] = {"cbLockAtStart",  "cbAutoMode",       "cbShowShutDown",  "cbHeadless",
                                   "cbShowGames",    "cbHideLockEntry",  "cbHideDocuments", "cbQuickLaunch",
                                   "cbSendDisabled", "cbReportToServer", "cbDoubleClick",   "cbShowHomePage",
                                   "cbShowWall",     "cbShowRoomName",   "cbBuiltInTexts"};
    std::map<std::string, bool> expected;
    for (const char* name : flipped) {
        // Each expected state is the opposite of what the window shows, so each box really changes
        // whatever its default is.
        expected[name] = !checked(*window, name);
        check(*window, name, expected[name]);
    }
    child<QSpinBox>(*window, "seLPort")->setValue(12011);
    child<QSpinBox>(*window, "seRPort")->setValue(13011);
    type(*window, "edtHomePage", s("http://cafe.example/"));
    type(*window, "edtRoomName", s("二楼机房"));
    {
        // ModalDriver answers the modal dialog opened by the next click. Here it sets the colour
        // 0x12,0x34,0x56 and accepts.
        test::ModalDriver picker({[](QWidget* modal) {
            auto* colors = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(colors, nullptr);
            colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
            colors->accept();
        }});
        click(*window, "btnRoomNameColor");
        // finished() is true only when every queued step has run, which proves the click really
        // opened a colour dialog.
        EXPECT_TRUE(picker.finished());
    }
    {
        test::ModalDriver chooser({chooseFile(background)});
        click(*window, "btnBackground");
        EXPECT_TRUE(chooser.finished());
        EXPECT_EQ(text(*window, "edtBackground"), QDir::toNativeSeparators(background));
    }
    {
        test::ModalDriver chooser({chooseFile(enrolment)});
        click(*window, "btnImport");
        EXPECT_TRUE(chooser.finished());
        // Choosing a file only records it as pending. The key file is installed by "确定", so
        // cancelling the window never enrols the PC.
        EXPECT_EQ(window->pendingEnrolment(), enrolment);
        // Nothing is installed before "确定".
        EXPECT_FALSE(QFile::exists(dir.filePath(RoomKeys::fileName())));
    }
    int index = 0;
    for (const PasswordField& field : Passwords) {
        // Each field gets its own password text, and the same text goes in both edits so the pair
        // matches.
        const QString password = s("pass-") + QString::number(index++);
        typePassword(*window, field.objectName, password, password);
    }

    click(*window, "btnOK");
    ASSERT_EQ(window->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shownTexts().join(u'\n').toStdString();

    const Registry reread(DataFolder::registryFile(dir.path()));
    const ClientSettings settings = ClientSettings::load(reread);
    EXPECT_EQ(settings.lockAtStart, std::optional<bool>(expected["cbLockAtStart"]));
    EXPECT_EQ(settings.autoMode, expected["cbAutoMode"]);
    EXPECT_EQ(settings.showShutDown, expected["cbShowShutDown"]);
    EXPECT_EQ(settings.headless, expected["cbHeadless"]);
    EXPECT_EQ(settings.gamesShown, std::optional<bool>(expected["cbShowGames"]));
    EXPECT_EQ(settings.hideLockEntry, expected["cbHideLockEntry"]);
    EXPECT_EQ(settings.hideDocuments, expected["cbHideDocuments"]);
    EXPECT_EQ(settings.quickLaunch, expected["cbQuickLaunch"]);
    EXPECT_EQ(settings.sendDisabled, expected["cbSendDisabled"]);
    EXPECT_EQ(settings.reportToServer, expected["cbReportToServer"]);
    EXPECT_EQ(settings.doubleClickMode, expected["cbDoubleClick"]);
    EXPECT_TRUE(settings.showHomePage);
    EXPECT_EQ(settings.homePage, s("http://cafe.example/"));
    EXPECT_TRUE(settings.showWall);
    EXPECT_EQ(settings.localPort, 12011);
    EXPECT_EQ(settings.remotePort, 13011);
    EXPECT_EQ(settings.backgroundPicture, QDir::toNativeSeparators(background));
    // Unlike the untouched window, the value is stored here, as an empty string.
    EXPECT_EQ(settings.language, std::optional<QString>(QString()));
    EXPECT_TRUE(settings.hasDesktopKey);
    EXPECT_TRUE(settings.showRoomName);
    EXPECT_EQ(settings.roomName, s("二楼机房"));
    // The number keeps red in the low byte: red 0x12, green 0x34 and blue 0x56 give 0x563412. The
    // reopened window shows it as "#123456".
    EXPECT_EQ(settings.roomNameColor, 0x563412);
    index = 0;
    for (const PasswordField& field : Passwords) {
        const QString stored = reread.readText(Key, s(field.value), QString());
        EXPECT_TRUE(PasswordHash::isHash(stored)) << field.value;
        EXPECT_TRUE(PasswordHash::verify(stored, s("pass-") + QString::number(index++)).matches) << field.value;
    }
    const RoomKeys::Loaded keys = RoomKeys::load(dir.filePath(RoomKeys::fileName()));
    ASSERT_TRUE(keys.ok()) << keys.error().toStdString();
    EXPECT_EQ(keys->roomKey(), server.roomKey());

    // Reopened, the window shows what was confirmed.
    auto again = open();
    for (const char* name : flipped) {
        EXPECT_EQ(checked(*again, name), expected[name]) << name;
    }
    EXPECT_EQ(child<QSpinBox>(*again, "seLPort")->value(), 12011);
    EXPECT_EQ(child<QSpinBox>(*again, "seRPort")->value(), 13011);
    EXPECT_EQ(text(*again, "edtHomePage"), s("http://cafe.example/"));
    EXPECT_EQ(text(*again, "edtRoomName"), s("二楼机房"));
    // The same colour read back into the window and shown in #RRGGBB order.
    EXPECT_EQ(child<QLabel>(*again, "lblRoomNameColor")->toolTip(), s("#123456"));
    EXPECT_EQ(text(*again, "edtBackground"), QDir::toNativeSeparators(background));
    EXPECT_FALSE(child<QLineEdit>(*again, "edtLanguage")->isEnabled());
    EXPECT_EQ(child<QLabel>(*again, "lblEnrolment")->text(), s("本机已经以“PC01”登记到服务器。"));
    for (const PasswordField& field : Passwords) {
        const std::string base = field.objectName;
        // Stored passwords are never put back in the edits, which stay empty. Only the state label
        // tells that one is set.
        EXPECT_TRUE(text(*again, ("edt" + base).c_str()).isEmpty());
        EXPECT_EQ(child<QLabel>(*again, ("lbl" + base + "State").c_str())->text(), s("已设置密码"));
    }
}

// After an import is chosen, "确定" with no unlock password stored or typed asks for one. If none is
// given, a warning says the unlock stays off. The enrolment is installed in every case.
TEST_F(TfrmSetwellTest, AnImportLeftWithoutAnUnlockPasswordAsksForOneOrSaysTheUnlockStaysOff)
{
    struct Case
    {
        const char* what;
        const char* stored;         // the unlock password before; nullptr: none
        const char* typed;          // typed twice in the window's row; nullptr: nothing
        const char* answer;         // the answer to the question; nullptr: not asked
        const char* unlockPassword; // the unlock password after; nullptr: none
        bool toldTheUnlockStaysOff;
    };
    // "放弃" is the answer this table uses for a cancelled question, and an empty answer counts as
    // giving no password. In both cases the warning follows.
    const Case cases[] = {
        {"asked, and one is given", nullptr, nullptr, "pc-admin", "pc-admin", false},
        {"asked, and cancelled", nullptr, nullptr, "放弃", nullptr, true},
        {"asked, and left empty", nullptr, nullptr, "", nullptr, true},
        {"one typed in the window", nullptr, "row-pw", nullptr, "row-pw", false},
        {"one already set", "kept", nullptr, nullptr, "kept", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir pc;
        Registry settings(DataFolder::registryFile(pc.path()));
        if (c.stored != nullptr) {
            settings.writeText(Key, s("计算机解锁密码"), PasswordHash::hash(s(c.stored)));
        }
        const QString enrolment = pc.filePath(s("cafe.enrol"));
        ASSERT_TRUE(pcEnrolment(RoomKeys::generate()).saveEnrolment(enrolment).isEmpty());
        FakeDialogs boxes;
        // Answers are queued in the order the boxes will be shown: first the password question,
        // then the OK for the warning.
        if (c.answer != nullptr) {
            boxes.answerText(s(c.answer));
        }
        if (c.toldTheUnlockStaysOff) {
            boxes.answerMessage(Dialogs::Button::Ok);
        }

        // Built here instead of with open(), because each case needs its own registry file and its
        // own fake dialogs.
        TfrmSetwell window(settings, pc.path(), boxes);
        window.show();
        if (c.typed != nullptr) {
            typePassword(window, "UnlockPassword", s(c.typed), s(c.typed));
        }
        {
            test::ModalDriver chooser({chooseFile(enrolment)});
            click(window, "btnImport");
            EXPECT_TRUE(chooser.finished());
        }
        click(window, "btnOK");
        EXPECT_EQ(window.result(), QDialog::Accepted);
        // The key file exists in every case, even those where the unlock password stays unset.
        EXPECT_TRUE(QFile::exists(pc.filePath(RoomKeys::fileName())));

        // Walks the shown boxes in order: the question first if one was expected, then the
        // warning. The final size check makes sure no other box was shown.
        qsizetype next = 0;
        if (c.answer != nullptr) {
            ASSERT_GT(boxes.shown().size(), next);
            const FakeDialogs::ShownBox& question = boxes.shown().at(next++);
            EXPECT_EQ(question.kind, FakeDialogs::Kind::Input);
            EXPECT_EQ(question.inputMode, Dialogs::InputMode::ConfirmedPassword);
            EXPECT_TRUE(question.text.contains(s("计算机解锁密码"))) << question.text.toStdString();
        }
        if (c.toldTheUnlockStaysOff) {
            ASSERT_GT(boxes.shown().size(), next);
            const FakeDialogs::ShownBox& told = boxes.shown().at(next++);
            EXPECT_EQ(told.kind, FakeDialogs::Kind::Message);
            EXPECT_EQ(told.title, TfrmSetwell::title());
            EXPECT_EQ(told.icon, Dialogs::Icon::Warning);
            EXPECT_TRUE(told.text.contains(s("未设置计算机解锁密码"))) << told.text.toStdString();
        }
        // The number of boxes shown must equal the number of boxes expected, so an extra box fails
        // the case.
        EXPECT_EQ(boxes.shown().size(), next) << boxes.shownTexts().join(u'\n').toStdString();
        EXPECT_TRUE(boxes.problems().isEmpty()) << boxes.problems().join(u'\n').toStdString();

        const Registry reread(DataFolder::registryFile(pc.path()));
        const QString unlock = reread.readText(Key, s("计算机解锁密码"), QString());
        if (c.unlockPassword == nullptr) {
            EXPECT_TRUE(unlock.isEmpty()) << unlock.toStdString();
        } else {
            EXPECT_TRUE(PasswordHash::verify(unlock, s(c.unlockPassword)).matches);
        }
    }
}

// On "确定", an empty pair keeps the stored hash as it is, a ticked clear box removes the value, and
// an unlock password stored in the older scrambled form is stored again as a hash of the same
// password.
TEST_F(TfrmSetwellTest, EmptyPairsKeepClearRemovesAndOldPasswordsAreHashed)
{
    const QString exitHash = PasswordHash::hash(s("bye"));
    registry.writeText(Key, s("退出密码"), exitHash);
    registry.writeText(Key, s("VisitDiskPassword"), PasswordHash::hash(s("disk")));
    // The unlock value is in the Scramble form, not a PasswordHash. After confirming it must be a
    // hash that still verifies "old".
    registry.writeText(Key, s("计算机解锁密码"), Scramble(s("old"), QDateTime::currentDateTime()));

    auto window = open();
    check(*window, "cbClearVisitDiskPassword", true);
    click(*window, "btnOK");
    ASSERT_EQ(window->result(), QDialog::Accepted);

    const Registry reread(DataFolder::registryFile(dir.path()));
    // The exit password's stored string is unchanged, not rehashed, because its pair was left
    // empty.
    EXPECT_EQ(reread.readText(Key, s("退出密码")), std::optional<QString>(exitHash));
    EXPECT_FALSE(reread.valueExists(Key, s("VisitDiskPassword")));
    const QString unlock = reread.readText(Key, s("计算机解锁密码"), QString());
    // The old scrambled value was read back to its password and stored again as a hash.
    EXPECT_TRUE(PasswordHash::isHash(unlock)) << unlock.toStdString();
    EXPECT_TRUE(PasswordHash::verify(unlock, s("old")).matches);
}

// A mismatched pair stops the whole confirmation. Neither the other valid pair nor the AutoMode
// change is written, and "取消" afterwards writes nothing either.
TEST_F(TfrmSetwellTest, AMismatchedPairOrCancelWritesNothing)
{
    ASSERT_TRUE(SetwellDefaults::writeMissing(registry).ok);
    registry.writeText(Key, s("退出密码"), PasswordHash::hash(s("bye")));
    // The snapshot is taken after the defaults and the exit hash are written, so any later write
    // shows up as a byte difference.
    const QByteArray before = registryBytes();

    auto window = open();
    check(*window, "cbAutoMode", false);
    typePassword(*window, "UnlockPassword", s("same"), s("same"));
    typePassword(*window, "ExitPassword", s("new exit"), s("new exti"));
    // The OK for the mismatch warning is queued before the click.
    dialogs.answerMessage(Dialogs::Button::Ok);
    click(*window, "btnOK");

    // The window stays open after the warning, so the user can type the pair again. Both exit
    // password edits are emptied.
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).text, s("你输入的退出密码与确认密码不同，请再输入一次。"));
    EXPECT_EQ(dialogs.shown().at(0).icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(text(*window, "edtExitPassword").isEmpty());
    EXPECT_TRUE(text(*window, "edtExitPasswordCheck").isEmpty());
    // Even the matching unlock pair and the unticked AutoMode were not written, so writing is all
    // or nothing.
    EXPECT_EQ(registryBytes(), before);

    // Clicked programmatically. The dialog then reports Rejected and the file is still the
    // snapshot.
    child<QPushButton>(*window, "btnCancel")->click();
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_EQ(registryBytes(), before);
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
}

// A file that is not an enrolment is refused as soon as it is chosen. The warning names the file,
// nothing becomes pending and the label still says the PC is not enrolled.
TEST_F(TfrmSetwellTest, AFileWithoutKeysIsTurnedAwayWhenChosen)
{
    const QString bad = dir.write(s("bad.enrol"), "room nonsense\n");
    auto window = open();
    dialogs.answerMessage(Dialogs::Button::Ok);
    test::ModalDriver chooser({chooseFile(bad)});
    click(*window, "btnImport");
    EXPECT_TRUE(chooser.finished());
    EXPECT_TRUE(window->pendingEnrolment().isEmpty());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown().at(0).text.contains(s("bad.enrol"))) << dialogs.shown().at(0).text.toStdString();
    EXPECT_EQ(child<QLabel>(*window, "lblEnrolment")->text(), s("本机尚未登记到服务器"));
}

// admit guards the window with the stored setup password. It asks in Password mode and admits only
// an exact match. A wrong answer also shows "密码错误。", while cancelling is refused without a second
// box.
TEST_F(TfrmSetwellTest, TheSetupPasswordGuardsTheWindow)
{
    // No password: no question.
    EXPECT_TRUE(TfrmSetwell::admit(registry, dialogs));
    // With no setup password stored, admit succeeds without showing any box.
    EXPECT_TRUE(dialogs.shown().isEmpty());

    registry.writeText(Key, s("运行设置程序密码"), PasswordHash::hash(s("admin")));
    struct Case
    {
        const char* typed;
        bool admitted;
        bool saysWrong;
    };
    // "Admin" differs from "admin" only in case, and it is refused, so the password check is
    // case-sensitive.
    const Case cases[] = {{"admin", true, false}, {"Admin", false, true}, {"放弃", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The shown boxes and the queued answers are reset before each case, so the size check
        // counts only that case's boxes.
        dialogs.clear();
        dialogs.answerText(s(c.typed));
        if (c.saysWrong) {
            dialogs.answerMessage(Dialogs::Button::Ok);
        }
        EXPECT_EQ(TfrmSetwell::admit(registry, dialogs), c.admitted);
        ASSERT_FALSE(dialogs.shown().isEmpty());
        EXPECT_EQ(dialogs.shown().at(0).inputMode, Dialogs::InputMode::Password);
        // A wrong password shows the question and then the error. Admit or cancel shows only the
        // question.
        EXPECT_EQ(dialogs.shown().size(), c.saysWrong ? 2 : 1);
        if (c.saysWrong) {
            EXPECT_EQ(dialogs.shown().at(1).text, s("密码错误。"));
        }
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
    }
}

} // namespace
} // namespace brenvik
