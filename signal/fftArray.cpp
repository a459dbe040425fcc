#include "signal/fftArray.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "base/qvDebug.h"
#include "signal/fftKernel.h"

namespace {

// The shared tables for a transform of n points, or null (after the message)
// when n is not a power of two of at least 2.
const qvfft::Tables *tablesForLength(int n)
{
    if (n < 2 || !std::has_single_bit(static_cast<unsigned>(n))) {
        qvPrintString("fft error: fft point must be a power of 2\n", qvGetStderr());
        return nullptr;
    }
    return qvfft::sharedTables(std::countr_zero(static_cast<unsigned>(n)));
}

template <class T>
int complexArray(T *re, T *im, int n, int inverse)
{
    const qvfft::Tables *tables = tablesForLength(n);
    if (tables == nullptr) return 0;
    qvfft::complexFFT(*tables, re, im, inverse != 0);
    return 1;
}

template <class T>
int realArray(T *x, int n, int inverse)
{
    const qvfft::Tables *tables = tablesForLength(n);
    if (tables == nullptr) return 0;
    return qvfft::realFFT(*tables, x, inverse != 0) ? 1 : 0;
}

// Cell k is written only after cells 2k and 2k+1 have been read, so the
// conversion runs in place; the Nyquist cell (read at k = n/4) comes last.
template <class T, class Magnitude>
void packedToMagnitude(T *x, int n, Magnitude magnitude)
{
    const int half = n / 2;
    const T dc = x[0];
    const T nyquist = x[1];
    x[0] = magnitude(dc * dc);
    for (int k = 1; k < half; k++) x[k] = magnitude(x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]);
    x[half] = magnitude(nyquist * nyquist);
    for (int k = 1; k < half; k++) x[n - k] = x[k];
}

template <class T>
void packedToPower(T *x, T p, int n)
{
    if (p == T(1)) {
        packedToMagnitude(x, n, [](T power) { return power; });
    } else if (p == T(0.5)) {
        // |X| straight from the real DC and Nyquist cells, as abs.
        const T dc = std::abs(x[0]);
        const T nyquist = std::abs(x[1]);
        packedToMagnitude(x, n, [](T power) { return std::sqrt(power); });
        x[0] = dc;
        x[n / 2] = nyquist;
    } else {
        packedToMagnitude(x, n, [p](T power) { return std::pow(power, p); });
    }
}

} // namespace

int fftarray(double re[], double im[], int n, int inverse) { return complexArray(re, im, n, inverse); }
int fftarrayf(float re[], float im[], int n, int inverse) { return complexArray(re, im, n, inverse); }
int rfftarray(double x[], int n, int inverse) { return realArray(x, n, inverse); }
int rfftarrayf(float x[], int n, int inverse) { return realArray(x, n, inverse); }
void rffttopower(double x[], double p, int n) { packedToPower(x, p, n); }
void rffttopowerf(float x[], float p, int n) { packedToPower(x, p, n); }
