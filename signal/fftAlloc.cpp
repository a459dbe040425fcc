/*
 * Builds spectra, cepstra, convolutions, group delays, phases and swept-sine pulses as new vectors
 * on top of in-place transforms. Shared templates do the work for double and float, and most
 * public functions only pick the element type and the step to apply. Forms with a length argument
 * round it, pad a copy of the input and transform that copy with tables looked up by its length.
 * Forms with a record give a copy to an in-place routine and release it when the routine does not
 * answer 1. Phase unwrapping alone changes its argument.
 */
#include "signal/fftAlloc.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvNumber.h"
#include "signal/fftBatch.h"
#include "signal/fftBlock.h"
#include "signal/fftPlugin.h"
#include "signal/fftVector.h"
#include "signal/fftVectorDefs.h"
#include "signal/spectrum.h"
#include "vector/vmath.h"
#include "vector/voperate.h"
#include "vector/vowned.h"

namespace {

template <class T>
using Vec = qvVectorRecord<T>;

// N = 2^qvNextPow2(n): the transform length for a length argument.
long pointsFor(long n)
{
    // The cap is applied while n is still a long, so a huge request gets the length of the cap
    // instead of a value mangled by the cast to int.
    return 1L << qvNextPow2(static_cast<int>(std::min(n, 1L << 30)));
}

using qv::zeros;

// A new vector of length elements holding x's first ones, zero-padded;
// complex when asked or when x is.
template <class T>
Vec<T> *padded(const Vec<T> *x, long length, bool complex)
{
    Vec<T> *v = zeros<T>(length, complex || x->imag != nullptr);
    if (v == nullptr) return nullptr;
    // The shorter length wins: with length 8, an x of 5 elements leaves 3 zeros at the end and an
    // x of 12 loses its last 4.
    const long count = std::min(x->length, length);
    std::copy_n(x->data, count, v->data);
    // A real x in a complex result skips this and keeps the zeros that the imaginary part was made
    // with.
    if (x->imag != nullptr) std::copy_n(x->imag, count, v->imag);
    return v;
}

template <class T>
void release(Vec<T> *v)
{
    qv::VectorStorage<T>::release(v);
}

template <class T>
Vec<T> *spectrum(Vec<T> *x, long n, bool inverse)
{
    if (x == nullptr) return nullptr;
    const long points = pointsFor(n);
    // Complex even for a real x, because complexFFT works in place on separate real and imaginary
    // arrays.
    Vec<T> *v = padded(x, points, true);
    qvfft::complexFFT(*qvfft::tablesForLength(static_cast<int>(points)), v->data, v->imag, inverse);
    return v;
}

template <class T, class Fn>
Vec<T> *spectrumThen(Vec<T> *x, long n, Fn fn)
{
    Vec<T> *v = spectrum(x, n, false);
    // A null input passes straight through, so the steps given as fn can rely on a vector.
    if (v != nullptr) fn(v);
    return v;
}

// Inverse complex transform of a real vector, keeping the imaginary part.
template <class T>
void inverseOfReal(Vec<T> *v)
{
    // The transform needs an imaginary array too. The length must already be one that
    // tablesForLength serves, which holds for vectors that come from spectrum.
    qvfft::makeComplex(v);
    qvfft::complexFFT(*qvfft::tablesForLength(static_cast<int>(v->length)), v->data, v->imag, true);
}

template <class T>
Vec<T> *zeroPhase(Vec<T> *x, long n)
{
    return spectrumThen(x, n, [](Vec<T> *v) {
        // Dropping the phase leaves a symmetric amplitude spectrum for a real x, so its inverse
        // peaks at index 0.
        qv::VectorFunctions<T>::abs(v);
        inverseOfReal(v);
        const int points = static_cast<int>(v->length);
        // Moves that peak from index 0 to the middle: with 8 points, element 0 lands at index 4.
        // Both parts turn alike so that they stay paired.
        std::rotate(v->data, v->data + points / 2, v->data + points);
        std::rotate(v->imag, v->imag + points / 2, v->imag + points);
    });
}

template <class T>
Vec<T> *polar(Vec<T> *amp, Vec<T> *phase)
{
    auto magnitude = [](Vec<T> *a) { return qv::VectorMathMake<T>::applied(a, qv::VectorFunctions<T>::abs); };
    if (phase == nullptr) return amp != nullptr ? magnitude(amp) : nullptr;
    // With no real part this is i * phase, so its complex exponential is cos phase + i sin phase.
    Vec<T> *r = qv::VectorMake<T>::complex(nullptr, phase);
    qv::VectorFunctions<T>::exp(r);
    if (amp != nullptr) {
        // The magnitude is a separate vector, which leaves the caller's amp untouched and has to
        // be released here.
        Vec<T> *a = magnitude(amp);
        qv::VectorOperators<T>::oper(r, "*", a);
        release(a);
    }
    return r;
}

template <class T>
Vec<T> *phaseFromGroupDelay(Vec<T> *gd, long n, long startFlag)
{
    if (gd == nullptr || n < 1 || gd->length < n) return nullptr;
    const T pi = std::numbers::pi_v<T>;
    const T scale = -2 * pi / static_cast<T>(n);
    Vec<T> *phase = qv::AllocatingOperators<T>::changed(gd, [scale](Vec<T> *c) { qv::ValueOperators<T>::scoper(c, "*", scale); });
    // The start value replaces the first scaled delay before the sum runs, so gd's element 0 has
    // no influence and the start value shifts every later bin.
    phase->data[0] = startFlag == 1 ? pi : T(0);
    qv::VectorFunctions<T>::cumsum(phase);
    if (n >= 2) {
        // d is the distance from q to the nearest multiple of 2 pi. Spreading it as i * d / n adds
        // (n - 1) * d / n at the last bin and d / n at bin 1, together exactly d. For n = 4, start
        // 0 and a constant delay of 1.25, q is -2.5 pi and d is 0.5 pi, so the step per bin goes
        // from -5 pi / 8 to -pi / 2, a delay of 1.
        const T q = phase->data[n - 1] + phase->data[1] - 2 * phase->data[0];
        const T d = static_cast<T>(qvRound(q / (2 * pi))) * 2 * pi - q;
        for (long i = 0; i < n; i++) phase->data[i] += static_cast<T>(i) * d / static_cast<T>(n);
    }
    return phase;
}

template <class T>
void unwrap(Vec<T> *x, T tolerance)
{
    if (x == nullptr || x->length == 0) return;
    const T pi = std::numbers::pi_v<T>;
    if (tolerance <= 0) tolerance = pi;
    const T low = qv::VectorReduce<T>::min(x, nullptr);
    // Folds the phase into one turn above its minimum, so that neighbours differ by less than 2 pi
    // and a single step is enough to correct a jump. Subtracting low first keeps the argument of
    // qvRem from being negative.
    for (long i = 0; i < x->length; i++) x->data[i] = static_cast<T>(qvRem(x->data[i] - low, 2 * pi)) + low;
    Vec<T> *steps = zeros<T>(x->length, false);
    if (steps == nullptr) return;
    for (long i = 1; i < x->length; i++) {
        const T jump = x->data[i] - x->data[i - 1];
        steps->data[i] = jump > tolerance ? -2 * pi : jump < -tolerance ? 2 * pi : T(0);
    }
    // The running sum carries each step on to all later elements. For the phases 3, -3 the jump of
    // -6 gives a step of 2 pi, and the second becomes about 3.28.
    qv::VectorFunctions<T>::cumsum(steps);
    qv::VectorOperators<T>::oper(x, "+", steps);
    release(steps);
}

template <class T>
Vec<T> *convolution(Vec<T> *x, Vec<T> *y, long n)
{
    if (x == nullptr || y == nullptr) return nullptr;
    Vec<T> *xs = spectrum(x, n, false);
    Vec<T> *ys = spectrum(y, n, false);
    for (long k = 0; k < xs->length; k++) {
        // Both products are formed before either is stored, since im still needs the old real part
        // of xs.
        const T re = xs->data[k] * ys->data[k] - xs->imag[k] * ys->imag[k];
        const T im = xs->data[k] * ys->imag[k] + xs->imag[k] * ys->data[k];
        xs->data[k] = re;
        xs->imag[k] = im;
    }
    release(ys);
    qvfft::complexFFT(*qvfft::tablesForLength(static_cast<int>(xs->length)), xs->data, xs->imag, true);
    // For real inputs the imaginary part is only rounding error. The product of spectra convolves
    // circularly, so results longer than the transform wrap round to its start.
    qv::VectorStorage<T>::releaseImag(xs);
    return xs;
}

template <class T>
Vec<T> *groupDelay(Vec<T> *x, long n)
{
    if (x == nullptr) return nullptr;
    const long points = pointsFor(n);
    Vec<T> *u = spectrum(x, n, false);
    Vec<T> *v = zeros<T>(points, true);
    const long count = std::min(x->length, points);
    // Transforming -i m x[m] gives the derivative of the spectrum by angular frequency, and its
    // ratio to the spectrum itself holds the delay. For a unit impulse at m = 3 the ratio is -3i
    // in every bin, a delay of 3 samples.
    for (long m = 0; m < count; m++) v->imag[m] = -static_cast<T>(m) * x->data[m];
    qvfft::complexFFT(*qvfft::tablesForLength(static_cast<int>(points)), v->data, v->imag, false);
    Vec<T> *gd = zeros<T>(points, false);
    qvfft::groupDelay(u->data, u->imag, v->data, v->imag, gd->data, points);
    release(u);
    release(v);
    return gd;
}

template <class T, class Fn>
Vec<T> *rearranged(Vec<T> *x, long n, Fn fn)
{
    // A negative n is taken as 0 below; a real x reaches fn with a null imaginary array.
    if (x == nullptr) return nullptr;
    Vec<T> *v = padded(x, std::max(n, 0L), false);
    fn(v->data, v->imag, qvfft::transformLength(v->length));
    return v;
}

// One block of the record's length holding x, transformed by exec; null when
// the record has a batch above 1 (its transforms would cover more).
template <class Exec>
qvDVector onRecord(qvFFTRec *rec, qvDVector x, bool complex, Exec exec)
{
    // The check comes first because the lines below read the record's length and x's data.
    if (!qvfft::usable(rec, x) || rec->batch != 1) return nullptr;
    qvDVector v = padded(x, rec->fftl, complex);
    if (exec(v) != 1) {
        release(v);
        return nullptr;
    }
    return v;
}

// A copy of x changed by op, or null when op fails.
template <class Op>
qvDVector changedCopy(qvDVector x, Op op)
{
    if (x == nullptr) return nullptr;
    // Unlike onRecord, this keeps x's own length, so op has to judge whether it suits the record.
    qvDVector v = qv::VectorMake<double>::clone(x);
    if (op(v) != 1) {
        release(v);
        return nullptr;
    }
    return v;
}

long stretchFromRatio(long n, double ratio)
{
    // Uses the n asked for, not the rounded number of points: n = 1024 with ratio 2 gives 256.
    return static_cast<long>(qvRound(static_cast<double>(n) / (2 * ratio)));
}

// The phase of bin k of a pulse with the sweep rate e: k^2 e.
double sweepPhase(long k, double e)
{
    return static_cast<double>(k) * static_cast<double>(k) * e;
}

double sweepRate(long m, long points, bool inverse)
{
    // With e = 4 pi m / points^2 the phase at k = points / 2 is pi m, where the sine vanishes, so
    // that bin is real as a real signal requires. Negating e conjugates the spectrum, so a pulse
    // times its inverse has zero phase in every bin. The product of the lengths is formed in
    // double to avoid integer overflow.
    const double e = static_cast<double>(m) * 4 * std::numbers::pi / (static_cast<double>(points) * points);
    return inverse ? -e : e;
}

} // namespace

qvDVector xdvfft(qvDVector x, long n) { return spectrum(x, n, false); }
qvDVector xdvifft(qvDVector x, long n) { return spectrum(x, n, true); }
qvFVector xfvfft(qvFVector x, long n) { return spectrum(x, n, false); }
qvFVector xfvifft(qvFVector x, long n) { return spectrum(x, n, true); }
qvDVector xdvfftabs(qvDVector x, long n) { return spectrumThen(x, n, dvabs); }
qvDVector xdvfftangle(qvDVector x, long n) { return spectrumThen(x, n, dvangle); }
qvDVector xdvfftpower(qvDVector x, long n) { return spectrumThen(x, n, dvsquare); }
qvFVector xfvfftabs(qvFVector x, long n) { return spectrumThen(x, n, fvabs); }
qvFVector xfvfftangle(qvFVector x, long n) { return spectrumThen(x, n, fvangle); }
qvFVector xfvfftpower(qvFVector x, long n) { return spectrumThen(x, n, fvsquare); }
qvDVector xdvzerophase(qvDVector x, long n) { return zeroPhase(x, n); }
qvFVector xfvzerophase(qvFVector x, long n) { return zeroPhase(x, n); }
qvDVector xdvpolar(qvDVector amp, qvDVector phase) { return polar(amp, phase); }
qvFVector xfvpolar(qvFVector amp, qvFVector phase) { return polar(amp, phase); }
qvDVector xdvgrpdlytophase(qvDVector gd, long n, long start_flag) { return phaseFromGroupDelay(gd, n, start_flag); }
qvFVector xfvgrpdlytophase(qvFVector gd, long n, long start_flag) { return phaseFromGroupDelay(gd, n, start_flag); }
void dvunwrap(qvDVector phase, double tolerance) { unwrap(phase, tolerance); }
void fvunwrap(qvFVector phase, float tolerance) { unwrap(phase, tolerance); }

qvDVector xdvrceps(qvDVector x, long n)
{
    // The order matters: the logarithm is taken of the amplitudes, and only its inverse transform
    // is the cepstrum, whose imaginary rounding residue is dropped last.
    return spectrumThen(x, n, [](qvDVector v) {
        dvabs(v);
        dvlog(v);
        inverseOfReal(v);
        dvreal(v);
    });
}

qvDVector xdvmceps(qvDVector x, long n)
{
    qvDVector v = xdvrceps(x, n);
    // Turns the real cepstrum into the minimum-phase one in place, so it needs the finished result
    // of xdvrceps.
    if (v != nullptr) ceptompc(v->data, static_cast<int>(v->length));
    return v;
}

qvDVector xdvfftconv(qvDVector x, qvDVector y, long n) { return convolution(x, y, n); }
qvFVector xfvfftconv(qvFVector x, qvFVector y, long n) { return convolution(x, y, n); }
qvDVector xdvfftgrpdly(qvDVector x, long n) { return groupDelay(x, n); }
qvFVector xfvfftgrpdly(qvFVector x, long n) { return groupDelay(x, n); }
qvDVector xdvfftshift(qvDVector x, long n) { return rearranged(x, n, fftshift); }
qvDVector xdvfftturn(qvDVector x, long n) { return rearranged(x, n, fftturn); }
qvFVector xfvfftshift(qvFVector x, long n) { return rearranged(x, n, fftshiftf); }
qvFVector xfvfftturn(qvFVector x, long n) { return rearranged(x, n, fftturnf); }

qvDVector xdvfftex(qvFFTRec *rec, qvDVector x)
{
    return onRecord(rec, x, true, [rec](qvDVector v) { return qvExecFFT(rec, v->data, v->imag, 0); });
}

qvDVector xdvifftex(qvFFTRec *rec, qvDVector x)
{
    return onRecord(rec, x, true, [rec](qvDVector v) { return qvExecFFT(rec, v->data, v->imag, 1); });
}

qvDVector xdvrfftex(qvFFTRec *rec, qvDVector x)
{
    return onRecord(rec, x, false, [rec](qvDVector v) { return qvExecRealFFT(rec, v->data, 0); });
}

qvDVector xdvirfftex(qvFFTRec *rec, qvDVector x)
{
    return onRecord(rec, x, false, [rec](qvDVector v) { return qvExecRealFFT(rec, v->data, 1); });
}

qvDVector xdvfftconvex(qvFFTRec *rec, qvDVector x, qvDVector y)
{
    return changedCopy(x, [&](qvDVector v) { return dvfftconvex(rec, v, y); });
}

qvDVector xdvfftgrpdlyex(qvFFTRec *rec, qvDVector x)
{
    return changedCopy(x, [&](qvDVector v) { return dvfftgrpdlyex(rec, v); });
}

qvDVector xdvfftshiftex(qvFFTRec *rec, qvDVector x)
{
    return changedCopy(x, [&](qvDVector v) { return dvfftshiftex(rec, v); });
}

qvDVector xdvfftturnex(qvFFTRec *rec, qvDVector x)
{
    return changedCopy(x, [&](qvDVector v) { return dvfftturnex(rec, v); });
}

qvDVector xdvtspspecex(double amp, long m, long n, qvBool inverse)
{
    const long points = pointsFor(n);
    const double e = sweepRate(m, points, inverse != 0);
    qvDVector v = zeros<double>(points, true);
    if (v == nullptr) return nullptr;
    v->data[0] = amp;
    for (long k = 1; k <= points / 2; k++) {
        v->data[k] = amp * std::cos(sweepPhase(k, e));
        v->imag[k] = amp * std::sin(sweepPhase(k, e));
        // The mirrored conjugate bins make the time signal real. At k = points / 2 both indices
        // meet and only the sign of a sine that is zero up to rounding changes.
        v->data[points - k] = v->data[k];
        v->imag[points - k] = -v->imag[k];
    }
    return v;
}

qvDVector xdvtspspec(double amp, double ratio, long n, qvBool inverse)
{
    return xdvtspspecex(amp, stretchFromRatio(n, ratio), n, inverse);
}

qvDVector xdvtsprspecex(double amp, long m, long n, qvBool inverse)
{
    const long points = pointsFor(n);
    const double e = sweepRate(m, points, inverse != 0);
    qvDVector v = zeros<double>(points, false);
    if (v == nullptr) return nullptr;
    v->data[0] = amp;
    // In the packed layout slot 1 holds the real bin at points / 2, since bin 0 has no imaginary
    // part to store. The pairs from slot 2 on are bins 1 to points / 2 - 1.
    v->data[1] = amp * std::cos(sweepPhase(points / 2, e));
    for (long k = 1; k < points / 2; k++) {
        v->data[2 * k] = amp * std::cos(sweepPhase(k, e));
        v->data[2 * k + 1] = amp * std::sin(sweepPhase(k, e));
    }
    return v;
}

qvDVector xdvtsprspec(double amp, double ratio, long n, qvBool inverse)
{
    return xdvtsprspecex(amp, stretchFromRatio(n, ratio), n, inverse);
}

qvDVector xdvtspex(double amp, long m, long n, qvBool inverse)
{
    qvDVector v = xdvtsprspecex(amp, m, n, inverse);
    // The record serves this one inverse transform and is freed before the outcome is tested, so a
    // missing record and a failed transform share one exit.
    qvFFTRec *rec = qvInitBatchedFFTByPlugin(nullptr, qvNextPow2(static_cast<int>(v->length)), 1, 64);
    const int ok = rec != nullptr ? qvExecRealFFT(rec, v->data, 1) : 0;
    qvFreeFFT(rec);
    if (ok != 1) {
        release(v);
        return nullptr;
    }
    return v;
}

qvDVector xdvtsp(double amp, double ratio, long n, qvBool inverse)
{
    return xdvtspex(amp, stretchFromRatio(n, ratio), n, inverse);
}

qvDVector xdvfreqwarp(qvDVector cep, long m1, long m2, double alpha)
{
    if (cep == nullptr || m2 < 1) return nullptr;
    qvDVector g = zeros<double>(m2 + 1, false);
    if (g == nullptr) return nullptr;
    std::vector<double> d(static_cast<size_t>(m2) + 1);
    // Works from the highest coefficient down, warping the sum so far once more before adding the
    // next. An empty cep or a negative m1 skips the loop and leaves zeros.
    for (long k = std::min(m1, cep->length - 1); k >= 0; k--) {
        // The update needs the previous round's values while g is overwritten.
        std::copy_n(g->data, m2 + 1, d.begin());
        g->data[0] = alpha * d[0] + cep->data[k];
        g->data[1] = (1 - alpha * alpha) * d[0] + alpha * d[1];
        // j must rise, because g[j - 1] is this round's new value. With alpha 0 the round is a
        // plain shift and cep comes out unchanged, cut or padded. With cep = {1, 2}, m1 = m2 = 1
        // and alpha 0.5, the rounds give {2, 0} and then {2, 1.5}.
        for (long j = 2; j <= m2; j++) g->data[j] = d[j - 1] + alpha * (d[j] - g->data[j - 1]);
    }
    return g;
}
