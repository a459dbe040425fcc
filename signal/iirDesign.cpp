/*
 * Designs recursive filters from analog prototype poles and evaluates their frequency response. A
 * prototype function makes the poles, dvsfreqtrans moves them to the cutoff in place and answers a
 * gain factor, and bilinearSections turns them into digital sections. These are either multiplied
 * out into one b and a pair by xdvsbilinear or kept as a cascade by sectionsOf. The steps share
 * one pole layout, conjugate pairs side by side with the real pole of an odd order last, and must
 * be given the same cutoff and hp_flag.
 */
#include "signal/iirDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "signal/fftAlloc.h"
#include "signal/owned.h"
#include "vector/voperate.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr long minOrder = 2;
constexpr long maxOrder = 16;

using Polynomial = std::vector<double>;

// Multiplies p by q (coefficients in increasing powers of z^-1).
void multiply(Polynomial &p, const Polynomial &q)
{
    // The product is gathered in r because p is read until the last term: {1, 2} times {1, 3}
    // gives {1, 5, 6}. Neither polynomial may be empty, or the size would be wrong.
    Polynomial r(p.size() + q.size() - 1, 0.0);
    for (size_t i = 0; i < p.size(); i++) {
        for (size_t j = 0; j < q.size(); j++) r[i + j] += p[i] * q[j];
    }
    p = std::move(r);
}

double clampCutoff(double cutoff)
{
    // NaN fails both comparisons and ends as 0.
    if (cutoff >= 1) return 1;
    return cutoff > 0 ? cutoff : 0;
}

double imagAt(const _qvDVector *v, long i)
{
    return v->imag != nullptr ? v->imag[i] : 0;
}

// The n prototype poles in conjugate pairs at the angles
// (2l + n + 1) pi / (2n), l < n / 2, the real pole last for odd n; the
// real and imaginary parts scaled by re and im.
qvDVector prototypePoles(long n, double re, double im)
{
    qvDVector poles = qv::zeros(std::max(n, 0L), true);
    for (long l = 0; l < n / 2; l++) {
        // The angles lie between pi / 2 and pi, so the poles fall in the left half-plane, as a
        // stable filter needs. For n = 3 the pair sits at 2 pi / 3, that is -0.5 +- 0.866i, and
        // the real pole at -1.
        const double theta = double(2 * l + n + 1) * pi / double(2 * n);
        poles->data[2 * l] = poles->data[2 * l + 1] = re * std::cos(theta);
        poles->imag[2 * l] = im * std::sin(theta);
        poles->imag[2 * l + 1] = -poles->imag[2 * l];
    }
    if (n % 2 == 1) poles->data[n - 1] = re * std::cos(pi);
    return poles;
}

// Takes over the poles and frees them. dvsfreqtrans has to run first, since it rewrites the poles
// that xdvsbilinear reads and yields the factor for the gain.
qvDVectors design(qvDVector poles, double gain, double cutoff, long hp_flag)
{
    const double factor = dvsfreqtrans(poles, poles->length, cutoff, hp_flag);
    qvDVectors coefficients = xdvsbilinear(poles, gain * factor, cutoff, hp_flag);
    xdvfree(poles);
    return coefficients;
}

} // namespace

qvDVector xdvbutterap(long n)
{
    return prototypePoles(n, 1, 1);
}

qvDVector xdvcheb1ap(long n, double rp, double *gain)
{
    const double epsilon = std::sqrt(std::pow(10.0, rp / 10) - 1);
    // big is exp(asinh(1 / epsilon)), so its n-th root e gives sh and ch as the sinh and cosh of
    // asinh(1 / epsilon) / n. They are the half axes of the ellipse on which the poles lie. A
    // ripple of about 3.01 dB gives epsilon = 1, and for n = 2 sh = 0.455, ch = 1.099 and a gain
    // of 0.5.
    const double big = 1 / epsilon + std::sqrt(1 / (epsilon * epsilon) + 1);
    const double e = n > 0 ? std::pow(big, 1.0 / double(n)) : 1;
    const double sh = (e - 1 / e) / 2, ch = (e + 1 / e) / 2;
    if (gain != nullptr) *gain = std::pow(0.5, double(n - 1)) / epsilon;
    qvDebug(100, "xdvcheb1ap", "epsilon = %f, sh = %f, ch = %f\n", epsilon, sh, ch);
    return prototypePoles(n, sh, ch);
}

double dvsfreqtrans(qvDVector poles, long n, double cutoff, long hp_flag)
{
    if (poles == nullptr) return 0;
    const long count = std::min(n, poles->length);
    double factor = 0;
    if (hp_flag != 0) {
        // s -> 1 / s turns gain / prod(s - p) into gain s^n / prod(-p) /
        // prod(s - 1 / p): a conjugate pair gives |p|^2, the real pole -p.
        double g = 1;
        // Only the first pole of a pair is read, its partner being the conjugate. The product has
        // to be complete before the next loop overwrites the poles with their reciprocals.
        for (long k = 0; k + 1 < count; k += 2) {
            g *= poles->data[k] * poles->data[k] + imagAt(poles, k) * imagAt(poles, k);
        }
        if (count % 2 == 1) g *= -poles->data[count - 1];
        for (long k = 0; k < poles->length; k++) {
            const double re = poles->data[k], im = imagAt(poles, k), m = re * re + im * im;
            poles->data[k] = re / m;
            if (poles->imag != nullptr) poles->imag[k] = -im / m;
        }
        // No power of the cutoff appears here: scaling s by it affects the numerator s^n and the n
        // pole factors alike, and the two cancel. The low-pass has no s^n, hence its factor
        // cutoff^n.
        factor = 1 / g;
    } else {
        factor = std::pow(cutoff, double(poles->length));
    }
    for (long k = 0; k < poles->length; k++) {
        poles->data[k] *= cutoff;
        if (poles->imag != nullptr) poles->imag[k] *= cutoff;
    }
    return factor;
}

namespace {

// The bilinear transform section by section: a quadratic for each conjugate
// pair (a linear factor for the real pole of an odd order), each with its
// own leading denominator coefficient, and the gain the whole filter takes.
struct Sections {
    std::vector<Polynomial> numerators, denominators;
    double gain;
};

Sections bilinearSections(qvDVector poles, double gain, double cutoff, long hp_flag)
{
    const long n = poles->length;
    // The poles already carry the cutoff: w moves it to tan(cutoff pi / 2),
    // where the bilinear transform maps it back to the cutoff.
    const double w = cutoff == 0 ? pi / 2 : std::tan(cutoff * pi / 2) / cutoff;
    const double q = hp_flag != 0 ? -1 : 1;
    if (hp_flag == 0) gain *= std::pow(w, double(n));
    Sections sections{{}, {}, gain};
    for (long k = 0; k + 1 < n; k += 2) {
        const double e = poles->data[k], f = imagAt(poles, k), m = e * e + f * f;
        // This is (s - w p)(s - w p*) with s = (1 - z^-1) / (1 + z^-1), multiplied by (1 +
        // z^-1)^2. For a Butterworth filter of order 2 at cutoff 0.5, w = 2 and m = 0.25 give
        // {3.414, 0, 0.586}. The numerator is (1 + z^-1)^2 for a low-pass and (1 - z^-1)^2 for a
        // high-pass, putting the zeros at z = -1 or z = 1.
        sections.denominators.push_back({1 - 2 * e * w + m * w * w, 2 * m * w * w - 2, 1 + 2 * e * w + m * w * w});
        sections.numerators.push_back({1, 2 * q, 1});
    }
    if (n % 2 == 1) {
        const double p = poles->data[n - 1];
        sections.denominators.push_back({1 - w * p, -1 - w * p});
        sections.numerators.push_back({1, q});
    }
    return sections;
}

// b = gain numerator / d0 and a = denominator / d0 as a new vector pair.
void storeNormalised(const Polynomial &numerator, const Polynomial &denominator, double gain, qvDVector *b,
                     qvDVector *a)
{
    // The numerator is indexed by the denominator's length, so both must have the same size, as
    // bilinearSections builds them.
    const long length = static_cast<long>(denominator.size());
    *b = xdvalloc(length);
    *a = xdvalloc(length);
    const double d0 = denominator[0];
    for (long k = 0; k < length; k++) {
        (*b)->data[k] = gain * numerator[k] / d0;
        (*a)->data[k] = denominator[k] / d0;
        qvDebug(100, "xdvsbilinear", "b[%ld] = %g, a[%ld] = %g\n", k, (*b)->data[k], k, (*a)->data[k]);
    }
}

// Consumes the poles like design, but normalises each section by its own d0 instead of multiplying
// them out. Order 5 gives three sections and so six vectors; the gain enters once, with the first.
qvDVectors sectionsOf(qvDVector poles, double gain, double cutoff, long hp_flag)
{
    const double factor = dvsfreqtrans(poles, poles->length, cutoff, hp_flag);
    const Sections sections = bilinearSections(poles, gain * factor, cutoff, hp_flag);
    xdvfree(poles);
    const long count = static_cast<long>(sections.denominators.size());
    qvDVectors out = xdvsalloc(2 * count);
    for (long k = 0; k < count; k++) {
        storeNormalised(sections.numerators[k], sections.denominators[k], k == 0 ? sections.gain : 1.0,
                        &out->vector[2 * k], &out->vector[2 * k + 1]);
    }
    return out;
}

} // namespace

qvDVectors xdvsbilinear(qvDVector poles, double gain, double cutoff, long hp_flag)
{
    if (poles == nullptr) return nullptr;
    // The poles must already have been through dvsfreqtrans with this cutoff, and gain must
    // include its factor. They stay the caller's to free.
    const Sections sections = bilinearSections(poles, gain, cutoff, hp_flag);
    Polynomial denominator{1}, numerator{1};
    for (size_t k = 0; k < sections.denominators.size(); k++) {
        multiply(denominator, sections.denominators[k]);
        multiply(numerator, sections.numerators[k]);
    }
    qvDVectors coefficients = xdvsalloc(2);
    storeNormalised(numerator, denominator, sections.gain, &coefficients->vector[0], &coefficients->vector[1]);
    return coefficients;
}

namespace {

bool butterOrderAccepted(long n)
{
    if (n >= minOrder && n <= maxOrder) return true;
    qvPrintString("2 <= Order <= 16\n", qvGetStderr());
    return false;
}

} // namespace

qvDVectors xdvsbutter(long n, double cutoff, long hp_flag)
{
    if (!butterOrderAccepted(n)) return nullptr;
    // The prototype gain is 1 because the Butterworth poles lie on the unit circle and their
    // product prod(-p) is 1.
    return design(xdvbutterap(n), 1, clampCutoff(cutoff), hp_flag);
}

qvDVectors xdvsbuttersections(long n, double cutoff, long hp_flag)
{
    if (!butterOrderAccepted(n)) return nullptr;
    return sectionsOf(xdvbutterap(n), 1, clampCutoff(cutoff), hp_flag);
}

qvDVectors xdvscheby1(long n, double rp, double cutoff, long hp_flag)
{
    cutoff = clampCutoff(cutoff);
    qvDebug(100, "xdvscheby1", "n = %ld, rp = %f, cutoff = %f, hp_flag = %ld\n", n, rp, cutoff, hp_flag);
    if (n < minOrder || n > maxOrder) {
        qvWarning("2 <= Order <= 16\n");
        return nullptr;
    }
    double gain = 0;
    qvDVector poles = xdvcheb1ap(n, rp, &gain);
    return design(poles, gain, cutoff, hp_flag);
}

qvDVector xdvfreqzex(qvFFTRec *rec, qvDVector b, qvDVector a)
{
    if (rec == nullptr || (b == nullptr && a == nullptr)) return nullptr;
    qv::OwnedDVector numerator(b != nullptr ? xdvfftex(rec, b) : nullptr);
    qv::OwnedDVector denominator(a != nullptr ? xdvfftex(rec, a) : nullptr);
    // A transform that was asked for but failed must not pass for an absent vector, which counts
    // as 1. The owners free whichever transform did succeed.
    if ((b != nullptr && !numerator) || (a != nullptr && !denominator)) return nullptr;
    if (!denominator) return numerator.release();
    if (numerator) {
        // The quotient B / A is left in the denominator's vector, which is why that one is
        // released to the caller.
        dvoper(denominator.get(), "!/", numerator.get());
    } else {
        dvscoper(denominator.get(), "!/", 1);
    }
    return denominator.release();
}

qvDVector xdvfreqz(qvDVector b, qvDVector a, long n)
{
    if (b == nullptr && a == nullptr) return nullptr;
    if (n <= 0) n = 2 * std::max(b != nullptr ? b->length : 0, a != nullptr ? a->length : 0);
    // The limit 2^30 is the largest power of two an int holds, so neither the cast nor the
    // transform length overflows.
    const qv::OwnedFFT rec(dvinitfft(qvNextPow2(int(std::min(n, 1L << 30))), 64));
    if (!rec) return nullptr;
    return xdvfreqzex(rec.get(), b, a);
}
