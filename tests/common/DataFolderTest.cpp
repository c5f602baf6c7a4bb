/*
 * Tests how the data folder and private files are chosen, created and restricted to their owner.
 * locate prefers an explicit folder, then BRENVIK_HOME plus the given subfolder, then a user data
 * folder under HOME. prepare creates or checks a folder, sets it to mode 0700 and names the path
 * in any error. preparePrivateFile and makePrivate set files to 0600 without changing their
 * contents. The tests change process environment variables, so EnvGuard puts each one back when
 * its test ends.
 */
#include "common/DataFolder.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using brenvik::DataFolder;
using brenvik::test::TempDir;

namespace {

// Restores an environment variable when the test ends.
class EnvGuard
{
public:
    // Records at construction whether the variable was set and what its value was, so that the
    // destructor can tell an unset variable from one set to an empty value.
    explicit EnvGuard(const char* name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {}
    ~EnvGuard()
    {
        // A variable that was set is restored even if its value was empty. Otherwise the variable
        // is removed, so a variable that only this test added does not reach later tests.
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
    // XDG_DATA_HOME is cleared so that the fallback path below is derived from the temporary HOME
    // as .local/share/brenvik/client.
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", temp.filePath(QStringLiteral("home")).toUtf8());

    qputenv("BRENVIK_HOME", temp.filePath(QStringLiteral("cafe")).toUtf8());
    // An explicit folder wins even while BRENVIK_HOME is set, and locate is expected to create it.
    const auto fromOption = DataFolder::locate(QStringLiteral("server"), temp.filePath(QStringLiteral("opt")));
    EXPECT_TRUE(fromOption.ok());
    EXPECT_EQ(fromOption.value(), temp.filePath(QStringLiteral("opt")));
    EXPECT_TRUE(QDir(fromOption.value()).exists());

    const auto fromHome = DataFolder::locate(QStringLiteral("server"));
    EXPECT_TRUE(fromHome.ok());
    // Without an option, the subfolder name is appended to BRENVIK_HOME, so cafe plus server gives
    // cafe/server.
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

    // The check is skipped for root, because root writes ignore permission bits and the read-only
    // folder would still be usable.
    if (::geteuid() != 0) { // root writes anywhere
        const QString locked = temp.filePath(QStringLiteral("locked"));
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        const auto readOnly = DataFolder::prepare(locked);
        EXPECT_FALSE(readOnly.ok());
        EXPECT_TRUE(readOnly.error().contains(locked));
        // Owner write access is given back once the check is done, so the folder is writable again
        // for whatever removes it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// The permission bits of a file or folder; -1 when it does not exist.
int modeOf(const QString& path)
{
    struct stat status
    {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a folder compares equal to 0700.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

TEST(DataFolder, IsTheOwnersOnlyNewOrOld)
{
    TempDir temp;
    const QString fresh = temp.filePath(QStringLiteral("fresh/server"));
    ASSERT_TRUE(DataFolder::prepare(fresh).ok());
    // Neither fresh nor fresh/server exists, so prepare must create the missing parents too and
    // give the new folder mode 0700.
    EXPECT_EQ(modeOf(fresh), 0700);

    const QString old = temp.filePath(QStringLiteral("old"));
    QDir().mkpath(old);
    ::chmod(QFile::encodeName(old).constData(), 0755);
    const QString inside = temp.write(QStringLiteral("old/brenvik.db"), "data");
    ::chmod(QFile::encodeName(inside).constData(), 0644);
    // An existing 0755 folder is tightened to 0700, and the file inside keeps its contents. The
    // file's own 0644 mode is not checked here.
    ASSERT_TRUE(DataFolder::prepare(old).ok());
    EXPECT_EQ(modeOf(old), 0700);
    EXPECT_EQ(temp.read(QStringLiteral("old/brenvik.db")), QByteArray("data"));
}

TEST(DataFolder, PrivateFilesAreMadeOrTightenedButNeverEmptied)
{
    TempDir temp;
    struct Case
    {
        const char* name;
        int modeBefore; // -1: missing
    };
    // One missing file and three existing modes. Every file must end at 0600: the existing ones
    // keep the text "keep" and the new one is created empty.
    const Case cases[] = {{"new.ini", -1}, {"loose.ini", 0644}, {"open.ini", 0666}, {"tight.ini", 0600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString path = temp.filePath(name);
        if (c.modeBefore >= 0) {
            temp.write(name, "keep");
            ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(c.modeBefore));
        }
        ASSERT_TRUE(DataFolder::preparePrivateFile(path).ok());
        EXPECT_EQ(modeOf(path), 0600);
        EXPECT_EQ(temp.read(name), c.modeBefore >= 0 ? QByteArray("keep") : QByteArray());
    }
    // Making a missing file private does not create it.
    EXPECT_TRUE(DataFolder::makePrivate(temp.filePath(QStringLiteral("none"))).ok());
    // A result of -1 from modeOf shows that no file was created.
    EXPECT_EQ(modeOf(temp.filePath(QStringLiteral("none"))), -1);
    // A file in a folder that is not there cannot be made.
    EXPECT_FALSE(DataFolder::preparePrivateFile(temp.filePath(QStringLiteral("no/such.ini"))).ok());
}

} // namespace
