#include "common/DataFolder.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <unistd.h>

using brenvik::DataFolder;
using brenvik::test::TempDir;

namespace {

// Restores an environment variable when the test ends.
class EnvGuard
{
public:
    explicit EnvGuard(const char* name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {}
    ~EnvGuard()
    {
        if (m_had) {
            qputenv(m_name, m_value);
        } else {
            qunsetenv(m_name);
        }
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_value;
};

TEST(DataFolder, ChoosesOptionThenBrenvikHomeThenUserFolder)
{
    TempDir temp;
    EnvGuard home("HOME");
    EnvGuard brenvikHome("BRENVIK_HOME");
    EnvGuard xdg("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", temp.filePath(QStringLiteral("home")).toUtf8());

    qputenv("BRENVIK_HOME", temp.filePath(QStringLiteral("cafe")).toUtf8());
    const auto fromOption = DataFolder::locate(QStringLiteral("server"), temp.filePath(QStringLiteral("opt")));
    EXPECT_TRUE(fromOption.ok());
    EXPECT_EQ(fromOption.value(), temp.filePath(QStringLiteral("opt")));
    EXPECT_TRUE(QDir(fromOption.value()).exists());

    const auto fromHome = DataFolder::locate(QStringLiteral("server"));
    EXPECT_TRUE(fromHome.ok());
    EXPECT_EQ(fromHome.value(), temp.filePath(QStringLiteral("cafe/server")));

    qunsetenv("BRENVIK_HOME");
    const auto fromUser = DataFolder::locate(QStringLiteral("client"));
    EXPECT_TRUE(fromUser.ok()) << fromUser.error().toStdString();
    EXPECT_EQ(fromUser.value(), temp.filePath(QStringLiteral("home/.local/share/brenvik/client")));
}

TEST(DataFolder, ReadsTheOptionInBothSpellings)
{
    EXPECT_EQ(DataFolder::dataDirOption({QStringLiteral("prog"), QStringLiteral("--data-dir"), QStringLiteral("/a b")}),
              QStringLiteral("/a b"));
    EXPECT_EQ(DataFolder::dataDirOption({QStringLiteral("prog"), QStringLiteral("--data-dir=/x")}),
              QStringLiteral("/x"));
    EXPECT_EQ(DataFolder::dataDirOption({QStringLiteral("prog"), QStringLiteral("--data-dir")}), QString());
    EXPECT_EQ(DataFolder::dataDirOption({QStringLiteral("prog")}), QString());
}

TEST(DataFolder, UnusableFolderGivesAMessageNamingIt)
{
    TempDir temp;
    const QString file = temp.write(QStringLiteral("plainfile"), "x");
    const auto notAFolder = DataFolder::prepare(file);
    EXPECT_FALSE(notAFolder.ok());
    EXPECT_TRUE(notAFolder.error().contains(file));

    const auto underAFile = DataFolder::prepare(file + QStringLiteral("/sub"));
    EXPECT_FALSE(underAFile.ok());
    EXPECT_TRUE(underAFile.error().contains(file + QStringLiteral("/sub")));

    if (::geteuid() != 0) { // root writes anywhere
        const QString locked = temp.filePath(QStringLiteral("locked"));
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        const auto readOnly = DataFolder::prepare(locked);
        EXPECT_FALSE(readOnly.ok());
        EXPECT_TRUE(readOnly.error().contains(locked));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace
