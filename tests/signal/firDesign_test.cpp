// FIR design by windows: worked taps, tap counts and sums, refused band
// edges, and the responses of the designs at their band edges.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signal/filter.h"
#include "tests/signal/filterTestUtil.h"
#include "vector/window.h"

namespace {

using namespace filterTest;

double sum(const _qvDVector *h)
{
    double s = 0;
    for (long i = 0; i < h->length; i++) s += h->data[i];
    return s;
}

void expectSymmetric(const _qvDVector *h)
{
    for (long i = 0; i < h->length / 2; i++) EXPECT_NEAR(h->data[i], h->data[h->length - 1 - i], 1e-15) << i;
}

// A band of the response: the pass band stays within `deviation` of 1, the
// stop band below `stopDb`, on a fine grid over [from, to].
struct Band {
    double from, to;
    bool pass;
};

void expectBands(const Vec &taps, const std::vector<Band> &bands, double deviation, double stopDb)
{
    for (const Band &band : bands) {
        double low = 1e300, high = 0;
        for (int k = 0; k <= 400; k++) {
            const double gain = gainAt(taps, band.from + (band.to - band.from) * k / 400);
            low = std::min(low, gain);
            high = std::max(high, gain);
        }
        if (band.pass) {
            EXPECT_GT(low, 1 - deviation) << band.from;
            EXPECT_LT(high, 1 + deviation) << band.from;
        } else {
            EXPECT_LT(dB(high), stopDb) << band.from;
        }
    }
}

TEST(FirDesign, Sinc)
{
    EXPECT_EQ(sinc(0), 1);
    EXPECT_DOUBLE_EQ(sinc(pi / 2), 2 / pi);
    EXPECT_EQ(sincex(0, 3), 3);
    EXPECT_DOUBLE_EQ(sincex(pi / 2, 3), 6 / pi);
    EXPECT_EQ(sincf(0), 1);
    EXPECT_FLOAT_EQ(sincexf(float(pi / 2), 3), float(6 / pi));
}

TEST(FirDesign, HammingLowPassOfOrderTwo)
{
    Owned h(xdvfir1(2, 0.5));
    expectNear(re(h.get()), {0.08 / pi, 0.5, 0.08 / pi}, 1e-15);
    EXPECT_NEAR(h->data[0], 0.02546, 1e-5);
}

TEST(FirDesign, LowPassCutoffsAreClamped)
{
    struct Case {
        double cutoff, as;
    };
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{-1, 0}, Case{NAN, 0}}) {
        SCOPED_TRACE(c.cutoff);
        Owned w(vec(Vec(9, 1.0)));
        dvfir1lp(w.get(), c.cutoff);
        for (long i = 0; i < 9; i++) EXPECT_NEAR(w->data[i], i == 4 ? c.as : 0, 1e-15) << i;
    }
}

TEST(FirDesign, TapCountsAndSums)
{
    struct Case {
        const char *name;
        std::function<qvDVector()> make;
        long taps;
        double sum;
    };
    const Case cases[] = {
        {"lp 20", [] { return xdvfir1(20, 0.3); }, 21, 1},
        {"lp 21", [] { return xdvfir1(21, 0.3); }, 22, 1},
        {"hp 4", [] { return xdvfir1hp(4, 0.3); }, 5, NAN},
        {"hp 5", [] { return xdvfir1hp(5, 0.3); }, 7, NAN},
        {"hp 40", [] { return xdvfir1hp(40, 0.3); }, 41, 0},
        {"hp 41", [] { return xdvfir1hp(41, 0.3); }, 43, 0},
        {"bp 30", [] { return xdvfir1bp(30, 0.3, 0.6); }, 31, 0},
        {"bs 30", [] { return xdvfir1bs(30, 0.3, 0.6); }, 31, 1},
        {"bs 31", [] { return xdvfir1bs(31, 0.3, 0.6); }, 33, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Owned h(c.make());
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->length, c.taps);
        if (!std::isnan(c.sum)) {
            EXPECT_NEAR(sum(h.get()), c.sum, 0.02);
        }
        expectSymmetric(h.get());
    }
    EXPECT_EQ(xdvfir1(-1, 0.3), nullptr);
}

TEST(FirDesign, RefusedBandEdges)
{
    Printed printed;
    Owned w(vec(Vec(5, 1.0)));
    EXPECT_EQ(dvfir1bp(w.get(), 0.6, 0.4), 0);
    EXPECT_EQ(printed.str(), "start-freq(0.600000) < end-freq(0.400000)\n");
    EXPECT_EQ(re(w.get()), Vec(5, 1.0)) << "the window is left as it was";
    EXPECT_EQ(dvfir1bs(w.get(), 0.4, 1.5), 0);
    EXPECT_EQ(printed.str(), "start-freq(0.600000) < end-freq(0.400000)\n0 <= freq <= 1, freq = 0.400000, 1.500000\n");
    EXPECT_EQ(xdvfir1bp(10, -0.1, 0.5), nullptr);
    EXPECT_EQ(xdvfir1bs(10, 0.5, 0.1), nullptr);
    EXPECT_EQ(xdvfir1bpwin(w.get(), 0.5, 0.1), nullptr);
    EXPECT_EQ(xdvfir1bswin(w.get(), 0.5, 0.1), nullptr);
    EXPECT_EQ(xdvfir1lpwin(nullptr, 0.5), nullptr);
    EXPECT_EQ(re(w.get()), Vec(5, 1.0));
}

TEST(FirDesign, WindowFormsShapeACopy)
{
    Owned window(xdvhamming(33));
    const Vec before = re(window.get());
    Owned lp(xdvfir1lpwin(window.get(), 0.4));
    Owned hp(xdvfir1hpwin(window.get(), 0.4));
    Owned bp(xdvfir1bpwin(window.get(), 0.2, 0.6));
    Owned bs(xdvfir1bswin(window.get(), 0.2, 0.6));
    EXPECT_EQ(re(window.get()), before);
    Owned lpRef(xdvfir1(32, 0.4)), hpRef(xdvfir1hp(32, 0.4)), bpRef(xdvfir1bp(32, 0.2, 0.6)),
        bsRef(xdvfir1bs(32, 0.2, 0.6));
    EXPECT_EQ(re(lp.get()), re(lpRef.get()));
    EXPECT_EQ(re(hp.get()), re(hpRef.get()));
    EXPECT_EQ(re(bp.get()), re(bpRef.get()));
    EXPECT_EQ(re(bs.get()), re(bsRef.get()));
}

// Hamming designs of 65 taps: about -6 dB at the edges, flat within 1 %
// below (or above) the transition band of width 0.1 on each side, and down
// by 40 dB beyond it (the Hamming window reaches about 53 dB).
TEST(FirDesign, HammingDesignsMeetTheirBandEdges)
{
    struct Case {
        const char *name;
        qvDVector h;
        std::vector<double> edges;
        std::vector<Band> bands;
    };
    const Case cases[] = {
        {"lp", xdvfir1(64, 0.4), {0.4}, {{0, 0.3, true}, {0.5, 1, false}}},
        {"hp", xdvfir1hp(64, 0.4), {0.4}, {{0, 0.3, false}, {0.5, 1, true}}},
        {"bp", xdvfir1bp(64, 0.3, 0.7), {0.3, 0.7}, {{0, 0.2, false}, {0.4, 0.6, true}, {0.8, 1, false}}},
        {"bs", xdvfir1bs(64, 0.3, 0.7), {0.3, 0.7}, {{0, 0.2, true}, {0.4, 0.6, false}, {0.8, 1, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Owned owner(c.h);
        const Vec taps = re(c.h);
        for (double edge : c.edges) EXPECT_NEAR(gainAt(taps, edge), 0.5, 0.02) << edge;
        expectBands(taps, c.bands, 0.01, -40);
    }
}

// Kaiser designs for 60 dB over a transition of 0.05: outside the
// transition bands centred on the edges, a low-pass or high-pass stays within
// the deviation 10^(-60/20) = 0.001 of 1 in its pass band (with a little
// slack for the estimate) and 60 dB down in its stop band. The band designs
// are sums of two such responses, whose deviations add.
TEST(FirDesign, KaiserDesignsMeetTheirBandEdges)
{
    struct Case {
        const char *name;
        qvDVector h;
        double deviation, stopDb;
        std::vector<Band> bands;
    };
    const Case cases[] = {
        {"lowpass", xdvlowpass(0.5, 60, 0.05, 1), 0.0015, -59, {{0, 0.475, true}, {0.525, 1, false}}},
        {"highpass", xdvhighpass(0.5, 60, 0.05, 1), 0.0015, -59, {{0, 0.475, false}, {0.525, 1, true}}},
        {"bandpass", xdvbandpassfilter(0.3, 0.6, 60, 0.05, 1), 0.0025, -54,
         {{0, 0.275, false}, {0.325, 0.575, true}, {0.625, 1, false}}},
        {"bandstop", xdvbandstopfilter(0.3, 0.6, 60, 0.05, 1), 0.0025, -54,
         {{0, 0.275, true}, {0.325, 0.575, false}, {0.625, 1, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Owned owner(c.h);
        ASSERT_NE(c.h, nullptr);
        EXPECT_EQ(c.h->length % 2, 1);
        expectSymmetric(c.h);
        expectBands(re(c.h), c.bands, c.deviation, c.stopDb);
    }
}

TEST(FirDesign, KaiserLowPassShapeAndGain)
{
    Owned h(xdvlowpass(0.5, 60, 0.05, 2));
    double beta = 0;
    long length = 0;
    getkaiserparam(60, 0.05, &beta, &length);
    EXPECT_EQ(h->length, (length / 2) * 2 + 1);
    expectSymmetric(h.get());
    EXPECT_NEAR(h->data[h->length / 2], 1, 1e-15) << "0.5 x gain 2 x window centre 1";
    EXPECT_NEAR(gainAt(re(h.get()), 0), 2, 0.005);

    // A negative high-pass cutoff takes the low-pass branch whatever else.
    Owned viaBandPass(xdvbandpass(-0.5, 0.5, 60, 0.05, 2, 1));
    EXPECT_EQ(re(viaBandPass.get()), re(h.get()));
}

TEST(FirDesign, KaiserDesignsOfExtremeSettings)
{
    EXPECT_EQ(xdvlowpass(0.5, 5, 0.1, 1), nullptr) << "5 dB needs no window at all";
    double beta = 0;
    long length = 0;
    getkaiserparam(40, 0.0001, &beta, &length);
    Owned longest(xdvhighpass(0.5, 40, 0, 1));
    EXPECT_EQ(longest->length, (length / 2) * 2 + 1);
}

} // namespace
