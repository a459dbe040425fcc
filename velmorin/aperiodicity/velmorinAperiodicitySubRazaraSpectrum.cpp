// The smoothed dB spectra of warped segments that the first-generation
// aperiodicity picks its peaks and dips from.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinAperiodicity.h"

using velmorin::OwnedVector;

namespace {

// Multiplies the real part by the lifter (1 past its end) and clears the
// imaginary part, ready for the next transform.
void lifterRealPart(qvDVector v, qvDVector lifter)
{
    for (long i = 0; i < v->length; i++) {
        if (lifter != nullptr && i < lifter->length) v->data[i] *= lifter->data[i];
        v->imag[i] = 0.0;
    }
}

} // namespace

qvDVector saCepstralSmoothSpectrumDB(qvFFTRec *rec, qvDVector segment, qvDVector lifter)
{
    OwnedVector s(xdvfftex(rec, segment));
    if (s == nullptr) return nullptr;
    for (long i = 0; i < s->length; i++) {
        s->data[i] = 20.0 * std::log10(std::hypot(s->data[i], s->imag[i]) + 1e-8);
        s->imag[i] = 0.0;
    }
    if (dvifftex(rec, s.get()) == 0) return nullptr;
    lifterRealPart(s.get(), lifter);
    if (dvfftex(rec, s.get()) == 0) return nullptr;
    dvifree(s.get());
    return s.release();
}

qvDVector saLifteredSpectrumDB(qvFFTRec *rec, qvDVector segment, qvDVector lifter)
{
    OwnedVector s(xdvfftex(rec, segment));
    if (s == nullptr) return nullptr;
    const long n = s->length;
    OwnedVector magnitude(xdvalloc(n));
    for (long i = 0; i < n; i++) magnitude->data[i] = std::hypot(s->data[i], s->imag[i]);
    const double *a = magnitude->data;
    for (long i = 0; i < n; i++) {
        const double smoothed = 0.25 * (2.0 * a[i] + a[i == 0 ? n - 1 : i - 1] + a[i == n - 1 ? 0 : i + 1]);
        // Only a segment of exact zeros gives 0; its log is held finite so
        // that silence comes out flat instead of as NaN.
        s->data[i] = std::log(std::max(smoothed, std::numeric_limits<double>::min()));
        s->imag[i] = 0.0;
    }
    if (lifter != nullptr) {
        if (dvfftex(rec, s.get()) == 0) return nullptr;
        lifterRealPart(s.get(), lifter);
        if (dvifftex(rec, s.get()) == 0) return nullptr;
    }
    const double toDB = 20.0 / std::numbers::ln10;
    for (long i = 0; i < n; i++) s->data[i] *= toDB;
    dvifree(s.get());
    return s.release();
}
