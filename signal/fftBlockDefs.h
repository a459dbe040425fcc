#ifndef QV_FFT_BLOCK_DEFS_H
#define QV_FFT_BLOCK_DEFS_H

// Block iteration over a record's batch, shared by the signal library's
// sources.

#include <cstddef>

#include "signal/fftRecordDefs.h"

namespace qvfft {

// Offset of block j in arrays of the record's blocks.
inline size_t blockOffset(const qvFFTRec *rec, int j)
{
    return static_cast<size_t>(j) * static_cast<size_t>(rec->fftl);
}

// Runs fn(offset) for every block; false (nothing run) for a null record or
// a length below 1.
template <class Fn>
bool forEachBlock(const qvFFTRec *rec, Fn fn)
{
    if (rec == nullptr || rec->fftl < 1) return false;
    for (int j = 0; j < rec->batch; j++) fn(blockOffset(rec, j));
    return true;
}

// The array at an offset, null staying null.
template <class T>
T *at(T *array, size_t offset)
{
    return array != nullptr ? array + offset : nullptr;
}

// fn(array1 block, array2 block, ..., length) for every block.
template <class Fn, class... Arrays>
int forEachBlockOf(const qvFFTRec *rec, Fn fn, Arrays *...arrays)
{
    return forEachBlock(rec, [&](size_t offset) { fn(at(arrays, offset)..., rec->fftl); }) ? 1 : 0;
}

} // namespace qvfft

#endif
