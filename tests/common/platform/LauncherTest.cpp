// What the launcher opens, and starting a real (harmless) command line. The
// desktop's "open" is never called: it would start a browser or viewer.
#include "common/platform/AccountCommand.h"
#include "common/platform/LinuxLauncher.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(LinuxLauncherTest, PathsBecomeFileUrlsAndUrlsStayAsTheyAre)
{
    const QList<std::pair<QString, QUrl>> cases = {
        {s("/home/guest/My Documents/a b.txt"), QUrl::fromLocalFile(s("/home/guest/My Documents/a b.txt"))},
        {s("  /tmp/x.html  "), QUrl::fromLocalFile(s("/tmp/x.html"))},
        {s("notes.txt"), QUrl::fromLocalFile(QDir::current().absoluteFilePath(s("notes.txt")))},
        {s("/tmp/odd:name"), QUrl::fromLocalFile(s("/tmp/odd:name"))},
        // One letter before the colon is a drive, not a scheme.
        {s("C:file.txt"), QUrl::fromLocalFile(QDir::current().absoluteFilePath(s("C:file.txt")))},
        {s("https://example.com/a?b=c#d"), QUrl(s("https://example.com/a?b=c#d"))},
        {s("file:///tmp/x.txt"), QUrl::fromLocalFile(s("/tmp/x.txt"))},
        {s("mailto:desk@example.com"), QUrl(s("mailto:desk@example.com"))},
    };
    for (const auto& [text, url] : cases) {
        EXPECT_EQ(LinuxLauncher::documentUrl(text), url) << text.toStdString();
    }
    EXPECT_FALSE(LinuxLauncher::documentUrl(s("   ")).isValid());
}

TEST(LinuxLauncherTest, NothingToOpenOrRunFails)
{
    LinuxLauncher launcher;
    EXPECT_FALSE(launcher.openDocument(QString()).ok());
    EXPECT_FALSE(launcher.runCommandLine(QString()).ok());
    EXPECT_FALSE(launcher.runCommandLine(s("   ")).ok());
    EXPECT_FALSE(launcher.runCommandLine(s("/nonexistent/brenvik-no-such-program --flag")).ok());
}

TEST(LinuxLauncherTest, CommandLineIsSplitIntoArgumentsWithoutAShell)
{
    test::TempDir dir;
    // A script in a folder with a blank in its name writes the arguments it
    // got, one per line, and renames the result into place when done.
    const QString script =
        dir.write(s("my scripts/echo args.sh"), "#!/bin/sh\n"
                                                "out=\"$(dirname \"$0\")/args\"\n"
                                                "printf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    LinuxLauncher launcher;
    const PlatformResult result =
        launcher.runCommandLine(u'"' + script + s(R"(" "two words" plain $HOME "a """quoted""" word" ;)"));
    ASSERT_TRUE(result.ok()) << result.error().toStdString();

    const QString out = dir.filePath(s("my scripts/args"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 20000));
    EXPECT_EQ(dir.read(s("my scripts/args")), QByteArray("two words\nplain\n$HOME\na \"quoted\" word\n;\n"));
}

TEST(AccountCommandTest, AnotherAccountsProgramGoesThroughSudoAsThatAccount)
{
    using Command = std::pair<QString, QStringList>;
    EXPECT_EQ(AccountCommand::as(QString(), s("/usr/bin/game"), {s("-x")}), (Command{s("/usr/bin/game"), {s("-x")}}));
    // "--" ends sudo's options: a program or argument that looks like one is
    // the program's.
    EXPECT_EQ(AccountCommand::as(s("customer"), s("-rf"), {s("--user=root"), s("a b")}),
              (Command{s("sudo"), {s("-n"), s("-u"), s("customer"), s("--"), s("-rf"), s("--user=root"), s("a b")}}));

    const QList<std::pair<const char*, bool>> accounts = {
        {"customer", true},
        {"_guest", true},
        {"pc.user-2", true},
        {"", false},
        {"root", false},
        {"-u", false},
        {"#0", false},
        {"a b", false},
        {"顾客", false},
        {"9lives", false},
        {"abcdefghijklmnopqrstuvwxyzabcdefg", false}, // 33 characters
    };
    for (const auto& [account, valid] : accounts) {
        EXPECT_EQ(AccountCommand::validAccount(s(account)), valid) << account;
    }
}

} // namespace
} // namespace brenvik
