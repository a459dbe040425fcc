#include "base/qvMemory.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include <sys/resource.h>
#include <unistd.h>

#include "base/exitPath.h"
#include "base/qvDebug.h"

namespace {

std::atomic<int> mallocExitFlag{1};
thread_local bool throwingAllocations = false;
// The status a failed allocation ends the process with (255 as the system
// reports it).
constexpr int failureStatus = -1;
// The handler std::terminate had before the allocation rule took it over.
std::atomic<std::terminate_handler> terminateBefore{nullptr};

// Applies the failure rule: a throw inside a ThrowingAllocations scope;
// else fatal while the exit flag is on (qvError returns only when an exit
// hook does), silent otherwise. Answers null when it returns.
void *allocationFailed(const char *verb, size_t bytes)
{
    if (throwingAllocations) throw std::bad_alloc();
    if (mallocExitFlag.load(std::memory_order_relaxed) != 0) {
        qvError(failureStatus, "Can't %s %zu bytes\n", verb, bytes);
    }
    return nullptr;
}

// std::terminate's handler: a std::bad_alloc that nothing caught ends the
// process as a failed allocation does; the size asked for is gone with the
// request. Anything else goes on to the handler that was there before.
[[noreturn]] void endUncaughtFailure()
{
    if (const std::exception_ptr uncaught = std::current_exception()) {
        try {
            std::rethrow_exception(uncaught);
        } catch (const std::bad_alloc &) {
            qvError(failureStatus, "Can't malloc more memory\n");
            // An exit hook that returns cannot take the process back: nothing
            // is left to return to.
            std::exit(failureStatus);
        } catch (...) {
        }
    }
    if (const std::terminate_handler before = terminateBefore.load()) before();
    std::abort();
}

size_t atLeastOne(int size)
{
    return size <= 0 ? 1 : static_cast<size_t>(size);
}

bool checkedProduct(size_t count, size_t elementSize, size_t *bytes)
{
    if (__builtin_mul_overflow(count, elementSize, bytes)) return false;
    if (*bytes == 0) *bytes = 1;
    return true;
}

template <class T>
T **matAlloc(int row, int col)
{
    const size_t rows = row < 1 ? 1 : static_cast<size_t>(row);
    const size_t cols = col < 1 ? 1 : static_cast<size_t>(col);
    // The row pointers go again when the block fails, by a null or a throw.
    std::unique_ptr<T *[], decltype(&free)> mat(static_cast<T **>(xqvMallocArray(rows, sizeof(T *))), &free);
    if (mat == nullptr) return nullptr;
    size_t elements;
    if (__builtin_mul_overflow(rows, cols, &elements)) elements = SIZE_MAX;
    auto *block = static_cast<T *>(xqvMallocArray(elements, sizeof(T)));
    if (block == nullptr) return nullptr;
    for (size_t i = 0; i < rows; i++) mat[i] = block + i * cols;
    return mat.release();
}

template <class T>
void matFree(T **mat)
{
    if (mat == nullptr) return;
    free(mat[0]);
    mat[0] = nullptr;
    free(mat);
}

} // namespace

void *xqvMalloc(int size)
{
    return xqvMallocArray(atLeastOne(size), 1);
}

void *xqvRealloc(void *block, int size)
{
    return xqvReallocArray(block, atLeastOne(size), 1);
}

void *xqvMallocArray(size_t count, size_t elementSize)
{
    size_t bytes;
    if (!checkedProduct(count, elementSize, &bytes)) return allocationFailed("malloc", SIZE_MAX);
    void *p = malloc(bytes);
    return p != nullptr ? p : allocationFailed("malloc", bytes);
}

void *xqvReallocArray(void *block, size_t count, size_t elementSize)
{
    if (block == nullptr) return xqvMallocArray(count, elementSize);
    size_t bytes;
    if (!checkedProduct(count, elementSize, &bytes)) return allocationFailed("realloc", SIZE_MAX);
    void *p = realloc(block, bytes);
    return p != nullptr ? p : allocationFailed("realloc", bytes);
}

char *xqvStrClone(const char *string)
{
    if (string == nullptr) return nullptr;
    const size_t bytes = strlen(string) + 1;
    auto *copy = static_cast<char *>(xqvMallocArray(bytes, 1));
    if (copy != nullptr) memcpy(copy, string, bytes);
    return copy;
}

void _xqvFree(void *block)
{
    free(block);
}

void *qv::allocationFailed(size_t bytes)
{
    return ::allocationFailed("malloc", bytes);
}

void qvSetMallocExitFlag(int flag)
{
    mallocExitFlag.store(flag, std::memory_order_relaxed);
}

void qv::endUncaughtAllocationFailures()
{
    const std::terminate_handler before = std::set_terminate(endUncaughtFailure);
    if (before != endUncaughtFailure) terminateBefore.store(before);
}

double qv::availableMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    double bytes = pages > 0 && pageSize > 0 ? static_cast<double>(pages) * static_cast<double>(pageSize)
                                             : static_cast<double>(PTRDIFF_MAX);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        bytes = std::min(bytes, static_cast<double>(limit.rlim_cur));
    }
    return bytes;
}

bool qv::fitsInMemory(double bytes)
{
    return bytes >= 0.0 && bytes <= availableMemoryBytes();
}

qv::ThrowingAllocations::ThrowingAllocations(bool on) : before_(throwingAllocations)
{
    throwingAllocations = before_ || on;
}

qv::ThrowingAllocations::~ThrowingAllocations()
{
    throwingAllocations = before_;
}

bool qv::ThrowingAllocations::active()
{
    return throwingAllocations;
}

char **xqvCMatAlloc(int row, int col) { return matAlloc<char>(row, col); }
unsigned char **xqvUCMatAlloc(int row, int col) { return matAlloc<unsigned char>(row, col); }
short **xqvSMatAlloc(int row, int col) { return matAlloc<short>(row, col); }
int **xqvIMatAlloc(int row, int col) { return matAlloc<int>(row, col); }
long **xqvLMatAlloc(int row, int col) { return matAlloc<long>(row, col); }
float **xqvFMatAlloc(int row, int col) { return matAlloc<float>(row, col); }
double **xqvDMatAlloc(int row, int col) { return matAlloc<double>(row, col); }

void xqvCMatFree(char **mat, int) { matFree(mat); }
void xqvUCMatFree(unsigned char **mat, int) { matFree(mat); }
void xqvSMatFree(short **mat, int) { matFree(mat); }
void xqvIMatFree(int **mat, int) { matFree(mat); }
void xqvLMatFree(long **mat, int) { matFree(mat); }
void xqvFMatFree(float **mat, int) { matFree(mat); }
void xqvDMatFree(double **mat, int) { matFree(mat); }
