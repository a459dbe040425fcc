#ifndef QV_MEMORY_H
#define QV_MEMORY_H

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

// Every allocation of the system goes through these functions. A failed
// allocation prints "Can't malloc N bytes" and ends the process through
// qvExit, unless the memory-failure exit flag is 0, in which case it returns
// null silently; on a thread inside a qv::ThrowingAllocations scope it
// throws std::bad_alloc instead, whatever the flag. Requests of zero bytes
// or less allocate one byte. Blocks are plain malloc blocks: callers may
// release them with free().

void *xqvMalloc(int size);
void *xqvRealloc(void *block, int size);
char *xqvStrClone(const char *string);
void _xqvFree(void *block);
// The process-wide rule (1, the default: print and exit; 0: null).
void qvSetMallocExitFlag(int flag);

namespace qv {

// The memory the process can have: the lower of the physical memory and its
// address-space limit (a size the system does not tell counts as
// unbounded).
double availableMemoryBytes();
// Whether a request of `bytes` (0 or more) fits in it: a larger one could
// only fail.
bool fitsInMemory(double bytes);

// The failure rule of one thread, for a library whose caller must never be
// ended: while a scope lives on a thread, that thread's failed allocations
// throw std::bad_alloc (as operator new does), neither printing nor ending
// the process, so that the work unwinds through its owners to the one place
// that answers the caller. Scopes nest; the rule of other threads, and the
// process-wide flag, do not change. Work handed to the worker pool carries
// the rule of the thread that handed it over. The cost falls on failures
// only: a successful allocation does not look at the rule.
class ThrowingAllocations {
public:
    // on = false leaves the thread's rule as it is (for a rule handed over).
    explicit ThrowingAllocations(bool on = true);
    ~ThrowingAllocations();
    ThrowingAllocations(const ThrowingAllocations &) = delete;
    ThrowingAllocations &operator=(const ThrowingAllocations &) = delete;

    // Whether the calling thread's failed allocations throw.
    static bool active();

private:
    bool before_;
};

} // namespace qv

// Releases a block held in a pointer variable and clears the variable.
#define xqvFree(p) \
    do { \
        if ((p) != nullptr) { \
            _xqvFree(p); \
            (p) = nullptr; \
        } \
    } while (0)

namespace qv {

// The failure rule above for a request of `bytes` that ran short elsewhere
// (a system call out of memory): throws inside a ThrowingAllocations scope,
// else prints "Can't malloc N bytes" and ends the process with the exit flag
// on; null when it returns.
void *allocationFailed(size_t bytes);

} // namespace qv

// Counted forms for arrays whose size is not an int: count × elementSize is
// computed in size_t, and an overflowing product is a failed allocation under
// the same rule as above (never an undersized block).
void *xqvMallocArray(size_t count, size_t elementSize);
void *xqvReallocArray(void *block, size_t count, size_t elementSize);

namespace qv {

// One object of T in a block of xqvMallocArray, so that it fails by the rule
// above: null with the exit flag at 0, "Can't malloc" and the end of the
// process with it at 1, a throw only inside a ThrowingAllocations scope
// (operator new throws everywhere, through the frames of C callers). Made
// with args; released by deleteObject, or by ObjectDelete in a
// std::unique_ptr.
template <class T, class... Args>
T *newObject(Args &&...args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t) && std::is_nothrow_constructible_v<T, Args...>);
    void *block = xqvMallocArray(1, sizeof(T));
    return block != nullptr ? ::new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Ends and releases an object of newObject; null is fine.
template <class T>
void deleteObject(T *object)
{
    if (object == nullptr) return;
    object->~T();
    _xqvFree(object);
}

struct ObjectDelete {
    template <class T>
    void operator()(T *object) const
    {
        deleteObject(object);
    }
};

} // namespace qv

// Two-dimensional arrays: one contiguous row-major block of row × col
// elements behind an array of row pointers; rows and columns below 1 count
// as 1. The frees release the block (through entry 0) and the row pointers.
char **xqvCMatAlloc(int row, int col);
unsigned char **xqvUCMatAlloc(int row, int col);
short **xqvSMatAlloc(int row, int col);
int **xqvIMatAlloc(int row, int col);
long **xqvLMatAlloc(int row, int col);
float **xqvFMatAlloc(int row, int col);
double **xqvDMatAlloc(int row, int col);

void xqvCMatFree(char **mat, int row);
void xqvUCMatFree(unsigned char **mat, int row);
void xqvSMatFree(short **mat, int row);
void xqvIMatFree(int **mat, int row);
void xqvLMatFree(long **mat, int row);
void xqvFMatFree(float **mat, int row);
void xqvDMatFree(double **mat, int row);

#endif
