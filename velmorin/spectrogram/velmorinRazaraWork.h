#ifndef VELMORIN_RAZARA_WORK_H
#define VELMORIN_RAZARA_WORK_H

// The first-generation spectrogram kernels on plain arrays, so that the
// frame loop reuses its buffers; the public kernels wrap them (not part of
// the engine's interface).
#include <array>
#include <cmath>
#include <vector>

#include "matrix/matrix.h"
#include "signal/fft.h"
#include "velmorin/velmorinEngine.h"

namespace velmorin::razara {

// The smoothing kernel's coefficients: centre, then neighbours 1, 2 and 3.
using Coefficients = std::array<double, 4>;

// Unvoiced frames are analysed at this F0.
constexpr double unvoicedF0 = 160.0;

// length samples of sig (sigLength of them) from offset, zeros outside,
// less their mean, into out.
void cutSignal(const double *sig, long sigLength, long offset, long length, double *out);
void singleWindow(double t0, double coef, long framel, double *w);
void doubleWindow(const double *w, double t0, double coef, long framel, double *wd);
// |FFT(cx w)|^pc of length values into out (the record's length, full FFT
// order); false when the transform fails.
bool powerSpectrum(qvFFTRec *rec, const double *cx, const double *w, long length, double pc, double *out);
// pws + pwd, or sqrt of it raised to pc, into out (may be pws).
void doublePowerSpectrum(const double *pws, const double *pwd, long n, double pc, double *out);
Coefficients optimumSmoothing(double eta, double pc);

void halfRectify(double *v, long n);
void safeguardLifter(long fftl, double *lft);
// scratch is reused from call to call.
void mirrorLowSpectrum(double *pw, long n, double f0, double fs, std::vector<double> &scratch);

// The smoothing along frequency with its buffers, for one record.
class FrequencySmoother {
public:
    explicit FrequencySmoother(qvFFTRec *rec);
    // pw (the record's length, full order) smoothed into out (may be pw);
    // lft may be null. False when a transform fails.
    bool smooth(const double *pw, const Coefficients &ovc, const double *lft, double t0, double *out);

private:
    void makeKernels(const Coefficients &ovc, const double *lft, double t0);

    qvFFTRec *rec_;
    long n_;
    std::vector<double> wwt_, ww2t_, spw_, ratio_;
    // What the kernels were made for (none yet: t0 NaN).
    double kernelT0_ = NAN;
    Coefficients kernelOvc_{};
    const double *kernelLifter_ = nullptr;
};

// The row-by-row smoothing along time; f0 holds count values (from the
// first row). Rows of double or float (each new value rounded once).
template <class Real>
long smoothTime(Real *const *rows, long cols, const double *f0, long count, double lowestF0, double shift);

// Rows 0 .. count - 1 reshaped in place as velmorinReshapeSpectrogram
// describes, F0 from f0 (count values); rows of double or float. False when
// the FFT cannot be made or the callback cancels.
template <class Real>
bool reshapeRows(Real *const *rows, long cols, long count, const double *f0, const Coefficients &ovc, double eta,
                 double mag, double fs, qvVelmorinCallbackFunc callback, void *userData, int *currentPercent,
                 qvBool *cancelFlag);

} // namespace velmorin::razara

#endif
