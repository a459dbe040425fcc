#include <pthread.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "base/qvThreadScratch.h"
#include "tests/support/allocationCap.h"

namespace {

// A request the death-test children cannot satisfy.
constexpr int bigRequest = 1500000000;

using MemoryDeathTest = qvtest::AllocationCapDeathTest;
using qvtest::capAddressSpace;
using qvtest::printedLast;

// An object the death-test children cannot have either.
struct Huge {
    char bytes[bigRequest];
};

int hookStatus = 0;
int returningHook(int status)
{
    hookStatus = status;
    return 42;
}

// A thread's scratch object that no thread can have.
thread_local qv::ThreadScratch<Huge> hugeScratch;

// Scratch objects that count their makings and endings.
std::atomic<int> scratchMade{0}, scratchEnded{0};
struct Counted {
    int value = 0;
    Counted() noexcept { scratchMade++; }
    ~Counted() { scratchEnded++; }
};
thread_local qv::ThreadScratch<Counted> countedScratch;
thread_local qv::ThreadScratch<std::string> otherScratch;

} // namespace

// The sanitizers' allocation hooks (absent without a sanitizer).
extern "C" [[gnu::weak]] int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                                      void (*)(const volatile void *));

TEST(Memory, ZeroAndNegativeRequestsGiveOneByte)
{
    for (int size : {0, -5}) {
        auto *p = static_cast<char *>(xqvMalloc(size));
        ASSERT_NE(p, nullptr);
        p[0] = 'x';
        xqvFree(p);
        EXPECT_EQ(p, nullptr);
    }
}

TEST(Memory, ReallocKeepsContentsAndNeverFrees)
{
    auto *p = static_cast<char *>(xqvRealloc(nullptr, 100));
    ASSERT_NE(p, nullptr);
    memcpy(p, "abcdef", 7);
    p = static_cast<char *>(xqvRealloc(p, 1000));
    EXPECT_STREQ(p, "abcdef");
    p = static_cast<char *>(xqvRealloc(p, 0)); // shrinks to one byte, still a block
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 'a');
    free(p); // blocks are plain malloc blocks
}

TEST(Memory, StrClone)
{
    EXPECT_EQ(xqvStrClone(nullptr), nullptr);
    char *empty = xqvStrClone("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    _xqvFree(empty);
    _xqvFree(nullptr);
}

TEST(Memory, TwoDimensionalLayout)
{
    struct Case {
        int row;
        int col;
        int rows;
        int cols;
    };
    const Case cases[] = {{0, 0, 1, 1}, {-3, 4, 1, 4}, {3, 5, 3, 5}, {1, -1, 1, 1}};
    for (const Case &c : cases) {
        double **mat = xqvDMatAlloc(c.row, c.col);
        ASSERT_NE(mat, nullptr);
        for (int i = 0; i < c.rows; i++) {
            EXPECT_EQ(mat[i], mat[0] + i * c.cols);
            for (int j = 0; j < c.cols; j++) mat[i][j] = i * 10 + j; // whole block is usable
        }
        EXPECT_EQ(mat[c.rows - 1][c.cols - 1], (c.rows - 1) * 10 + c.cols - 1);
        xqvDMatFree(mat, c.row);
    }
}

TEST(Memory, TwoDimensionalFamily)
{
    auto check = [](auto **mat, size_t elementSize) {
        ASSERT_NE(mat, nullptr);
        EXPECT_EQ(reinterpret_cast<char *>(mat[2]) - reinterpret_cast<char *>(mat[0]),
                  static_cast<std::ptrdiff_t>(2 * 5 * elementSize));
    };
    char **c = xqvCMatAlloc(3, 5);
    check(c, 1);
    xqvCMatFree(c, 3);
    unsigned char **uc = xqvUCMatAlloc(3, 5);
    check(uc, 1);
    xqvUCMatFree(uc, 3);
    short **s = xqvSMatAlloc(3, 5);
    check(s, 2);
    xqvSMatFree(s, 3);
    int **i = xqvIMatAlloc(3, 5);
    check(i, 4);
    xqvIMatFree(i, 3);
    long **l = xqvLMatAlloc(3, 5);
    check(l, 8); // long is 64 bits here, 4 bytes in a Windows build
    xqvLMatFree(l, 3);
    float **f = xqvFMatAlloc(3, 5);
    check(f, 4);
    xqvFMatFree(f, 3);
}

// An object of the allocator is made of its arguments and ended with its
// block; the leak checker shows the block went too.
TEST(Memory, ObjectsLiveInBlocksOfTheAllocator)
{
    static int ended = 0;
    struct Counted {
        std::string name;
        double value;
        Counted(const char *n, double v) noexcept : name(n), value(v) {}
        ~Counted() { ended++; }
    };
    {
        const std::unique_ptr<Counted, qv::ObjectDelete> made(qv::newObject<Counted>("kept", 2.5));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->name, "kept");
        EXPECT_EQ(made->value, 2.5);
    }
    EXPECT_EQ(ended, 1);
    qv::deleteObject(static_cast<Counted *>(nullptr));
    EXPECT_EQ(ended, 1);
}

TEST(Memory, FlagOffGivesNullSilently)
{
    testing::internal::CaptureStderr();
    qvSetMallocExitFlag(0);
    char *block = static_cast<char *>(xqvMalloc(16));
    memcpy(block, "kept", 5);
    EXPECT_EQ(xqvMallocArray(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(xqvReallocArray(block, SIZE_MAX / 2, 4), nullptr);
    EXPECT_STREQ(block, "kept"); // a failed realloc leaves the block as it was
    qvSetMallocExitFlag(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    _xqvFree(block);
}

TEST(Memory, ReturningExitHookGivesNull)
{
    qvSetExitFunc(returningHook);
    testing::internal::CaptureStderr();
    EXPECT_EQ(xqvMallocArray(SIZE_MAX / 2, 4), nullptr);
    const std::string printed = testing::internal::GetCapturedStderr();
    qvSetExitFunc(nullptr);
    EXPECT_EQ(hookStatus, -1);
    EXPECT_THAT(printed, testing::StartsWith("Can't malloc "));
}

TEST_F(MemoryDeathTest, FailedAllocationPrintsAndExitsWith255)
{
    struct Case {
        const char *what;
        void (*allocate)();
        const char *message;
    };
    const Case cases[] = {
        {"malloc", [] { xqvMalloc(bigRequest); }, "Can't malloc 1500000000 bytes\n"},
        {"realloc", [] { xqvRealloc(xqvMalloc(8), bigRequest); }, "Can't realloc 1500000000 bytes\n"},
        {"realloc of null", [] { xqvRealloc(nullptr, bigRequest); }, "Can't malloc 1500000000 bytes\n"},
        {"matrix block", [] { xqvDMatAlloc(15000, 12500); }, "Can't malloc 1500000000 bytes\n"},
        {"matrix rows", [] { xqvSMatAlloc(187500000, 1); }, "Can't malloc 1500000000 bytes\n"},
        {"object", [] { qv::newObject<Huge>(); }, "Can't malloc 1500000000 bytes\n"},
        {"flag 7", [] { qvSetMallocExitFlag(0); qvSetMallocExitFlag(7); xqvMalloc(bigRequest); },
         "Can't malloc 1500000000 bytes\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT({ capAddressSpace(); c.allocate(); }, testing::ExitedWithCode(255), printedLast(c.message))
            << c.what;
    }
    // A thread's scratch object, made with its bookkeeping on a new thread.
    EXPECT_EXIT(
        {
            capAddressSpace();
            std::thread([] { hugeScratch.get(); }).join();
        },
        testing::ExitedWithCode(255), testing::ContainsRegex("Can't malloc 15000000[0-9][0-9] bytes\n$"));
}

// Run in a child so that the cap on requests applies; exits 0 when every
// failure came back as null. The leak checker at exit shows that a failed
// two-dimensional allocation released its row pointers.
TEST_F(MemoryDeathTest, FlagOffGivesNullForRealFailures)
{
    EXPECT_EXIT(
        {
            capAddressSpace();
            qvSetMallocExitFlag(0);
            void *block = xqvMalloc(8);
            const bool allNull = xqvMalloc(bigRequest) == nullptr && xqvRealloc(block, bigRequest) == nullptr &&
                                 xqvDMatAlloc(15000, 12500) == nullptr && xqvSMatAlloc(187500000, 1) == nullptr &&
                                 qv::newObject<Huge>() == nullptr && hugeScratch.get() == nullptr;
            // A container's scratch fails as its own requests fail.
            bool thrown = false;
            try {
                *hugeScratch;
            } catch (const std::bad_alloc &) {
                thrown = true;
            }
            _xqvFree(block);
            exit(allNull && thrown ? 0 : 1);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("Can't")));
}

TEST_F(MemoryDeathTest, OverflowingRequestIsAFailure)
{
    EXPECT_EXIT(xqvMallocArray(SIZE_MAX / 2, 4), testing::ExitedWithCode(255), testing::StartsWith("Can't malloc "));
    // 65536 x 8192 doubles are 2^32 bytes: the count must not wrap to 0.
    EXPECT_EXIT(
        {
            capAddressSpace();
            xqvDMatAlloc(65536, 8192);
        },
        testing::ExitedWithCode(255), printedLast("Can't malloc 4294967296 bytes\n"));
}

TEST_F(MemoryDeathTest, FailureRunsExitCallbacks)
{
    auto announce = [](void *) { fputs("callback ran\n", stderr); };
    EXPECT_EXIT(
        {
            qvAddExitCallback(announce, nullptr);
            xqvMallocArray(SIZE_MAX / 2, 4);
        },
        testing::ExitedWithCode(255), testing::EndsWith("bytes\ncallback ran\n"));
}

TEST_F(MemoryDeathTest, UnsetStreamLosesMessageButExits)
{
    EXPECT_EXIT(
        {
            qvSetStdFiles(nullptr, nullptr, nullptr);
            xqvMallocArray(SIZE_MAX / 2, 4);
        },
        testing::ExitedWithCode(255), testing::StrEq(""));
}

TEST(Memory, ThrowingScopesNestAndEnd)
{
    EXPECT_FALSE(qv::ThrowingAllocations::active());
    {
        const qv::ThrowingAllocations outer;
        {
            const qv::ThrowingAllocations kept(false);
            EXPECT_TRUE(qv::ThrowingAllocations::active());
        }
        EXPECT_TRUE(qv::ThrowingAllocations::active());
        EXPECT_THROW(xqvMallocArray(SIZE_MAX / 2, 4), std::bad_alloc);
    }
    EXPECT_FALSE(qv::ThrowingAllocations::active());
    const qv::ThrowingAllocations off(false);
    EXPECT_FALSE(qv::ThrowingAllocations::active());
}

// The scope is the calling thread's alone: another thread's failure still
// prints and ends the process, whatever this one does.
TEST_F(MemoryDeathTest, ThrowingScopeHoldsOnItsThreadOnly)
{
    EXPECT_EXIT(
        {
            capAddressSpace();
            const qv::ThrowingAllocations scope;
            try {
                xqvMalloc(bigRequest);
            } catch (const std::bad_alloc &) {
                fputs("threw\n", stderr);
            }
            std::thread([] { xqvMalloc(bigRequest); }).join();
        },
        testing::ExitedWithCode(255), testing::AllOf(testing::HasSubstr("threw\n"),
                                                      testing::EndsWith("Can't malloc 1500000000 bytes\n")));
}

// Every form throws under the scope and prints nothing; the leak checker at
// the child's exit shows that nothing made before the throw was lost.
TEST_F(MemoryDeathTest, ThrowingScopeForRealFailures)
{
    EXPECT_EXIT(
        {
            capAddressSpace();
            const qv::ThrowingAllocations scope;
            char *block = static_cast<char *>(xqvMalloc(8));
            int thrown = 0;
            for (auto allocate : {+[](char *) { xqvMalloc(bigRequest); },
                                  +[](char *b) { xqvRealloc(b, bigRequest); },
                                  +[](char *) { xqvDMatAlloc(15000, 12500); },
                                  +[](char *) { xqvSMatAlloc(187500000, 1); },
                                  +[](char *) { qv::newObject<Huge>(); },
                                  +[](char *) { hugeScratch.get(); }}) {
                try {
                    allocate(block);
                } catch (const std::bad_alloc &) {
                    thrown++;
                }
            }
            _xqvFree(block);
            exit(thrown == 6 ? 0 : 1);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("Can't")));
}

TEST(Memory, FitsInMemoryIsTheLimitOfTheProcess)
{
    const double available = qv::availableMemoryBytes();
    EXPECT_GT(available, 0.0);
    EXPECT_TRUE(qv::fitsInMemory(0.0));
    EXPECT_TRUE(qv::fitsInMemory(available));
    EXPECT_FALSE(qv::fitsInMemory(available * 2.0));
    EXPECT_FALSE(qv::fitsInMemory(-1.0));
    EXPECT_FALSE(qv::fitsInMemory(std::nan("")));
}

// The address-space limit counts when it is below the physical memory
// (lowered for a moment, with nothing allocated until it is back).
TEST(Memory, FitsInMemoryFollowsTheAddressSpaceLimit)
{
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    constexpr rlim_t lowered = rlim_t{3} << 30;
    const rlimit limit{lowered, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    const double available = qv::availableMemoryBytes();
    const bool fourFit = qv::fitsInMemory(double(rlim_t{4} << 30));
    setrlimit(RLIMIT_AS, &before);
    EXPECT_LE(available, double(lowered));
    EXPECT_FALSE(fourFit);
}

// A thread's scratch object is made on its first use, the same one on every
// later use, and ended with the thread; one made again by a handler that
// runs after the ending (a later thread key's destructor) is ended too.
TEST(Memory, ThreadScratchLivesAsLongAsItsThread)
{
    Counted *mine = countedScratch.get();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(countedScratch.get(), mine);
    mine->value = 7;
    const int made = scratchMade, ended = scratchEnded;
    Counted *theirs = nullptr;
    std::thread([&] {
        theirs = &*countedScratch;
        EXPECT_EQ(theirs->value, 0);
        *otherScratch = "a second object in the thread's list";
    }).join();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(scratchMade - made, 1);
    EXPECT_EQ(scratchEnded - ended, 1);

    pthread_key_t later;
    ASSERT_EQ(pthread_key_create(&later, [](void *) { countedScratch.get()->value = 1; }), 0);
    std::thread([&] {
        countedScratch.get();
        pthread_setspecific(later, &later);
    }).join();
    pthread_key_delete(later);
    EXPECT_EQ(scratchMade - made, scratchEnded - ended);
    EXPECT_EQ(mine->value, 7);
    EXPECT_EQ(countedScratch.get(), mine);
}

// A thread's first scratch object costs one request, its own block: its
// place in the thread's list takes none, and the C library records nothing
// for the thread.
TEST(Memory, AThreadsFirstScratchTakesOneRequest)
{
    if (__sanitizer_install_malloc_and_free_hooks == nullptr) GTEST_SKIP() << "counting needs a sanitizer's hooks";
    static thread_local bool counting = false;
    static thread_local int requests = 0;
    static const int installed = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void *, size_t) { requests += counting ? 1 : 0; }, [](const volatile void *) {});
    ASSERT_NE(installed, 0);
    int counted = -1;
    std::thread([&] {
        counting = true;
        countedScratch.get();
        counting = false;
        counted = requests;
    }).join();
    EXPECT_EQ(counted, 1);
}
