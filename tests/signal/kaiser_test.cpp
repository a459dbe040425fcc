// Kaiser windows, the Bessel function behind them and the estimates of their
// parameters, against worked values and the defining formulas.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "signal/filter.h"
#include "tests/signal/filterTestUtil.h"

namespace {

using namespace filterTest;

TEST(Kaiser, BesselI0MatchesItsSeries)
{
    EXPECT_EQ(besseli0(0), 1.0);
    // The true value of I0(1), with a tolerance of 2e-9 relative to it; the next check pins the
    // truncated sum far more tightly.
    EXPECT_NEAR(besseli0(1), 1.2660658777520, 2e-9 * 1.27);
    // The term for k is 0.25^k / (k!)^2. At k = 5 it is about 6.8e-8 and is added; at k = 6 it is
    // about 4.7e-10 and is dropped, which is the gap between the two expected values.
    EXPECT_NEAR(besseli0(1), 1.2660658772786, 1e-12) << "the series stops before the first term below 2e-9";
    // I0(5) = 27.239871823604..., and I0 is even.
    EXPECT_NEAR(besseli0(5), 27.239871823604, 27.24 * 2e-9);
    EXPECT_EQ(besseli0(-5), besseli0(5));
    EXPECT_NEAR(besseli0f(5.0f), 27.239871823604f, 1e-4f);
}

TEST(Kaiser, WindowValuesAndRms)
{
    // Five points sit at r = -1, -0.5, 0, 0.5, 1 and hold I0(5 sqrt(1 - r^2)) / I0(5). The ends
    // give 1 / 27.24 = 0.0367 and the centre gives 1.
    const Vec want{0.036711, 0.552852, 1, 0.552852, 0.036711};
    Vec w(5);
    double rms = 0;
    ASSERT_TRUE(kaiserex(w.data(), 5, 5, &rms));
    expectNear(w, want, 5e-7);
    // The root of the mean square: (2 * 0.036711^2 + 2 * 0.552852^2 + 1) / 5 = 0.3228, whose root
    // is 0.568152.
    EXPECT_NEAR(rms, 0.568152, 1e-6);
    EXPECT_EQ(w.front(), w.back());
    EXPECT_NEAR(w.front(), 1 / besseli0(5), 1e-15);

    Vec plain(5);
    ASSERT_TRUE(kaiser(plain.data(), 5, 5));
    EXPECT_EQ(plain, w);

    Vec normalised(5);
    ASSERT_TRUE(nkaiser(normalised.data(), 5, 5));
    double squares = 0;
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(normalised[i], w[i] / rms, 1e-15);
        squares += normalised[i] * normalised[i];
    }
    // Dividing by the rms makes the mean square 1, whatever the length or beta.
    EXPECT_NEAR(squares / 5, 1, 1e-12);

    std::vector<float> wf(5);
    float rmsf = 0;
    ASSERT_TRUE(kaiserexf(wf.data(), 5, 5, &rmsf));
    for (int i = 0; i < 5; i++) EXPECT_NEAR(wf[i], want[i], 1e-6);
    EXPECT_NEAR(rmsf, 0.568152f, 1e-6f);
}

TEST(Kaiser, WindowsOfOnePointOrNone)
{
    // Below two points the array forms return false and write nothing, so the markers 7 and 9 must
    // survive in the window and in the rms.
    for (long n : {1L, 0L, -3L}) {
        double w = 7, rms = 9;
        EXPECT_FALSE(kaiserex(&w, n, 5, &rms));
        EXPECT_FALSE(nkaiser(&w, n, 5));
        EXPECT_EQ(w, 7);
        EXPECT_EQ(rms, 9);
    }
    // The allocating forms differ from the array forms here: they still deliver a vector, with the
    // value 1 for one point and with no elements for length 0.
    Owned one(xdvkaiser(1, 5));
    ASSERT_EQ(one->length, 1);
    EXPECT_EQ(one->data[0], 1) << "a one-point window is its centre";
    Owned none(xdvnkaiser(0, 5));
    EXPECT_EQ(none->length, 0);

    Owned x(vec({4}));
    dvkaiser(x.get(), 5);
    EXPECT_EQ(x->data[0], 4) << "in place, a single element is left alone";
}

TEST(Kaiser, WindowsOfManyPointsHaveNoHoles)
{
    // The end points sit at |r| = 1 up to rounding, never beyond.
    for (long n = 2; n < 300; n++) {
        Owned w(xdvkaiser(n, 8));
        // If rounding took |r| above 1, 1 - r^2 would turn negative and its square root would be
        // NaN, so every point of each length is looked at.
        for (long i = 0; i < n; i++) ASSERT_FALSE(std::isnan(w->data[i])) << n << " " << i;
        EXPECT_NEAR(w->data[0], 1 / besseli0(8), 1e-12) << n;
    }
}

TEST(Kaiser, VectorFormsMatchTheArrayForms)
{
    Vec want(7), wantNormalised(7);
    kaiser(want.data(), 7, 3.5);
    nkaiser(wantNormalised.data(), 7, 3.5);
    Owned w(xdvkaiser(7, 3.5));
    EXPECT_EQ(re(w.get()), want);
    Owned wn(xdvnkaiser(7, 3.5));
    EXPECT_EQ(re(wn.get()), wantNormalised);
    Owned inPlace(xdvalloc(7));
    dvnkaiser(inPlace.get(), 3.5);
    EXPECT_EQ(re(inPlace.get()), wantNormalised);
    // The vector still holds the normalised window. Getting the plain one back shows that the
    // in-place forms overwrite the elements and do not multiply them.
    dvkaiser(inPlace.get(), 3.5);
    EXPECT_EQ(re(inPlace.get()), want);

    qvFVector f = xfvnkaiser(7, 3.5f);
    for (int i = 0; i < 7; i++) EXPECT_NEAR(f->data[i], wantNormalised[i], 1e-6);
    fvkaiser(f, 3.5f);
    for (int i = 0; i < 7; i++) EXPECT_NEAR(f->data[i], want[i], 1e-6);
    xfvfree(f);
}

// One row of inputs and expected results. A maxlen of 0 sets no limit; reached is the attenuation
// the returned length really gives, which is below sidelobe once maxlen cuts the length.
struct ParameterCase {
    double sidelobe, transition;
    long maxlen;
    long length;
    double beta, reached;
};

TEST(Kaiser, ParametersFromAttenuationAndTransition)
{
    // The length is ceil((A - 7.95) / q) + 1. For 60 dB that is ceil(72.5) + 1 = 74. Solved
    // backwards for a cap of 51 taps it gives 50 q + 7.95 = 43.84 dB, and beta then follows from
    // this lower figure, not from the 60 asked for.
    const double q = 7.1785392134526775 * 0.1;
    const ParameterCase cases[] = {
        {60, 0.1, 0, 74, 5.65326, 60},
        {60, 0.1, 51, 51, 3.843397, 43.8426960672634},
        {60, 0.1, 100, 74, 5.65326, 60},
        {50, 0.1, 0, long(std::ceil(42.05 / q)) + 1, 4.5335141, 50},
        {21, 0.1, 0, long(std::ceil(13.05 / q)) + 1, 0, 21},
        {20, 0.1, 0, long(std::ceil(12.05 / q)) + 1, 0, 20},
        {200, 0.1, 0, 269, 21.08126, 200},
    };
    for (const ParameterCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sidelobe << " dB, maxlen " << c.maxlen);
        double beta = -1;
        long length = -1;
        EXPECT_NEAR(getkaiserparamex(c.sidelobe, c.transition, c.maxlen, &beta, &length), c.reached, 1e-9);
        EXPECT_EQ(length, c.length);
        EXPECT_NEAR(beta, c.beta, 1e-6);

        float betaf = -1;
        long lengthf = -1;
        EXPECT_NEAR(getkaiserparamexf(float(c.sidelobe), float(c.transition), c.maxlen, &betaf, &lengthf),
                    c.reached, 1e-4);
        // The float form has to agree on the length exactly, although its beta and attenuation are
        // allowed 1e-4.
        EXPECT_EQ(lengthf, c.length);
        EXPECT_NEAR(betaf, c.beta, 1e-4);
    }
    // A = 50 and A = 21 fall in the middle rule.
    double beta = 0;
    long length = 0;
    getkaiserparam(50, 0.1, &beta, &length);
    // At 50 dB the rule still uses A - 21 = 29; at 21 dB the same formula gives 0, so it joins the
    // rule for smaller attenuations without a jump.
    EXPECT_NEAR(beta, 0.5842 * std::pow(29.0, 0.4) + 0.07886 * 29, 1e-12);
}

TEST(Kaiser, TransitionsNotAboveZeroCountAsATenThousandth)
{
    double beta = 0;
    long zero = 0, small = 0, negative = 0;
    getkaiserparam(60, 0, &beta, &zero);
    getkaiserparam(60, 0.0001, &beta, &small);
    getkaiserparam(60, -1, &beta, &negative);
    EXPECT_EQ(zero, small);
    EXPECT_EQ(negative, small);
    // With a transition of 0.0001 the length formula gives ceil(52.05 / 0.000717854) + 1 = 72509.
    EXPECT_GT(small, 70000);
}

TEST(Kaiser, SmallAttenuationsGiveNoWindow)
{
    double beta = -1;
    long length = 0;
    getkaiserparam(7.9, 0.1, &beta, &length);
    // 7.9 lies under the 7.95 of the length formula, so the quotient is slightly negative and
    // rounds up to 0, leaving a length of 1 at most. The window functions refuse that length,
    // which the calls below rely on.
    EXPECT_LE(length, 1);
    EXPECT_EQ(beta, 0);
    Vec w(1, 3);
    EXPECT_FALSE(kaiser(w.data(), length, beta));
    EXPECT_EQ(w[0], 3);
}

TEST(Kaiser, OrderFromBandEdgesAndDeviations)
{
    long order = 0;
    double cutoff = 0, beta = 0;
    // The smaller deviation decides: 0.001 is 60 dB, while 0.01 alone would be 40. The transition
    // is 0.5 - 0.4 = 0.1, so the length is 74 and the order 73; the cutoff is the midpoint of the
    // band edges.
    EXPECT_NEAR(kaiserordex(0.4, 0.5, 0.01, 0.001, 0, 0, &order, &cutoff, &beta), 60, 1e-12);
    EXPECT_EQ(order, 73);
    EXPECT_NEAR(cutoff, 0.45, 1e-15);
    EXPECT_NEAR(beta, 5.65326, 1e-9);

    kaiserord(0.4, 0.5, 0.01, 0.001, 1, &order, &cutoff, &beta);
    EXPECT_EQ(order, 74) << "the even flag gives an odd number of taps";

    // An odd length stays: 269 taps, order 268, with and without the flag.
    EXPECT_EQ(kaiserordex(0.4, 0.5, 0, 0.001, 0, 0, &order, nullptr, &beta), 200);
    // A deviation of 0 has no finite attenuation and counts as 200 dB. The cutoff pointer may be
    // null when the caller does not want it.
    EXPECT_EQ(order, 268);
    EXPECT_NEAR(beta, 21.08126, 1e-9);
    kaiserord(0.4, 0.5, 0.001, 0, 1, &order, &cutoff, &beta);
    EXPECT_EQ(order, 268);

    // A maximum order caps the length at maxorder + 1 and lowers the
    // attenuation reached.
    const double reached = kaiserordex(0.4, 0.5, 0.01, 0.001, 0, 50, &order, nullptr, &beta);
    // The limit is given as an order: 50 allows 51 taps, the same case as the capped row of the
    // parameter table above.
    EXPECT_EQ(order, 50);
    EXPECT_NEAR(reached, 43.8426960672634, 1e-9);

    long orderf = 0;
    float cutofff = 0, betaf = 0;
    EXPECT_NEAR(kaiserordexf(0.4f, 0.5f, 0.01f, 0.001f, 0, 0, &orderf, &cutofff, &betaf), 60, 1e-4);
    EXPECT_EQ(orderf, 73);
    EXPECT_NEAR(cutofff, 0.45f, 1e-6);
    EXPECT_NEAR(betaf, 5.65326f, 1e-4);
    kaiserordf(0.4f, 0.5f, 0.01f, 0.001f, 1, &orderf, &cutofff, &betaf);
    EXPECT_EQ(orderf, 74);
}

} // namespace
