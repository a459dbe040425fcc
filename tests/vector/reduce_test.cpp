#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "vector/vmath.h"
#include "vector_test_util.h"

namespace {

struct ExtremumCase {
    std::vector<double> values;
    double max;
    long maxAt;
    double min;
    long minAt;
};

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Extrema, FirstPositionWinsAndNaNNeverReplaces)
{
    const ExtremumCase cases[] = {
        {{1, 3, 3, 2}, 3, 1, 1, 0},
        {{2, 0, 0}, 2, 0, 0, 1},
        {{-5}, -5, 0, -5, 0},
        {{1, nan, 4, nan, -2}, 4, 2, -2, 4},
        {{-1, -1, -1}, -1, 0, -1, 0},
    };
    for (const auto &c : cases) {
        Owned<double> d(xdvalloc(long(c.values.size())));
        Owned<float> f(xfvalloc(long(c.values.size())));
        std::copy(c.values.begin(), c.values.end(), d->data);
        std::copy(c.values.begin(), c.values.end(), f->data);
        long at = -1;
        EXPECT_EQ(dvmax(d, &at), c.max);
        EXPECT_EQ(at, c.maxAt);
        EXPECT_EQ(dvmin(d, &at), c.min);
        EXPECT_EQ(at, c.minAt);
        EXPECT_EQ(fvmax(f, &at), float(c.max));
        EXPECT_EQ(at, c.maxAt);
        EXPECT_EQ(fvmin(f, &at), float(c.min));
        EXPECT_EQ(at, c.minAt);
        EXPECT_EQ(dvmax(d, nullptr), c.max);
    }
}

TEST(Extrema, LongVectorsCompareFullWidthValues)
{
    Owned<long> x(makeVector<long>({65536, 1, 70000, -3, 70000}));
    long at = -1;
    EXPECT_EQ(lvmax(x, &at), 70000);
    EXPECT_EQ(at, 2);
}

TEST(Extrema, EmptyVectorAnswersZero)
{
    Owned<double> x(xdvalloc(0));
    long at = -1;
    EXPECT_EQ(dvmax(x, &at), 0);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(dvmin(x, nullptr), 0);
    Owned<long> l(xlvalloc(0));
    EXPECT_EQ(lvmax(l, nullptr), 0);
}

TEST(Extrema, MinimumTracesItsEntry)
{
    Owned<double> d(makeVector<double>({2, 1}));
    Owned<float> f(makeVector<float>({2, 1}));
    qvSetDebugLevel(100);
    const std::string printed = stderrOf([&] {
        dvmin(d, nullptr);
        fvmin(f, nullptr);
        dvmax(d, nullptr);
    });
    qvSetDebugLevel(-1);
    EXPECT_EQ(printed, "dvmin: in\nfvmin: in\n");
}

} // namespace
