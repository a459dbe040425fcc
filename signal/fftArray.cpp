/*
 * Runs the FFT kernel on bare arrays, in place: a call looks up the process-wide tables for its
 * length, which both precisions share and the caller never frees.
 */
#include "signal/fftArray.h"

#include "signal/fftKernel.h"

namespace {

template <class T>
int complexArray(T *re, T *im, int n, int inverse)
{
    const qvfft::Tables *tables = qvfft::tablesForLength(n);
    if (tables == nullptr) return 0;
    qvfft::complexFFT(*tables, re, im, inverse != 0);
    return 1;
}

template <class T>
int realArray(T *x, int n, int inverse)
{
    const qvfft::Tables *tables = qvfft::tablesForLength(n);
    if (tables == nullptr) return 0;
    // Without scratch memory the real kernel fails before touching x, whereas the complex one
    // falls back to reordering in place.
    return qvfft::realFFT(*tables, x, inverse != 0) ? 1 : 0;
}

} // namespace

int fftarray(double re[], double im[], int n, int inverse) { return complexArray(re, im, n, inverse); }
int fftarrayf(float re[], float im[], int n, int inverse) { return complexArray(re, im, n, inverse); }
int rfftarray(double x[], int n, int inverse) { return realArray(x, n, inverse); }
int rfftarrayf(float x[], int n, int inverse) { return realArray(x, n, inverse); }
