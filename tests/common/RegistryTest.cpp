/*
 * Tests a file-backed store that imitates a registry: a tree of backslash-separated keys holding
 * named, typed values in one INI file. Key and value names match regardless of case and of leading
 * or trailing backslashes. Values keep their exact type across reopening, and missing or mistyped
 * values give an empty optional or the caller's fallback. A Batch holds writes back until commit.
 * Opening reports Ok, Recovered when a corrupt file was set aside, or Unreadable when writes are
 * refused, and the file is kept at mode 0600.
 */
#include "common/Registry.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

using brenvik::Money;
using brenvik::Registry;
using brenvik::test::TempDir;

namespace {

// BillingKey ends in a backslash, and a trailing separator still names the same key, as the case
// test below also relies on.
const QString ServerKey = QStringLiteral("\\SOFTWARE\\Velmora\\Brenvik网管软件服务器端");
const QString BillingKey = QStringLiteral("\\SOFTWARE\\Velmora\\Brenvik网管软件服务器端\\计费管理\\");

class RegistryTest : public ::testing::Test
{
protected:
    // Every Registry in a test opens this one path, so a new instance reads what earlier instances
    // saved.
    QString file() const { return m_dir.filePath(QStringLiteral("registry.ini")); }

    TempDir m_dir;
};

TEST_F(RegistryTest, TypedValuesSurviveARestart)
{
    {
        // This instance is destroyed at the closing brace, so the instance below can read only
        // what reached the file.
        Registry registry(file());
        EXPECT_EQ(registry.status(), Registry::Status::Ok);
        EXPECT_TRUE(registry.writeInteger(ServerKey, QStringLiteral("手柄颜色"), 14658722));
        // These values are chosen to strain a text encoding. They include the int32 minimum and
        // text with commas, equals signs, a semicolon, a newline, quotes and @. There is also a
        // value named "?", text that begins like a QSettings @Variant(...) entry, and a name
        // holding a slash, a backslash and a percent sign.
        EXPECT_TRUE(registry.writeInteger(ServerKey, QStringLiteral("Negative"), -2147483647 - 1));
        EXPECT_TRUE(registry.writeBool(ServerKey, QStringLiteral("拦截所有消息"), true));
        EXPECT_TRUE(registry.writeBool(ServerKey, QStringLiteral("回复"), false));
        EXPECT_TRUE(registry.writeText(ServerKey, QStringLiteral("DirIP"), QStringLiteral("a, b=c;\n\"d\" @e")));
        EXPECT_TRUE(registry.writeText(ServerKey, QStringLiteral("?"), QStringLiteral("Yes")));
        EXPECT_TRUE(registry.writeText(ServerKey, QStringLiteral("@Variant"), QStringLiteral("@Variant(x)")));
        EXPECT_TRUE(registry.writeMoney(BillingKey, QStringLiteral("费率1"), *Money::parse(QStringLiteral("4.5"))));
        // A double cannot hold this 19-digit count exactly, so reading it back unchanged shows
        // that no digits were lost.
        EXPECT_TRUE(registry.writeMoney(BillingKey, QStringLiteral("Debt"), Money::fromCount(-9223372036854775807LL)));
        EXPECT_TRUE(registry.writeDateTime(ServerKey, QStringLiteral("FreeTime1"), 10.0 / 24));
        EXPECT_TRUE(registry.writeText(ServerKey, QStringLiteral("a/b\\c%d"), QStringLiteral("slashes")));
    }
    Registry registry(file());
    EXPECT_EQ(registry.readInteger(ServerKey, QStringLiteral("手柄颜色")), 14658722);
    EXPECT_EQ(registry.readInteger(ServerKey, QStringLiteral("Negative")), -2147483647 - 1);
    EXPECT_EQ(registry.readBool(ServerKey, QStringLiteral("拦截所有消息")), true);
    EXPECT_EQ(registry.readBool(ServerKey, QStringLiteral("回复")), false);
    EXPECT_EQ(registry.readText(ServerKey, QStringLiteral("DirIP")), QStringLiteral("a, b=c;\n\"d\" @e"));
    EXPECT_EQ(registry.readText(ServerKey, QStringLiteral("?")), QStringLiteral("Yes"));
    EXPECT_EQ(registry.readText(ServerKey, QStringLiteral("@Variant")), QStringLiteral("@Variant(x)"));
    EXPECT_EQ(registry.readMoney(BillingKey, QStringLiteral("费率1")), Money::parse(QStringLiteral("4.5")));
    EXPECT_EQ(registry.readMoney(BillingKey, QStringLiteral("Debt"))->count(), -9223372036854775807LL);
    // 10/24 is not an exact binary fraction, so exact equality shows that the stored form keeps
    // every bit of the double.
    EXPECT_EQ(registry.readDateTime(ServerKey, QStringLiteral("FreeTime1")), 10.0 / 24); // bit for bit
    EXPECT_EQ(registry.readText(ServerKey, QStringLiteral("a/b\\c%d")), QStringLiteral("slashes"));
}

TEST_F(RegistryTest, AnyNonZeroNumberReadsAsYes)
{
    Registry registry(file());
    // Integers are written and then read as bool: zero is false, and every other value, including
    // -1 and 65536, is true.
    const std::pair<qint32, bool> cases[] = {{0, false}, {1, true}, {-1, true}, {2, true}, {65536, true}};
    for (const auto& [number, expected] : cases) {
        registry.writeInteger(ServerKey, QStringLiteral("v"), number);
        EXPECT_EQ(registry.readBool(ServerKey, QStringLiteral("v")), expected) << number;
    }
}

TEST_F(RegistryTest, MissingOrMistypedValuesGiveNothingOrTheFallback)
{
    Registry registry(file());
    EXPECT_FALSE(registry.keyExists(ServerKey));
    EXPECT_FALSE(registry.readInteger(ServerKey, QStringLiteral("Chong")).has_value());
    // The read without a fallback returns an optional, while the overload with a fallback returns
    // that value when nothing is stored.
    EXPECT_EQ(registry.readInteger(ServerKey, QStringLiteral("Chong"), 60), 60);
    EXPECT_EQ(registry.readMoney(BillingKey, QStringLiteral("通宵"), Money::fromYuan(12)), Money::fromYuan(12));

    registry.writeText(ServerKey, QStringLiteral("xishu"), QStringLiteral("five"));
    // A text value does not convert to the other types, and the fallback also applies to a
    // mistyped value. valueExists still reports that the value is there.
    EXPECT_FALSE(registry.readInteger(ServerKey, QStringLiteral("xishu")).has_value());
    EXPECT_FALSE(registry.readBool(ServerKey, QStringLiteral("xishu")).has_value());
    EXPECT_FALSE(registry.readMoney(ServerKey, QStringLiteral("xishu")).has_value());
    EXPECT_FALSE(registry.readDateTime(ServerKey, QStringLiteral("xishu")).has_value());
    EXPECT_EQ(registry.readInteger(ServerKey, QStringLiteral("xishu"), 5), 5);
    EXPECT_TRUE(registry.valueExists(ServerKey, QStringLiteral("xishu")));
    EXPECT_FALSE(registry.valueExists(ServerKey, QStringLiteral("LastDate")));
    // A day count that is not finite is refused at write time.
    EXPECT_FALSE(registry.writeDateTime(ServerKey, QStringLiteral("t"), std::numeric_limits<double>::infinity()));
}

TEST_F(RegistryTest, NamesMatchWithoutRegardToCase)
{
    Registry registry(file());
    registry.writeInteger(QStringLiteral("\\SOFTWARE\\Velmora\\Settings"), QStringLiteral("lastval"), 2);
    // Case and the leading backslash do not matter, so a key written with \SOFTWARE is found as
    // Software, and lastval is found as LastVal.
    EXPECT_EQ(registry.readInteger(QStringLiteral("Software\\Velmora\\Settings"), QStringLiteral("LastVal")), 2);
    registry.writeInteger(QStringLiteral("software\\VELMORA\\settings\\"), QStringLiteral("LASTVAL"), 1);
    // The second write used other case and a trailing backslash, yet replaced the same value. The
    // listed names keep the spelling of the first write, and there is a single subkey under
    // \SOFTWARE.
    EXPECT_EQ(registry.valueNames(QStringLiteral("\\SOFTWARE\\Velmora\\Settings")),
              QStringList{QStringLiteral("lastval")});
    EXPECT_EQ(registry.subkeys(QStringLiteral("\\SOFTWARE")), QStringList{QStringLiteral("Velmora")});
    // The value now holds the 1 from the second write.
    EXPECT_EQ(registry.readInteger(QStringLiteral("\\SOFTWARE\\Velmora\\Settings"), QStringLiteral("lastval")), 1);
}

TEST_F(RegistryTest, KeysExistOnTheirOwnUntilDeletedWithEverythingBelow)
{
    const QString operators = ServerKey + QStringLiteral("\\用户组");
    {
        Registry registry(file());
        // createKey makes a key with no values, and that key survives reopening.
        EXPECT_TRUE(registry.createKey(ServerKey + QStringLiteral("\\AnaqorStat")));
        for (int n = 0; n < 3; ++n) {
            const QString key = operators + QStringLiteral("\\用户") + QString::number(n);
            registry.writeText(key, QStringLiteral("用户名"), QStringLiteral("x"));
            registry.writeText(key, QStringLiteral("权力"), QStringLiteral("1111111"));
        }
        registry.writeInteger(ServerKey, QStringLiteral("Backup"), 2);
    }
    Registry registry(file());
    EXPECT_TRUE(registry.keyExists(ServerKey + QStringLiteral("\\AnaqorStat")));
    EXPECT_TRUE(registry.valueNames(ServerKey + QStringLiteral("\\AnaqorStat")).isEmpty());
    EXPECT_EQ(registry.subkeys(operators).size(), 3);

    // Deleting a key also removes its subkeys and their values, but Backup in the parent stays,
    // and deleting a key that is already gone still succeeds.
    EXPECT_TRUE(registry.deleteKey(operators));
    EXPECT_FALSE(registry.keyExists(operators));
    EXPECT_FALSE(registry.keyExists(operators + QStringLiteral("\\用户0")));
    EXPECT_EQ(registry.readInteger(ServerKey, QStringLiteral("Backup")), 2); // the rest stays
    EXPECT_TRUE(registry.deleteKey(operators));                              // already gone: fine

    // Deleting the last value or the last subkey leaves the key itself.
    const QString run = ServerKey + QStringLiteral("\\Run");
    registry.writeText(run, QStringLiteral("d1"), QStringLiteral("lib.so"));
    // Value names match regardless of case on delete too, and removing the last value leaves the
    // empty key in place.
    EXPECT_TRUE(registry.deleteValue(run, QStringLiteral("D1")));
    EXPECT_TRUE(registry.keyExists(run));
    EXPECT_FALSE(registry.valueExists(run, QStringLiteral("d1")));
    const QString deep = QStringLiteral("\\A\\B\\C");
    registry.createKey(deep);
    // Deleting C leaves its parent B, which is now empty; the return values are not checked here.
    registry.deleteKey(deep);
    EXPECT_TRUE(registry.keyExists(QStringLiteral("\\A\\B")));
}

TEST_F(RegistryTest, ListsNamesInAStableDocumentedOrder)
{
    const QString plugins = QStringLiteral("\\SOFTWARE\\Velmora\\Brenvik网管软件\\插件");
    Registry registry(file());
    // The names arrive unsorted, and two of them differ only in case.
    for (const char* name : {"zeta", "Alpha", "beta", "alpha", "10", "9", "游戏"}) {
        registry.writeText(plugins, QString::fromUtf8(name), QStringLiteral("/usr/lib/x.so"));
    }
    // The order is by character code, not by number or language: "10" comes before "9", capitals
    // before lower case, and the CJK name last. The spelling kept is Alpha, the one written first.
    const QStringList expected = {QStringLiteral("10"),    QStringLiteral("9"),    QStringLiteral("Alpha"),
                                  QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("zeta"),
                                  QStringLiteral("游戏")};
    // "alpha" and "Alpha" match each other: the second write replaced the first value.
    QStringList withoutDuplicate = expected;
    withoutDuplicate.removeAll(QStringLiteral("alpha"));
    EXPECT_EQ(registry.valueNames(plugins), withoutDuplicate);
    // A fresh Registry on the same file lists the same order, so the order does not depend on the
    // order of writes.
    EXPECT_EQ(Registry(file()).valueNames(plugins), withoutDuplicate);
}

TEST_F(RegistryTest, BatchSavesOnceAtTheEnd)
{
    Registry registry(file());
    {
        // Writes inside a batch stay in memory, so the file does not exist until commit saves
        // everything at once.
        Registry::Batch batch(registry);
        registry.writeInteger(ServerKey, QStringLiteral("a"), 1);
        registry.writeInteger(ServerKey, QStringLiteral("b"), 2);
        EXPECT_FALSE(QFile::exists(file())) << "written before the batch ended";
        // commit reports whether that single save succeeded.
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_EQ(Registry(file()).readInteger(ServerKey, QStringLiteral("b")), 2);
}

TEST_F(RegistryTest, CorruptFileIsSetAsideAndTheProgramStartsOnDefaults)
{
    // The explicit length keeps the leading NUL byte, which a plain C string would end at.
    m_dir.write(QStringLiteral("registry.ini"), QByteArray("\x00\x01\xff[[[garbage\n=\nx=\"unterminated\n[a\n", 30));
    Registry registry(file());
    // The unparsable file gives Recovered, an empty store and a problem text naming the file.
    EXPECT_EQ(registry.status(), Registry::Status::Recovered);
    EXPECT_TRUE(registry.problem().contains(file()));
    EXPECT_FALSE(registry.keyExists(ServerKey));
    EXPECT_EQ(registry.readInteger(ServerKey, QStringLiteral("Chong"), 60), 60);

    // The damaged file is kept for the owner to look at, and writes work again.
    const QStringList aside = QDir(m_dir.path()).entryList({QStringLiteral("registry.ini.corrupt-*")});
    // Exactly one copy named registry.ini.corrupt- plus a suffix is kept, and the problem text
    // names that copy as well.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(registry.problem().contains(aside.first()));
    // After recovery the original path can be written again, and a new Registry reads the new
    // value.
    EXPECT_TRUE(registry.writeInteger(ServerKey, QStringLiteral("Chong"), 30));
    EXPECT_EQ(Registry(file()).readInteger(ServerKey, QStringLiteral("Chong")), 30);
}

TEST_F(RegistryTest, UnreadableFileIsLeftAloneAndWritesFail)
{
    // A folder where the file should be cannot be read, even by root.
    QDir().mkpath(file());
    // A folder where the file should be makes the status Unreadable. Reads then give their
    // fallbacks, and every write, createKey included, fails and leaves the folder as it was.
    Registry registry(file());
    EXPECT_EQ(registry.status(), Registry::Status::Unreadable);
    EXPECT_TRUE(registry.problem().contains(file()));
    EXPECT_EQ(registry.readBool(ServerKey, QStringLiteral("ForFree"), false), false);
    EXPECT_FALSE(registry.writeInteger(ServerKey, QStringLiteral("x"), 1));
    EXPECT_FALSE(registry.createKey(ServerKey));
    EXPECT_TRUE(QFileInfo(file()).isDir());
}

TEST_F(RegistryTest, TheFileIsTheOwnersOnly)
{
    const auto mode = [](const QString& path) {
        struct stat status
        {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? static_cast<int>(status.st_mode & 07777)
                                                                         : -1;
    };
    {
        Registry registry(file());
        // Opening alone does not create the file; the first write does, and the file already has
        // mode 0600.
        EXPECT_EQ(mode(file()), -1); // made by the first write
        ASSERT_TRUE(registry.writeText(ServerKey, QStringLiteral("Password"), QStringLiteral("$argon2id$…")));
        EXPECT_EQ(mode(file()), 0600);
        ASSERT_TRUE(registry.writeInteger(ServerKey, QStringLiteral("LPort"), 11011));
        EXPECT_EQ(mode(file()), 0600);
    }
    // A file from before that others could read is tightened when opened.
    ::chmod(QFile::encodeName(file()).constData(), 0644);
    Registry reopened(file());
    // Reopening a file found at 0644 tightens it to 0600 and keeps its values.
    EXPECT_EQ(mode(file()), 0600);
    EXPECT_EQ(reopened.readInteger(ServerKey, QStringLiteral("LPort"), 0), 11011);

    // A file in a folder the settings make themselves.
    const QString deeper = m_dir.filePath(QStringLiteral("new/registry.ini"));
    Registry inNewFolder(deeper);
    // The write creates the missing folder new and then the file, at mode 0600.
    ASSERT_TRUE(inNewFolder.writeInteger(ServerKey, QStringLiteral("x"), 1));
    EXPECT_EQ(mode(deeper), 0600);
}

} // namespace
