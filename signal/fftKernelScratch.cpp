/*
 * Keeps one growing buffer per thread and element type; a larger request on the same thread
 * invalidates pointers handed out before.
 */
#include <cstdlib>

#include "base/qvThreadScratch.h"
#include "signal/fftKernelMemory.h"

namespace qvfft {

template <class T>
T *scratch(size_t count)
{
    struct Buffer {
        void *block = nullptr;
        T *data = nullptr;
        size_t size = 0;
        ~Buffer() { free(block); }
    };
    thread_local qv::ThreadScratch<Buffer> scratch;
    Buffer *buffer = scratch.get();
    if (buffer == nullptr) return nullptr;
    if (buffer->size < count) {
        // Old contents are dropped, not copied; failure sets size to 0, so the next request tries
        // again.
        free(buffer->block);
        buffer->data = alignedArray<T>(count, buffer->block);
        buffer->size = buffer->data != nullptr ? count : 0;
    }
    return buffer->data;
}

template double *scratch<double>(size_t);
template float *scratch<float>(size_t);

} // namespace qvfft
