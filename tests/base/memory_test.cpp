#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "base/qvBase.h"

TEST(Memory, ZeroAndNegativeRequestsGiveOneByte)
{
    for (int size : {0, -5}) {
        auto *p = static_cast<char *>(xqvMalloc(size));
        ASSERT_NE(p, nullptr);
        p[0] = 'x';
        xqvFree(p);
        EXPECT_EQ(p, nullptr);
    }
}

TEST(MemoryDeathTest, FailedAllocationPrintsAndExitsWith255)
{
    EXPECT_EXIT(xqvMallocArray(SIZE_MAX / 2, 4), testing::ExitedWithCode(255), "Can't malloc");
}
