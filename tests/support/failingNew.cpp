// Loaded into a program ahead of everything else (LD_PRELOAD), this makes
// it run out of memory at a known request: with QV_TEST_NEW_FAILS_FROM=N
// the N-th request of its operator new (counted from 1 over every thread)
// and every later one fail, with QV_TEST_CALLOC_FAILS_FROM=N the N-th call
// of calloc and every later one (the C library's own: a thread's start, a
// destructor it registers for a thread). The program's malloc, and so its
// own allocation functions, stay as they are. Under AddressSanitizer the
// program needs ASAN_OPTIONS=verify_asan_link_order=0 to start with this
// library ahead of the sanitizer's.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "tests/support/replacedNew.h"

namespace {

// The requests of one kind, of which those from the number in `variable` on
// fail. The number is read once the C library has the environment.
class Requests {
public:
    explicit constexpr Requests(const char *variable) : variable_(variable) {}

    bool nextFails()
    {
        long from = from_.load();
        if (from < 0) {
            if (environ == nullptr) return false;
            const char *text = std::getenv(variable_);
            from = text != nullptr ? std::atol(text) : 0;
            from_.store(from);
        }
        return from > 0 && ++counted_ >= from;
    }

private:
    const char *variable_;
    std::atomic<long> from_{-1};
    std::atomic<long> counted_{0};
};

Requests newRequests("QV_TEST_NEW_FAILS_FROM");
Requests callocRequests("QV_TEST_CALLOC_FAILS_FROM");

} // namespace

void *newBlock(size_t size, size_t alignment) noexcept
{
    if (newRequests.nextFails()) return nullptr;
    return qvtest::mallocBlock(size, alignment);
}

extern "C" void *calloc(size_t count, size_t size)
{
    static const auto next = reinterpret_cast<void *(*)(size_t, size_t)>(dlsym(RTLD_NEXT, "calloc"));
    if (callocRequests.nextFails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return next(count, size);
}
