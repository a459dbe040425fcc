// The gains that bring an engine's input to its working level. The first
// generation's: the full-scale factor alone within 2^10 of full scale, and
// beyond it a power of two that puts the peak just below 16-bit full scale,
// finite even for the smallest and largest doubles. The second
// generation's: a power of two for loud signals alone, which every entry
// point that reads samples applies, so that a loud signal is analysed as
// the same signal at full scale.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "f0_test_util.h"
#include "tests/support/kolvex_test_util.h"
#include "tests/support/speechLike.h"
#include "vector/scalarmath.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"

using namespace kolvextest;
using velmorin::level::engineScale;

TEST(WorkingLevel, SamplesFarFromFullScaleAreBroughtJustBelowIt)
{
    const struct {
        double peak, fullScale;
        double gain; // 0: a power of two to [engineScale / 2, engineScale)
    } cases[] = {
        {0.45, 1.0, 32768.0},       {0.45 * 32768.0, 32768.0, 1.0},
        {0.45 * 32768.0, 0.0, 1.0}, {1.0 / 1024.0, 1.0, 32768.0},
        {1024.0, 1.0, 32768.0},     {0.0, 1.0, 32768.0},
        {1e-12, 1.0, 0.0},          {5e34, 1.0, 0.0},
        {3e-8, 32768.0, 0.0},       {1e300, 1.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.peak << " of " << c.fullScale);
        const double gain = velmorin::level::sampleGain(c.peak, c.fullScale);
        if (c.gain != 0.0) {
            EXPECT_EQ(gain, c.gain);
            continue;
        }
        EXPECT_GE(c.peak * gain, engineScale / 2.0);
        EXPECT_LT(c.peak * gain, engineScale);
        int exponent = 0;
        EXPECT_EQ(std::frexp(gain, &exponent), 0.5); // a power of two
    }
    // The smallest doubles get the widest gain there is, finite.
    const double gain = velmorin::level::sampleGain(std::numeric_limits<double>::denorm_min(), 1.0);
    EXPECT_TRUE(std::isfinite(gain));
    EXPECT_GT(gain, 1e300);
}

TEST(WorkingLevel, SpectrogramsOfEitherScaleAreKeptAndOthersBrought)
{
    const struct {
        double peak;
        bool kept;
    } cases[] = {{31217.5, true}, {0.95, true}, {1e-3, true}, {1e9, false}, {6e-8, false}, {3e24, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.peak);
        std::vector<double> row = {0.1 * c.peak, c.peak, std::numeric_limits<double>::infinity()};
        const double *rows[] = {row.data()};
        const double gain = velmorin::level::spectrogramGain(rows, 1, static_cast<long>(row.size()));
        if (c.kept) {
            EXPECT_EQ(gain, 1.0);
        } else {
            EXPECT_GE(c.peak * gain, engineScale / 2.0);
            EXPECT_LT(c.peak * gain, engineScale);
        }
    }
    EXPECT_EQ(velmorin::level::spectrogramGain(nullptr, 0, 0), 1.0);
}

// Up to twice full scale a signal is the second generation's as it is,
// however quiet; beyond, its peak is brought into [1/2, 1).
TEST(WorkingLevel, OnlyLoudSamplesAreBroughtBelowFullScale)
{
    const struct {
        double peak;
        double gain; // 0: a power of two to [1/2, 1)
    } cases[] = {{0.45, 1.0},       {1.0, 1.0},       {2.0, 1.0},  {1e-12, 1.0}, {0.0, 1.0},
                 {2048.0, 0x1p-12}, {2.0000001, 0.0}, {1e20, 0.0}, {1e100, 0.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.peak);
        Vector x = vectorOf(
            std::vector<double>{0.0, 0.5 * c.peak, -c.peak, std::nan(""), std::numeric_limits<double>::infinity()});
        const velmorin::level::WorkingSamples working(x.get(), 16000.0);
        const double gain = working.gain();
        EXPECT_EQ(gain, velmorin::level::loudSampleGain(c.peak));
        if (c.gain == 1.0) {
            EXPECT_EQ(gain, 1.0);
            // Read in place: no copy.
            EXPECT_EQ(working.samples(), x.get());
            continue;
        }
        if (c.gain != 0.0) {
            EXPECT_EQ(gain, c.gain);
        }
        EXPECT_GE(c.peak * gain, 0.5);
        EXPECT_LT(c.peak * gain, 1.0);
        int exponent = 0;
        EXPECT_EQ(std::frexp(gain, &exponent), 0.5); // a power of two
        ASSERT_NE(working.samples(), x.get());
        EXPECT_EQ(working.samples()->data[2], -c.peak * gain);
        EXPECT_EQ(x->data[2], -c.peak); // the caller's samples stay
    }
    EXPECT_EQ(velmorin::level::WorkingSamples(nullptr, 16000.0).samples(), nullptr);
}

namespace {

using f0test::Sequence;
using f0test::Set;

constexpr double speechShiftMs = 5.0;

// What the second-generation entry points that read samples make of x: the
// F0 information and candidates after tracking and the voicing refinement,
// the spectrogram in amplitudes and in powers, both aperiodicity forms.
struct SecondGeneration {
    Set info;
    Sequence candidates;
    Vector vuv;
    Matrix amplitudes, powers, aperiodicity, bandAperiodicity;

    explicit SecondGeneration(const std::vector<double> &samples)
    {
        constexpr long version = 1004;
        Vector x = vectorOf(samples);
        const double fs = qvtest::speechRate;
        velmorin::F0Extraction extraction{
            .analysis = velmorin::f0::defaultsFor(version), .versionId = version, .shiftm = speechShiftMs, .fs = fs};
        extraction.analysis.vuvThreshold = 0.0;
        qvDVectors *sets = nullptr;
        info.reset(velmorin::f0::extract(x.get(), extraction, nullptr, nullptr, nullptr, &sets));
        if (info == nullptr) return;
        const long frames = info->vector[0]->length;
        *candidates.receive(frames) = sets;
        qvDVector f0 = info->vector[0], level = info->vector[1], tuned = info->vector[2];
        velmorin::F0TrackingSettings tracking = velmorin::f0::trackingFor(speechShiftMs, version);
        tracking.fs = fs;
        qvDVector voicing = nullptr;
        velmorin::f0::autoTracking(x.get(), tuned, level, candidates.get(), tracking, f0, nullptr, &voicing);
        vuv.reset(voicing);
        if (vuv == nullptr) return;
        velmorin::f0::refineVoicing(x.get(), tuned, vuv.get(), level, speechShiftMs, fs, {});
        for (long i = 0; i < frames; i++) f0->data[i] = tuned->data[i] * vuv->data[i];

        velmorin::SpectrogramAnalysis spectrogram{.spectrum = velmorin::spectrogram::defaultsFor(version),
                                                  .versionId = version,
                                                  .shiftm = speechShiftMs,
                                                  .fs = fs};
        amplitudes.reset(velmorin::spectrogram::analyse(x.get(), f0, spectrogram, nullptr, nullptr));
        spectrogram.spectrum.powerFlag = QV_TRUE;
        powers.reset(velmorin::spectrogram::analyse(x.get(), f0, spectrogram, nullptr, nullptr));
        velmorin::AperiodicitySettings ap = velmorin::aperiodicity::defaultsFor(version);
        ap.shiftm = speechShiftMs;
        ap.fs = fs;
        // The noise tail the analysis appends is drawn from the same seed.
        qvSRand(3);
        aperiodicity.reset(velmorin::aperiodicity::analyse(x.get(), f0, level, vuv.get(), ap, nullptr, nullptr));
        const velmorin::BandAperiodicitySettings band{
            .f0floor = 60.0, .f0ceil = 400.0, .shiftm = speechShiftMs, .fs = fs, .bins = 129};
        bandAperiodicity.reset(velmorin::aperiodicity::bandAperiodicity(x.get(), f0, band, nullptr, nullptr));
    }
};

std::vector<double> valuesOf(qvDMatrix m, double factor = 1.0)
{
    std::vector<double> values;
    for (long i = 0; m != nullptr && i < m->row; i++) {
        for (long j = 0; j < m->col; j++) values.push_back(m->data[i][j] * factor);
    }
    return values;
}

std::vector<double> member(const Sequence &candidates, long frames, long m, double factor = 1.0)
{
    std::vector<double> values;
    for (long i = 0; i < frames; i++) {
        const qvDVector v = candidates[i]->vector[m];
        for (long k = 0; k < v->length; k++) values.push_back(v->data[k] * factor);
    }
    return values;
}

} // namespace

// A loud signal gives what the same signal at full scale gives: the same F0,
// scores, voicing and aperiodicity, and band powers and a spectrogram at
// its own level; exactly for a gain of a power of two. Analysed at its own
// level, a loud signal loses its voicing and F0 to the engine's floors.
TEST(WorkingLevel, SecondGenerationAnalysesLoudSignalsAsAtFullScale)
{
    // Its peak at 0.75, within the working level's [1/2, 1).
    std::vector<double> speech = qvtest::speechLike(0.5).samples;
    double peak = 0.0;
    for (double v : speech) peak = std::max(peak, std::abs(v));
    for (double &v : speech) v *= 0.75 / peak;
    const SecondGeneration normal(speech);
    ASSERT_NE(normal.info, nullptr);
    ASSERT_NE(normal.vuv, nullptr);
    const long frames = normal.info->vector[0]->length;
    const qvDVector f0 = normal.info->vector[0];
    ASSERT_GT(std::count_if(f0->data, f0->data + frames, [](double v) { return v > 0.0; }), frames / 2);
    for (const double gain : {0x1p12, 0x1p40}) {
        SCOPED_TRACE(gain);
        std::vector<double> scaled = speech;
        for (double &v : scaled) v *= gain;
        const SecondGeneration loud(scaled);
        ASSERT_NE(loud.info, nullptr);
        ASSERT_NE(loud.vuv, nullptr);
        for (long m = 0; m < 3; m++) {
            EXPECT_EQ(f0test::valuesOf(loud.info->vector[m]), f0test::valuesOf(normal.info->vector[m])) << m;
        }
        EXPECT_EQ(f0test::valuesOf(loud.vuv.get()), f0test::valuesOf(normal.vuv.get()));
        EXPECT_EQ(member(loud.candidates, frames, 0), member(normal.candidates, frames, 0));
        EXPECT_EQ(member(loud.candidates, frames, 1), member(normal.candidates, frames, 1));
        EXPECT_EQ(member(loud.candidates, frames, 2), member(normal.candidates, frames, 2, gain * gain));
        EXPECT_EQ(valuesOf(loud.amplitudes.get()), valuesOf(normal.amplitudes.get(), gain));
        EXPECT_EQ(valuesOf(loud.powers.get()), valuesOf(normal.powers.get(), gain * gain));
        EXPECT_EQ(valuesOf(loud.aperiodicity.get()), valuesOf(normal.aperiodicity.get()));
        EXPECT_EQ(valuesOf(loud.bandAperiodicity.get()), valuesOf(normal.bandAperiodicity.get()));
    }
}

namespace {

// Candidate sets of one candidate a frame at 100 Hz with the scores and
// band powers given.
Sequence candidatesOf(const std::vector<double> &scores, const std::vector<double> &powers)
{
    const long n = static_cast<long>(scores.size());
    auto *sets = static_cast<qvDVectors *>(xqvMallocArray(static_cast<size_t>(n), sizeof(qvDVectors)));
    for (long i = 0; i < n; i++) {
        sets[i] = xdvsalloc(3);
        sets[i]->vector[0] = vectorOf({100.0}).release();
        sets[i]->vector[1] = vectorOf({scores[static_cast<size_t>(i)]}).release();
        sets[i]->vector[2] = vectorOf({powers[static_cast<size_t>(i)]}).release();
    }
    return Sequence(sets, n);
}

} // namespace

// The tracking keeps a run whose band power, on average, lies within 30 dB
// of the median, a frame without band power counting -100 dB: a floor that
// a loud signal's candidates meet at the working level, as a normal one's.
// Here eight frames of a run have none: within the margin at full scale,
// and 126 dB further below the others at 2^21 times it.
TEST(WorkingLevel, SecondGenerationTracksLoudSignalsAsAtFullScale)
{
    constexpr double fs = 16000.0, shiftMs = 5.0, loud = 0x1p21;
    constexpr long frames = 40;
    std::vector<double> samples = f0test::pulseTrain(100.0, fs, frames * 80);
    for (double &v : samples) v *= 0.75;
    std::vector<double> scores(frames, 0.1), powers(frames, 0.01);
    for (long i = 5; i < 35; i++) scores[static_cast<size_t>(i)] = i % 2 == 0 ? 0.9 : 0.95;
    for (long i = 10; i < 18; i++) powers[static_cast<size_t>(i)] = 0.0;
    velmorin::F0TrackingSettings tracking = velmorin::f0::trackingFor(shiftMs, 1004);
    tracking.fs = fs;
    struct Track {
        qvBool voiced;
        std::vector<double> f0, vuv;
    };
    const auto track = [&](double gain) {
        std::vector<double> x = samples, bandPowers = powers;
        for (double &v : x) v *= gain;
        for (double &p : bandPowers) p *= gain * gain;
        Vector wave = vectorOf(x), tuned = vectorOf(std::vector<double>(frames, 100.0)), level = vectorOf(scores),
               f0 = vectorOf(std::vector<double>(frames, 0.0));
        Sequence candidates = candidatesOf(scores, bandPowers);
        qvDVector vuv = nullptr;
        Track t{velmorin::f0::autoTracking(wave.get(), tuned.get(), level.get(), candidates.get(), tracking, f0.get(),
                                           nullptr, &vuv),
                f0test::valuesOf(f0.get()),
                {}};
        if (vuv != nullptr) t.vuv = f0test::valuesOf(Vector(vuv).get());
        return t;
    };
    const Track normal = track(1.0);
    EXPECT_TRUE(normal.voiced);
    EXPECT_GT(std::count(normal.vuv.begin(), normal.vuv.end(), 1.0), 20);
    const Track loudTrack = track(loud);
    EXPECT_EQ(loudTrack.voiced, normal.voiced);
    EXPECT_EQ(loudTrack.f0, normal.f0);
    EXPECT_EQ(loudTrack.vuv, normal.vuv);
}
