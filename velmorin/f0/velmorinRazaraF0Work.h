#ifndef VELMORIN_RAZARA_F0_WORK_H
#define VELMORIN_RAZARA_F0_WORK_H

// Pieces the first-generation F0 kernels share: the frame grid, short
// direct filters, unit-sum Hann windows, decimation and the shared progress
// of a chain.
#include <algorithm>
#include <functional>
#include <vector>

#include "matrix/matrix.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"

namespace velmorin::halvo {

// The frame positions on a grid of `count` points at `step` points per
// frame: 0, then qvRound(k step) for k = 1, 2, ... while k step < count - 1,
// each taken only when it exceeds the last one.
std::vector<long> frameColumns(double step, long count);

// y[i] = sum over k <= i of h[k] x[i - k], for i < n (the first n points of
// the linear convolution): the short smoothers, where a transform costs
// more than the sum.
void filterDirect(const std::vector<double> &h, const double *x, long n, double *y);

// The caller's record when it has 2^order points, else a new one held by
// own; null when none can be made.
qvFFTRec *recordOfOrder(qvFFTRec *given, int order, OwnedFFT &own);

// 0.5 - 0.5 cos(2 pi (k + 1) / (n + 1)) for k < n, divided by its sum.
std::vector<double> unitHann(long n);

// The wavelet channel k (of nvc, nvo an octave) lies at
// f0floor 2^(k / nvo) Hz.
double channelFrequency(double f0floor, long k, long nvo);

// The factor the candidates' harmonic analyses decimate the signal by, so
// that the highest of nvc channels (nvo an octave from f0floor) stays below
// a sixth of the decimated rate, taken intact (limits::decimationFactor;
// three times it is intact too); the fundamental's analysis decimates by
// three times it, and its columns, 3 dn / fs apart, are the closest frames
// the candidates can lie on.
long harmonicDecimation(double fs, double f0floor, long nvc, long nvo);

// x decimated by r through the default low-pass (in stages for a large
// factor); null, with a warning, when the decimator cannot make its filter.
OwnedVector decimated(qvDVector x, long r);

// The refinement's pieces with traps of their own.
//
// The points of a window stretched by `step`: steps are added to a running
// sum from 0 until it exceeds 1, and counted.
long stretchedPointCount(double step);
// The relative noise level of the bins (rows) of a spectrum of fftl points
// at fs, frame by frame, from the instantaneous angular frequencies and
// their change over one sample; the normalisation of the time slope is a
// running product over the rows, made once.
class NoiseNormalisation {
public:
    NoiseNormalisation(double fs, long fftl, double shiftm, long rows);
    // The levels of one frame's rows into level; answers the largest (at
    // least 0).
    double frame(const double *pif, const double *dpif, double *level) const;

private:
    double fs_;
    long fftl_;
    double c1_ = 0.0;
    std::vector<char> timeTerm_;
    std::vector<double> c2acc_;
};

// The smoothings of a bin's row along time over 2 w + 1 frames, one frame
// at a time: each is a chain of causal direct filters, so a frame's value
// takes the row's values only at the frames within reach() of it, and is
// the value smoothing the whole row would give, bit for bit. value(j)
// gives the row at frame j (< frames); past the last frame the rows hold
// their padding.
class TimeSmoother {
public:
    explicit TimeSmoother(long w);
    long reach() const { return 2 * w_ + 1; }

    // The relative noise level: the reciprocal of a Hann smoothing of the
    // reciprocal of a squared-Hann smoothing of floor + level, read from
    // frame 2 w - 1 on (floor alone as padding).
    template <class Level>
    double noiseAt(Level level, long frames, long i, double floor) const
    {
        const long ls = 2 * w_ + 1;
        const auto padded = [&](long n) { return n < frames ? floor + level(n) : floor; };
        const auto q1 = [&](long n) {
            double sum = 0.0;
            for (long k = 0; k <= std::min(n, ls - 1); k++) sum += hannsq_[static_cast<size_t>(k)] * padded(n - k);
            return 1.0 / sum;
        };
        const long m = std::max(0L, 2 * w_ - 1 + i);
        double sum = 0.0;
        for (long k = 0; k <= std::min(m, ls - 1); k++) sum += hann_[static_cast<size_t>(k)] * q1(m - k);
        return 1.0 / sum;
    }

    // The magnitude-weighted instantaneous frequency: Hann smoothings of
    // 1e-5 + magnitude and of 1e-5 + magnitude x frequency, their ratio
    // read w frames on (1e-5 alone as padding).
    template <class Magnitude, class Frequency>
    double frequencyAt(Magnitude magnitude, Frequency frequency, long frames, long i) const
    {
        const long ls = 2 * w_ + 1, m = i + w_;
        double weights = 0.0, weighted = 0.0;
        for (long k = 0; k <= std::min(m, ls - 1); k++) {
            const long n = m - k;
            const double h = hann_[static_cast<size_t>(k)];
            weights += h * (n < frames ? 1e-5 + magnitude(n) : 1e-5);
            weighted += h * (n < frames ? 1e-5 + magnitude(n) * frequency(n) : 1e-5);
        }
        return weighted / weights;
    }

private:
    long w_;
    std::vector<double> hann_, hannsq_;
};

// The wavelet bank of xvzMultAnalytFineCSPB channel by channel on the
// worker pool: row(ii, re, im) receives channel ii's samples (valid during
// the call; calls for different channels may come at once, from several
// threads). Reports up to 20 above the running percentage, one report a
// channel in channel order, and adds 20; false when cancelled or when a
// transform cannot be made.
using ChannelRow = std::function<void(long ii, const double *re, const double *im)>;
bool waveletChannels(qvFFTRec *fftrec, qvDVector x, double fs, double f0floor, long nvc, long nvo, double mu,
                     double mlt, SharedProgress &progress, const ChannelRow &row);

// zsmoothmapB in place on the worker pool: each row smoothed channel by
// channel. Reports up to 5 above the running percentage, a report a row in
// row order, and adds 5; false when cancelled (rows may then be left as
// they were).
bool smoothMap(qvFFTRec *fftrec, qvDMatrix map, double fs, double f0floor, long nvo, double mu, double mlim,
               double lambda, SharedProgress &progress);

inline SharedProgress sharedProgress(qvVelmorinCallbackFunc callback, void *userData, int *percent, qvBool *cancel)
{
    return SharedProgress(callback, ProgressKind::f0, userData, percent, cancel);
}

} // namespace velmorin::halvo

#endif
