// Decimation: lengths and alignment, tones that must survive and tones that
// must not alias, and the streaming decimator against the whole-vector form.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "signal/filter.h"
#include "tests/signal/filterTestUtil.h"

namespace {

using namespace filterTest;

constexpr long fir = 1;
constexpr long raw = 2;

TEST(Decimate, FactorOneCopiesAndFactorsBelowOneAreRefused)
{
    Owned x(vec({1, 2, 3}));
    Owned y(xdvdecimate(x.get(), 1));
    ASSERT_NE(y.get(), x.get());
    EXPECT_EQ(re(y.get()), re(x.get()));
    EXPECT_EQ(xdvdecimate(x.get(), 0), nullptr);
    EXPECT_EQ(xdvdecimateex(x.get(), -2, 0, fir), nullptr);
    EXPECT_EQ(xdvdecimate(nullptr, 2), nullptr);
}

TEST(Decimate, LastOutputIsTheLastInput)
{
    // A slow ramp passes the zero-phase low-pass with its DC gain (twice
    // 10^(-0.05/20) for the even order) and no shift, so the output shows
    // where its samples were taken; a neighbour is 0.01 away.
    Vec ramp(100);
    for (int i = 0; i < 100; i++) ramp[i] = 0.01 * i;
    Owned x(vec(ramp));
    Owned y(xdvdecimate(x.get(), 3));
    ASSERT_EQ(y->length, 34);
    const double gain = std::pow(10, -0.1 / 20);
    for (long i = 0; i < 34; i++) EXPECT_NEAR(y->data[i], gain * ramp[3 * i], 2e-3) << i;
}

TEST(Decimate, ConstantsStayConstantWithReflectedEnds)
{
    Owned x(vec(Vec(101, 0.75)));
    for (long order : {0L, 10L}) {
        Owned y(xdvdecimateex(x.get(), 4, order, fir));
        ASSERT_EQ(y->length, 26);
        for (long i = 0; i < 26; i++) EXPECT_NEAR(y->data[i], 0.75, 1e-12) << order << " " << i;
    }
}

TEST(Decimate, FirWithoutEdgesIsTheFullConvolutionEveryRthSample)
{
    Vec signal(60);
    for (int i = 0; i < 60; i++) signal[i] = std::sin(0.2 * i) + 0.01 * i;
    Owned x(vec(signal));
    Owned y(xdvdecimateex(x.get(), 2, 10, fir | raw));
    ASSERT_EQ(y->length, 35);
    Owned h(xdvfir1(10, 0.5));
    double total = 0;
    for (long i = 0; i < h->length; i++) total += h->data[i];
    for (long i = 0; i < h->length; i++) h->data[i] /= total;
    Owned full(xdvconv(h.get(), x.get()));
    for (long i = 0; i < 35; i++) EXPECT_NEAR(y->data[i], 2 * i < full->length ? full->data[2 * i] : 0, 1e-12) << i;
}

TEST(Decimate, IirForwardOnlyIsTheFilteredSignalEveryRthSample)
{
    const Vec signal = tone(50, 0.03);
    Owned x(vec(signal));
    Owned y(xdvdecimateex(x.get(), 3, 0, raw));
    ASSERT_EQ(y->length, 17);
    const OwnedSet ba(xdvscheby1(8, 0.05, 0.8 / 3, 0));
    Owned filtered(xdvfilter(ba->vector[0], ba->vector[1], x.get()));
    for (long i = 0; i < 17; i++) EXPECT_NEAR(y->data[i], filtered->data[3 * i], 1e-14) << i;
}

// A tone in the new band survives; a tone above the new Nyquist frequency,
// which would alias into the band, is gone.
TEST(Decimate, KeepsTheBandAndRemovesWhatWouldAlias)
{
    const long r = 4;
    const double kept = 0.05, aliasing = 0.19; // cycles per input sample; the new Nyquist is 0.125
    const Vec a = tone(4000, kept, 0.2), b = tone(4000, aliasing, 1.1);
    Vec sum(4000);
    for (size_t i = 0; i < sum.size(); i++) sum[i] = a[i] + b[i];
    Owned x(vec(sum));
    for (long options : {0L, fir, fir | raw, raw}) {
        SCOPED_TRACE(options);
        Owned y(xdvdecimateex(x.get(), r, options & fir ? 64 : 0, options));
        const Vec out = re(y.get());
        // The alias of 0.19 lands at 0.25 - 0.19 = 0.06 cycles per output sample.
        EXPECT_NEAR(amplitudeAt(out, kept * r, 100, 900), 1, 0.015);
        EXPECT_LT(amplitudeAt(out, 1 - aliasing * r, 100, 900), 0.01);
    }
}

// Factors too large for one zero-phase low-pass (its output swells by
// orders of magnitude about 90, its design fails from 114) decimate in
// stages: as many outputs as
// one stage would give, on the same samples (the last output on the last
// input, as a slow ramp shows through the two stages' DC gains), a tone in
// the new band kept at its level and frequency, and a tone that would
// alias removed.
TEST(Decimate, LargeFactorsDecimateInStages)
{
    for (long r : {90L, 114L, 150L, 228L}) {
        SCOPED_TRACE(r);
        const long n = 1000 * r + 37;
        Vec ramp(static_cast<size_t>(n));
        for (long i = 0; i < n; i++) ramp[size_t(i)] = 1e-4 * double(i);
        Owned slow(xdvdecimate(Owned(vec(ramp)).get(), r));
        ASSERT_NE(slow.get(), nullptr);
        ASSERT_EQ(slow->length, (n + r - 1) / r);
        const double gain = std::pow(10, -0.2 / 20);
        for (long i = 10; i < slow->length - 10; i += 97) {
            EXPECT_NEAR(slow->data[i], gain * ramp[size_t(n - 1 - (slow->length - 1 - i) * r)], 2e-3) << i;
        }
        const double kept = 0.2 / double(r), aliasing = 0.76 / double(r); // the new Nyquist is 0.5 / r
        const Vec a = tone(size_t(n), kept, 0.2), b = tone(size_t(n), aliasing, 1.1);
        Vec sum(static_cast<size_t>(n));
        for (size_t i = 0; i < sum.size(); i++) sum[i] = a[i] + b[i];
        Owned y(xdvdecimate(Owned(vec(sum)).get(), r));
        ASSERT_NE(y.get(), nullptr);
        const Vec out = re(y.get());
        EXPECT_NEAR(amplitudeAt(out, kept * double(r), 100, 900), 1, 0.015);
        EXPECT_LT(amplitudeAt(out, 1 - aliasing * double(r), 100, 900), 0.01);
    }
}

// The factors whose every stage keeps its low-pass: the ones that split
// into stages of 60 or less (a prime above 60 does not split).
TEST(Decimate, IntactFactorsAreThoseOfStagesUpToSixty)
{
    for (long r : {1L, 2L, 59L, 60L, 90L, 104L, 300L, 3600L}) EXPECT_TRUE(qvDecimationIsIntact(r)) << r;
    for (long r : {0L, -3L, 61L, 101L, 122L, 127L, 303L}) EXPECT_FALSE(qvDecimationIsIntact(r)) << r;
}

// The largest intact factor up to the one asked for: the factor itself
// when it is intact, else the nearest smaller one (122 = 2 x 61 gives way
// to 121, 166 = 2 x 83 to 165); at least 1.
TEST(Decimate, TheIntactFactorIsTheNearestAtOrBelow)
{
    const struct {
        long asked, taken;
    } cases[] = {{-5, 1},    {0, 1},     {1, 1},     {60, 60},   {61, 60},   {83, 82},
                 {101, 100}, {122, 121}, {127, 126}, {166, 165}, {738, 738}, {10007, 10005}};
    for (const auto &c : cases) EXPECT_EQ(qvIntactDecimationFactor(c.asked), c.taken) << c.asked;
}

// One stream, cut into buffers; the first and last buffers hold more than
// the filter's length, as the reflections of the ends need.
std::vector<double> streamed(const Vec &signal, long r, long order, long options, const std::vector<long> &cuts,
                             long maxInput)
{
    long maxOutput = 0, delay = 0;
    qvDecimateRec *rec = qvDecimateOpen(r, order, maxInput, options, &maxOutput, &delay);
    EXPECT_NE(rec, nullptr);
    if (rec == nullptr) return {};
    std::vector<double> out;
    long at = 0;
    for (size_t c = 0; c < cuts.size(); c++) {
        std::vector<double> buffer(size_t(maxOutput) + 1, NAN);
        const long count =
            qvDecimateProcess(rec, signal.data() + at, cuts[c], buffer.data(), c + 1 == cuts.size(), nullptr);
        EXPECT_GE(count, 0);
        EXPECT_LE(count, maxOutput);
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(count, 0L));
        at += cuts[c];
    }
    EXPECT_EQ(rec->total_input, at);
    EXPECT_EQ(rec->total_output, long(out.size()));
    EXPECT_EQ(qvDecimateClose(rec), 1);
    return out;
}

TEST(DecimateStream, OneBufferEqualsTheWholeVectorForm)
{
    Vec signal(300);
    for (int i = 0; i < 300; i++) signal[i] = std::sin(0.05 * i) + 0.3 * std::cos(0.9 * i) + 0.002 * i;
    Owned x(vec(signal));
    for (long options : {fir, fir | raw}) {
        SCOPED_TRACE(options);
        Owned whole(xdvdecimateex(x.get(), 3, 20, options));
        const Vec out = streamed(signal, 3, 20, options, {300}, 300);
        expectNear(out, re(whole.get()), 1e-12);
    }
}

TEST(DecimateStream, OutputDoesNotDependOnHowTheInputIsCut)
{
    Vec signal(500);
    for (int i = 0; i < 500; i++) signal[i] = std::sin(0.07 * i) + 0.5 * std::sin(1.3 * i);
    for (long options : {fir, fir | raw, 0L}) {
        SCOPED_TRACE(options);
        const Vec whole = streamed(signal, 4, 16, options, {500}, 500);
        EXPECT_EQ(whole.size(), options == (fir | raw) ? size_t((500 + 16 + 3) / 4) : size_t(125));
        for (const std::vector<long> &cuts :
             {std::vector<long>{40, 460}, {100, 1, 2, 97, 100, 200}, {33, 33, 33, 33, 33, 335}, {250, 0, 250}}) {
            const Vec pieces = streamed(signal, 4, 16, options, cuts, 460);
            expectNear(pieces, whole, 1e-12);
        }
    }
}

TEST(DecimateStream, IirStreamIsTheForwardFilterEveryRthSample)
{
    const Vec signal = tone(200, 0.02);
    Owned x(vec(signal));
    Owned whole(xdvdecimateex(x.get(), 3, 6, raw));
    expectNear(streamed(signal, 3, 6, 0, {64, 64, 64, 8}, 64), re(whole.get()), 1e-13);
}

TEST(DecimateStream, DelaysAndRefusals)
{
    long maxOutput = 0, delay = 0;
    qvDecimateRec *rec = qvDecimateOpen(3, 20, 100, fir, &maxOutput, &delay);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(delay, 4) << "ceil((20 / 2) / 3)";
    EXPECT_EQ(maxOutput, (100 + 10 + 2) / 3);
    std::vector<double> in(101, 1.0), out(200, -5.0);
    EXPECT_EQ(qvDecimateProcess(rec, in.data(), 101, out.data(), 0, nullptr), -1) << "longer than the record takes";
    EXPECT_EQ(qvDecimateProcess(rec, in.data(), -1, out.data(), 0, nullptr), -1);
    EXPECT_EQ(qvDecimateProcess(rec, nullptr, 10, out.data(), 0, nullptr), -1);
    EXPECT_EQ(out[0], -5.0);
    EXPECT_EQ(rec->frame_count, 0);
    long processDelay = 0;
    EXPECT_EQ(qvDecimateProcess(rec, in.data(), 100, out.data(), 1, &processDelay), 34);
    EXPECT_EQ(processDelay, 0) << "the delay is removed";
    EXPECT_EQ(qvDecimateClose(rec), 1);

    rec = qvDecimateOpen(2, 0, 64, 0, &maxOutput, &delay);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(delay, -1);
    EXPECT_EQ(maxOutput, 32);
    EXPECT_EQ(qvDecimateProcess(rec, in.data(), 64, out.data(), 0, &processDelay), 32);
    EXPECT_EQ(processDelay, -1);
    EXPECT_EQ(qvDecimateClose(rec), 1);

    for (long r : {0L, -3L}) EXPECT_EQ(qvDecimateOpen(r, 0, 64, fir, &maxOutput, &delay), nullptr);
    EXPECT_EQ(qvDecimateOpen(2, 0, 64, fir, nullptr, &delay), nullptr);
    EXPECT_EQ(qvDecimateOpen(2, 17, 64, 0, &maxOutput, &delay), nullptr) << "no Chebyshev filter of order 17";
    EXPECT_EQ(qvDecimateProcess(nullptr, in.data(), 1, out.data(), 0, nullptr), -1);
    EXPECT_EQ(qvDecimateClose(nullptr), 0);
}

} // namespace
