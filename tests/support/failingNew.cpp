// Loaded into a program ahead of everything else (LD_PRELOAD), this makes
// its operator new run out of memory at a known request: with
// QV_TEST_NEW_FAILS_FROM=N the N-th request (counted from 1 over every
// thread) and every later one fail. The program's malloc, and so its own
// allocation functions, stay as they are. Under AddressSanitizer the
// program needs ASAN_OPTIONS=verify_asan_link_order=0 to start with this
// library ahead of the sanitizer's.
#include <atomic>
#include <cstdlib>

#include "tests/support/replacedNew.h"

namespace {

long failsFrom()
{
    const char *text = std::getenv("QV_TEST_NEW_FAILS_FROM");
    return text != nullptr ? std::atol(text) : 0;
}

std::atomic<long> requests{0};

} // namespace

void *newBlock(size_t size, size_t alignment) noexcept
{
    static const long from = failsFrom();
    if (from > 0 && ++requests >= from) return nullptr;
    return qvtest::mallocBlock(size, alignment);
}
