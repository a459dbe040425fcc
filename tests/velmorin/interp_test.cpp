// Uniform-grid linear interpolation.
#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"

using namespace kolvextest;

namespace {

std::vector<double> interpolate(const std::vector<double> &grid, const std::vector<double> &y,
                                const std::vector<double> &at)
{
    Vector x = vectorOf(grid), yv = vectorOf(y), xi = vectorOf(at);
    Vector yi(xdvinterp1H(x.get(), yv.get(), xi.get()));
    return valuesOf(yi.get());
}

} // namespace

TEST(UniformInterpolation, ClampsToTheGridAndInterpolatesBetweenPoints)
{
    // Grid of spacing 2 from 10: 10, 12, 14, 16.
    const std::vector<double> grid{10, 12, 14, 16};
    const std::vector<double> y{1, 3, 7, 15};
    struct Case {
        double at;
        double expected;
    };
    const Case cases[] = {
        {5.0, 1.0},   // below the grid: first ordinate
        {10.0, 1.0},  // on the first point
        {13.0, 5.0},  // mean of the second and third ordinates
        {15.5, 13.0}, // three quarters of the last step
        {16.0, 15.0}, // on the last point
        {99.0, 15.0}, // above the grid: ordinate at the last position
    };
    std::vector<double> at;
    for (const Case &c : cases) at.push_back(c.at);
    const std::vector<double> result = interpolate(grid, y, at);
    for (size_t i = 0; i < std::size(cases); i++) EXPECT_DOUBLE_EQ(result[i], cases[i].expected) << cases[i].at;
}

TEST(UniformInterpolation, ReproducesALinearFunctionOnAFineGrid)
{
    std::vector<double> grid, y, at;
    for (int i = 0; i < 64; i++) {
        grid.push_back(-3.0 + 0.25 * i);
        y.push_back(2.0 * grid.back() - 1.0);
    }
    for (int i = 0; i < 50; i++) at.push_back(-3.0 + 0.3137 * i);
    const std::vector<double> result = interpolate(grid, y, at);
    for (size_t i = 0; i < at.size(); i++) EXPECT_NEAR(result[i], 2.0 * at[i] - 1.0, 1e-12);
}

TEST(UniformInterpolation, OffsetsSelectTheGridOrdinatesAndPoints)
{
    Vector x = vectorOf({-100, 0, 1, 2, 3});
    Vector y = vectorOf({-1, -1, 10, 20, 30, 40});
    Vector xi = vectorOf({99, 99, 0.5, 2.5});
    Vector yi = filled(5, -7.0);
    ASSERT_EQ(dvinterp1Hoffset(x.get(), 1, y.get(), 2, xi.get(), 2, yi.get(), 1), QV_TRUE);
    // Two points (what xi holds from its offset) land at yi[1] and yi[2].
    EXPECT_EQ(valuesOf(yi.get()), (std::vector<double>{-7, 15, 35, -7, -7}));
}

TEST(UniformInterpolation, ShortOrdinatesTakeNoStepPastTheirEnd)
{
    // Two ordinates on a grid of four: positions past the second keep it.
    EXPECT_EQ(interpolate({0, 1, 2, 3}, {4, 6}, {0.5, 1.0, 2.5, 3.0}), (std::vector<double>{5, 6, 6, 6}));
}

TEST(UniformInterpolation, RefusesMissingOrEmptyInputs)
{
    Vector x = vectorOf({0, 1}), y = vectorOf({0, 1}), xi = vectorOf({0.5}), yi = filled(1, 0.0);
    Vector empty(xdvalloc(0));
    EXPECT_EQ(dvinterp1H(nullptr, y.get(), xi.get(), yi.get()), QV_FALSE);
    EXPECT_EQ(dvinterp1H(empty.get(), y.get(), xi.get(), yi.get()), QV_FALSE);
    EXPECT_EQ(dvinterp1Hoffset(x.get(), 2, y.get(), 0, xi.get(), 0, yi.get(), 0), QV_FALSE);
    EXPECT_EQ(xdvinterp1H(x.get(), nullptr, xi.get()), nullptr);
}
