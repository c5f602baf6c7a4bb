// The session program as ~/.xsession in a temporary home: the script must run
// exactly the program whatever its path holds, and only a script of ours is
// ever replaced or removed.
#include "common/platform/LinuxSessionProgram.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LinuxSessionProgramTest : public ::testing::Test
{
protected:
    LinuxSessionProgramTest()
        : m_session(m_home.path())
    {
        // A program whose path a careless script would split or expand; it
        // leaves a mark beside itself when it runs.
        m_program =
            m_home.write(s("bin dir/it's $HOME `id` \"x\"/服务端.sh"), "#!/bin/sh\n"
                                                                       "echo ran > \"$(dirname \"$0\")/ran\"\n");
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString script() const { return m_session.scriptFile(); }

    test::TempDir m_home;
    LinuxSessionProgram m_session;
    QString m_program;
};

TEST_F(LinuxSessionProgramTest, EnablingWritesAnExecutableScriptThatRunsTheProgram)
{
    EXPECT_FALSE(m_session.isSessionProgram(m_program));
    ASSERT_TRUE(m_session.setSessionProgram(true, m_program).ok());
    EXPECT_EQ(script(), m_home.filePath(s(".xsession")));
    EXPECT_TRUE(m_session.isSessionProgram(m_program));
    EXPECT_FALSE(m_session.isSessionProgram(m_home.filePath(s("other"))));
    EXPECT_TRUE(QFileInfo(script()).permissions().testFlag(QFile::ExeOwner));

    // What the display manager does at log-in.
    ASSERT_EQ(QProcess::execute(script(), {}), 0);
    EXPECT_EQ(readFile(QFileInfo(m_program).dir().filePath(s("ran"))), QByteArray("ran\n"));

    // Enabling again (the program moved) replaces our own script.
    const QString moved = m_home.write(s("elsewhere/server"), "#!/bin/sh\n");
    ASSERT_TRUE(m_session.setSessionProgram(true, moved).ok());
    EXPECT_TRUE(m_session.isSessionProgram(moved));
    EXPECT_FALSE(m_session.isSessionProgram(m_program));

    ASSERT_TRUE(m_session.setSessionProgram(false, m_program).ok());
    EXPECT_FALSE(QFile::exists(script()));
    EXPECT_FALSE(m_session.isSessionProgram(moved));
    EXPECT_TRUE(m_session.setSessionProgram(false, m_program).ok());
}

TEST_F(LinuxSessionProgramTest, ASessionSomebodyElseSetUpIsLeftAlone)
{
    const QByteArray theirs = "#!/bin/sh\nexec startxfce4\n";
    m_home.write(s(".xsession"), theirs);
    EXPECT_FALSE(m_session.isSessionProgram(m_program));
    EXPECT_TRUE(m_session.setSessionProgram(false, m_program).ok());
    EXPECT_FALSE(m_session.setSessionProgram(true, m_program).ok());
    EXPECT_EQ(readFile(script()), theirs);

    // Our script with a line added is no longer ours either.
    m_home.write(s(".xsession"), LinuxSessionProgram::script(m_program) + "xterm\n");
    EXPECT_FALSE(m_session.isSessionProgram(m_program));
    EXPECT_TRUE(m_session.setSessionProgram(false, m_program).ok());
    EXPECT_TRUE(QFile::exists(script()));
}

} // namespace
} // namespace brenvik
