#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "tests/matrix/matrix_test_util.h"

namespace {

// A stream holding the doubles 1, 2, … n, read from the start.
FILE *rampStream(int n)
{
    FILE *fp = tmpfile();
    for (int k = 1; k <= n; k++) {
        const double value = k;
        fwrite(&value, sizeof value, 1, fp);
    }
    rewind(fp);
    return fp;
}

} // namespace

TEST(FrameRead, OverlappingFramesReuseTheKeptSamples)
{
    FILE *fp = rampStream(20);
    V x(xdvinit(0, 0, 8));
    EXPECT_EQ(dvfreadframe(x, -3, 8, 0, 1, fp), 5);
    EXPECT_EQ(realOf(x), (Values{0, 0, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(dvfreadnextframe(x, 4, 8, 0, 1, fp), 4);
    EXPECT_EQ(realOf(x), (Values{2, 3, 4, 5, 6, 7, 8, 9}));
    // A shift past the kept frame skips the samples between.
    EXPECT_EQ(dvfreadnextdoubleframe(x, 10, 8, 0, fp), 8);
    EXPECT_EQ(realOf(x), (Values{12, 13, 14, 15, 16, 17, 18, 19}));
    fclose(fp);
}

TEST(FrameRead, TheEndOfTheStreamGivesZeros)
{
    FILE *fp = rampStream(10);
    V x(xdvinit(9, 0, 8));
    EXPECT_EQ(dvfreaddoubleframe(x, 0, 0, 0, fp), 8);
    EXPECT_EQ(realOf(x), (Values{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(dvfreadnextframe(x, 4, 8, 0, 1, fp), 2);
    EXPECT_EQ(realOf(x), (Values{5, 6, 7, 8, 9, 10, 0, 0}));
    EXPECT_EQ(dvfreadnextframe(x, 4, 8, 0, 1, fp), 0);
    EXPECT_EQ(realOf(x), (Values{9, 10, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dvfreadnextframe(x, 4, 8, 0, 1, fp), 0);
    EXPECT_EQ(realOf(x), (Values{0, 0, 0, 0, 0, 0, 0, 0}));
    fclose(fp);
}

TEST(FrameRead, ShortSamplesSkippedOnAPipe)
{
    // Big-endian 16-bit samples 1 … 6 behind a pipe, which cannot seek.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const unsigned char bytes[] = {0, 1, 0, 2, 0, 3, 0, 4, 0xff, 0xfb, 0, 6};
    ASSERT_EQ(write(fds[1], bytes, sizeof bytes), ssize_t(sizeof bytes));
    close(fds[1]);
    FILE *fp = fdopen(fds[0], "r");
    V x(xdvinit(9, 0, 4));
    // A working length of 3 reads three samples and clears the rest.
    EXPECT_EQ(dvfreadshortframe(x, 2, 3, 1, fp), 3);
    EXPECT_EQ(realOf(x), (Values{3, 4, -5, 0}));
    EXPECT_EQ(dvfreadnextshortframe(x, 1, 3, 1, fp), 1);
    EXPECT_EQ(realOf(x), (Values{4, -5, 6, 0}));
    fclose(fp);
}

TEST(FrameRead, BadShiftsLeaveVectorAndStreamAlone)
{
    FILE *fp = rampStream(4);
    V x(xdvinit(7, 0, 8));
    long n = -1;
    EXPECT_EQ(stderrOf([&] { n = dvfreadframe(x, -8, 8, 0, 1, fp); }), "-shift must be less than input length\n");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(stderrOf([&] { n = dvfreadnextframe(x, -1, 8, 0, 1, fp); }), "shift must be 0 or more\n");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(realOf(x), Values(8, 7));
    EXPECT_EQ(ftell(fp), 0);
    EXPECT_EQ(dvfreadframe(nullptr, 0, 8, 0, 1, fp), 0);
    fclose(fp);
}

namespace {

// In a child short of memory with the exit flag at 0, a frame whose valid
// part cannot be kept: the next frame, which would follow from it, fails
// and leaves the vector and the stream alone, until a first frame is read
// again. Exits 0 when it does so. The frame's own storage is mapped, so
// that only the copy kept of it asks for the 16 MB the child cannot have.
constexpr long unkeptLength = 2L << 20;

[[noreturn]] void readAfterAFrameThatCannotBeKept()
{
    qvSetMallocExitFlag(0);
    void *storage =
        mmap(nullptr, unkeptLength * sizeof(double), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    _qvDVector x{unkeptLength, static_cast<double *>(storage), nullptr, nullptr, nullptr, QV_TRUE};
    FILE *fp = rampStream(20);
#if !defined(__SANITIZE_ADDRESS__)
    long pages = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1) exit(2);
    fclose(statm);
    const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (8 << 20);
    const rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
#endif
    const long last = unkeptLength - 1;
    const bool first = dvfreadframe(&x, 4 - unkeptLength, unkeptLength, 0, 1, fp) == 4 && x.data[last] == 4;
    const bool refused = dvfreadnextframe(&x, 1, unkeptLength, 0, 1, fp) == -1 &&
                         dvfreadnextframe(&x, 1, unkeptLength, 0, 1, fp) == -1 && ftell(fp) == 4 * sizeof(double) &&
                         x.data[last] == 4;
    const bool again = dvfreadframe(&x, 0, 8, 0, 1, fp) == 8 && x.data[0] == 5 &&
                       dvfreadnextframe(&x, 4, 8, 0, 1, fp) == 4 && x.data[0] == 9 && x.data[7] == 16;
    exit(first && refused && again ? 0 : 1);
}

} // namespace

TEST(FrameReadDeathTest, AFrameThatCannotBeKeptHasNoNextFrame)
{
#if defined(__SANITIZE_ADDRESS__)
    const char *options = getenv("ASAN_OPTIONS");
    const std::string before = options != nullptr ? options : "";
    setenv("ASAN_OPTIONS", (before + ":allocator_may_return_null=1:max_allocation_size_mb=8").c_str(), 1);
#endif
    EXPECT_EXIT(readAfterAFrameThatCannotBeKept(), testing::ExitedWithCode(0), "");
#if defined(__SANITIZE_ADDRESS__)
    if (options != nullptr) {
        setenv("ASAN_OPTIONS", before.c_str(), 1);
    } else {
        unsetenv("ASAN_OPTIONS");
    }
#endif
}

TEST(FrameWrite, WritesThenShiftsTowardsTheStart)
{
    FILE *fp = tmpfile();
    V x(makeVector({1, 2, 3, 4, 5}));
    EXPECT_EQ(dvfwritedoubleframe(x, 3, 5, 0, fp), 5);
    EXPECT_EQ(realOf(x), (Values{4, 5, 0, 0, 0}));
    double written[5];
    rewind(fp);
    ASSERT_EQ(fread(written, sizeof(double), 5, fp), 5u);
    EXPECT_EQ(Values(written, written + 5), (Values{1, 2, 3, 4, 5}));
    fclose(fp);

    fp = tmpfile();
    V y(makeVector({1.5, -1.5, 7}));
    EXPECT_EQ(dvfwriteshortframe(y, -1, 2, 0, fp), 2);
    EXPECT_EQ(realOf(y), (Values{0, 1.5, -1.5}));
    short samples[2];
    rewind(fp);
    ASSERT_EQ(fread(samples, sizeof(short), 2, fp), 2u);
    EXPECT_EQ(samples[0], 2);
    EXPECT_EQ(samples[1], -1);
    EXPECT_EQ(dvfwriteframe(y, LONG_MIN, 0, 0, 1, fp), 3);
    EXPECT_EQ(realOf(y), (Values{0, 0, 0}));
    fclose(fp);
}
