#ifndef QV_CONVOLVE_H
#define QV_CONVOLVE_H

// FIR filtering as linear convolution: y[n] = sum over k of b[k] x[n - k].
//
// The FFT forms filter by overlap-add: the filter's spectrum is computed
// once, the signal is cut into blocks that fit the transform together with
// the filter, and each filtered block is added into the output. Nothing
// removes the filter's delay. The filter comes first, the signal second. The
// result is complex when the filter or the signal is, else real; trim 0
// keeps the full convolution (x length + b length - 1 points), trim 1 its
// first x length points. Results are new vectors (xdvfree); null when the
// transform is shorter than the filter or no FFT record can be made.

#include <span>
#include <vector>

#include "signal/fftRecord.h"
#include "signal/owned.h"
#include "vector/vtypes.h"

// Overlap-add with the record's length (one block per transform).
qvDVector _xdvfftfiltex(qvFFTRec *rec, qvDVector b, qvDVector x, int trim);
// With a record of its own, long enough for the filter and at least 128
// signal samples per block, and for fftl points.
qvDVector _xdvfftfilt(qvDVector b, qvDVector x, long fftl, int trim);
qvDVector xdvfftfilt(qvDVector b, qvDVector x, long fftl);
qvDVector xdvfftfiltm(qvDVector b, qvDVector x, long fftl);
// The caller's record when it leaves room for 128 samples per block,
// otherwise a record of their own.
qvDVector xdvfftfiltex(qvFFTRec *rec, qvDVector b, qvDVector x);
qvDVector xdvfftfiltmex(qvFFTRec *rec, qvDVector b, qvDVector x);
// The points 0, 2, 4, ... of xdvfftfiltmex's result (x length / 2 of
// them), the same values, made block by block so that the full-length result
// never exists. Real filter and signal only (null for complex ones); a null
// record means a record of its own.
qvDVector xdvfftfiltmhalfex(qvFFTRec *rec, qvDVector b, qvDVector x);

// Real filtering done again and again (a filter per call), each result the
// bits of _xdvfftfilt's: the records are kept per transform length and the
// blocks' scratch is reused, so calls allocate nothing once the lengths have
// been seen.
namespace qv {

struct RealFilterScratch {
    std::vector<double> spectrum, work;
};

class RealFFTFilter {
public:
    // y becomes the first y size points of the convolution of real x by real
    // b, as _xdvfftfilt(b, x, fftl, trim) with trim 1 for x's size and 0 for
    // x size + b size - 1. False (y untouched) when b is empty or no record
    // can be made.
    bool run(std::span<const double> b, std::span<const double> x, long fftl, std::span<double> y);

private:
    std::vector<OwnedFFT> records_; // by order
    RealFilterScratch scratch_;
};

} // namespace qv

// Direct convolution: a length + b length - 1 points; null for a null input.
qvDVector xdvconv(qvDVector a, qvDVector b);

// Convolves two files of raw 16-bit samples (swap_in: byte-swapped) into a
// third (swap_out), each value times gain unless gain is 0. 0 when a file
// cannot be opened or the output cannot be written.
qvBool convfile(const char *xpath, const char *hpath, int swap_in, const char *ypath, int swap_out, double gain);

#endif
