// Butterworth and Chebyshev type I designs against reference coefficients
// (computed once by an independent implementation of the same designs), their
// -3 dB and ripple points, the prototypes, and frequency responses.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "signal/filter.h"
#include "tests/signal/filterTestUtil.h"

namespace {

using namespace filterTest;

struct Reference {
    const char *kind; // "butter" or "cheby1"
    long order;
    double ripple;
    double cutoff;
    long highPass;
    Vec b, a;
};

const Reference references[] = {
    {"butter", 2, 0, 0.5, 0,
     {0.29289321881345248, 0.58578643762690497, 0.29289321881345248},
     {1, 0, 0.1715728752538099}},
    {"butter", 2, 0, 0.5, 1,
     {0.29289321881345248, -0.58578643762690497, 0.29289321881345248},
     {1, 0, 0.1715728752538099}},
    {"butter", 3, 0, 0.3, 0,
     {0.049532996357253181, 0.14859898907175956, 0.14859898907175956, 0.049532996357253181},
     {1, -1.1619174836717323, 0.6959427557896507, -0.13776130125989283}},
    {"butter", 5, 0, 0.2, 1,
     {0.35416418109342968, -1.7708209054671484, 3.5416418109342969, -3.5416418109342969, 1.7708209054671484,
      -0.35416418109342968},
     {1, -2.9754221097456828, 3.8060181193204108, -2.5452528683304663, 0.88113007543783639, -0.12543062215535561}},
    {"butter", 8, 0, 0.1, 0,
     {1.7625537291912843e-07, 1.4100429833530275e-06, 4.9351504417355963e-06, 9.8703008834711927e-06,
      1.2337876104338991e-05, 9.8703008834711927e-06, 4.9351504417355963e-06, 1.4100429833530275e-06,
      1.7625537291912843e-07},
     {1, -6.3903645631085428, 18.000338335739912, -29.171099374882871, 29.731375438327486, -19.505631768126662,
      8.0409959329989462, -1.9036688911325883, 0.19810001155979176}},
    {"cheby1", 8, 0.05, 0.4, 0,
     {0.0006987370772841416, 0.0055898966182731328, 0.019564638163955966, 0.039129276327911931,
      0.048911595409889909, 0.039129276327911931, 0.019564638163955966, 0.0055898966182731328,
      0.0006987370772841416},
     {1, -3.1591005046148082, 5.9671081072027086, -7.5193486426874623, 6.8271849313154753, -4.4820723219590279,
      2.0708767312254586, -0.61632753584346645, 0.091588593557078476}},
    {"cheby1", 3, 1.0, 0.3, 1,
     {0.32511500961822504, -0.97534502885467511, 0.97534502885467511, -0.32511500961822504},
     {1, -0.96050128519469546, 0.65060024445293119, 0.010181452701825546}},
    {"cheby1", 4, 0.5, 0.25, 0,
     {0.0056194192042295418, 0.022477676816918167, 0.033716515225377247, 0.022477676816918167,
      0.0056194192042295418},
     {1, -2.5614111569632501, 2.922161362486448, -1.6586011601024229, 0.3930892061858321}},
    {"cheby1", 5, 0.1, 0.6, 0,
     {0.091638869954290769, 0.45819434977145385, 0.91638869954290769, 0.91638869954290769, 0.45819434977145385,
      0.091638869954290769},
     {1, 0.65100028402122567, 1.0118407142258941, 0.12335740923996603, 0.17921350026389798,
      -0.032968069213678952}},
    {"cheby1", 6, 1.0, 0.7, 1,
     {0.00048662556296945011, -0.0029197533778167004, 0.0072993834445417519, -0.0097325112593890026,
      0.0072993834445417519, -0.0029197533778167004, 0.00048662556296945011},
     {1, 3.9479572816023607, 7.4237278096798818, 8.2524259364080521, 5.6662824509863547, 2.2727633950916308,
      0.41808053560296182}},
};

OwnedSet designOf(const Reference &r)
{
    if (std::string(r.kind) == "butter") return OwnedSet(xdvsbutter(r.order, r.cutoff, r.highPass));
    return OwnedSet(xdvscheby1(r.order, r.ripple, r.cutoff, r.highPass));
}

std::string nameOf(const Reference &r)
{
    return std::string(r.kind) + " order " + std::to_string(r.order) + " cutoff " + std::to_string(r.cutoff) +
           (r.highPass != 0 ? " high-pass" : " low-pass");
}

void expectCoefficients(const Vec &got, const Vec &want)
{
    ASSERT_EQ(got.size(), want.size());
    double scale = 0;
    for (double w : want) scale = std::max(scale, std::abs(w));
    for (size_t k = 0; k < want.size(); k++) EXPECT_NEAR(got[k], want[k], 1e-11 * scale) << k;
}

TEST(IirDesign, CoefficientsMatchTheReferences)
{
    for (const Reference &r : references) {
        SCOPED_TRACE(nameOf(r));
        const OwnedSet ba = designOf(r);
        ASSERT_NE(ba, nullptr);
        ASSERT_EQ(ba->num_vector, 2);
        EXPECT_EQ(ba->vector[1]->data[0], 1);
        expectCoefficients(re(ba->vector[0]), r.b);
        expectCoefficients(re(ba->vector[1]), r.a);
    }
}

// Butterworth: 1/sqrt(2) at the cutoff, 1 deep in the pass band. Chebyshev:
// the pass band swings between 10^(-rp/20) and 1 and ends at the lower
// value at the cutoff; DC (or Nyquist for a high-pass) sits at 1 for odd
// orders and at the lower value for even ones.
TEST(IirDesign, CutoffAndRipplePoints)
{
    for (const Reference &r : references) {
        SCOPED_TRACE(nameOf(r));
        const OwnedSet ba = designOf(r);
        const Vec b = re(ba->vector[0]), a = re(ba->vector[1]);
        const bool butter = std::string(r.kind) == "butter";
        const double low = butter ? 1 / std::sqrt(2.0) : std::pow(10, -r.ripple / 20);
        EXPECT_NEAR(gainAt(b, a, r.cutoff), low, 1e-9);
        if (butter) {
            EXPECT_NEAR(dB(gainAt(b, a, r.cutoff)), -3.0103, 1e-4);
            EXPECT_NEAR(gainAt(b, a, r.highPass != 0 ? 1 : 0), 1, 1e-9);
            continue;
        }
        const double passFrom = r.highPass != 0 ? r.cutoff : 0, passTo = r.highPass != 0 ? 1 : r.cutoff;
        for (int k = 0; k <= 200; k++) {
            const double g = gainAt(b, a, passFrom + (passTo - passFrom) * k / 200);
            EXPECT_GT(g, low - 1e-9) << k;
            EXPECT_LT(g, 1 + 1e-9) << k;
        }
        EXPECT_NEAR(gainAt(b, a, r.highPass != 0 ? 1 : 0), r.order % 2 == 1 ? 1 : low, 1e-9);
    }
}

TEST(IirDesign, StopBandsFallAway)
{
    const OwnedSet lp(xdvsbutter(6, 0.25, 0)), hp(xdvscheby1(6, 0.5, 0.5, 1));
    const Vec lb = re(lp->vector[0]), la = re(lp->vector[1]), hb = re(hp->vector[0]), ha = re(hp->vector[1]);
    EXPECT_LT(dB(gainAt(lb, la, 0.5)), -35);
    EXPECT_LT(gainAt(lb, la, 1), 1e-12) << "the bilinear transform puts every zero at Nyquist";
    EXPECT_LT(dB(gainAt(hb, ha, 0.25)), -40);
    EXPECT_LT(gainAt(hb, ha, 0), 1e-12);
}

// The sections make the same filter as the direct form where the direct
// form holds (the cascade's output of one signal equals the direct form's),
// and keep the response where its rounded coefficients lose it: a 6th-order
// high-pass at 2.8e-4 of Nyquist (70 Hz at 500 kHz, where the direct form's
// output grows without bound) passes a tone at five times its cutoff at its
// level and removes one at a twentieth of it.
TEST(IirDesign, SectionsKeepTheResponseOfALowCutoff)
{
    const Vec x = tone(4000, 0.013, 0.3);
    for (const auto &[order, highPass] : {std::pair{6L, 1L}, std::pair{5L, 0L}}) {
        const OwnedSet ba(xdvsbutter(order, 0.2, highPass)), sections(xdvsbuttersections(order, 0.2, highPass));
        ASSERT_NE(sections, nullptr);
        EXPECT_EQ(sections->num_vector, 2 * ((order + 1) / 2));
        const Owned direct(xdvfilter(ba->vector[0], ba->vector[1], Owned(vec(x)).get()));
        const Owned cascade(xdvfiltersections(sections.get(), Owned(vec(x)).get()));
        expectNear(re(cascade.get()), re(direct.get()), 1e-12, "order " + std::to_string(order));
    }
    const double cutoff = 2.8e-4;
    const long n = 400000;
    const OwnedSet sections(xdvsbuttersections(6, cutoff, 1));
    const Owned pass(xdvfiltersections(sections.get(), Owned(vec(tone(n, 5 * cutoff))).get()));
    const Owned stop(xdvfiltersections(sections.get(), Owned(vec(tone(n, 0.05 * cutoff))).get()));
    EXPECT_NEAR(amplitudeAt(re(pass.get()), 5 * cutoff, n / 2, n), 1, 1e-3);
    EXPECT_LT(amplitudeAt(re(stop.get()), 0.05 * cutoff, n / 2, n), 1e-6);
}

TEST(IirDesign, OrdersOutsideTwoToSixteenAreRefused)
{
    for (long n : {1L, 17L, 0L}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(xdvsbutter(n, 0.5, 0), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "2 <= Order <= 16\n");
        Printed printed;
        EXPECT_EQ(xdvscheby1(n, 0.5, 0.5, 0), nullptr);
        EXPECT_EQ(printed.str(), "2 <= Order <= 16\n");
    }
    for (long n : {2L, 16L}) {
        const OwnedSet ba(xdvsbutter(n, 0.5, 1));
        ASSERT_NE(ba, nullptr);
        EXPECT_EQ(ba->vector[0]->length, n + 1);
    }
}

TEST(IirDesign, CutoffsAreClamped)
{
    const OwnedSet below(xdvscheby1(4, 0.5, -3, 0)), zero(xdvscheby1(4, 0.5, 0, 0));
    EXPECT_EQ(re(below->vector[0]), re(zero->vector[0]));
    EXPECT_EQ(re(below->vector[1]), re(zero->vector[1]));
    const OwnedSet above(xdvsbutter(4, 3, 1)), one(xdvsbutter(4, 1, 1));
    EXPECT_EQ(re(above->vector[0]), re(one->vector[0]));
}

TEST(IirDesign, Prototypes)
{
    Owned butter(xdvbutterap(3));
    ASSERT_NE(butter->imag, nullptr);
    const double s = std::sqrt(3.0) / 2;
    expectNear(re(butter.get()), {-0.5, -0.5, -1}, 1e-15);
    expectNear(im(butter.get()), {s, -s, 0}, 1e-15);

    // Ripple 1 dB: epsilon = sqrt(10^0.1 - 1), gain 0.5^(n - 1) / epsilon,
    // and |H(0)| = gain / prod(-p) = 1 for the odd order.
    double gain = 0;
    Owned cheby(xdvcheb1ap(3, 1, &gain));
    const double epsilon = std::sqrt(std::pow(10, 0.1) - 1);
    EXPECT_NEAR(gain, 0.25 / epsilon, 1e-15);
    Cplx product = 1;
    for (long k = 0; k < 3; k++) product *= -Cplx(cheby->data[k], cheby->imag[k]);
    EXPECT_NEAR(std::abs(gain / product), 1, 1e-12);
    EXPECT_EQ(cheby->imag[2], 0);
}

TEST(IirDesign, HighPassGainCountsTheRealPoleOnce)
{
    // For a pole p of the prototype, s -> 1/s leaves the factor -p; the
    // gain of an odd order divides by the real pole once.
    Owned poles(cvec({-0.3, -0.3, -0.6}, {0.8, -0.8, 0}));
    const double factor = dvsfreqtrans(poles.get(), 3, 0.5, 1);
    EXPECT_NEAR(factor, 1 / ((0.09 + 0.64) * 0.6), 1e-15);
    EXPECT_NEAR(poles->data[2], 0.5 / -0.6, 1e-15);
    EXPECT_NEAR(poles->data[0], 0.5 * -0.3 / 0.73, 1e-15);
    EXPECT_NEAR(poles->imag[0], 0.5 * -0.8 / 0.73, 1e-15);

    Owned lowPoles(cvec({-0.3, -0.3, -0.6}, {0.8, -0.8, 0}));
    EXPECT_NEAR(dvsfreqtrans(lowPoles.get(), 3, 0.5, 0), 0.125, 1e-15);
    EXPECT_NEAR(lowPoles->data[2], -0.3, 1e-15);
}

TEST(IirDesign, FrequencyResponses)
{
    Owned b(vec({1, 1}));
    Owned h(xdvfreqz(b.get(), nullptr, 4));
    expectNear(re(h.get()), {2, 1, 0, 1}, 1e-15);
    expectNear(im(h.get()), {0, -1, 0, 1}, 1e-15);

    // B / A and 1 / A on a grid of 2 x the longer length, rounded up to a
    // power of two.
    Owned bb(vec(references[2].b)), aa(vec(references[2].a));
    h.reset(xdvfreqz(bb.get(), aa.get(), 0));
    ASSERT_EQ(h->length, 8);
    for (long k = 0; k < 8; k++) {
        const Cplx want = polynomialAt(references[2].b, 2.0 * k / 8) / polynomialAt(references[2].a, 2.0 * k / 8);
        EXPECT_NEAR(h->data[k], want.real(), 1e-12) << k;
        EXPECT_NEAR(h->imag[k], want.imag(), 1e-12) << k;
    }
    h.reset(xdvfreqz(nullptr, aa.get(), 64));
    ASSERT_EQ(h->length, 64);
    const Cplx want = 1.0 / polynomialAt(references[2].a, 2.0 * 5 / 64);
    EXPECT_NEAR(h->data[5], want.real(), 1e-12);
    EXPECT_NEAR(h->imag[5], want.imag(), 1e-12);
    EXPECT_EQ(xdvfreqz(nullptr, nullptr, 8), nullptr);
}

} // namespace
