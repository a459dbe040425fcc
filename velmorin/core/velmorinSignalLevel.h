#ifndef VELMORIN_SIGNAL_LEVEL_H
#define VELMORIN_SIGNAL_LEVEL_H

// The level a signal's working level is read from, one rule for every
// engine. A signal's level is what its loudest 50 ms reach: the fifth
// largest peak of its blocks of 10 ms, which no sample and no burst shorter
// than 40 ms can move. A sample more than 40 dB above that level is an
// outlier (a corrupt sample, a click): read at its own height it would set
// the gain of the whole signal, and the floors the engines draw relative to
// their loudest frame, and so take the voicing of everything else. The
// engines analyse a signal with its outliers taken as silence, as they take
// samples that are not numbers: a sample of 0 disturbs the speech around it
// no more than the sample it stands for, where one at the speech's peak
// costs some 30 ms of voicing. A signal without outliers is analysed as it
// is.
#include <algorithm>
#include <vector>

#include "vector/vector.h"
#include "velmorin/core/velmorinOwned.h"

namespace velmorin::level {

// Outliers lie this many times above the signal's level; a part of the
// signal this many times below it lies apart from it.
inline constexpr double apartRatio = 100.0;

// The larger of largest and the largest finite magnitude of count values.
double largestMagnitude(const double *values, long count, double largest);

// The peaks of a signal's blocks (10 ms at fs, one sample at least; the
// last block may be shorter), non-finite samples passed over. A rate that
// is not positive gives one block.
struct BlockPeaks {
    long length = 1;
    std::vector<double> peaks;

    BlockPeaks(const double *samples, long count, double fs);
    // The first and the last of the count samples in block.
    long firstSample(long block) const { return block * length; }
    long lastSample(long block, long count) const { return std::min(count, (block + 1) * length) - 1; }
};

// The level of some block peaks: the fifth largest, or 0 for fewer than
// five.
double levelOf(std::vector<double> peaks);

// What the level of x (at rate fs) is read from. For a null or empty x,
// every member is 0.
struct Reading {
    double level = 0.0;       // the signal's level (0 when it has fewer blocks)
    double loudest = 0.0;     // the largest finite magnitude
    double peak = 0.0;        // the largest finite magnitude of the samples that are not outliers
    long outliers = 0;        // samples above apartRatio times the level
    long first = 0, last = 0; // the first and the last outlier
};
// x is pulled from its vector plug-in first, when one holds it.
Reading readingOf(qvDVector x, double fs);

// The samples an engine analyses in place of x: x itself, or, when x has
// outliers, a copy of x with each of them 0, which this owns.
class OutlierFreeSamples {
public:
    OutlierFreeSamples(qvDVector x, double fs);

    // x or the copy; null when x is null or a copy could not be made.
    qvDVector samples() const { return failed_ ? nullptr : copy_ != nullptr ? copy_.get() : x_; }
    // The largest finite magnitude of the samples, before any scale.
    double peak() const { return peak_; }
    // Multiplies samples() by gain, in a copy when they are still x (the
    // caller's samples stay); nothing for a gain of 1.
    void scale(double gain);

private:
    qvDVector x_;
    double peak_;
    OwnedVector copy_;
    bool failed_ = false;
};

} // namespace velmorin::level

#endif
