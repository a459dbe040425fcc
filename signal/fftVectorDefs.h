#ifndef QV_FFT_VECTOR_DEFS_H
#define QV_FFT_VECTOR_DEFS_H

// Vector helpers shared by the signal library's vector operations.

#include <climits>

#include "signal/fftBlockDefs.h"
#include "vector/vector.h"

namespace qvfft {

inline long batchLength(const qvFFTRec *rec)
{
    return static_cast<long>(rec->batch) * rec->fftl;
}

// The record, the vector and its data exist.
template <class T>
bool usable(const qvFFTRec *rec, const qvVectorRecord<T> *x)
{
    return rec != nullptr && x != nullptr && x->data != nullptr;
}

// ... and the vector holds the record's whole batch.
template <class T>
bool coversBatch(const qvFFTRec *rec, const qvVectorRecord<T> *x)
{
    return usable(rec, x) && rec->fftl > 0 && x->length >= batchLength(rec);
}

// Brings the vector to exactly length elements (new ones 0).
template <class T>
void resizeTo(qvVectorRecord<T> *x, long length)
{
    if (x->length != length) qv::VectorStorage<T>::resize(x, length);
}

// Gives a real vector a zero imaginary part.
template <class T>
void makeComplex(qvVectorRecord<T> *x)
{
    if (x->imag == nullptr) qv::VectorStorage<T>::allocImag(x, 0);
}

// A vector length as a transform length; -1 (refused) when it does not fit.
inline int transformLength(long length)
{
    return length <= INT_MAX ? static_cast<int>(length) : -1;
}

// The group delay from U = FFT(x) and V = FFT(-i n x[n]):
// Re(FFT(n x) / U) = -(Ur Vi - Ui Vr) / |U|^2, and 0 where U is 0.
template <class T>
void groupDelay(const T *ur, const T *ui, const T *vr, const T *vi, T *out, long count)
{
    for (long k = 0; k < count; k++) {
        const T d = ur[k] * ur[k] + ui[k] * ui[k];
        out[k] = d == 0 ? T(0) : -(ur[k] * vi[k] - ui[k] * vr[k]) / d;
    }
}

} // namespace qvfft

#endif
