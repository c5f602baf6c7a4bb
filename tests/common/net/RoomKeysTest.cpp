#include "common/net/RoomKeys.h"

#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brenvik;

TEST(RoomKeys, ServerKeysAreCreatedOnceAndKeptPrivate)
{
    test::TempDir dir;
    const RoomKeys::Loaded first = RoomKeys::loadOrCreateServerKeys(dir.path());
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_TRUE(first->canSign());
    const QString path = dir.filePath(RoomKeys::fileName());
    struct stat status
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const QByteArray content = dir.read(RoomKeys::fileName());
    EXPECT_TRUE(content.startsWith("room "));
    EXPECT_TRUE(content.contains("\nsign "));
    EXPECT_TRUE(content.contains("\npublic "));

    const RoomKeys::Loaded again = RoomKeys::loadOrCreateServerKeys(dir.path());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->roomKey(), first->roomKey());
    EXPECT_EQ(again->serverPublicKey(), first->serverPublicKey());
    EXPECT_EQ(dir.read(RoomKeys::fileName()), content);
}

TEST(RoomKeys, EnrolmentCarriesNoSecretOfServer)
{
    test::TempDir dir;
    const RoomKeys keys = RoomKeys::generate();
    ASSERT_TRUE(keys.saveEnrolment(dir.filePath(QStringLiteral("enrol.txt"))).isEmpty());
    const QByteArray enrolment = dir.read(QStringLiteral("enrol.txt"));
    EXPECT_FALSE(enrolment.contains("sign"));
    EXPECT_TRUE(enrolment.contains("\nserver "));

    test::TempDir client;
    ASSERT_TRUE(RoomKeys::importEnrolment(dir.filePath(QStringLiteral("enrol.txt")), client.path()).isEmpty());
    const RoomKeys::Loaded loaded = RoomKeys::load(client.filePath(RoomKeys::fileName()));
    ASSERT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded->canSign());
    EXPECT_EQ(loaded->roomKey(), keys.roomKey());
    EXPECT_EQ(loaded->serverPublicKey(), keys.serverPublicKey());

    // Handed Server's own key file, the import still keeps only what a client needs.
    ASSERT_TRUE(keys.saveServerKeys(dir.filePath(QStringLiteral("server.key"))).isEmpty());
    ASSERT_TRUE(RoomKeys::importEnrolment(dir.filePath(QStringLiteral("server.key")), client.path()).isEmpty());
    EXPECT_FALSE(client.read(RoomKeys::fileName()).contains("sign"));
    // A client's file is not Server's keys.
    EXPECT_FALSE(RoomKeys::loadOrCreateServerKeys(client.path()).ok());
}

TEST(RoomKeys, BrokenFilesAreRefusedAndNeverReplaced)
{
    const RoomKeys good = RoomKeys::generate();
    test::TempDir dir;
    good.saveServerKeys(dir.filePath(QStringLiteral("good")));
    const QByteArray goodText = dir.read(QStringLiteral("good"));
    const QList<QByteArray> lines = goodText.split('\n');

    const QByteArray broken[] = {
        QByteArray(),
        "room\n",
        "room !!notbase64!!\nserver " + lines.at(2).mid(7) + "\n",
        "room AAAA\nserver AAAA\n", // wrong lengths
        lines.at(0) + "\n",         // no public key at all
        QByteArray(5000, 'a'),
    };
    for (const QByteArray& text : broken) {
        const QString path = dir.write(QStringLiteral("server/room.key"), text);
        const RoomKeys::Loaded loaded = RoomKeys::loadOrCreateServerKeys(dir.filePath(QStringLiteral("server")));
        EXPECT_FALSE(loaded.ok()) << text.toStdString();
        EXPECT_FALSE(loaded.error().isEmpty());
        EXPECT_EQ(dir.read(QStringLiteral("server/room.key")), text);
    }
    // Mismatched halves of the signing key.
    const QByteArray otherPublic = RoomKeys::generate().saveServerKeys(dir.filePath(QStringLiteral("other"))).isEmpty()
                                       ? dir.read(QStringLiteral("other")).split('\n').at(2)
                                       : QByteArray();
    dir.write(QStringLiteral("mixed"), lines.at(0) + "\n" + lines.at(1) + "\n" + otherPublic + "\n");
    EXPECT_FALSE(RoomKeys::load(dir.filePath(QStringLiteral("mixed"))).ok());
    EXPECT_FALSE(RoomKeys::importEnrolment(dir.filePath(QStringLiteral("missing")), dir.path()).isEmpty());
}
