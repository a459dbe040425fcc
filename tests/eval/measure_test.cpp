/*
 * Runs hand-made F0 tracks and a sine through the evaluation's measures and checks the figures
 * that come back. A track holds an F0 per frame, 0 where the frame is unvoiced; compareF0 pairs
 * input and output by position and judges their ratio against the factor passed last.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "eval/evalMeasure.h"

// The evaluation's measures held to answers worked out by hand.
namespace {

using velmorineval::compareF0;
using velmorineval::F0Comparison;

TEST(EvalMeasure, VoicingErrorsCountedByDirection)
{
    // Each rate is a share of the compared frames: one changed frame in four gives 0.25. In the
    // last case the input's fifth frame has no partner, so the divisor stays 4.
    const struct {
        const char *what;
        std::vector<double> input, output;
        double madeVoiced, madeUnvoiced;
    } cases[] = {
        {"same voicing", {0, 100, 100, 0}, {0, 110, 90, 0}, 0.0, 0.0},
        {"a burst voiced", {100, 0, 0, 100}, {100, 100, 0, 100}, 0.25, 0.0},
        {"a syllable's end unvoiced", {100, 100, 100, 0}, {100, 100, 0, 0}, 0.0, 0.25},
        {"both, over the shorter track", {0, 100, 0, 100, 100}, {120, 0, 0, 100}, 0.25, 0.25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const F0Comparison f = compareF0(c.input, c.output, 1.0);
        EXPECT_DOUBLE_EQ(f.unvoicedToVoiced, c.madeVoiced);
        EXPECT_DOUBLE_EQ(f.voicedToUnvoiced, c.madeUnvoiced);
        EXPECT_DOUBLE_EQ(f.voicingError, c.madeVoiced + c.madeUnvoiced);
    }
}

TEST(EvalMeasure, VoicedPairsAgainstTheFactor)
{
    // Ratios 1.5, 1.5 and 3 against a factor of 1.5: one gross error, and
    // the others exact.
    const F0Comparison f = compareF0({100, 200, 100, 0}, {150, 300, 300, 0}, 1.5);
    EXPECT_EQ(f.bothVoiced, 3);
    EXPECT_DOUBLE_EQ(f.grossError, 1.0 / 3.0);
    // The pair with ratio 3 is an octave from the factor, so a mean of 0 shows that gross errors
    // are left out.
    EXPECT_DOUBLE_EQ(f.centsMeanAbs, 0.0);
    EXPECT_DOUBLE_EQ(f.medianRatio, 1.5);
    EXPECT_DOUBLE_EQ(f.voicingError, 0.0);
}

TEST(EvalMeasure, ASignalAgainstItself)
{
    std::vector<double> x(16000);
    for (size_t n = 0; n < x.size(); n++) x[n] = 0.5 * std::sin(0.05 * static_cast<double>(n));
    // Amplitude 0.5 has a mean square of 0.125, about -9.03 dB; the samples end inside a period,
    // hence the tolerance.
    EXPECT_NEAR(velmorineval::levelDB(x), 10.0 * std::log10(0.125), 0.01);
    const velmorineval::SpectralDistance d = velmorineval::spectralDistance(x, x, 16000.0);
    EXPECT_GT(d.frames, 0);
    EXPECT_DOUBLE_EQ(d.logMelMedian, 0.0);
    EXPECT_DOUBLE_EQ(d.melCepstralMean, 0.0);
}

} // namespace
