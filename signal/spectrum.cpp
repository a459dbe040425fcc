/*
 * Converts real and complex spectra between layouts, turns them into powers, phases and
 * logarithms, and builds cepstra from them. The element formulas are templates in the unnamed
 * namespace, and the exported double and float names forward to them. The packed conversions work
 * in place, so their loop directions and early saves of single cells decide whether input is read
 * before it is overwritten. The cepstrum functions that transform look up tables for the length
 * first, then run qvfft before or after the logarithm or exponential.
 */
#include "signal/spectrum.h"

#include <algorithm>
#include <cmath>

#include "signal/fftKernel.h"

namespace {

template <class T>
constexpr T logFloor = T(1e-10);

// 0.5*ln(P), with P not above 0 taken as the floor.
template <class T>
T halfLog(T power)
{
    // Only powers not above 0 are replaced, and NaN too because it compares false; a positive
    // 1e-20 goes to the logarithm as it is. A zero cell therefore yields 0.5*ln(1e-10), about
    // -11.51.
    return T(0.5) * std::log(power > 0 ? power : logFloor<T>);
}

// out[k] = bin(Re X[k], Im X[k]) for k = 1 .. h-1, and edge() of the real
// DC and Nyquist cells for k = 0 and h. Cell k is written only after cells
// 2k and 2k+1 have been read, and the Nyquist cell (read at k = h/2) last, so
// out may be x.
template <class T, class Bin, class Edge>
void packedToBins(const T *x, T *out, int n, Bin bin, Edge edge)
{
    const int h = n / 2;
    const T dc = x[0];
    // Saved before the loop because k = 1 writes cell 1 when out is x. With n = 8 the loop fills
    // cells 1, 2, 3 from the pairs (2,3), (4,5), (6,7), and cell 4 then takes this value.
    const T nyquist = x[1];
    out[0] = edge(dc);
    for (int k = 1; k < h; k++) out[k] = bin(x[2 * k], x[2 * k + 1]);
    out[h] = edge(nyquist);
}

// out[k] = g(v[k]) into the packed layout with zero phase, from the values
// v[0 .. h]; descending, so out may be v.
template <class T, class G>
void binsToPacked(const T *v, T *out, int n, G g)
{
    const int h = n / 2;
    // Saved because the pairs written on the way down cover cell h before it would be read: with n
    // = 8, k = 2 writes cells 4 and 5.
    const T nyquist = v[h];
    for (int k = h - 1; k >= 1; k--) {
        out[2 * k] = g(v[k]);
        out[2 * k + 1] = 0;
    }
    // Cell 1 has to wait until the loop has read v[1] at k = 1.
    out[1] = g(nyquist);
    out[0] = g(v[0]);
}

template <class T>
void halfPower(const T *x, T *out, T p, int n)
{
    auto square = [](T re, T im) { return re * re + im * im; };
    // The two common exponents avoid pow. For the bin 3+4i, p = 1 gives 25, p = 0.5 gives 5, and p
    // = 2 goes through pow to 625.
    if (p == T(1)) {
        packedToBins(x, out, n, square, [](T v) { return v * v; });
    } else if (p == T(0.5)) {
        packedToBins(x, out, n, [&](T re, T im) { return std::sqrt(square(re, im)); }, [](T v) { return std::abs(v); });
    } else {
        packedToBins(x, out, n, [&](T re, T im) { return std::pow(square(re, im), p); },
                     [p](T v) { return std::pow(v * v, p); });
    }
}

// Completes the upper half: out[n-k] = sign * out[k], k = 1 .. n-h-1.
template <class T>
void mirror(T *out, int n, T sign)
{
    // The bound leaves out cell 0 and, for even n, cell h, which are their own mirrors. With n = 8
    // cells 7, 6, 5 are written, with n = 7 cells 6, 5, 4.
    for (int k = 1; k < n - n / 2; k++) out[n - k] = sign * out[k];
}

template <class T>
void power(T *x, T p, int n)
{
    halfPower(x, x, p, n);
    mirror(x, n, T(1));
}

template <class T>
void powerToPacked(T *x, T p, int n)
{
    if (p == T(1)) {
        binsToPacked(x, x, n, [](T v) { return std::sqrt(v); });
    } else if (p == T(0.5)) {
        binsToPacked(x, x, n, [](T v) { return v; });
    } else {
        // Undoes the exponent 2p to get a magnitude back: for p = 2, 625^0.25 = 5. p must not be
        // 0. Signs and phases are not recovered, so a DC of -3 returns as 3.
        const T exponent = T(0.5) / p;
        binsToPacked(x, x, n, [exponent](T v) { return std::pow(v, exponent); });
    }
}

template <class T>
void angle(T *x, int n)
{
    // Zero bins are tested first because atan2 of signed zeros can give pi. Of the real end cells,
    // negative ones get pi and the others 0.
    packedToBins(
        x, x, n, [](T re, T im) { return re == 0 && im == 0 ? T(0) : std::atan2(im, re); },
        [](T v) { return v == 0 ? T(0) : std::atan2(T(0), v); });
    mirror(x, n, T(-1));
}

template <class T>
void shift(T *re, T *im, int n)
{
    for (T *a : {re, im}) {
        // With n = 5 the order 0 1 2 3 4 becomes 2 3 4 0 1. A second call restores the order only
        // for even n.
        if (a != nullptr && n > 0) std::rotate(a, a + n / 2, a + n);
    }
}

template <class T>
void turn(T *re, T *im, int n)
{
    for (int k = 1; k < n - n / 2; k++) {
        if (re != nullptr) re[n - k] = re[k];
        if (im != nullptr) im[n - k] = -im[k];
    }
}

template <class T>
void complexToPacked(const T *re, const T *im, T *out, int n)
{
    const int h = n / 2;
    // Saved because, with out equal to re, the descending loop overwrites cell h. The imaginary
    // parts at 0 and h are not read, as the layout has no place for them.
    const T nyquist = re[h];
    for (int k = h - 1; k >= 1; k--) {
        out[2 * k] = re[k];
        out[2 * k + 1] = im != nullptr ? im[k] : T(0);
    }
    out[1] = nyquist;
    out[0] = re[0];
}

template <class T>
void packedToComplex(const T *x, T *re, T *im, int n)
{
    const int h = n / 2;
    const T nyquist = x[1];
    re[0] = x[0];
    for (int k = 1; k < h; k++) {
        const T imag = x[2 * k + 1];
        re[k] = x[2 * k];
        if (im != nullptr) im[k] = imag;
    }
    re[h] = nyquist;
    // mirror() does not touch bins 0 and h, so their imaginary parts are set here.
    if (im != nullptr) im[0] = im[h] = 0;
    mirror(re, n, T(1));
    if (im != nullptr) mirror(im, n, T(-1));
}

template <class T>
void multiply(T *x, const T *y, int n)
{
    // Cells 0 and 1 are two separate real bins, not one complex number, so each is multiplied
    // alone.
    x[0] *= y[0];
    x[1] *= y[1];
    for (int k = 1; k < n / 2; k++) {
        // Both parts are computed before either is stored, so y may be x, which squares the
        // spectrum.
        const T re = x[2 * k] * y[2 * k] - x[2 * k + 1] * y[2 * k + 1];
        const T im = x[2 * k] * y[2 * k + 1] + x[2 * k + 1] * y[2 * k];
        x[2 * k] = re;
        x[2 * k + 1] = im;
    }
}

template <class T>
void packedLog(T *x, int n)
{
    x[0] = halfLog(x[0] * x[0]);
    x[1] = halfLog(x[1] * x[1]);
    for (int k = 1; k < n / 2; k++) {
        x[2 * k] = halfLog(x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]);
        x[2 * k + 1] = 0;
    }
}

template <class T>
void packedExp(T *x, int n)
{
    x[0] = std::exp(x[0]);
    x[1] = std::exp(x[1]);
    for (int k = 1; k < n / 2; k++) {
        // Each pair is a log magnitude and a phase, so the result is exp(a + ib). Applied after
        // packedLog(), it gives back the magnitudes with zero phase, apart from floored bins.
        const T magnitude = std::exp(x[2 * k]);
        const T phase = x[2 * k + 1];
        x[2 * k] = magnitude * std::cos(phase);
        x[2 * k + 1] = magnitude * std::sin(phase);
    }
}

} // namespace

void fftshift(double re[], double im[], int n) { shift(re, im, n); }
void fftshiftf(float re[], float im[], int n) { shift(re, im, n); }
void fftturn(double re[], double im[], int n) { turn(re, im, n); }
void fftturnf(float re[], float im[], int n) { turn(re, im, n); }
void ffttorfftcopy(const double re[], const double im[], double out[], int n) { complexToPacked(re, im, out, n); }
void ffttorfftcopyf(const float re[], const float im[], float out[], int n) { complexToPacked(re, im, out, n); }
void ffttorfft(double re[], const double im[], int n) { complexToPacked(re, im, re, n); }
void ffttorfftf(float re[], const float im[], int n) { complexToPacked(re, im, re, n); }
void rffttofftcopy(const double x[], double re[], double im[], int n) { packedToComplex(x, re, im, n); }
void rffttofftcopyf(const float x[], float re[], float im[], int n) { packedToComplex(x, re, im, n); }
void rffttofft(double x[], double im[], int n) { packedToComplex(x, x, im, n); }
void rffttofftf(float x[], float im[], int n) { packedToComplex(x, x, im, n); }
void multrfft(double x[], const double y[], int n) { multiply(x, y, n); }
void multrfftf(float x[], const float y[], int n) { multiply(x, y, n); }
void rffttopower(double x[], double p, int n) { power(x, p, n); }
void rffttopowerf(float x[], float p, int n) { power(x, p, n); }
void rffttohalfpower(const double x[], double out[], double p, int n) { halfPower(x, out, p, n); }
void rffttohalfpowerf(const float x[], float out[], float p, int n) { halfPower(x, out, p, n); }
void powertorfft(double x[], double p, int n) { powerToPacked(x, p, n); }
void powertorfftf(float x[], float p, int n) { powerToPacked(x, p, n); }
void rffttoangle(double x[], int n) { angle(x, n); }
void rffttoanglef(float x[], int n) { angle(x, n); }
void rffttolog(double x[], int n) { packedLog(x, n); }
void rffttologf(float x[], int n) { packedLog(x, n); }
void rfftexp(double x[], int n) { packedExp(x, n); }
void rfftexpf(float x[], int n) { packedExp(x, n); }

int rceps(double x[], double power[], int n)
{
    const qvfft::Tables *tables = qvfft::tablesForLength(n);
    if (tables == nullptr || !qvfft::realFFT(*tables, x, false)) return 0;
    // The power has to be taken here, since packedLog() overwrites the spectrum in x. The mirror
    // fills power up to n - 1, so it needs n cells.
    if (power != nullptr) {
        halfPower(x, power, 1.0, n);
        mirror(power, n, 1.0);
    }
    packedLog(x, n);
    return qvfft::realFFT(*tables, x, true) ? 1 : 0;
}

int spectocep(const double re[], const double im[], double out[], int n)
{
    const qvfft::Tables *tables = qvfft::tablesForLength(n);
    if (tables == nullptr) return 0;
    auto logMagnitude = [&](int k) { return halfLog(re[k] * re[k] + (im != nullptr ? im[k] * im[k] : 0.0)); };
    const int h = n / 2;
    // Writes run ahead of reads, so out must not overlap re or im: k = 1 writes cell 2, which k =
    // 2 would read.
    for (int k = 0; k < h; k++) {
        out[2 * k] = logMagnitude(k);
        out[2 * k + 1] = 0;
    }
    // Must follow the loop, whose k = 0 step puts 0 into cell 1.
    out[1] = logMagnitude(h);
    return qvfft::realFFT(*tables, out, true) ? 1 : 0;
}

int spectocepcplx(double re[], double im[], int n)
{
    const qvfft::Tables *tables = qvfft::tablesForLength(n);
    if (tables == nullptr) return 0;
    for (int k = 0; k < n; k++) {
        // Unlike spectocep(), this reads all n bins and needs im to be present.
        re[k] = halfLog(re[k] * re[k] + im[k] * im[k]);
        im[k] = 0;
    }
    qvfft::complexFFT(*tables, re, im, true);
    return 1;
}

int ceptompc(double cep[], int n)
{
    // The doubled cells take over the weight of their mirrors, which the next loop clears; cell 0
    // has no mirror and stays.
    for (int k = 1; k < n / 2; k++) cep[k] *= 2;
    for (int k = std::max(n / 2, 0); k < n; k++) cep[k] = 0;
    return 1;
}

bool lifterRemoves(long k, long n, long m)
{
    // With n = 8, m = 2 removes 3, 4, 5, while m = -2 removes 0, 1, 2, 6, 7, exactly the rest. m =
    // 0 keeps index 0 alone.
    return m >= 0 ? (k > m && k < n - m) : (k <= -m || k >= n + m);
}

int ceplifter(double cep[], int n, int m)
{
    for (int k = 0; k < n; k++) {
        if (lifterRemoves(k, n, m)) cep[k] = 0;
    }
    return 1;
}

int ceptospec(double re[], double im[], int n)
{
    const qvfft::Tables *tables = qvfft::tablesForLength(n);
    if (tables == nullptr) return 0;
    // Whatever im held is discarded: the cepstrum is real, and im only receives the phase from the
    // transform.
    std::fill(im, im + n, 0.0);
    qvfft::complexFFT(*tables, re, im, false);
    for (int k = 0; k < n; k++) {
        const double magnitude = std::exp(re[k]);
        const double phase = im[k];
        re[k] = magnitude * std::cos(phase);
        im[k] = magnitude * std::sin(phase);
    }
    return 1;
}

int ceptospeccopy(const double cep[], double re[], double im[], int n)
{
    // Checked before the copy so that a refused length leaves re as it was.
    if (qvfft::tablesForLength(n) == nullptr) return 0;
    std::copy(cep, cep + n, re);
    return ceptospec(re, im, n);
}

int harmonicnotch(double x[], int n, int period, int width)
{
    // Besides having no multiples to clear, a period of 0 or less would keep the loop below from
    // advancing.
    if (period <= 0) return 1;
    width = std::max(width, 0);
    const int limit = n / 2 + 1;
    // Bands wider than a period would reach below bin 0; every index is
    // clipped to the array, and bin 0 has no mirror.
    for (int start = period - width / 2;; start += period) {
        for (int i = 0; i < width; i++) {
            const int bin = start + i;
            // The test against n matters when n = 0, where limit is still 1.
            if (bin < 0 || bin >= limit || bin >= n) continue;
            x[bin] = 0;
            if (bin > 0) x[n - bin] = 0;
        }
        // This band already reaches the last bin below limit, and later ones start higher, so they
        // could add nothing. With n = 32, period 10 and width 3, bins 9 to 11 are cleared and the
        // band from 19 ends the loop.
        if (start + width >= limit) break;
    }
    return 1;
}
