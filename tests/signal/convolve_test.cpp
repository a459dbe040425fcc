// FFT filtering by overlap-add against direct convolution, the choice of
// transform lengths, complex operands, and the convolution of sample files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "signal/fft.h"
#include "signal/filter.h"
#include "tests/signal/filterTestUtil.h"

namespace {

using namespace filterTest;

// The same seed gives the same samples within a run, so an operand can be rebuilt exactly; tests
// give the filter and the signal different seeds to keep them unrelated. A length of 0 gives an
// empty vector.
Vec noise(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1, 1);
    Vec x(n);
    for (double &v : x) v = dist(gen);
    return x;
}

// Lets a transform record be freed at the end of its scope, also when a failed ASSERT leaves the
// test early. unique_ptr skips the deleter for null, so a Record may hold no record at all.
struct RecordFree {
    void operator()(qvFFTRec *rec) const { qvFreeFFT(rec); }
};
using Record = std::unique_ptr<qvFFTRec, RecordFree>;

TEST(Convolve, SmallFiltersKnownAnswers)
{
    Owned x(vec({1, 2, 3}));
    Owned one(vec({1})), delay(vec({0, 1}));
    Owned y(xdvfftfilt(one.get(), x.get(), 0));
    // A single tap of 1 is the identity: the length stays 3 + 1 - 1 = 3.
    expectNear(re(y.get()), {1, 2, 3}, 1e-12);
    // Two real operands must leave the result without an imaginary part.
    EXPECT_EQ(y->imag, nullptr);
    y.reset(xdvfftfilt(delay.get(), x.get(), 0));
    // The full result has 3 + 2 - 1 = 4 points, so the delayed last sample is still there.
    expectNear(re(y.get()), {0, 1, 2, 3}, 1e-12);
    // This form keeps only as many points as the signal has, so the 3 that the delay pushes to
    // index 3 is cut off.
    y.reset(xdvfftfiltm(delay.get(), x.get(), 0));
    expectNear(re(y.get()), {0, 1, 2}, 1e-12);

    Owned a(vec({1, 2})), b(vec({1, 1, 1}));
    y.reset(xdvconv(a.get(), b.get()));
    // The sums are 1, 1 + 2, 1 + 2 and 2. Small integers are exact in double, so direct
    // convolution can be compared without a tolerance.
    EXPECT_EQ(re(y.get()), (Vec{1, 3, 3, 2}));
    Owned i(cvec({0}, {1}));
    y.reset(xdvconv(i.get(), i.get()));
    // i times i is -1, which shows that the product of the imaginary parts enters the real part
    // with a minus sign.
    EXPECT_EQ(re(y.get()), Vec{-1});
    EXPECT_EQ(im(y.get()), Vec{0});
}

TEST(Convolve, OverlapAddOfManyBlocksEqualsDirectConvolution)
{
    Owned b(vec({1, 1, 1})), x(vec(Vec(1000, 1.0)));
    // Order 6 is a transform of 64 points. With 3 taps a block holds 64 - 3 + 1 = 62 samples, so
    // 1000 samples take 17 blocks, the last one partly filled.
    Record rec(dvinitfft(6, 64));
    Owned y(_xdvfftfiltex(rec.get(), b.get(), x.get(), 0));
    ASSERT_EQ(y->length, 1002);
    Owned direct(xdvconv(b.get(), x.get()));
    expectNear(re(y.get()), re(direct.get()), 1e-12);
    // With all ones, a point counts the taps that overlap the signal: 1 and 2 while the filter
    // enters, 3 in the interior, and 1 at the last point, 1001. A block tail that was lost or
    // added twice would change the count at a block edge.
    EXPECT_NEAR(y->data[0], 1, 1e-12);
    EXPECT_NEAR(y->data[1], 2, 1e-12);
    EXPECT_NEAR(y->data[500], 3, 1e-12);
    EXPECT_NEAR(y->data[1001], 1, 1e-12);
}

TEST(Convolve, OverlapAddEqualsDirectConvolutionForAnyLengths)
{
    struct Case {
        size_t signal, taps;
        int order;
    };
    // With blocks of 2^order - taps + 1 samples these are: many blocks of 28; a block of 988 and a
    // rest of 12; a signal shorter than the filter; equal lengths; one tap with a transform of 2
    // points; and blocks of 65, where 129 samples leave the second block one short.
    const Case cases[] = {{1000, 37, 6}, {1000, 37, 10}, {5, 37, 6}, {37, 37, 7}, {300, 1, 1}, {129, 64, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.signal << " samples, " << c.taps << " taps, order " << c.order);
        Owned b(vec(noise(c.taps, 1))), x(vec(noise(c.signal, 2)));
        Owned direct(xdvconv(b.get(), x.get()));
        Record rec(dvinitfft(c.order, 64));
        Owned full(_xdvfftfiltex(rec.get(), b.get(), x.get(), 0));
        ASSERT_NE(full, nullptr);
        expectNear(re(full.get()), re(direct.get()), 1e-12);
        // A last argument of 1 trims the result to the signal's length, so it must equal the head
        // of the direct convolution.
        Owned cut(_xdvfftfiltex(rec.get(), b.get(), x.get(), 1));
        Vec head = re(direct.get());
        head.resize(c.signal);
        expectNear(re(cut.get()), head, 1e-12);
        // Here no record is passed and the length argument is 0, which leaves the transform length
        // to the function.
        Owned own(xdvfftfilt(b.get(), x.get(), 0));
        expectNear(re(own.get()), re(direct.get()), 1e-12);
    }
}

TEST(Convolve, TransformLengthsAgainstTheFilter)
{
    Owned b(vec(noise(16, 3))), x(vec(noise(40, 4)));
    Owned direct(xdvconv(b.get(), x.get()));
    // Order 4 gives 16 points for 16 taps, so a block is 16 - 16 + 1 = 1 sample, the smallest that
    // still advances through the signal.
    Record equal(dvinitfft(4, 64));
    Owned blocksOfOne(_xdvfftfiltex(equal.get(), b.get(), x.get(), 0));
    ASSERT_NE(blocksOfOne, nullptr) << "a transform as long as the filter takes one sample per block";
    expectNear(re(blocksOfOne.get()), re(direct.get()), 1e-12);

    // One tap more than the transform has points leaves no room for a sample, so the call returns
    // null, as it does for an empty filter or a null record.
    Owned longer(vec(noise(17, 5)));
    EXPECT_EQ(_xdvfftfiltex(equal.get(), longer.get(), x.get(), 0), nullptr);
    Owned empty(xdvalloc(0));
    EXPECT_EQ(_xdvfftfiltex(equal.get(), empty.get(), x.get(), 0), nullptr);
    EXPECT_EQ(_xdvfftfiltex(nullptr, b.get(), x.get(), 0), nullptr);
}

TEST(Convolve, CallersRecordIsUsedOnlyWhenItLeavesRoomForBlocks)
{
    Owned b(vec(noise(10, 6))), x(vec(noise(500, 7)));
    Owned direct(xdvconv(b.get(), x.get()));
    Record small(dvinitfft(6, 64)); // 64 < 10 + 127
    Owned y(xdvfftfiltex(small.get(), b.get(), x.get()));
    expectNear(re(y.get()), re(direct.get()), 1e-12);
    // The result is right although the record is too short, and the caller's record keeps its own
    // length.
    EXPECT_EQ(dvgetfftlength(small.get()), 64);
    // 256 points are enough for 10 + 127, unlike the 64 above.
    Record large(dvinitfft(8, 64));
    // The trimmed form gives 500 of the 509 points of the full convolution, hence the shortened
    // head below.
    y.reset(xdvfftfiltmex(large.get(), b.get(), x.get()));
    Vec head = re(direct.get());
    head.resize(500);
    expectNear(re(y.get()), head, 1e-12);
    EXPECT_EQ(xdvfftfiltex(large.get(), nullptr, x.get()), nullptr);
}

// The block-wise halved filtering against every other point of the whole
// filtered signal, bit for bit: blocks of the caller's record that are one
// sample or many, blocks that three transforms overlap, signal lengths on and
// beside block edges, odd and even, shorter than a block and empty, and
// records too short (or none) that make one of their own.
TEST(Convolve, HalvedFilteringKeepsEveryOtherPointOfTheWholeResult)
{
    struct Case {
        long signal, taps;
        int order; // of the caller's record; 0 for none
    };
    // Order 8 with 100 taps: blocks of 157, each point the sum of up to two
    // blocks; order 9 with 300 taps: blocks of 213, up to three.
    const Case cases[] = {{1000, 100, 8}, {157, 100, 8}, {314, 100, 8}, {315, 100, 8}, {313, 100, 8},
                          {2001, 300, 9}, {426, 300, 9},  {427, 300, 9},  {5, 100, 8},    {1, 100, 8},
                          {0, 100, 8},    {999, 37, 6},   {999, 37, 0},   {4000, 1, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.signal << " samples, " << c.taps << " taps, order " << c.order);
        Owned b(vec(noise(size_t(c.taps), 21))), x(vec(noise(size_t(c.signal), 22)));
        Record rec(c.order > 0 ? dvinitfft(c.order, 64) : nullptr);
        Owned halved(xdvfftfiltmhalfex(rec.get(), b.get(), x.get()));
        ASSERT_NE(halved, nullptr);
        // The length is halved rounding down: 315 samples give 157 points, taken from indices 0 to
        // 312, and index 314 is left out. One sample gives an empty result, and the loop below
        // does not run.
        ASSERT_EQ(halved->length, c.signal / 2);
        // The whole result is made from the same record when there is one. Bit equality needs the
        // same transform length on both sides, since another length would round differently.
        Owned whole(rec ? xdvfftfiltmex(rec.get(), b.get(), x.get()) : xdvfftfiltm(b.get(), x.get(), 0));
        for (long i = 0; i < halved->length; i++) {
            // Comparing bytes is stricter than ==, which would let 0 and -0 pass as equal.
            ASSERT_EQ(std::memcmp(&halved->data[i], &whole->data[2 * i], sizeof(double)), 0) << "point " << 2 * i;
        }
    }
    Owned b(vec(noise(20, 23))), x(vec(noise(100, 24)));
    Owned complexSignal(cvec(noise(100, 25), noise(100, 26)));
    // The halved form takes real signals only; it also refuses a null or an empty filter.
    EXPECT_EQ(xdvfftfiltmhalfex(nullptr, b.get(), complexSignal.get()), nullptr);
    EXPECT_EQ(xdvfftfiltmhalfex(nullptr, nullptr, x.get()), nullptr);
    Owned empty(xdvalloc(0));
    EXPECT_EQ(xdvfftfiltmhalfex(nullptr, empty.get(), x.get()), nullptr);
}

// One filter object used for a run of filterings whose transform lengths
// come and go: each result (written over whatever y held) is the bits of a
// filtering with a record of its own.
TEST(Convolve, ReusedFilterGivesTheBitsOfAFreshOne)
{
    struct Case {
        long taps, signal, fftl;
        int trim;
    };
    // Excitations of a pulse period filtering a 1024-point response, a
    // longer filter than signal, many blocks, an empty signal, and earlier
    // lengths again after others.
    const Case cases[] = {{161, 1024, 512, 1}, {3, 1024, 8, 1},     {161, 1024, 512, 1}, {700, 1024, 2048, 1},
                          {50, 20, 0, 0},      {100, 4000, 0, 0},   {7, 0, 0, 0},        {3, 1024, 8, 0},
                          {161, 1024, 512, 1}, {700, 1024, 2048, 0}};
    // Declared outside the loop so that whatever it keeps from one case is still there in the
    // next; a filter made per case would test nothing about reuse.
    qv::RealFFTFilter filter;
    unsigned seed = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.taps << " taps, " << c.signal << " samples, fftl " << c.fftl
                                        << ", trim " << c.trim);
        // New seeds for each case mean that even repeated lengths come with other taps, so a
        // result computed from an earlier case's filter would differ.
        const Vec b = noise(size_t(c.taps), seed++), x = noise(size_t(c.signal), seed++);
        Owned fresh(_xdvfftfilt(vec(b).get(), vec(x).get(), c.fftl, c.trim));
        ASSERT_NE(fresh, nullptr);
        // The NaN fill exposes any point that run leaves unwritten or adds to. The size of y is
        // also what tells run whether to trim, as it gets no flag: 161 taps on 1024 samples give
        // 1024 points trimmed, and 700 taps untrimmed give 1723.
        Vec y(size_t(fresh->length), std::nan(""));
        ASSERT_TRUE(filter.run(b, x, c.fftl, y));
        ASSERT_EQ(std::memcmp(y.data(), fresh->data, y.size() * sizeof(double)), 0);
    }
    Vec y(4, 5.0);
    // An empty filter is refused with false, and y keeps its old values.
    EXPECT_FALSE(filter.run({}, noise(4, 1), 0, y));
    EXPECT_EQ(y, Vec(4, 5.0));
}

TEST(Convolve, EmptySignal)
{
    Owned b(vec({1, 2, 3})), x(xdvalloc(0));
    Owned y(xdvfftfilt(b.get(), x.get(), 0));
    // The full length formula still holds for no samples: 0 + 3 - 1 = 2 points, both zero. The
    // trimmed form has the signal's length, 0.
    EXPECT_EQ(re(y.get()), Vec(2, 0.0));
    y.reset(xdvfftfiltm(b.get(), x.get(), 0));
    EXPECT_EQ(y->length, 0);
}

TEST(Convolve, ComplexOperandsGiveComplexResults)
{
    Owned real(vec(noise(300, 8)));
    Owned complexFilter(cvec(noise(20, 9), noise(20, 10)));
    Owned complexSignal(cvec(noise(300, 11), noise(300, 12)));
    Owned realFilter(vec(noise(20, 13)));
    // The pointers are borrowed from the Owned objects above, which must outlive the loop.
    struct Case {
        const char *name;
        qvDVector b, x;
    };
    for (const Case &c : {Case{"complex filter", complexFilter.get(), real.get()},
                          Case{"complex signal", realFilter.get(), complexSignal.get()},
                          Case{"both", complexFilter.get(), complexSignal.get()}}) {
        SCOPED_TRACE(c.name);
        Owned direct(xdvconv(c.b, c.x));
        Owned y(xdvfftfilt(c.b, c.x, 0));
        // One complex operand is enough to give the result an imaginary part; the last check of
        // the test is the counterpart with both operands real.
        ASSERT_NE(y->imag, nullptr);
        expectNear(re(y.get()), re(direct.get()), 1e-12);
        expectNear(im(y.get()), im(direct.get()), 1e-12);
    }
    Owned y(xdvfftfilt(realFilter.get(), real.get(), 0));
    EXPECT_EQ(y->imag, nullptr);
}

class ConvolveFile : public testing::Test {
protected:
    // The process id and the test name keep runs at the same time, and tests within one run, out
    // of each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("qv_convfile_" + std::to_string(::getpid()) + "_" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const char *name) const { return (dir / name).string(); }

    // Writes the low byte first, or the high byte first with swap. Shifts rather than a memory
    // copy make the file's byte order independent of the host.
    void write(const char *name, const std::vector<int16_t> &samples, bool swap = false) const
    {
        std::ofstream out(path(name), std::ios::binary);
        for (int16_t s : samples) {
            // Going through unsigned gives the two's complement bits: -3 becomes 0xFFFD, written
            // as FD FF, or FF FD with swap.
            const auto u = uint16_t(s);
            const char bytes[2] = {char(swap ? u >> 8 : u & 0xff), char(swap ? u & 0xff : u >> 8)};
            out.write(bytes, 2);
        }
    }

    // The inverse of write. A file that can't be opened gives an empty vector, and an odd byte at
    // the end is dropped because the read of a pair fails.
    std::vector<int16_t> read(const char *name, bool swap = false) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::vector<int16_t> samples;
        // Unsigned bytes keep a low byte such as FD from being sign-extended and spoiling the high
        // byte when the two are combined.
        unsigned char bytes[2];
        while (in.read(reinterpret_cast<char *>(bytes), 2)) {
            samples.push_back(int16_t(swap ? bytes[0] << 8 | bytes[1] : bytes[1] << 8 | bytes[0]));
        }
        return samples;
    }
};

TEST_F(ConvolveFile, ConvolvesSamples)
{
    write("x", {1, 2, -3, 100});
    write("h", {2, 1});
    ASSERT_EQ(convfile(path("x").c_str(), path("h").c_str(), 0, path("y").c_str(), 0, 0), 1);
    // Point by point: 2, 4 + 1, -6 + 2, 200 - 3 and 100. A last argument of 0 leaves these sums
    // unscaled.
    EXPECT_EQ(read("y"), (std::vector<int16_t>{2, 5, -4, 197, 100}));
    ASSERT_EQ(convfile(path("x").c_str(), path("h").c_str(), 0, path("y").c_str(), 0, 0.5), 1);
    // Half of each sum, where 2.5 becomes 3 and 98.5 becomes 99: positive halves round up, not to
    // the even neighbour.
    EXPECT_EQ(read("y"), (std::vector<int16_t>{1, 3, -2, 99, 50}));

    write("xs", {1, 2, -3, 100}, true);
    write("hs", {2, 1}, true);
    // The flags after the input names and after the output name are 1 here, to go with
    // byte-swapped files on both sides; the sums must come out as before.
    ASSERT_EQ(convfile(path("xs").c_str(), path("hs").c_str(), 1, path("ys").c_str(), 1, 0), 1);
    EXPECT_EQ(read("ys", true), (std::vector<int16_t>{2, 5, -4, 197, 100}));
}

TEST_F(ConvolveFile, MissingFilesCloseWhatWasOpened)
{
    write("x", {1, 2});
    write("h", {1});
    // The sanitizer's leak check finds a stream left open.
    EXPECT_EQ(convfile(path("x").c_str(), path("none").c_str(), 0, path("y").c_str(), 0, 0), 0);
    // The inputs exist, but the output can't be created in a directory that doesn't exist.
    EXPECT_EQ(convfile(path("x").c_str(), path("h").c_str(), 0, path("no/such/dir/y").c_str(), 0, 0), 0);
    EXPECT_EQ(convfile(path("none").c_str(), path("h").c_str(), 0, path("y").c_str(), 0, 0), 0);
    // A missing input must be noticed before the output is created, so neither failed call that
    // named y leaves a file behind.
    EXPECT_FALSE(std::filesystem::exists(path("y")));
}

} // namespace
