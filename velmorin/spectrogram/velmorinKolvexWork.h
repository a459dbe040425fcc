#ifndef VELMORIN_KOLVEX_WORK_H
#define VELMORIN_KOLVEX_WORK_H

// Helpers shared by the second-generation spectrum kernels (not part of the
// engine's interface).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvClones.h"
#include "base/qvThreadScratch.h"
#include "velmorin/spectrogram/velmorinKolvexRec.h"

namespace velmorin::kolvex {

// Spectra are clamped from below before their logarithm, and smoothed
// values from below before any root is taken.
constexpr double logFloor = 1e-10;
constexpr double smoothFloor = 2.2204e-14;

inline long fftLength(const KolvexBodyRec *body) { return tbGetBodyRecFFTLength(body); }
inline long fftBatch(const KolvexBodyRec *body) { return tbGetBodyRecFFTBatch(body); }

// True when v holds count values from offset.
inline bool fits(qvDVector v, long offset, long count)
{
    return v != nullptr && offset >= 0 && count >= 0 && offset + count <= v->length;
}

// The F0 of block b: the list's entry where a list is given, else f0.
inline double blockF0(qvDVector frequencyList, long b, double f0)
{
    return frequencyList != nullptr ? frequencyList->data[b] : f0;
}

// Blocks of a whole-batch operation: every block of the batch with a
// frequency list, which must then hold an F0 for each (else 0 blocks), or
// the first block alone without one.
inline long listBlocks(const KolvexBodyRec *body, qvDVector frequencyList)
{
    if (frequencyList == nullptr) return 1;
    return frequencyList->length >= fftBatch(body) ? fftBatch(body) : 0;
}

// The FFT record of the channel whose slice starts at offset: the holder's
// per-thread record of that channel when the holder has them (null when that
// one is missing), else the main record.
qvFFTRec *sliceFFT(const KolvexBodyRec *body, long offset);

// One real FFT (packed layout) of one block: through the record when it
// transforms one block per call, else through the internal transform (a
// record of a larger batch may transform its whole batch in one call).
void transformBlock(qvFFTRec *rec, double *block, long fftl, bool inverse);

// Forward real FFTs of `blocks` blocks of fftl values, each replaced by its
// power spectrum |X|^2 in full FFT order: in one batched call when the
// record's batch is that block count, else block by block.
void powerSpectra(qvFFTRec *rec, double *data, long blocks, long fftl);

// Real FFTs (packed layout) of `blocks` blocks, forward or inverse, batched
// as above.
void realTransforms(qvFFTRec *rec, double *data, long blocks, long fftl, bool inverse);

// Sets every value of `blocks` blocks of fftl values in full FFT order to
// f(v) of the value v at the same place in from (which may be to itself): a
// mirror bin equal to its partner takes the partner's result instead of a
// second call.
template <class F>
void mapMirrored(const double *from, double *to, long blocks, long fftl, F f)
{
    const long half = fftl / 2;
    for (long b = 0; b < blocks; b++) {
        const double *in = from + b * fftl;
        double *out = to + b * fftl;
        out[0] = f(in[0]);
        if (half > 0) out[half] = f(in[half]);
        for (long k = 1; k < half; k++) {
            const double value = in[k];
            out[k] = f(value);
            out[fftl - k] = in[fftl - k] == value ? out[k] : f(in[fftl - k]);
        }
    }
}

// Takes every block to its log spectrum's cepstrum, multiplies the real part
// of quefrency bin j (0 .. fftl/2) of block b by lifter(b, j) and clears its
// imaginary part, and returns to the spectrum.
template <class Lifter>
void liftBlocks(qvFFTRec *rec, double *data, long blocks, long fftl, Lifter lifter)
{
    mapMirrored(data, data, blocks, fftl, [](double v) { return std::log(std::max(v, logFloor)); });
    realTransforms(rec, data, blocks, fftl, false);
    const long half = fftl / 2;
    for (long b = 0; b < blocks; b++) {
        double *block = data + b * fftl;
        block[0] *= lifter(b, 0L);
        block[1] *= lifter(b, half);
        for (long j = 1; j < half; j++) {
            block[2 * j] *= lifter(b, j);
            block[2 * j + 1] = 0.0;
        }
    }
    realTransforms(rec, data, blocks, fftl, true);
    mapMirrored(data, data, blocks, fftl, [](double v) { return std::exp(v); });
}

// The cepstral compensation lifter of one quefrency bin.
inline double compensationLifter(double coefficient, long j, double f0, double fs)
{
    const double q = std::abs(static_cast<double>(j) * f0 / fs);
    return q <= 1.0 ? 1.0 - coefficient * (1.0 - std::cos(2.0 * std::numbers::pi * q)) : 1.0;
}

// Raising to the exponent control and back. Where 1 / exponent is a small
// whole number (6 for the usual exponent 1/6) the way back is a product,
// which costs a fraction of a general power.
class ExponentControl {
public:
    explicit ExponentControl(double exponent) : exponent_(exponent), inverse_(1.0 / exponent)
    {
        if (inverse_ >= 2.0 && inverse_ <= 8.0 && inverse_ == std::floor(inverse_)) {
            wholeInverse_ = static_cast<int>(inverse_);
        }
    }

    bool isOne() const { return exponent_ == 1.0; }

    // v^exponent
    double raise(double v) const { return std::pow(v, exponent_); }

    // v^(1 / exponent)
    double undo(double v) const
    {
        if (wholeInverse_ == 0) return std::pow(v, inverse_);
        double product = v;
        for (int k = 1; k < wholeInverse_; k++) product *= v;
        return product;
    }

private:
    double exponent_;
    double inverse_;
    int wholeInverse_ = 0;
};

// Copies the hfftl values from `from` into `to` and mirrors them to full
// FFT order (to[fftl - i] = to[i]).
void mirrorHalf(const double *from, double *to, long fftl);

// An array a thread reuses from call to call, so that frames do not
// allocate; declared thread_local where it is used.
using ScratchArray = qv::ThreadScratch<std::vector<double>>;

// The calling thread's array of `buffer`, of at least n values.
inline double *scratch(ScratchArray &buffer, size_t n)
{
    std::vector<double> &values = *buffer;
    if (values.size() < n) values.resize(n);
    return values.data();
}

// The rotations of one angle step for forEachRotation: cos and sin of k
// step for lane k, and of the four lanes' stride. Made once for the calls
// that share a step, as each costs four sines and cosines.
struct RotationStep {
    static constexpr long lanes = 4;
    double step;
    double laneCos[lanes], laneSin[lanes];
    double strideCos, strideSin;

    explicit RotationStep(double angleStep) : step(angleStep), laneCos{1.0}, laneSin{0.0}
    {
        for (long k = 1; k < lanes; k++) {
            laneCos[k] = std::cos(static_cast<double>(k) * step);
            laneSin[k] = std::sin(static_cast<double>(k) * step);
        }
        strideCos = std::cos(lanes * step);
        strideSin = std::sin(lanes * step);
    }
};

// Calls visit(i, cos(start + i step), sin(start + i step)) for i = 0 ..
// count - 1 in turn. The pairs come from rotations by the step, set exactly
// from the angle every rotationSpan steps, so the error stays at rounding
// level at the cost of one sine and cosine per span. Four lanes, each four
// steps apart, rotate side by side so that no lane waits on another.
// Inlined, so that a cloned caller runs its own build of the loop.
template <class Visit>
QV_CLONE_INLINE void forEachRotation(long count, double start, const RotationStep &rotation, Visit visit)
{
    constexpr long rotationSpan = 64;
    constexpr long lanes = RotationStep::lanes;
    const double step = rotation.step;
    double c[lanes] = {}, s[lanes] = {};
    for (long i = 0; i < count; i += lanes) {
        if (i % rotationSpan == 0) {
            const double angle = start + static_cast<double>(i) * step;
            const double anchorCos = std::cos(angle), anchorSin = std::sin(angle);
            for (long k = 0; k < lanes; k++) {
                c[k] = anchorCos * rotation.laneCos[k] - anchorSin * rotation.laneSin[k];
                s[k] = anchorSin * rotation.laneCos[k] + anchorCos * rotation.laneSin[k];
            }
        } else {
            for (long k = 0; k < lanes; k++) {
                const double next = c[k] * rotation.strideCos - s[k] * rotation.strideSin;
                s[k] = s[k] * rotation.strideCos + c[k] * rotation.strideSin;
                c[k] = next;
            }
        }
        for (long k = 0; k < lanes && i + k < count; k++) visit(i + k, c[k], s[k]);
    }
}

template <class Visit>
QV_CLONE_INLINE void forEachRotation(long count, double start, double step, Visit visit)
{
    forEachRotation(count, start, RotationStep(step), visit);
}

// The spectrum settings of the positional entry points' analysis arguments.
inline SpectrogramSettings analysisSettingsOf(double lowerF0Limit, double correctionForBlackman,
                                              double compensationCoefficient, double exponentControl, qvBool dcRemoval,
                                              qvBool windowNormalization)
{
    SpectrogramSettings s;
    s.lowerF0Limit = lowerF0Limit;
    s.correctionForBlackman = correctionForBlackman;
    s.compensationCoefficient = compensationCoefficient;
    s.exponentControl = exponentControl;
    s.dcRemoval = dcRemoval;
    s.windowNormalization = windowNormalization;
    return s;
}

} // namespace velmorin::kolvex

#endif
