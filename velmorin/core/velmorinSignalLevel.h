#ifndef VELMORIN_SIGNAL_LEVEL_H
#define VELMORIN_SIGNAL_LEVEL_H

// The level a signal's working level is read from, one rule for every
// engine, and the outliers it leaves apart.
//
// A signal's level is what the body of its loudest 50 ms reaches: the fifth
// largest of its 10 ms blocks' bodies, a block's body being the magnitude
// that a quarter of its samples reach. Clicks and corrupt samples cannot
// move it however many blocks they fall in, as long as they make less than
// a quarter of each block's samples, nor can a burst shorter than 40 ms.
//
// A sample more than 40 dB above that level is an outlier when it stands
// alone: fewer than 1 ms worth of samples within 5 ms of it lie within 40 dB
// of it (a click, a corrupt sample, an excursion of a few samples), however
// quiet the recording: a full-scale click in speech 46 dB below full scale
// is one. Read at its own height it would set the gain of the whole signal,
// and the floors the engines draw relative to their loudest frame, and so
// take the voicing of everything else. The engines analyse a signal with
// its outliers set aside: each run of them is bridged by the line between
// its neighbours, which disturbs the speech around it far less than a
// sample of 0 would. A sound that lasts milliseconds (a clap, a knock, a
// plosive) has company within 40 dB of it and is signal, however far above
// the level it lies. So is a pulse train: five or more excursions at the
// period of a voice (1 to 100 ms, each period within 40 % of the one
// before), of either sign and any height, over a floor that holds nothing
// else (digital silence, dither, faint noise, the ripple of a band-limited
// train), the floor's pieces within 6 dB of each other over 300 ms at
// least. Speech varies far more over a few syllables, so clicks in speech
// stay outliers even at a steady period. A signal without outliers is
// analysed as it is, read in place.
//
// Where the samples far above the level, pulse trains left out, are too
// dense to be told from the signal (more than 1 in 32 of the samples of
// most blocks, say impulses in a tenth of the samples), no level serves the
// signal: nothing is set aside and the signal is analysed as it is.
#include <vector>

#include "vector/vector.h"
#include "velmorin/core/velmorinOwned.h"

namespace velmorin::level {

// Outliers lie more than outlierRatio times above the signal's level, and
// more than companyRatio times above all but a few of the samples around
// them.
inline constexpr double outlierRatio = 100.0;
inline constexpr double companyRatio = 100.0;

// The larger of largest and the largest finite magnitude of count values.
double largestMagnitude(const double *values, long count, double largest);

// What the level of x (at rate fs) leaves apart. For a null or empty x,
// every member is 0 or empty.
struct Reading {
    double loudest = 0.0;       // the largest finite magnitude
    double peak = 0.0;          // the largest finite magnitude of the samples that are not outliers
    long apart = 0;             // samples more than outlierRatio times the level, pulse trains left out
    double level = 0.0;         // the signal's level, read in full only when some samples lie apart (else 0)
    std::vector<long> outliers; // the outliers' places, in order
    bool levelless = false;     // the samples apart are too dense for a level to serve: none is an outlier
};
// x is pulled from its vector plug-in first, when one holds it. A signal
// of fewer than five blocks, or whose fifth loudest block's body is 0, has
// no level and nothing apart.
Reading readingOf(qvDVector x, double fs);

// The samples an engine analyses in place of x: x itself, or, when x has
// outliers, a copy of x with them bridged, which this owns.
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
