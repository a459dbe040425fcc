// IIR filtering: the difference equation on known impulse responses, states
// carried between calls, complex data, steady states, and zero-phase
// filtering against reference values and its symmetry.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signal/filter.h"
#include "tests/signal/filterTestUtil.h"

namespace {

using namespace filterTest;

TEST(IirFilter, OnePoleImpulseResponse)
{
    Owned b(vec({1})), a(vec({1, -0.5})), x(vec({1, 0, 0, 0}));
    Owned y(xdvfilter(b.get(), a.get(), x.get()));
    EXPECT_EQ(re(y.get()), (Vec{1, 0.5, 0.25, 0.125}));
    EXPECT_EQ(y->imag, nullptr);
}

TEST(IirFilter, LeadingCoefficientIsNormalisedInTheCallersVectors)
{
    Printed printed;
    Owned b(vec({2})), a(vec({2, -1})), x(vec({1, 0, 0, 0}));
    Owned y(xdvfilter(b.get(), a.get(), x.get()));
    EXPECT_EQ(printed.str(), "normalize filter-coefficient\n");
    EXPECT_EQ(re(b.get()), Vec{1});
    EXPECT_EQ(re(a.get()), (Vec{1, -0.5}));
    EXPECT_EQ(re(y.get()), (Vec{1, 0.5, 0.25, 0.125}));
}

TEST(IirFilter, StateCarriesFromCallToCall)
{
    // A second-order section with a longer numerator than denominator.
    Owned b(vec({0.2, 0.3, -0.1, 0.05})), a(vec({1, -0.6, 0.25}));
    Vec signal;
    for (int i = 0; i < 40; i++) signal.push_back(std::sin(0.3 * i) + (i % 7 == 0 ? 1 : 0));
    Owned whole(vec(signal));
    Owned once(xdvfilter(b.get(), a.get(), whole.get()));

    Owned zi(xdvfilterzi(b.get(), a.get()));
    ASSERT_EQ(zi->length, 3);
    Owned first(vec(Vec(signal.begin(), signal.begin() + 17))), second(vec(Vec(signal.begin() + 17, signal.end())));
    Owned y1(xdvfilterex(b.get(), a.get(), zi.get(), first.get()));
    Owned y2(xdvfilterex(b.get(), a.get(), zi.get(), second.get()));
    Vec joined = re(y1.get());
    for (double v : re(y2.get())) joined.push_back(v);
    expectNear(joined, re(once.get()), 1e-14);

    // One sample at a time through the single-step forms.
    Owned z(xdvfilterzi(b.get(), a.get()));
    for (size_t i = 0; i < signal.size(); i++) {
        EXPECT_NEAR(dvfilter1(b.get(), a.get(), z.get(), signal[i]), once->data[i], 1e-14) << i;
    }
}

TEST(IirFilter, WholeSignalsMatchTheSingleStepForEveryStateSize)
{
    // Short states run with the state in registers, long ones through the
    // general loop: orders on both sides of that line, numerators longer
    // and shorter than denominators, real and complex.
    Vec signal;
    for (int i = 0; i < 60; i++) signal.push_back(std::sin(0.37 * i) + (i % 11 == 0 ? 1 : 0));
    Owned x(vec(signal));
    for (long nb : {1L, 3L, 9L, 17L, 18L, 25L}) {
        for (long na : {1L, 2L, 17L, 19L}) {
            SCOPED_TRACE(testing::Message() << nb << " numerator and " << na << " denominator coefficients");
            Vec bc, ac{1}, bi;
            for (long k = 0; k < nb; k++) bc.push_back(0.3 * std::cos(1.3 * double(k)) / double(k + 1));
            for (long k = 1; k < na; k++) ac.push_back(0.5 * std::sin(0.7 * double(k)) / double(k * k + 1));
            for (long k = 0; k < nb; k++) bi.push_back(0.1 * double(k % 3) - 0.1);
            Owned b(vec(bc)), a(vec(ac));
            Owned y(xdvfilter(b.get(), a.get(), x.get()));
            Owned z(xdvfilterzi(b.get(), a.get()));
            for (size_t i = 0; i < signal.size(); i++) {
                EXPECT_NEAR(y->data[i], dvfilter1(b.get(), a.get(), z.get(), signal[i]), 1e-13) << i;
            }

            Owned cb(cvec(bc, bi));
            Owned cy(xdvfilter(cb.get(), a.get(), x.get()));
            const Vec zeros(size_t(std::max(nb, na) - 1), 0.0);
            Owned cz(cvec(zeros, zeros));
            for (size_t i = 0; i < signal.size(); i++) {
                double r = signal[i], m = 0;
                dvfilter1cplx(cb.get(), a.get(), cz.get(), &r, &m);
                EXPECT_NEAR(cy->data[i], r, 1e-13) << i;
                EXPECT_NEAR(cy->imag[i], m, 1e-13) << i;
            }
        }
    }
}

TEST(IirFilter, ShortOrMissingStates)
{
    Owned b(vec({1, 1})), a(vec({1, -0.5, 0.1})), x(vec({1, 2, 3}));
    Owned shortState(vec({5}));
    Owned y(xdvfilterex(b.get(), a.get(), shortState.get(), x.get()));
    EXPECT_EQ(re(y.get()), Vec(3, 0.0)) << "the real step answers 0";
    EXPECT_EQ(re(shortState.get()), Vec{5});

    // Longer states keep zeros beyond the filter's order.
    Owned longState(vec({0, 0, 7, 7}));
    y.reset(xdvfilterex(b.get(), a.get(), longState.get(), x.get()));
    EXPECT_EQ(longState->data[2], 0);
    EXPECT_EQ(longState->data[3], 0);

    double z[1] = {4};
    const double bb[] = {1, 1}, aa[] = {1, -0.5, 0.1};
    EXPECT_EQ(filter1core(bb, 2, aa, 3, z, 1, 1.0), 0);
    EXPECT_EQ(z[0], 4);

    double re = 3, imag = 4;
    Owned complexState(cvec({0}, {0}));
    dvfilter1cplx(b.get(), a.get(), complexState.get(), &re, &imag);
    EXPECT_EQ(re, 3);
    EXPECT_EQ(imag, 4) << "a complex step with a short state leaves the sample";

    EXPECT_EQ(xdvfilter(nullptr, a.get(), x.get()), nullptr);
    EXPECT_EQ(xdvfilterex(b.get(), a.get(), nullptr, x.get()), nullptr);
    EXPECT_EQ(xdvfilterzi(b.get(), nullptr), nullptr);
    EXPECT_EQ(dvfilter1(b.get(), a.get(), nullptr, 1), 0);
}

TEST(IirFilter, ComplexCoefficientsAndSignals)
{
    // y[n] = x[n] + p y[n-1] with p = 0.5 + 0.5i: the impulse response p^n.
    Owned b(vec({1})), a(cvec({1, -0.5}, {0, -0.5}));
    Owned x(vec({1, 0, 0, 0, 0}));
    Owned y(xdvfilter(b.get(), a.get(), x.get()));
    ASSERT_NE(y->imag, nullptr);
    Cplx p(0.5, 0.5), power = 1;
    for (long n = 0; n < 5; n++, power *= p) {
        EXPECT_NEAR(y->data[n], power.real(), 1e-15);
        EXPECT_NEAR(y->imag[n], power.imag(), 1e-15);
    }

    // A complex signal through a real filter: the parts are filtered apart.
    Owned br(vec({0.5, 0.5})), ar(vec({1, -0.2}));
    Owned xc(cvec({1, 2, 3, 4}, {4, 3, 2, 1}));
    Owned yc(xdvfilter(br.get(), ar.get(), xc.get()));
    Owned xr(vec({1, 2, 3, 4})), xi(vec({4, 3, 2, 1}));
    Owned yr(xdvfilter(br.get(), ar.get(), xr.get())), yi(xdvfilter(br.get(), ar.get(), xi.get()));
    expectNear(re(yc.get()), re(yr.get()), 1e-15);
    expectNear(im(yc.get()), re(yi.get()), 1e-15);

    // The complex single step, and a state carried between complex calls.
    Owned z(cvec({0}, {0}));
    double sre = 1, sim = 0;
    dvfilter1cplx(b.get(), a.get(), z.get(), &sre, &sim);
    EXPECT_EQ(sre, 1);
    sre = 0;
    dvfilter1cplx(b.get(), a.get(), z.get(), &sre, &sim);
    EXPECT_NEAR(sre, 0.5, 1e-15);
    EXPECT_NEAR(sim, 0.5, 1e-15);

    Owned state(cvec({0}, {0}));
    Owned head(vec({1, 0})), tail(vec({0, 0, 0}));
    Owned y1(xdvfilterex(b.get(), a.get(), state.get(), head.get()));
    Owned y2(xdvfilterex(b.get(), a.get(), state.get(), tail.get()));
    EXPECT_NEAR(y2->data[0], y->data[2], 1e-15);
    EXPECT_NEAR(y2->imag[2], y->imag[4], 1e-15);

    Owned realState(vec({0}));
    y.reset(xdvfilterex(b.get(), a.get(), realState.get(), x.get()));
    EXPECT_EQ(re(y.get()), re(x.get())) << "a real state cannot run a complex filter: samples pass";
}

// Butterworth, order 3, cutoff 0.3: steady state and zero-phase filtering
// with reflected ends of 3 x 3 samples, computed once by an independent
// implementation.
const Vec butter3b{0.049532996357253181, 0.14859898907175956, 0.14859898907175956, 0.049532996357253181};
const Vec butter3a{1, -1.1619174836717323, 0.6959427557896507, -0.13776130125989283};

TEST(IirFilter, SteadyStatesOfAUnitStep)
{
    Owned b(vec(butter3b)), a(vec(butter3a));
    Owned zi(xdvfiltfiltzi(b.get(), a.get()));
    expectNear(re(zi.get()), {0.95046700364274672, -0.36004946910074503, 0.18729429761714597}, 1e-12);

    // Chebyshev type I, order 8, 0.05 dB, cutoff 0.4.
    Owned cb(vec({0.0006987370772841416, 0.0055898966182731328, 0.019564638163955966, 0.039129276327911931,
                  0.048911595409889909, 0.039129276327911931, 0.019564638163955966, 0.0055898966182731328,
                  0.0006987370772841416}));
    Owned ca(vec({1, -3.1591005046148082, 5.9671081072027086, -7.5193486426874623, 6.8271849313154753,
                  -4.4820723219590279, 2.0708767312254586, -0.61632753584346645, 0.091588593557078476}));
    zi.reset(xdvfiltfiltzi(cb.get(), ca.get()));
    expectNear(re(zi.get()),
               {0.99356133687567205, -2.1529960610857417, 3.7602966487029521, -3.7550207651814569,
                2.9840650341088861, -1.5114098005125072, 0.52801561325921742, -0.090364144726023957},
               1e-9);

    // Filtering a constant from its steady state stays at the DC gain.
    Owned ones(vec(Vec(30, 1.0)));
    Owned y(xdvfilterex(cb.get(), ca.get(), zi.get(), ones.get()));
    for (long i = 0; i < 30; i++) EXPECT_NEAR(y->data[i], 1 / std::pow(10, 0.05 / 20), 1e-9) << i;

    // An integrator has no steady state.
    Owned integrator(vec({1, -1})), one(vec({1}));
    EXPECT_EQ(xdvfiltfiltzi(one.get(), integrator.get()), nullptr);
    EXPECT_EQ(xdvfiltfiltex(one.get(), integrator.get(), ones.get(), 1), nullptr);
    Owned plain(xdvfiltfiltex(one.get(), integrator.get(), one.get(), 0));
    EXPECT_NE(plain, nullptr) << "without the steady state the integrator runs";
}

TEST(IirFilter, ZeroPhaseFilteringMatchesTheReference)
{
    Owned b(vec(butter3b)), a(vec(butter3a));
    Owned x(vec({0.5, 1.0, -0.25, 2.0, 0.0, -1.5, 0.75, 1.25, -0.5, 0.3, 0.9, -0.2, 0.4, 1.1, -0.8, 0.6}));
    Owned y(xdvfiltfiltex(b.get(), a.get(), x.get(), 1));
    expectNear(re(y.get()),
               {0.50117299160331485, 0.64162455594498513, 0.65170775993815799, 0.48259542155880619,
                0.22869630312306938, 0.070250030164630189, 0.097420358744398999, 0.23033741860605739,
                0.34155317302674576, 0.38187734505897053, 0.36710050979549042, 0.32529274463693514,
                0.28849627877745876, 0.3021321349485363, 0.40982593918799493, 0.60017337165901297},
               1e-12);
}

TEST(IirFilter, ZeroPhaseFilteringIsSymmetric)
{
    // An impulse in the middle of a long signal: the response is even about
    // it, the forward pass's delay undone by the backward one.
    Owned b(vec(butter3b)), a(vec(butter3a));
    Vec impulse(401, 0.0);
    impulse[200] = 1;
    Owned x(vec(impulse));
    for (int useZi : {0, 1}) {
        Owned y(xdvfiltfiltex(b.get(), a.get(), x.get(), useZi));
        double peak = 0;
        for (long k = 1; k < 200; k++) {
            EXPECT_NEAR(y->data[200 - k], y->data[200 + k], 1e-12) << k;
            peak = std::max(peak, std::abs(y->data[200 + k]));
        }
        EXPECT_GT(y->data[200], peak) << "the response peaks at the impulse";
    }
    // And a symmetric pulse stays symmetric (up to what is left of the
    // start-up at the ends).
    Vec pulse(101);
    for (int i = 0; i < 101; i++) pulse[i] = std::exp(-0.01 * (i - 50) * (i - 50));
    Owned p(vec(pulse));
    Owned y(xdvfiltfilt(b.get(), a.get(), p.get()));
    for (int k = 0; k < 50; k++) EXPECT_NEAR(y->data[k], y->data[100 - k], 1e-9) << k;
}

TEST(IirFilter, ZeroPhaseOfTrivialAndShortSignals)
{
    Owned one(vec({1})), x(vec({3, -1, 4, 1, -5}));
    Owned y(xdvfiltfilt(one.get(), one.get(), x.get()));
    EXPECT_EQ(re(y.get()), re(x.get())) << "no state, no padding";

    // Three reflected samples at each end of a two-sample signal: those the
    // reflection takes from beyond it count as 0, giving
    // [2, 2, 0 | 1, 2 | 3, 4, 4].
    Owned b(vec({1})), a(vec({1, -0.5})), shortX(vec({1, 2}));
    Vec ext{2, 2, 0, 1, 2, 3, 4, 4};
    double z = 0;
    for (double &v : ext) v = z = v + 0.5 * z;
    z = 0;
    for (auto v = ext.rbegin(); v != ext.rend(); ++v) *v = z = *v + 0.5 * z;
    y.reset(xdvfiltfiltex(b.get(), a.get(), shortX.get(), 0));
    expectNear(re(y.get()), {ext[3], ext[4]}, 1e-14);

    Owned empty(xdvalloc(0));
    y.reset(xdvfiltfilt(b.get(), a.get(), empty.get()));
    EXPECT_EQ(y->length, 0);
    EXPECT_EQ(xdvfiltfilt(b.get(), nullptr, x.get()), nullptr);
}

TEST(IirFilter, ZeroPhaseOfComplexSignals)
{
    Owned b(vec(butter3b)), a(vec(butter3a));
    const Vec reals{0.5, 1.0, -0.25, 2.0, 0.0, -1.5, 0.75, 1.25, -0.5, 0.3, 0.9, -0.2};
    const Vec imags{1.0, -0.5, 0.3, 0.0, 2.0, 0.1, -1.0, 0.4, 0.6, -0.7, 0.2, 0.8};
    Owned xc(cvec(reals, imags)), xr(vec(reals)), xi(vec(imags));
    Owned yc(xdvfiltfiltex(b.get(), a.get(), xc.get(), 1));
    Owned yr(xdvfiltfiltex(b.get(), a.get(), xr.get(), 1));
    Owned yi(xdvfiltfiltex(b.get(), a.get(), xi.get(), 1));
    ASSERT_NE(yc->imag, nullptr);
    expectNear(re(yc.get()), re(yr.get()), 1e-14);
    expectNear(im(yc.get()), re(yi.get()), 1e-14);
}

} // namespace
