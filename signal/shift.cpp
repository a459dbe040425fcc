/*
 * Moves array elements in place by s positions, either round the end or with zeros coming in. The
 * templates circular and data do the work and check for null arrays and empty lengths; the pair,
 * vector and FFT-batch forms lead to them, so a real signal without an imaginary part needs no
 * case of its own.
 */
#include "signal/shift.h"

#include <algorithm>

#include "base/qvNumber.h"
#include "signal/fftVectorDefs.h"

namespace {

template <class T>
void circular(T *a, int n, int s)
{
    if (a == nullptr || n <= 0) return;
    // The remainder takes the sign of s, so n is added to bring it into 0 ... n - 1: for n = 5, s
    // = -1 gives -1 + 5 = 4, and four places up equals one place down.
    const int r = (s % n + n) % n;
    if (r != 0) std::rotate(a, a + (n - r), a + n);
}

template <class T>
void data(T *a, int n, int s)
{
    if (a == nullptr || n <= 0 || s == 0) return;
    // Whole-array shifts are taken first, so the pointer sums below stay inside the array.
    if (s >= n || s <= -n) {
        std::fill(a, a + n, T(0));
    } else if (s > 0) {
        // Source and target overlap, so the move runs from the end; from the front it would
        // overwrite elements not yet moved. With s = 2, 1 2 3 4 5 becomes 0 0 1 2 3.
        std::move_backward(a, a + (n - s), a + n);
        std::fill(a, a + s, T(0));
    } else {
        // Here s is negative, so a - s lies above a: with s = -2, 1 2 3 4 5 becomes 3 4 5 0 0,
        // cleared from index n + s = 3.
        std::move(a - s, a + n, a);
        std::fill(a + (n + s), a + n, T(0));
    }
}

template <class T>
void circularPair(T *re, T *im, int n, int s)
{
    circular(re, n, s);
    circular(im, n, s);
}

template <class T>
void dataPair(T *re, T *im, int n, int s)
{
    data(re, n, s);
    data(im, n, s);
}

template <class T>
void circularVector(qvVectorRecord<T> *x, int s)
{
    if (x != nullptr) circularPair(x->data, x->imag, qvfft::transformLength(x->length), s);
}

template <class T>
void dataVector(qvVectorRecord<T> *x, int s)
{
    if (x != nullptr) dataPair(x->data, x->imag, qvfft::transformLength(x->length), s);
}

} // namespace

void circshift(double a[], int n, int s) { circular(a, n, s); }
void circshiftf(float a[], int n, int s) { circular(a, n, s); }
void circshiftl(long a[], int n, int s) { circular(a, n, s); }
void circshifts(short a[], int n, int s) { circular(a, n, s); }
void datashift(double a[], int n, int s) { data(a, n, s); }
void datashiftf(float a[], int n, int s) { data(a, n, s); }
void datashiftl(long a[], int n, int s) { data(a, n, s); }
void datashifts(short a[], int n, int s) { data(a, n, s); }

void ricircshift(double re[], double im[], int n, int s) { circularPair(re, im, n, s); }
void ricircshiftf(float re[], float im[], int n, int s) { circularPair(re, im, n, s); }
void ricircshiftl(long re[], long im[], int n, int s) { circularPair(re, im, n, s); }
void ricircshifts(short re[], short im[], int n, int s) { circularPair(re, im, n, s); }
void ridatashift(double re[], double im[], int n, int s) { dataPair(re, im, n, s); }
void ridatashiftf(float re[], float im[], int n, int s) { dataPair(re, im, n, s); }
void ridatashiftl(long re[], long im[], int n, int s) { dataPair(re, im, n, s); }
void ridatashifts(short re[], short im[], int n, int s) { dataPair(re, im, n, s); }

int qvCircShiftFFT(const qvFFTRec *rec, double re[], double im[], int s)
{
    return qvfft::forEachBlockOf(rec, [s](double *a, double *b, int n) { circularPair(a, b, n, s); }, re, im);
}

int qvCircShiftFFTF(const qvFFTRec *rec, float re[], float im[], int s)
{
    return qvfft::forEachBlockOf(rec, [s](float *a, float *b, int n) { circularPair(a, b, n, s); }, re, im);
}

// Each block is shifted by itself, so nothing passes from one channel to the next;
// qvResampleProcess relies on this to advance its running sum.
int qvDataShiftFFT(const qvFFTRec *rec, double re[], double im[], int s)
{
    return qvfft::forEachBlockOf(rec, [s](double *a, double *b, int n) { dataPair(a, b, n, s); }, re, im);
}

int qvDataShiftFFTF(const qvFFTRec *rec, float re[], float im[], int s)
{
    return qvfft::forEachBlockOf(rec, [s](float *a, float *b, int n) { dataPair(a, b, n, s); }, re, im);
}

void dvcircshift(qvDVector x, int s) { circularVector(x, s); }
void fvcircshift(qvFVector x, int s) { circularVector(x, s); }
void lvcircshift(qvLVector x, int s) { circularVector(x, s); }
void svcircshift(qvSVector x, int s) { circularVector(x, s); }
void dvdatashift(qvDVector x, int s) { dataVector(x, s); }
void fvdatashift(qvFVector x, int s) { dataVector(x, s); }
void lvdatashift(qvLVector x, int s) { dataVector(x, s); }
void svdatashift(qvSVector x, int s) { dataVector(x, s); }

void dvcentershift(qvDVector x, int a, int flag)
{
    if (x == nullptr || x->length <= 0) return;
    // For n = 8 and a = 1 this is 5 with the flag set and 3 without, and that element comes to the
    // front. It may be negative: a = 6 without the flag gives -2, which brings index 6 forward.
    const long centre = x->length / 2 + (flag != 0 ? a : -a);
    if (centre != 0) circularVector(x, static_cast<int>(-(centre % x->length)));
}

void dvcentershiftratio(qvDVector x, double r, int flag)
{
    if (x == nullptr) return;
    // For n = 16 and r = 2, a is 16/4 = 4, so with the flag set element 12 comes to the front.
    dvcentershift(x, static_cast<int>(qvRound(static_cast<double>(x->length) / (2 * r))), flag);
}
