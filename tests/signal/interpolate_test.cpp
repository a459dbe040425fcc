// Table interpolation, cubic splines, and sample-rate changes by integer
// factors: worked tables, polynomials the methods must reproduce, and tones.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "signal/filter.h"
#include "tests/signal/filterTestUtil.h"

namespace {

using namespace filterTest;

TEST(Interpolate, LinearAndNearestTables)
{
    Owned x(vec({0, 1, 2})), y(vec({0, 10, 20}));
    Owned xi(vec({0.5, 2, 3, -1}));
    Owned yi(xdvinterp1l(x.get(), y.get(), xi.get()));
    EXPECT_EQ(re(yi.get()), (Vec{5, 20, 30, -10})) << "outside, the end intervals' lines go on";

    // Queries beyond the table take the end ordinates here, 0 for -5 and 20 for 9, where the
    // linear form continues its slope. Of the inner queries, 0.6 and 1.4 both lie nearest to the
    // knot at 1 and give 10.
    xi = vec({0.5, 0.6, 1.4, -5, 9});
    yi.reset(xdvinterp1n(x.get(), y.get(), xi.get()));
    EXPECT_EQ(re(yi.get()), (Vec{0, 10, 10, 0, 20})) << "a tie takes the left point";

    // Only min(xi length, yi length) results are written.
    Owned shortOut(vec({-7}));
    // The return value is the number of results written. With four or more queries but room for
    // one, it is 1, and only the query 0.5 is answered.
    EXPECT_EQ(dvinterp1l(x.get(), y.get(), xi.get(), shortOut.get()), 1);
    EXPECT_EQ(re(shortOut.get()), Vec{5});
}

TEST(Interpolate, EqualAbscissaeGiveTheLeftOrdinate)
{
    // The ordinate 20 belongs to index 2, the left end of the zero-width interval between indices
    // 2 and 3. A slope taken there would be 10 / 0, so the left ordinate has to be returned
    // without dividing.
    Owned x(vec({0, 1, 1, 1, 2})), y(vec({0, 10, 20, 30, 40}));
    Owned xi(vec({1}));
    Owned linear(xdvinterp1l(x.get(), y.get(), xi.get()));
    Owned nearest(xdvinterp1n(x.get(), y.get(), xi.get()));
    EXPECT_EQ(re(linear.get()), Vec{20});
    EXPECT_EQ(re(nearest.get()), Vec{20});
}

TEST(Interpolate, LinesAreReproducedOnUnevenTables)
{
    // Tables of every size from 2 points, queries inside and outside, the
    // ordinates longer than the abscissae (the shorter length counts).
    for (long n = 2; n < 40; n++) {
        SCOPED_TRACE(n);
        // The three surplus ordinates stay at 1e9, so a lookup that used one of them would miss
        // the line by far more than the tolerance.
        Vec xs(n), ys(n + 3, 1e9);
        for (long j = 0; j < n; j++) {
            // The abscissae run 0, 1.25, 3, 5.25 and so on: strictly increasing, with gaps that
            // widen by 0.5, so an index computed from a constant step would pick the wrong
            // interval.
            xs[j] = double(j * j) * 0.25 + double(j);
            ys[j] = 3 * xs[j] - 2;
        }
        Vec q;
        for (double t = -3; t < xs.back() + 3; t += 0.37) q.push_back(t);
        Owned x(vec(xs)), y(vec(ys)), xi(vec(q));
        Owned yi(xdvinterp1l(x.get(), y.get(), xi.get()));
        for (size_t i = 0; i < q.size(); i++) EXPECT_NEAR(yi->data[i], 3 * q[i] - 2, 1e-9) << q[i];
    }
}

TEST(Interpolate, BisectionBrackets)
{
    const Vec values{0, 1, 2, 3, 4, 5, 6, 7};
    // The value 2.0 sits on a knot, where k = 1 and k = 2 both satisfy the bounds below; the loop
    // checks that the bracket holds, not which side is taken. For 6.9 the bracket is k = 6, which
    // keeps k + 1 within the last index, 7.
    for (double v : {0.5, 2.0, 3.5, 6.9}) {
        int len = 0, k = -1;
        binarysearch(values.data(), 0, 7, v, &len, &k);
        EXPECT_LE(values[k], v);
        EXPECT_GE(values[k + 1], v);
    }
    int len = 0, k = 0;
    // A range that starts and ends at index 4 has nothing to bisect: it returns that index with
    // len 1, even though 1.0 lies below values[4].
    binarysearch(values.data(), 4, 4, 1.0, &len, &k);
    EXPECT_EQ(k, 4);
    EXPECT_EQ(len, 1);
}

TEST(Interpolate, TablesOfFewerThanTwoPointsAreRefused)
{
    Printed printed;
    // The shorter of the two lengths decides, so one abscissa with two ordinates is a one-point
    // table. The 7s in yi show that a refused call leaves the output alone.
    Owned x(vec({1})), y(vec({5, 6})), xi(vec({0.5, 2})), yi(vec({7, 7}));
    EXPECT_EQ(dvinterp1l(x.get(), y.get(), xi.get(), yi.get()), 0);
    EXPECT_EQ(dvinterp1n(x.get(), y.get(), xi.get(), yi.get()), 0);
    EXPECT_EQ(re(yi.get()), (Vec{7, 7}));
    Owned empty(xdvalloc(0));
    EXPECT_EQ(xdvinterp1l(empty.get(), empty.get(), xi.get()), nullptr);
    EXPECT_EQ(xdvinterp1n(y.get(), x.get(), xi.get()), nullptr);
    // Several refused calls share this capture, so the message is searched for instead of compared
    // with the whole text.
    EXPECT_NE(printed.str().find("Error: binary search\n"), std::string::npos);
}

using SplineFn = std::function<qvDVector(qvDVector, qvDVector, qvDVector)>;

TEST(Spline, NaturalThroughThreePoints)
{
    Owned x(vec({0, 1, 2})), y(vec({0, 1, 0})), xi(vec({0.5, 1, 1.5}));
    // With unit gaps and both end values of s at 0, the middle knot's equation is 4 s = (0 - 1) -
    // (1 - 0) = -2, hence the -0.5 below.
    Owned yi(xdvspline(x.get(), y.get(), xi.get(), 0));
    // s = S'' / 6 = [0, -0.5, 0]: S(0.5) = 0.5 (1 + 0.5 - 0.125).
    expectNear(re(yi.get()), {0.6875, 1, 0.6875}, 1e-15);
}

TEST(Spline, LinesAreReproducedByEveryEnd)
{
    // A line has no curvature, so it meets each of these end conditions exactly; the clamped form
    // does so only because both end slopes passed are the line's own -1.5.
    const SplineFn forms[] = {
        [](qvDVector x, qvDVector y, qvDVector xi) { return xdvspline(x, y, xi, 0); },
        [](qvDVector x, qvDVector y, qvDVector xi) { return xdvspline(x, y, xi, 1); },
        [](qvDVector x, qvDVector y, qvDVector xi) { return xdvinterp1s(x, y, xi); },
        [](qvDVector x, qvDVector y, qvDVector xi) { return xdvsplinecl(x, y, xi, -1.5, -1.5); },
    };
    // Two knots leave no interior equation and three leave just one, so the small sizes exercise
    // the special cases of the end conditions.
    for (long n : {2L, 3L, 4L, 7L}) {
        Vec xs(n), ys(n);
        for (long j = 0; j < n; j++) {
            xs[j] = double(j) + 0.3 * double(j % 2);
            ys[j] = 4 - 1.5 * xs[j];
        }
        // With two knots the table ends at 1.3, so 1.7 is already extrapolated there, while it is
        // an inner query for the longer tables.
        const Vec q{-2, 0, 0.4, 1.7, xs.back(), xs.back() + 3};
        Owned x(vec(xs)), y(vec(ys)), xi(vec(q));
        for (size_t f = 0; f < std::size(forms); f++) {
            SCOPED_TRACE(testing::Message() << n << " knots, form " << f);
            Owned yi(forms[f](x.get(), y.get(), xi.get()));
            ASSERT_NE(yi, nullptr);
            for (size_t i = 0; i < q.size(); i++) EXPECT_NEAR(yi->data[i], 4 - 1.5 * q[i], 1e-12) << q[i];
        }
    }
}

// p(t) = 2 - t + 0.5 t^2 - 0.25 t^3 and its slope.
double cubic(double t) { return 2 - t + 0.5 * t * t - 0.25 * t * t * t; }
double cubicSlope(double t) { return -1 + t - 0.75 * t * t; }

TEST(Spline, NotAKnotAndClampedReproduceCubics)
{
    // Four knots are the fewest for which the not-a-knot conditions join all three intervals into
    // one cubic, which the four points then determine.
    for (const Vec &xs : {Vec{0, 1, 2.5, 4}, Vec{-1, -0.2, 0.1, 1.5, 1.7, 3}, Vec{0, 1, 2, 3, 4, 5, 6, 7}}) {
        SCOPED_TRACE(xs.size());
        Vec ys;
        for (double t : xs) ys.push_back(cubic(t));
        Vec q;
        // Queries reach one unit past both ends, so the end pieces must continue as cubics, not as
        // straight lines.
        for (double t = xs.front() - 1; t <= xs.back() + 1; t += 0.13) q.push_back(t);
        Owned x(vec(xs)), y(vec(ys)), xi(vec(q));
        Owned notAKnot(xdvinterp1s(x.get(), y.get(), xi.get()));
        Owned clamped(xdvsplinecl(x.get(), y.get(), xi.get(), cubicSlope(xs.front()), cubicSlope(xs.back())));
        for (size_t i = 0; i < q.size(); i++) {
            EXPECT_NEAR(notAKnot->data[i], cubic(q[i]), 1e-11) << q[i];
            EXPECT_NEAR(clamped->data[i], cubic(q[i]), 1e-11) << q[i];
        }
    }
}

TEST(Spline, NotAKnotThroughThreeKnotsIsTheParabola)
{
    // 1 + 2 t - 3 t^2 through uneven knots.
    auto parabola = [](double t) { return 1 + 2 * t - 3 * t * t; };
    // The ordinates are -4, 1.25 and -7. Three knots have a single interior knot, so the two
    // not-a-knot conditions coincide and leave a cubic undetermined; the parabola is the solution
    // expected.
    Owned x(vec({-1, 0.5, 2})), y(vec({parabola(-1), parabola(0.5), parabola(2)}));
    Owned xi(vec({-2, -0.3, 0.5, 1.2, 3}));
    Owned yi(xdvspline(x.get(), y.get(), xi.get(), 1));
    ASSERT_NE(yi, nullptr);
    for (long i = 0; i < xi->length; i++) EXPECT_NEAR(yi->data[i], parabola(xi->data[i]), 1e-12);
}

TEST(Spline, RefusedTables)
{
    Owned one(vec({1})), two(vec({1, 2})), xi(vec({0.5}));
    Owned yi(vec({9}));
    EXPECT_EQ(dvspline(one.get(), one.get(), xi.get(), yi.get(), 1), 0);
    EXPECT_EQ(dvsplinecl(one.get(), one.get(), xi.get(), yi.get(), 0, 0), 0);
    EXPECT_EQ(dvinterp1s(nullptr, one.get(), xi.get(), yi.get()), 0);
    EXPECT_EQ(dvsplinecore(two.get(), two.get(), xi.get(), nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(re(yi.get()), Vec{9});
    {
        Printed printed;
        // Unlike the linear tables, which use the shorter length, a spline refuses ordinates that
        // are fewer than the abscissae.
        EXPECT_EQ(xdvspline(two.get(), one.get(), xi.get(), 0), nullptr);
        EXPECT_EQ(printed.str(), "y->length must be equal or larger than x->length.\n");
    }
    EXPECT_EQ(xdvinterp1s(two.get(), two.get(), nullptr), nullptr);
}

TEST(Resample, UpAndDownByIntegerFactors)
{
    Owned x(vec({1, 2}));
    Owned up(xdvupsample(x.get(), 3));
    EXPECT_EQ(re(up.get()), (Vec{1, 0, 0, 2, 0, 0}));

    Owned ramp(vec({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    Owned down(xdvdownsample(ramp.get(), 3, 1, 0));
    EXPECT_EQ(re(down.get()), (Vec{1, 4, 7}));
    // A negative offset starts before the signal: indices -4 and -1 read as 0, then come 2 and 5.
    // Index 8 is not taken, as the length is (10 + 4) / 3 rounded down, 4.
    down.reset(xdvdownsample(ramp.get(), 3, -4, 0));
    EXPECT_EQ(re(down.get()), (Vec{0, 0, 2, 5}));
    // An explicit length of 5 reads indices -4, 0, 4, 8 and 12. The first and last zeros are
    // padding; the second is the ramp's own first sample.
    down.reset(xdvdownsample(ramp.get(), 4, -4, 5));
    EXPECT_EQ(re(down.get()), (Vec{0, 0, 4, 8, 0}));
    EXPECT_EQ(xdvdownsample(ramp.get(), 0, 0, 0), nullptr);
}

TEST(Resample, BandLimitedUpsamplingKeepsTheSignal)
{
    // A constant away from both ends.
    Owned constant(vec(Vec(50, 2.0)));
    Owned doubled(xdvinterp(constant.get(), 2));
    ASSERT_EQ(doubled->length, 100);
    // The 20 outputs skipped at each end correspond to 10 input samples, where the filter reaches
    // past the signal.
    for (long i = 20; i < 80; i++) EXPECT_NEAR(doubled->data[i], 2, 0.01) << i;

    // A ratio of 1 passes the signal through.
    Owned x(vec(tone(64, 0.3)));
    Owned same(xdvinterp(x.get(), 1));
    expectNear(re(same.get()), re(x.get()), 1e-12);
}

TEST(Resample, UpsamplingRemovesTheImagesOfEveryRatio)
{
    // A tone at 0.05 cycles per sample, upsampled by r, is the same tone at
    // 0.05 / r; its images at (k ± 0.05) / r would pass a filter wider than
    // the new band.
    for (long r : {2L, 3L, 4L, 6L}) {
        // For r = 4 the tone moves to 0.0125 and its first image lies at 0.95 / 4 = 0.2375, beyond
        // the new band's edge at 0.125.
        SCOPED_TRACE(r);
        const Vec in = tone(200, 0.05, 0.3);
        Owned x(vec(in));
        Owned y(xdvinterp(x.get(), r));
        ASSERT_EQ(y->length, 200 * r);
        const Vec want = tone(size_t(200 * r), 0.05 / double(r), 0.3);
        // Comparing at equal indices also requires that the output has no delay. ASSERT ends the
        // test at the first miss, as r = 6 alone compares 1080 samples.
        for (long i = 10 * r; i < 190 * r; i++) ASSERT_NEAR(y->data[i], want[i], 0.02) << i;
        // Every r-th output falls on an input sample and must reproduce it, with a loose bound of
        // 1 for the ten samples at each end.
        for (long i = 0; i < 200; i++) EXPECT_NEAR(y->data[i * r], in[i], i < 10 || i >= 190 ? 1 : 0.02) << i;
    }
    EXPECT_EQ(xdvinterp(nullptr, 2), nullptr);
    Owned x(vec({1, 2}));
    EXPECT_EQ(xdvinterp(x.get(), 0), nullptr);
    EXPECT_EQ(xdvinterpex(x.get(), 2, -1, 0.5), nullptr);
}

} // namespace
