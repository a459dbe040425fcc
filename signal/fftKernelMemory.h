#ifndef QV_FFT_KERNEL_MEMORY_H
#define QV_FFT_KERNEL_MEMORY_H

#include <cstddef>
#include <cstdint>

#include "base/qvMemory.h"

// The cache-line start of the tables and of the kernels' work area, and the
// work area itself, for fftKernelTables.cpp and the kernels.
namespace qvfft {

// The calling thread's work area of at least count values, on a cache line:
// grows to the largest count asked for on the thread and is reused, so a
// transform allocates nothing; all the kernels of a precision share it. Null
// when it cannot be had under the non-fatal allocation rule. Owned by the
// thread, freed when it ends.
template <class T>
T *scratch(size_t count);

namespace {

// An array of count elements starting on a cache line, inside a block (to be
// freed) that xqvMallocArray gives; null, and the block null, when it cannot
// be had. Vectors read from a line boundary never straddle two lines.
constexpr size_t lineBytes = 64;

template <class T>
T *alignedArray(size_t count, void *&block)
{
    block = count <= (SIZE_MAX - lineBytes) / sizeof(T) ? xqvMallocArray(count * sizeof(T) + lineBytes, 1) : nullptr;
    if (block == nullptr) return nullptr;
    const auto address = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<T *>((address + lineBytes - 1) / lineBytes * lineBytes);
}

} // namespace

} // namespace qvfft

#endif
