/*
 * Checks how room key files are created, saved, loaded and imported, and how the table of enrolled
 * computers numbers, revokes and stores its keys. Server keys come from loadOrCreateServerKeys,
 * which writes a file once and then only reads it back. An enrolment file for one PC is written by
 * saveEnrolment and turned into that PC's own key file by importEnrolment, which a later load
 * reads without any signing secret. ComputerKeys hands out growing numbers, and its save and load
 * must round-trip without losing the highest number ever given. Files that are damaged, mismatched
 * or of the wrong kind are refused with an error, and the file on disk is left as it was.
 */
#include "common/net/RoomKeys.h"

#include "common/net/ComputerKeys.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brenvik;

// The first call creates the file and the second must read back the same keys without rewriting
// it.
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
    // Only the owner may read or write the file: the lower nine permission bits must be exactly
    // 0600.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const QByteArray content = dir.read(RoomKeys::fileName());
    EXPECT_TRUE(content.startsWith("room "));
    EXPECT_TRUE(content.contains("\nsign "));
    EXPECT_TRUE(content.contains("\npublic "));

    // A second call on the same directory loads rather than creates, so the room key, the public
    // key and every byte of the file stay the same.
    const RoomKeys::Loaded again = RoomKeys::loadOrCreateServerKeys(dir.path());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->roomKey(), first->roomKey());
    EXPECT_EQ(again->serverPublicKey(), first->serverPublicKey());
    EXPECT_EQ(dir.read(RoomKeys::fileName()), content);
}

// An enrolment for PC01 must carry the room key, Server's public key and PC01's own computer key,
// but not the signing secret.
TEST(RoomKeys, APcsEnrolmentCarriesItsOwnKeyAndNoSecretOfServer)
{
    test::TempDir dir;
    const RoomKeys keys = RoomKeys::generate();
    ComputerKeys table;
    const ComputerKey pc01 = *table.enrol(QStringLiteral("PC01"));
    const ComputerKey pc02 = *table.enrol(QStringLiteral("PC02"));
    // saveEnrolment returns an empty string on success and an error text otherwise.
    ASSERT_TRUE(keys.saveEnrolment(dir.filePath(QStringLiteral("enrol.txt")), {pc01}).isEmpty());
    const QByteArray enrolment = dir.read(QStringLiteral("enrol.txt"));
    // No line of an enrolment may hold the signing half, so the word "sign" must not appear
    // anywhere in it.
    EXPECT_FALSE(enrolment.contains("sign"));
    EXPECT_TRUE(enrolment.contains("\nserver "));
    // The computer line holds its number, its name and then its key, in that order.
    EXPECT_TRUE(enrolment.contains(QByteArray("\ncomputer " + QByteArray::number(pc01.number) + " PC01 ")));

    test::TempDir client;
    // importEnrolment writes the PC's key file into the target directory under
    // RoomKeys::fileName() and returns an empty QString when it succeeds.
    ASSERT_EQ(RoomKeys::importEnrolment(dir.filePath(QStringLiteral("enrol.txt")), client.path()), QString());
    const RoomKeys::Loaded loaded = RoomKeys::load(client.filePath(RoomKeys::fileName()));
    ASSERT_TRUE(loaded.ok());
    // Without the signing half the loaded keys can verify Server's datagrams but cannot sign any.
    EXPECT_FALSE(loaded->canSign());
    EXPECT_EQ(loaded->roomKey(), keys.roomKey());
    EXPECT_EQ(loaded->serverPublicKey(), keys.serverPublicKey());
    ASSERT_NE(loaded->ownComputer(), nullptr);
    EXPECT_EQ(loaded->ownComputer()->number, pc01.number);
    EXPECT_EQ(loaded->ownComputer()->name, QStringLiteral("PC01"));
    EXPECT_EQ(loaded->ownComputer()->key, pc01.key);
    // Two enrolments in one table get different keys, so one PC's file cannot open another's
    // traffic.
    EXPECT_NE(pc01.key, pc02.key);
    // A client's file is not Server's keys.
    EXPECT_FALSE(RoomKeys::loadOrCreateServerKeys(client.path()).ok());
}

// importEnrolment refuses an enrolment that lists no computer, one that lists two, and Server's
// own key file.
TEST(RoomKeys, OnlyAFileForExactlyOnePcIsImported)
{
    test::TempDir dir;
    const RoomKeys keys = RoomKeys::generate();
    ComputerKeys table;
    const ComputerKey pc01 = *table.enrol(QStringLiteral("PC01"));
    const ComputerKey pc02 = *table.enrol(QStringLiteral("PC02"));
    // An empty list gives an enrolment with no computer line; importing it must fail with a
    // message that names the export option.
    ASSERT_TRUE(keys.saveEnrolment(dir.filePath(QStringLiteral("old.txt")), {}).isEmpty());
    ASSERT_TRUE(keys.saveEnrolment(dir.filePath(QStringLiteral("room.txt")), {pc01, pc02}).isEmpty());
    ASSERT_TRUE(keys.saveServerKeys(dir.filePath(QStringLiteral("server.key"))).isEmpty());

    test::TempDir client;
    const QString old = RoomKeys::importEnrolment(dir.filePath(QStringLiteral("old.txt")), client.path());
    EXPECT_TRUE(old.contains(QStringLiteral("旧格式"))) << old.toStdString();
    EXPECT_TRUE(old.contains(QStringLiteral("--export-enrolment"))) << old.toStdString();
    // A file listing two PCs cannot be imported: a PC takes exactly one computer key.
    EXPECT_FALSE(RoomKeys::importEnrolment(dir.filePath(QStringLiteral("room.txt")), client.path()).isEmpty());
    // Handed Server's own key file, nothing of it reaches the PC.
    EXPECT_FALSE(RoomKeys::importEnrolment(dir.filePath(QStringLiteral("server.key")), client.path()).isEmpty());
    // None of the three refused imports may leave a key file behind in the client directory.
    EXPECT_FALSE(QFile::exists(client.filePath(RoomKeys::fileName())));

    // The room simulator reads a file of many and plays each PC with its own.
    RoomKeys::Loaded room = RoomKeys::load(dir.filePath(QStringLiteral("room.txt")));
    ASSERT_TRUE(room.ok());
    EXPECT_EQ(room->computers().size(), 2U);
    // With more than one computer in the file, none of them is this machine's own, so
    // ownComputer() is null.
    EXPECT_EQ(room->ownComputer(), nullptr);
    // The computers keep the order they were written in, so the last one is PC02.
    EXPECT_EQ(room->computers().back().number, pc02.number);
}

// Numbers grow by one per enrolment and are never reused, even after revoking and reloading the
// table.
TEST(ComputerKeys, NumbersOnlyGrowAndAReEnrolmentRevokesTheOldKey)
{
    test::TempDir dir;
    const QString file = dir.filePath(ComputerKeys::fileName());
    ComputerKeys table;
    const ComputerKey first = *table.enrol(QStringLiteral("PC01"));
    const ComputerKey second = *table.enrol(QStringLiteral("PC02"));
    EXPECT_EQ(second.number, first.number + 1);
    // Names compare without regard to case: "pc01" re-enrols PC01, giving it a new number and key
    // and dropping the old entry.
    const ComputerKey again = *table.enrol(QStringLiteral("pc01"));
    EXPECT_GT(again.number, second.number);
    EXPECT_NE(again.key, first.key);
    // The old number of the re-enrolled PC is gone from the table.
    EXPECT_EQ(table.find(first.number), nullptr);
    EXPECT_EQ(table.find(QStringLiteral("PC01"))->number, again.number);
    EXPECT_TRUE(table.revoke(QStringLiteral("PC02")));
    // Revoking a name that is no longer in the table returns false.
    EXPECT_FALSE(table.revoke(QStringLiteral("PC02")));
    ASSERT_TRUE(table.save(file));
    // The saved table must be unreadable by the group and by others.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // The revoked highest number is never given again, also after a reload.
    Result<ComputerKeys> loaded = ComputerKeys::load(file);
    ASSERT_TRUE(loaded.ok()) << loaded.error().toStdString();
    EXPECT_EQ(loaded->entries().size(), 1U);
    EXPECT_EQ(loaded->find(again.number)->key, again.key);
    EXPECT_GT(loaded->enrol(QStringLiteral("PC03"))->number, again.number);

    // Empty names, names with a space or a line break, and a 65-character name are all refused by
    // enrol.
    for (const QString& bad : {QString(), QStringLiteral("PC 01"), QStringLiteral("PC\n01"), QString(65, u'x')}) {
        EXPECT_FALSE(table.enrol(bad).ok()) << bad.toStdString();
    }
    // A damaged table is an error, never an empty room.
    dir.write(ComputerKeys::fileName(), "computer 1 PC01 notbase64\n");
    EXPECT_FALSE(ComputerKeys::load(file).ok());
    // Two lines with the same number make the whole table invalid, even if each line is well
    // formed.
    dir.write(ComputerKeys::fileName(), "computer 1 PC01 " + QByteArray(32, 'a').toBase64() + "\ncomputer 1 PC02 " +
                                            QByteArray(32, 'b').toBase64() + "\n");
    EXPECT_FALSE(ComputerKeys::load(file).ok());
    // A missing file loads as an empty table; only a damaged one is an error.
    EXPECT_TRUE(ComputerKeys::load(dir.filePath(QStringLiteral("missing"))).ok());
}

// Each damaged server key file must fail with a non-empty error, and loadOrCreateServerKeys must
// not write a new file over it.
TEST(RoomKeys, BrokenFilesAreRefusedAndNeverReplaced)
{
    const RoomKeys good = RoomKeys::generate();
    test::TempDir dir;
    good.saveServerKeys(dir.filePath(QStringLiteral("good")));
    const QByteArray goodText = dir.read(QStringLiteral("good"));
    // The lines of a good server key file are reused below to build broken ones.
    const QList<QByteArray> lines = goodText.split('\n');

    // The broken texts are: empty, a room line with no value, bad base64 next to a real public
    // key, values too short, a room line alone, and 5000 bytes with no line break.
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
        // The file on disk must be byte for byte what was written, so a refused file is never
        // replaced by new keys.
        EXPECT_EQ(dir.read(QStringLiteral("server/room.key")), text);
    }
    // Mismatched halves of the signing key.
    const QByteArray otherPublic = RoomKeys::generate().saveServerKeys(dir.filePath(QStringLiteral("other"))).isEmpty()
                                       ? dir.read(QStringLiteral("other")).split('\n').at(2)
                                       : QByteArray();
    dir.write(QStringLiteral("mixed"), lines.at(0) + "\n" + lines.at(1) + "\n" + otherPublic + "\n");
    // load must check that the public key matches the signing key and refuse the file if it does
    // not.
    EXPECT_FALSE(RoomKeys::load(dir.filePath(QStringLiteral("mixed"))).ok());
    // Importing from a path that does not exist returns an error text.
    EXPECT_FALSE(RoomKeys::importEnrolment(dir.filePath(QStringLiteral("missing")), dir.path()).isEmpty());
}
