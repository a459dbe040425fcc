// The ranges of the tool's numeric settings, checked before any work: a
// value outside them would reach the engine's sizes and conversions.
#include <cmath>

#include "base/qvBase.h"
#include "main/velmorinTool.h"

namespace {

// Copies the numeric settings out of the global cond into two tables, reals with a Range kind and
// counts with a lowest value, and tests them row by row, so cond must be filled before
// velmorinCheckSettings runs. A value that fails goes to qvError with status 1, under the option
// name in its row. Two rules stand outside the tables: -uf0 must lie above -lf0, equal bounds
// being refused, and an -apfftl of -1 skips its minimum of 2.
enum class Range { positive, nonNegative, finite };

bool within(double value, Range range)
{
    // Tested before the kind: positive infinity would pass value > 0.0, and the finite kind
    // compares nothing, so a NaN would pass there.
    if (!std::isfinite(value)) return false;
    switch (range) {
    case Range::positive: return value > 0.0;
    case Range::nonNegative: return value >= 0.0;
    case Range::finite: return true;
    }
    return false;
}

void checkReal(const char *flag, double value, Range range)
{
    if (!within(value, range)) qvError(1, "velmorin: wrong value for %s: %g\n", flag, value);
}

// The lowest value itself passes: -asm takes 0, while an -fftl of 0 is below its 1 and is refused.
// No upper limit is tested here.
void checkCount(const char *flag, long value, long lowest)
{
    if (value < lowest) qvError(1, "velmorin: wrong value for %s: %ld\n", flag, value);
}

} // namespace

void velmorinCheckSettings(void)
{
    const struct {
        const char *flag;
        double value;
        Range range;
    } reals[] = {
        {"-f", cond.samp_freq, Range::positive},
        {"-frame", cond.frame, Range::positive},
        {"-shift", cond.shift, Range::positive},
        {"-f0shift", cond.f0shift, Range::positive},
        {"-apshift", cond.apshift, Range::positive},
        {"-lf0", cond.lower_f0, Range::positive},
        {"-uf0", cond.upper_f0, Range::positive},
        {"-pc", cond.pconv, Range::positive},
        {"-fc", cond.fconv, Range::positive},
        {"-tc", cond.tconv, Range::positive},
        {"-gc", cond.gconv, Range::positive},
        {"-sd", cond.gd_sd, Range::nonNegative},
        {"-bw", cond.gd_bw, Range::nonNegative},
        {"-cornf", cond.gd_cornf, Range::nonNegative},
        {"-delfrac", cond.gd_delfrac, Range::nonNegative},
        {"-nfs", cond.nominal_samp_freq, Range::positive},
        {"-uvth", cond.vuv_threshold, Range::finite},
        {"-cbf0", cond.correction_blackman_f0, Range::finite},
        {"-lf0lim", cond.lower_f0_limit, Range::positive},
        {"-cb", cond.correction_blackman, Range::finite},
        {"-cc", cond.compensation_coef, Range::finite},
        {"-ps", cond.periodicity_shaping, Range::finite},
        {"-ae", cond.ap_exponent, Range::finite},
        {"-ec", cond.exponent_control, Range::finite},
        {"-ksc", cond.kevrani_smoothing_coef, Range::finite},
    };
    // Runs before the F0 bounds are compared, as that comparison needs two numbers: with a NaN it
    // would be false and report nothing.
    for (const auto &real : reals) checkReal(real.flag, real.value, real.range);
    // The F0 range must hold at least one frequency.
    if (cond.upper_f0 <= cond.lower_f0) qvError(1, "velmorin: wrong value for -uf0: %g\n", cond.upper_f0);

    const struct {
        const char *flag;
        long value;
        long lowest;
    } counts[] = {
        {"-fftl", cond.fft_length, 1},
        {"-cpo", cond.channels_per_octave, 1},
        {"-nhe", cond.harmonics_extraction, 1},
        {"-nhr", cond.harmonics_refinement, 1},
        {"-cand", cond.f0_candidates, 1},
        {"-asm", cond.ap_sidemargin, 0},
    };
    for (const auto &count : counts) checkCount(count.flag, count.value, count.lowest);
    // -1 leaves the aperiodicity's FFT length to the spectrogram's.
    if (cond.ap_fft_length != -1) checkCount("-apfftl", cond.ap_fft_length, 2);
}
