#ifndef QV_FFT_KERNEL_H
#define QV_FFT_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/qvMemory.h"

// The kernels behind every internal transform, and the tables they
// read. Internal to the signal library.
//
// A table set serves one order m (N = 2^m) for both precisions and both the
// complex transform of N points and the real transform of N points:
// - the twiddles of every butterfly stage, stage by stage: the stage whose
//   half span is h keeps e^(-i*pi*j/h), j = 0 .. h-1, at offset h, so each
//   stage reads its factors contiguously from an offset that is a multiple of
//   its vectors' width; 2N entries in all, the first not read. The last stage
//   (h = N/2) is also the e^(-2*pi*i*k/N) that the real transform's split
//   step needs. From offset N the same layout holds the cubes read by the
//   radix-4 butterflies: at offset N + q, e^(-3i*pi*j/(2q)), j = 0 .. q-1;
// - the bit-reversal permutation of m bits; reversing the m bits of 2j gives
//   the reversal of the m-1 bits of j, so the real transform's half-length
//   permutation is read from the even entries.

namespace qvfft {

struct Tables {
    int order = 0;
    size_t length = 0;
    double *twiddleRe = nullptr;
    double *twiddleIm = nullptr;
    float *twiddleReF = nullptr;
    float *twiddleImF = nullptr;
    uint32_t *bitReverse = nullptr;
    void *storage = nullptr; // the block all of them sit in

    Tables() = default;
    Tables(const Tables &) = delete;
    Tables &operator=(const Tables &) = delete;
    ~Tables();
};

// Tables of newTables, released with them.
using OwnedTables = std::unique_ptr<Tables, qv::ObjectDelete>;

// Builds the tables of an order between 0 and 30 (order 0 is the 1-point
// identity), released by qv::deleteObject. Null when the order is out of
// range or memory runs out under the non-fatal allocation rule.
Tables *newTables(int order);

// The process-wide tables of an order, built on first use and kept; safe to
// call from several threads. Null for an order outside 0 to 30.
const Tables *sharedTables(int order);

// The shared tables for a transform of n points; for a length that is not a
// power of two of at least 2 it prints "fft error: fft point must be a power
// of 2" to the error stream and answers null.
const Tables *tablesForLength(int n);

// In-place complex transform of 2^tables.order points on separate real and
// imaginary arrays: forward e^(-2*pi*i*kn/N), inverse scaled by 1/N.
void complexFFT(const Tables &tables, double *re, double *im, bool inverse);
void complexFFT(const Tables &tables, float *re, float *im, bool inverse);

// In-place real transform of 2^tables.order points (order at least 1):
// forward to the packed layout [X0, XN/2, Re X1, Im X1, ...], inverse back.
// Works through a scratch buffer of its calling thread; false only when that
// buffer cannot be allocated under the non-fatal allocation rule.
bool realFFT(const Tables &tables, double *x, bool inverse);
bool realFFT(const Tables &tables, float *x, bool inverse);

// The power spectrum |X[k]|^2 of 2^tables.order real points (order at least
// 1), in place: all N bins, X[N-k] = conj X[k]. What the forward realFFT
// followed by squaring its packed bins gives, in one pass less. False only
// as realFFT.
bool realPowerFFT(const Tables &tables, double *x);
bool realPowerFFT(const Tables &tables, float *x);

} // namespace qvfft

#endif
