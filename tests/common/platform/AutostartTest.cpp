// XDG autostart entries in a temporary folder: the Exec line must give the
// program exactly its arguments whatever characters they hold, a run-once
// entry must remove itself, and disabling must remove the entry.
#include "common/platform/LinuxAutostart.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

// Checks LinuxAutostart in two layers: execValue output is read back by an independent Exec parser
// here, and real entries are written into a temporary folder and then launched. The fixture builds
// a shell script that records every argument it receives in a NUL-separated file. The tests
// compare that file, the parsed Exec line and the folder contents with what was asked for. They
// cover run-once and session entries, rejected ids, and the default folder under XDG_CONFIG_HOME.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Holds either the arguments or the first error found; on error argv stays empty, so tests print
// error to explain a mismatch.
struct ParsedExec
{
    QStringList argv;
    QString error;
};

// Reads the Exec key of a desktop file by the Desktop Entry rules, written
// out independently of the code under test: string escapes first, then
// arguments (reserved characters only inside double quotes, where '"', '`',
// '$' and '\' come after a backslash), then "%%" for a literal '%'.
ParsedExec parseExec(const QByteArray& contents)
{
    ParsedExec parsed;
    const QList<QByteArray> lines = contents.split('\n');
    const auto execLines =
        std::count_if(lines.cbegin(), lines.cend(), [](const QByteArray& l) { return l.startsWith("Exec="); });
    // Zero or several Exec lines are both rejected, which also makes the find_if below always
    // succeed.
    if (execLines != 1) {
        parsed.error = s("expected one Exec line");
        return parsed;
    }
    const QByteArray raw =
        *std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray& l) { return l.startsWith("Exec="); });
    // Five characters is the length of "Exec=".
    const QString escaped = QString::fromUtf8(raw.mid(5));

    QString value;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != u'\\') {
            value += escaped[i];
            continue;
        }
        // A backslash at the very end yields a null QChar, which is not in the known list and so
        // reports a bad escape.
        const QChar next = ++i < escaped.size() ? escaped[i] : QChar();
        // known and meaning are parallel: "\s" becomes a blank, "\\" one backslash, "\n" a
        // newline, and so on.
        const QString known = s("s\\ntr");
        const QString meaning = s(" \\\n\t\r");
        if (!known.contains(next)) {
            parsed.error = s("bad string escape");
            return parsed;
        }
        value += meaning[known.indexOf(next)];
    }

    const QString reserved = s(" \t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    qsizetype i = 0;
    while (i < value.size()) {
        // Only blanks separate arguments; a tab outside quotes is a reserved character and fails
        // below.
        if (value[i] == u' ') {
            ++i;
            continue;
        }
        QString argument;
        // Quoted form: for example "say \"hi\"" reads back as say "hi", and "" gives an empty
        // argument, the only way to pass QString().
        if (value[i] == u'"') {
            ++i;
            while (i < value.size() && value[i] != u'"') {
                if (value[i] == u'`' || value[i] == u'$') {
                    parsed.error = s("unescaped character inside quotes");
                    return parsed;
                }
                if (value[i] == u'\\') {
                    ++i;
                    if (i == value.size() || !s("\"`$\\").contains(value[i])) {
                        parsed.error = s("bad escape inside quotes");
                        return parsed;
                    }
                }
                argument += value[i++];
            }
            if (i == value.size()) {
                parsed.error = s("unterminated quote");
                return parsed;
            }
            ++i;
            // The closing quote must end the argument, so "a"b is rejected rather than joined.
            if (i < value.size() && value[i] != u' ') {
                parsed.error = s("quote does not end the argument");
                return parsed;
            }
        } else {
            // Unquoted form: any reserved character fails, so an argument such as it's must be
            // quoted by the writer.
            while (i < value.size() && value[i] != u' ') {
                if (reserved.contains(value[i])) {
                    parsed.error = s("unquoted reserved character ") + value[i];
                    return parsed;
                }
                argument += value[i++];
            }
        }
        // Percent handling runs after unquoting, in both forms: "50%%" gives 50%, while "%f" or a
        // lone trailing '%' counts as a field code and fails.
        QString unpercented;
        for (qsizetype j = 0; j < argument.size(); ++j) {
            if (argument[j] == u'%') {
                if (j + 1 == argument.size() || argument[j + 1] != u'%') {
                    parsed.error = s("field code in argument");
                    return parsed;
                }
                ++j;
            }
            unpercented += argument[j];
        }
        arguments.append(unpercented);
    }
    parsed.argv = arguments;
    return parsed;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, so a later comparison fails instead of crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Arguments that a careless Exec line would split, expand or cut short.
QStringList awkwardArguments()
{
    // Includes an empty QString, a trailing backslash, a newline, a tab, non-ASCII text and both
    // "%f" and "%%u".
    return {
        s("plain"),       s("two words"),    s("it's"),        s("say \"hi\""),     s("$HOME"),   s("${PATH}"),
        s("`id`"),        s("$(id)"),        s("back\\slash"), s("trailing\\"),     s("100%"),    s("%f"),
        s("%%u"),         s("tab\there"),    QString(),        s("~guest"),         s("a;b&c|d"), s("#hash"),
        s("line\nbreak"), s("(x) <in >out"), s("*?"),          s(" leading blank"), s("naïve"),   s("--option=value"),
        s("a=b")};
}

TEST(DesktopExecTest, ExecValueReadsBackAsTheSameArguments)
{
    for (const QString& argument : awkwardArguments()) {
        const QStringList argv = {s("/usr/bin/prog"), argument};
        const ParsedExec parsed = parseExec("Exec=" + LinuxAutostart::execValue(argv).toUtf8() + '\n');
        EXPECT_TRUE(parsed.error.isEmpty()) << argument.toStdString() << ": " << parsed.error.toStdString();
        EXPECT_EQ(parsed.argv, argv) << argument.toStdString();
    }
    // Passing the whole list makes "plain" the program; this line also has no trailing newline.
    const ParsedExec all = parseExec("Exec=" + LinuxAutostart::execValue(awkwardArguments()).toUtf8());
    EXPECT_EQ(all.argv, awkwardArguments()) << all.error.toStdString();
}

TEST(DesktopExecTest, SimpleArgumentsStayUnquoted)
{
    // Arguments without reserved characters get no quotes; only '%' is doubled.
    EXPECT_EQ(LinuxAutostart::execValue({s("/usr/bin/prog"), s("--flag"), s("a=b"), s("50%")}),
              s("/usr/bin/prog --flag a=b 50%%"));
}

class LinuxAutostartTest : public ::testing::Test
{
protected:
    // m_dir, m_folder and m_autostart are initialised in declaration order, and each depends on
    // the one before it, so that order must stay. The folder name holds a blank, quotes, '$' and
    // '%' because entry paths also appear in the Exec line.
    LinuxAutostartTest()
        : m_folder(m_dir.filePath(s("auto start \"$HOME\" it's 100%")))
        , m_autostart(m_folder)
    {
        // A program whose path has blanks, a quote and a dollar; it writes
        // the arguments it got, NUL-separated, next to itself.
        m_program =
            m_dir.write(s("tool box/it's $x.sh"), "#!/bin/sh\n"
                                                  "out=\"$(dirname \"$0\")/args\"\n"
                                                  "printf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
        // The script must be executable by its owner for both direct launch and gio launch.
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_argsFile = m_dir.filePath(s("tool box/args"));
    }

    QStringList receivedArguments() const
    {
        QByteArray bytes = readFile(m_argsFile);
        // Drops the final NUL that printf writes after the last argument; otherwise split would
        // add an extra empty string. Empty arguments in the middle still come back as empty parts.
        bytes.chop(1);
        QStringList arguments;
        for (const QByteArray& part : bytes.split('\0')) {
            arguments.append(QString::fromUtf8(part));
        }
        return arguments;
    }

    test::TempDir m_dir;
    QString m_folder;
    LinuxAutostart m_autostart;
    QString m_program;
    QString m_argsFile;
};

TEST_F(LinuxAutostartTest, RunOnceEntryRemovesItselfAndRunsTheProgramWithItsArguments)
{
    const QStringList arguments = awkwardArguments();
    ASSERT_TRUE(m_autostart.setRunOnce(s("setup"), m_program, arguments).ok());
    const QString entry = m_autostart.runOnceFile(s("setup"));
    EXPECT_TRUE(m_autostart.isRunOnceSet(s("setup")));
    EXPECT_FALSE(m_autostart.startsWithSession(s("setup")));

    const QByteArray contents = readFile(entry);
    EXPECT_TRUE(contents.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(contents.contains("\nType=Application\n"));
    const ParsedExec parsed = parseExec(contents);
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    // The first three Exec words are not checked; from index 3 come the entry's own path, the
    // program and its arguments.
    ASSERT_GE(parsed.argv.size(), 4);
    EXPECT_EQ(parsed.argv.mid(3), (QStringList{entry, m_program} + arguments));

    // What a desktop does at log-in, minus the desktop.
    ASSERT_EQ(QProcess::execute(parsed.argv.first(), parsed.argv.mid(1)), 0);
    EXPECT_EQ(receivedArguments(), arguments);
    // Running the entry must both start the program and delete the entry file.
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(m_autostart.isRunOnceSet(s("setup")));
}

TEST_F(LinuxAutostartTest, RunOnceEntryWorksWhenLaunchedByGio)
{
    // GLib's own desktop-file reader is an independent judge of the quoting.
    const QString gio = QStandardPaths::findExecutable(s("gio"));
    if (gio.isEmpty()) {
        GTEST_SKIP() << "gio is not installed";
    }
    const QStringList arguments = awkwardArguments();
    ASSERT_TRUE(m_autostart.setRunOnce(s("setup"), m_program, arguments).ok());
    const QString entry = m_autostart.runOnceFile(s("setup"));

    QProcess launch;
    // gio may return before the launched script finishes. The script writes args.tmp and then
    // renames it, so the existence wait below never sees a half-written file.
    launch.start(gio, {s("launch"), entry});
    ASSERT_TRUE(launch.waitForFinished(30000));
    ASSERT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(m_argsFile); }, 30000));
    EXPECT_EQ(receivedArguments(), arguments);
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(LinuxAutostartTest, SessionEntryIsReplacedAndRemovedWhenDisabled)
{
    EXPECT_FALSE(m_autostart.startsWithSession(s("client")));
    ASSERT_TRUE(m_autostart.setStartWithSession(s("client"), true, m_program, {s("--first")}).ok());
    // The second call must replace the first entry's Exec line, not add to it.
    ASSERT_TRUE(m_autostart.setStartWithSession(s("client"), true, m_program, {s("--second"), s("a b")}).ok());
    EXPECT_TRUE(m_autostart.startsWithSession(s("client")));
    EXPECT_FALSE(m_autostart.isRunOnceSet(s("client")));

    const ParsedExec parsed = parseExec(readFile(m_autostart.sessionFile(s("client"))));
    EXPECT_EQ(parsed.argv, (QStringList{m_program, s("--second"), s("a b")})) << parsed.error.toStdString();
    // Nothing but the entry itself is left in the folder (no temporary files).
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(m_autostart.sessionFile(s("client"))).fileName()});

    ASSERT_TRUE(m_autostart.setStartWithSession(s("client"), false, QString(), {}).ok());
    EXPECT_FALSE(m_autostart.startsWithSession(s("client")));
    EXPECT_FALSE(QFile::exists(m_autostart.sessionFile(s("client"))));
    // Disabling an entry that no longer exists still reports success.
    EXPECT_TRUE(m_autostart.setStartWithSession(s("client"), false, QString(), {}).ok());
}

TEST_F(LinuxAutostartTest, RefusesIdsThatAreNoPlainFileName)
{
    // The ids cover empty, path separators, a blank, a leading dot and a .desktop suffix.
    for (const char* id : {"", "../escape", "a/b", "two words", ".hidden", "x.desktop"}) {
        EXPECT_FALSE(m_autostart.setRunOnce(s(id), m_program, {}).ok()) << id;
        EXPECT_FALSE(m_autostart.setStartWithSession(s(id), true, m_program, {}).ok()) << id;
        EXPECT_FALSE(m_autostart.isRunOnceSet(s(id))) << id;
    }
    EXPECT_FALSE(m_autostart.setRunOnce(s("setup"), QString(), {}).ok());
    // None of the refused calls may create the folder.
    EXPECT_FALSE(QDir(m_folder).exists());
    // "../escape" would land in m_dir, the parent of the folder, if it were not refused.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(s("escape.desktop"))));
}

TEST(LinuxAutostartFolderTest, DefaultFolderFollowsXdgConfigHome)
{
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/brenvik-config-home");
    const QString folder = LinuxAutostart::defaultFolder();
    // The environment is restored before the assertion, so a failure does not leak the test value.
    // A variable that was empty before ends up unset.
    qputenv("XDG_CONFIG_HOME", previous);
    if (previous.isEmpty()) {
        qunsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(folder, s("/tmp/brenvik-config-home/autostart"));
}

} // namespace
} // namespace brenvik
