/*
 * Tests password hashing and checking. An empty stored value means no password and matches only
 * empty input. A stored text that is not a hash is taken as an old plain password and compared as
 * it is. A match then sets needsRehash, so the caller knows to store a hash in its place.
 */
#include "common/PasswordHash.h"

#include <gtest/gtest.h>

using brenvik::PasswordHash;

namespace {

TEST(PasswordHash, HashesVerifyAndNeverHoldTheClearText)
{
    const QString hash = PasswordHash::hash(QStringLiteral("kerny密码"));
    ASSERT_TRUE(PasswordHash::isHash(hash));
    EXPECT_FALSE(hash.contains(QStringLiteral("kerny")));
    // Two hashes of one password differ, so each carries its own salt, and comparing hashes cannot
    // stand in for verify.
    EXPECT_NE(hash, PasswordHash::hash(QStringLiteral("kerny密码"))); // salted

    const auto right = PasswordHash::verify(hash, QStringLiteral("kerny密码"));
    EXPECT_TRUE(right.matches);
    EXPECT_FALSE(right.needsRehash);
    EXPECT_FALSE(PasswordHash::verify(hash, QStringLiteral("kerny")).matches);
    EXPECT_FALSE(PasswordHash::verify(hash, QString()).matches);
}

TEST(PasswordHash, EmptyMeansNoPassword)
{
    EXPECT_EQ(PasswordHash::hash(QString()), QString());
    EXPECT_TRUE(PasswordHash::verify(QString(), QString()).matches);
    EXPECT_FALSE(PasswordHash::verify(QString(), QStringLiteral("x")).matches);
}

TEST(PasswordHash, OldPlainValuesMatchOnceAndAskForTheirHash)
{
    const auto right = PasswordHash::verify(QStringLiteral("1234"), QStringLiteral("1234"));
    EXPECT_TRUE(right.matches);
    EXPECT_TRUE(right.needsRehash);
    const auto wrong = PasswordHash::verify(QStringLiteral("1234"), QStringLiteral("12345"));
    EXPECT_FALSE(wrong.matches);
    // A failed plain comparison does not ask for a rehash, so nothing gets stored from a wrong
    // password.
    EXPECT_FALSE(wrong.needsRehash);
}

} // namespace
