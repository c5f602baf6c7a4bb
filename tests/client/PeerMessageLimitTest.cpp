#include "client/PeerMessageLimit.h"

#include <gtest/gtest.h>

using namespace brenvik;

TEST(PeerMessageLimit, APcGetsItsBurstThenOneMessageAsTheBucketRefills)
{
    PeerMessageLimit limit(5, 20, 10'000);
    int admitted = 0;
    for (int i = 0; i < 100; ++i) {
        admitted += limit.admit(QStringLiteral("PC09"), 0) ? 1 : 0;
    }
    EXPECT_EQ(admitted, 5);
    EXPECT_EQ(limit.dropped(), 95u);
    EXPECT_EQ(limit.droppedFrom(QStringLiteral("PC09")), 95u);
    // Five per ten seconds: one more after two seconds, not before.
    EXPECT_FALSE(limit.admit(QStringLiteral("PC09"), 1'900));
    EXPECT_TRUE(limit.admit(QStringLiteral("PC09"), 2'000));
    // The other PCs are not held up by the one that floods.
    EXPECT_TRUE(limit.admit(QStringLiteral("PC10"), 2'000));
    EXPECT_EQ(limit.droppedFrom(QStringLiteral("PC10")), 0u);
    // After a quiet while the burst is there again, and no more.
    int later = 0;
    for (int i = 0; i < 10; ++i) {
        later += limit.admit(QStringLiteral("PC09"), 60'000) ? 1 : 0;
    }
    EXPECT_EQ(later, 5);
}

TEST(PeerMessageLimit, ASenderThatChangesItsNameEveryTimeMeetsTheLimitForAll)
{
    PeerMessageLimit limit(5, 20, 10'000);
    int admitted = 0;
    for (int i = 0; i < 5'000; ++i) {
        admitted += limit.admit(QStringLiteral("FAKE%1").arg(i), 1'000) ? 1 : 0;
    }
    EXPECT_EQ(admitted, 20);
    EXPECT_EQ(limit.dropped(), 4'980u);
}
