// The smoothed dB spectra of warped segments that the first-generation
// aperiodicity picks its peaks and dips from. Segments, log spectra and
// cepstra are all real, so the transforms are real ones in the packed
// layout (bin 0, bin n/2, then the real and imaginary parts of each bin):
// half the work of complex transforms, the same values to rounding.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinAperiodicity.h"

namespace {

// The segment cut or zero-padded to the record's length, transformed.
bool realSpectrum(qvFFTRec *rec, qvDVector segment, std::vector<double> &packed)
{
    const long n = static_cast<long>(packed.size());
    std::fill(packed.begin(), packed.end(), 0.0);
    std::copy_n(segment->data, std::min(n, segment->length), packed.begin());
    return execRealFFT(rec, packed.data(), 0) != 0;
}

// |X_k| of every bin k < n, from a packed spectrum.
void magnitudes(const std::vector<double> &packed, double *out)
{
    const long n = static_cast<long>(packed.size());
    out[0] = std::abs(packed[0]);
    out[n / 2] = std::abs(packed[1]);
    for (long k = 1; k < n / 2; k++) {
        out[k] = out[n - k] = std::sqrt(packed[2 * k] * packed[2 * k] + packed[2 * k + 1] * packed[2 * k + 1]);
    }
}

double lifterAt(qvDVector lifter, long i)
{
    return lifter != nullptr && i < lifter->length ? lifter->data[i] : 1.0;
}

} // namespace

qvDVector saCepstralSmoothSpectrumDB(qvFFTRec *rec, qvDVector segment, qvDVector lifter)
{
    const long n = qvGetFFTLength(rec);
    if (n < 2 || segment == nullptr) return nullptr;
    std::vector<double> packed(n);
    if (!realSpectrum(rec, segment, packed)) return nullptr;
    qvDVector out = xdvalloc(n);
    magnitudes(packed, out->data);
    // The dB spectrum (real and even) becomes a packed spectrum with zero
    // imaginary parts; its inverse is the cepstrum.
    auto dB = [](double magnitude) { return 20.0 * std::log10(magnitude + 1e-8); };
    packed[0] = dB(out->data[0]);
    packed[1] = dB(out->data[n / 2]);
    for (long k = 1; k < n / 2; k++) {
        packed[2 * k] = dB(out->data[k]);
        packed[2 * k + 1] = 0.0;
    }
    execRealFFT(rec, packed.data(), 1);
    for (long i = 0; i < n; i++) packed[i] *= lifterAt(lifter, i);
    execRealFFT(rec, packed.data(), 0);
    // The real part of the liftered cepstrum's spectrum.
    out->data[0] = packed[0];
    out->data[n / 2] = packed[1];
    for (long k = 1; k < n / 2; k++) out->data[k] = out->data[n - k] = packed[2 * k];
    return out;
}

qvDVector saLifteredSpectrumDB(qvFFTRec *rec, qvDVector segment, qvDVector lifter)
{
    const long n = qvGetFFTLength(rec);
    if (n < 2 || segment == nullptr) return nullptr;
    std::vector<double> packed(n), magnitude(n);
    if (!realSpectrum(rec, segment, packed)) return nullptr;
    magnitudes(packed, magnitude.data());
    qvDVector out = xdvalloc(n);
    const double *a = magnitude.data();
    for (long i = 0; i < n; i++) {
        const double smoothed = 0.25 * (2.0 * a[i] + a[i == 0 ? n - 1 : i - 1] + a[i == n - 1 ? 0 : i + 1]);
        // Only a segment of exact zeros gives 0; its log is held finite so
        // that silence comes out flat instead of as NaN.
        out->data[i] = std::log(std::max(smoothed, std::numeric_limits<double>::min()));
    }
    if (lifter != nullptr) {
        // The log spectrum is real and even: its transform is real, and the
        // real part of the inverse of that times the lifter is the inverse
        // with the lifter's two halves averaged.
        std::copy(out->data, out->data + n, packed.begin());
        execRealFFT(rec, packed.data(), 0);
        packed[0] *= lifterAt(lifter, 0);
        packed[1] *= lifterAt(lifter, n / 2);
        for (long k = 1; k < n / 2; k++) {
            packed[2 * k] *= 0.5 * (lifterAt(lifter, k) + lifterAt(lifter, n - k));
            packed[2 * k + 1] = 0.0;
        }
        execRealFFT(rec, packed.data(), 1);
        std::copy(packed.begin(), packed.end(), out->data);
    }
    const double toDB = 20.0 / std::numbers::ln10;
    for (long i = 0; i < n; i++) out->data[i] *= toDB;
    return out;
}
