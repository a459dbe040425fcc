// Loaded into a program ahead of everything else (LD_PRELOAD), this gives
// it QV_TEST_MEMORY_BYTES bytes of memory, as an address-space limit
// ("ulimit -v", "prlimit --as") gives a program what it may take beside
// its code: its allocations (malloc and its kin, and operator new over
// them), its mappings (mmap) and its threads' stacks count while they live,
// and a request past the budget fails as the system fails it: null with
// ENOMEM, MAP_FAILED, EAGAIN for a thread. Unlike a real limit it works
// under AddressSanitizer, whose shadow memory no address-space limit
// leaves room for (the program then needs
// ASAN_OPTIONS=verify_asan_link_order=0 to start with this library ahead
// of the sanitizer's). Without the variable nothing is counted.
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// What the system underneath offers (the sanitizer's allocator, or libc's).
struct Real {
    void *(*malloc)(size_t);
    void (*free)(void *);
    void *(*realloc)(void *, size_t);
    void *(*memalign)(size_t, size_t);
    size_t (*usable)(void *);
    // The sanitizer's test of a block being its allocator's (null without
    // one): what it hands out before it has started is not.
    int (*owned)(const volatile void *);
    void *(*mmap)(void *, size_t, int, int, int, off_t);
    int (*munmap)(void *, size_t);
    int (*pthreadCreate)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
};

// Looking the functions up may itself allocate: those few blocks come from
// here and are never given back.
alignas(std::max_align_t) unsigned char bootstrap[1 << 16];
std::atomic<size_t> bootstrapUsed{0};
std::atomic<bool> resolving{false};

bool fromBootstrap(const void *p)
{
    const auto *byte = static_cast<const unsigned char *>(p);
    return byte >= bootstrap && byte < bootstrap + sizeof bootstrap;
}

void *bootstrapBlock(size_t size)
{
    const size_t rounded =
        (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    const size_t at = bootstrapUsed.fetch_add(rounded);
    return at + rounded <= sizeof bootstrap ? bootstrap + at : nullptr;
}

const Real *real()
{
    static const Real *found = [] {
        resolving = true;
        static Real r;
        r.malloc = reinterpret_cast<void *(*)(size_t)>(dlsym(RTLD_NEXT, "malloc"));
        r.free = reinterpret_cast<void (*)(void *)>(dlsym(RTLD_NEXT, "free"));
        r.realloc = reinterpret_cast<void *(*)(void *, size_t)>(dlsym(RTLD_NEXT, "realloc"));
        r.memalign = reinterpret_cast<void *(*)(size_t, size_t)>(dlsym(RTLD_NEXT, "memalign"));
        r.usable = reinterpret_cast<size_t (*)(void *)>(dlsym(RTLD_NEXT, "malloc_usable_size"));
        r.owned = reinterpret_cast<int (*)(const volatile void *)>(dlsym(RTLD_DEFAULT, "__sanitizer_get_ownership"));
        r.mmap = reinterpret_cast<void *(*)(void *, size_t, int, int, int, off_t)>(dlsym(RTLD_NEXT, "mmap"));
        r.munmap = reinterpret_cast<int (*)(void *, size_t)>(dlsym(RTLD_NEXT, "munmap"));
        r.pthreadCreate = reinterpret_cast<int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)>(
            dlsym(RTLD_NEXT, "pthread_create"));
        resolving = false;
        return &r;
    }();
    return found;
}

// The budget, or SIZE_MAX when none is given. Read once the environment is
// there: the sanitizer allocates before the C library has set it up.
size_t budget()
{
    static std::atomic<size_t> bytes{0};
    static std::atomic<bool> read{false};
    if (read.load()) return bytes.load();
    if (environ == nullptr) return SIZE_MAX;
    const char *text = getenv("QV_TEST_MEMORY_BYTES");
    bytes.store(text != nullptr ? static_cast<size_t>(strtoull(text, nullptr, 10)) : SIZE_MAX);
    read.store(true);
    return bytes.load();
}

std::atomic<size_t> used{0};

bool charge(size_t bytes)
{
    size_t now = used.load();
    do {
        if (bytes > budget() || now > budget() - bytes) return false;
    } while (!used.compare_exchange_weak(now, now + bytes));
    return true;
}

void release(size_t bytes)
{
    size_t now = used.load();
    while (!used.compare_exchange_weak(now, now > bytes ? now - bytes : 0)) {
    }
}

// The bytes a block of the allocator underneath holds; 0 for one it does
// not own.
size_t sizeOf(void *p)
{
    const Real *r = real();
    return r->owned != nullptr && r->owned(p) == 0 ? 0 : r->usable(p);
}

// A block of the allocator underneath, counted by what it really holds.
void *counted(void *p)
{
    if (p == nullptr) return nullptr;
    if (charge(sizeOf(p))) return p;
    real()->free(p);
    errno = ENOMEM;
    return nullptr;
}

void *alignedBlock(size_t alignment, size_t size)
{
    if (resolving) return bootstrapBlock(size);
    return counted(real()->memalign(alignment, size));
}

struct ThreadStart {
    void *(*routine)(void *);
    void *argument;
    size_t stack;
};

void *runCounted(void *data)
{
    const ThreadStart start = *static_cast<ThreadStart *>(data);
    real()->free(data);
    void *result = nullptr;
    pthread_cleanup_push([](void *bytes) { release(reinterpret_cast<size_t>(bytes)); },
                         reinterpret_cast<void *>(start.stack));
    result = start.routine(start.argument);
    pthread_cleanup_pop(1);
    return result;
}

size_t stackOf(const pthread_attr_t *attr)
{
    pthread_attr_t defaults;
    size_t stack = 0;
    if (attr != nullptr) {
        pthread_attr_getstacksize(attr, &stack);
    } else if (pthread_getattr_default_np(&defaults) == 0) {
        pthread_attr_getstacksize(&defaults, &stack);
        pthread_attr_destroy(&defaults);
    }
    return stack;
}

} // namespace

extern "C" {

void *malloc(size_t size)
{
    if (resolving) return bootstrapBlock(size);
    return counted(real()->malloc(size));
}

void free(void *p)
{
    // What the look-up frees is left alone: the look-up is under way.
    if (p == nullptr || fromBootstrap(p) || resolving) return;
    release(sizeOf(p));
    real()->free(p);
}

void *calloc(size_t count, size_t size)
{
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    void *p = malloc(bytes);
    if (p != nullptr && !fromBootstrap(p)) memset(p, 0, bytes);
    return p;
}

// Growing or shrinking, a new block: the old one is counted until the new
// one is had. A block nobody counted (the sanitizer's before it started)
// stays the allocator's own business.
void *realloc(void *p, size_t size)
{
    if (p == nullptr) return malloc(size);
    if (size == 0) {
        free(p);
        return nullptr;
    }
    const size_t old = fromBootstrap(p)
                           ? static_cast<size_t>(bootstrap + sizeof bootstrap - static_cast<unsigned char *>(p))
                           : sizeOf(p);
    if (old == 0) return real()->realloc(p, size);
    void *moved = malloc(size);
    if (moved == nullptr) return nullptr;
    memcpy(moved, p, old < size ? old : size);
    free(p);
    return moved;
}

void *memalign(size_t alignment, size_t size)
{
    return alignedBlock(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return alignedBlock(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *p = alignedBlock(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

void *valloc(size_t size)
{
    return alignedBlock(4096, size);
}

void *pvalloc(size_t size)
{
    return alignedBlock(4096, (size + 4095) / 4096 * 4096);
}

size_t malloc_usable_size(void *p)
{
    return p == nullptr || fromBootstrap(p) ? 0 : real()->usable(p);
}

void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset)
{
    if (!charge(length)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    void *mapped = real()->mmap(address, length, protection, flags, fd, offset);
    if (mapped == MAP_FAILED) release(length);
    return mapped;
}

int munmap(void *address, size_t length)
{
    const int result = real()->munmap(address, length);
    if (result == 0) release(length);
    return result;
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*routine)(void *), void *argument)
{
    const size_t stack = stackOf(attr);
    if (!charge(stack)) return EAGAIN;
    auto *start = static_cast<ThreadStart *>(real()->malloc(sizeof(ThreadStart)));
    if (start == nullptr) {
        release(stack);
        return EAGAIN;
    }
    *start = {routine, argument, stack};
    const int result = real()->pthreadCreate(thread, attr, runCounted, start);
    if (result != 0) {
        real()->free(start);
        release(stack);
    }
    return result;
}

} // extern "C"

// operator new over the counted malloc.
#include "tests/support/replacedNew.h"

void *newBlock(size_t size, size_t alignment) noexcept
{
    return qvtest::mallocBlock(size, alignment);
}
