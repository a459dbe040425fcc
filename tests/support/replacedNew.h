#ifndef QV_TESTS_REPLACED_NEW_H
#define QV_TESTS_REPLACED_NEW_H

// The global operators new and delete of a test program, or of a library
// preloaded into one, over malloc and free: every form of new takes its
// block from newBlock(size, alignment), which the including file defines
// (alignment 0 for the default one), and fails where that answers null, as
// operator new fails when the system has no more: by std::bad_alloc, or
// null for the nothrow forms. Under AddressSanitizer, whose own operator
// new ends the process instead, the failures then reach the program as they
// do without it. Included by one file of a program only.
#include <cstdlib>
#include <new>

void *newBlock(size_t size, size_t alignment) noexcept;

// What new takes from malloc, delete gives to free, which the compiler
// cannot see once it inlines the pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace qvtest {

inline void *newOrThrow(size_t size, size_t alignment)
{
    if (void *p = newBlock(size, alignment)) return p;
    throw std::bad_alloc();
}

// A block from malloc (aligned_alloc for an alignment), of one byte at least.
inline void *mallocBlock(size_t size, size_t alignment) noexcept
{
    if (size == 0) size = 1;
    if (alignment == 0) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

} // namespace qvtest

void *operator new(size_t size)
{
    return qvtest::newOrThrow(size, 0);
}
void *operator new[](size_t size)
{
    return qvtest::newOrThrow(size, 0);
}
void *operator new(size_t size, std::align_val_t align)
{
    return qvtest::newOrThrow(size, static_cast<size_t>(align));
}
void *operator new[](size_t size, std::align_val_t align)
{
    return qvtest::newOrThrow(size, static_cast<size_t>(align));
}
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    return newBlock(size, 0);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    return newBlock(size, 0);
}
void *operator new(size_t size, std::align_val_t align, const std::nothrow_t &) noexcept
{
    return newBlock(size, static_cast<size_t>(align));
}
void *operator new[](size_t size, std::align_val_t align, const std::nothrow_t &) noexcept
{
    return newBlock(size, static_cast<size_t>(align));
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, size_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, size_t, std::align_val_t) noexcept
{
    std::free(p);
}

#endif
