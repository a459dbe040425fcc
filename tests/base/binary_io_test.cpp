/*
 * Checks that numeric arrays keep their values on the way to a binary file and back, across sample
 * widths, byte orders, weights, bit depths and G.711 codes, and also checks array shifts,
 * interleaving and file positioning. The I/O tests usually fill a scratch stream, look at its raw
 * bytes, then read it back and compare. One file position serves both directions, so a rewind must
 * stand between writing and reading, and reads must follow the order, width and swap flag of the
 * writes. Return values count elements, with -1 for a refused bit depth. The raw-item expectations
 * need a little-endian host.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "tests/support/base_test_util.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A scratch binary stream in memory-backed temporary storage.
class Stream {
  public:
    // tmpfile opens for both writing and reading, and the file disappears when the destructor
    // closes it. Copying is deleted because two owners would close the same FILE twice.
    Stream() : fp_(tmpfile()) {}
    explicit Stream(const Bytes &bytes) : Stream()
    {
        fwrite(bytes.data(), 1, bytes.size(), fp_);
        // Puts the position back at byte 0, so the first read sees the start of the given bytes
        // instead of end of file.
        rewind(fp_);
    }
    ~Stream() { fclose(fp_); }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    FILE *fp() const { return fp_; }
    // Collects the whole file whatever the current position is, and leaves the position at byte 0.
    // Callers rely on that and read straight afterwards without a rewind of their own; a write at
    // that point would overwrite the file from its start.
    Bytes bytes() const
    {
        // C requires a flush or a reposition between output and input on the same stream.
        fflush(fp_);
        rewind(fp_);
        Bytes all;
        // c is an int so that a data byte of 0xFF (255) stays distinct from EOF; stored in a char,
        // it could end the loop early.
        for (int c; (c = fgetc(fp_)) != EOF;) all.push_back(static_cast<unsigned char>(c));
        rewind(fp_);
        return all;
    }

  private:
    FILE *fp_;
};

// Writes with one function, checks the bytes on file in both orders, and
// reads the values back with the other.
template <class W, class R, class T, class U = T>
void expectRoundTrip(W write, R read, const std::vector<T> &values, const Bytes &littleEndianFirst,
                     const std::vector<U> &expected)
{
    // swap is 0 for little-endian bytes on file and 1 for the reverse. A fresh stream per pass
    // keeps the byte counts separate.
    for (int swap : {0, 1}) {
        SCOPED_TRACE(swap ? "big-endian" : "little-endian");
        Stream stream;
        ASSERT_EQ(write(values.data(), static_cast<long>(values.size()), swap, stream.fp()),
                  static_cast<long>(values.size()));
        const Bytes bytes = stream.bytes();
        // The expected bytes describe just the first value, and their count doubles as the element
        // width on file: {3, 2, 1} means 3 bytes per element, so four values must take 12.
        const size_t width = littleEndianFirst.size();
        ASSERT_EQ(bytes.size(), width * values.size());
        Bytes first(bytes.begin(), bytes.begin() + static_cast<long>(width));
        // Reversing within one element gives the swapped layout: {3, 2, 1} becomes {1, 2, 3}.
        // Later elements are checked through the values read back.
        if (swap) std::reverse(first.begin(), first.end());
        EXPECT_EQ(first, littleEndianFirst);

        // Asks for two elements more than the file holds. The return value must still be the
        // number stored, and the filler 7 in the two extra places must turn into 0, which shows
        // that a short read clears its tail.
        std::vector<U> back(expected.size() + 2, U{7});
        EXPECT_EQ(read(back.data(), static_cast<long>(back.size()), swap, stream.fp()),
                  static_cast<long>(values.size()));
        for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(back[i], expected[i]) << "element " << i;
        EXPECT_EQ(back[expected.size()], U{0});
        EXPECT_EQ(back[expected.size() + 1], U{0});
    }
}

// Overload for values that come back unchanged. Its function pointer types tie the writer, the
// reader and the vector to one element type T; the general form above lets the expected values
// differ from those written.
template <class T>
void expectRoundTrip(long (*write)(const T *, long, int, FILE *), long (*read)(T *, long, int, FILE *),
                     const std::vector<T> &values, const Bytes &littleEndianFirst)
{
    expectRoundTrip(write, read, values, littleEndianFirst, values);
}

} // namespace

TEST(BinaryIo, EveryWidthRoundTripsInBothByteOrders)
{
    // The first value has distinct bytes so that a wrong order shows; the others cover negatives
    // and the ends of the range.
    expectRoundTrip(qvFWriteShort, qvFReadShort, std::vector<short>{0x0102, -2, 32767, -32768}, {0x02, 0x01});
    expectRoundTrip(qvFWriteInt, qvFReadInt, std::vector<int>{0x01020304, -5, INT32_MIN}, {4, 3, 2, 1});
    expectRoundTrip(qvFWriteLong64, qvFReadLong64, std::vector<int64_t>{0x0102030405060708, -1},
                    {8, 7, 6, 5, 4, 3, 2, 1});
    expectRoundTrip(qvFWriteULong64, qvFReadULong64, std::vector<uint64_t>{0xFF00000000000001u}, {1, 0, 0, 0, 0, 0, 0, 0xFF});
    // 1.0f has the bit pattern 0x3F800000, hence 00 00 80 3F with the low byte first. The double
    // 1.0 below is 0x3FF0000000000000.
    expectRoundTrip(qvFWriteFloat, qvFReadFloat, std::vector<float>{1.0f, -0.5f, 3e38f}, {0, 0, 0x80, 0x3F});
    expectRoundTrip(qvFWriteDouble, qvFReadDouble, std::vector<double>{1.0, -1e300, 0.1},
                    {0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    // -8388608 and 8388607 are the ends of the signed 24-bit range. -1 is stored as FF FF FF, so
    // the reader has to extend bit 23 into the upper byte to get it back.
    expectRoundTrip(qvFWriteLong24, qvFReadLong24, std::vector<int32_t>{0x010203, -1, -8388608, 8388607}, {3, 2, 1});
    // 0x800000 has bit 23 set and must come back positive here, unlike in the signed reader.
    expectRoundTrip(qvFWriteULong24, qvFReadULong24, std::vector<uint32_t>{0xFFFFFF, 0x800000}, {0xFF, 0xFF, 0xFF});
}

TEST(BinaryIo, LongsAreStoredAs32BitValues)
{
    // A 64-bit long keeps 32 bits on file: written values lose their upper
    // half and read values are sign-extended (zero-extended when unsigned).
    const std::vector<long> longs{-3, 0x7FFFFFFF, 0x123456789};
    const std::vector<long> keptLongs{-3, 0x7FFFFFFF, 0x23456789};
    expectRoundTrip(qvFWriteLong, qvFReadLong, longs, {0xFD, 0xFF, 0xFF, 0xFF}, keptLongs);
    expectRoundTrip(qvFWriteLong32, qvFReadLong32, longs, {0xFD, 0xFF, 0xFF, 0xFF}, keptLongs);
    const std::vector<unsigned long> ulongs{0xFFFFFFFFul, 1};
    // 0xFFFFFFFF has bit 31 set: sign extension into a 64-bit long would return a far larger
    // number than the one written.
    expectRoundTrip(qvFWriteULong, qvFReadULong, ulongs, {0xFF, 0xFF, 0xFF, 0xFF}, ulongs);
    expectRoundTrip(qvFWriteULong32, qvFReadULong32, ulongs, {0xFF, 0xFF, 0xFF, 0xFF}, ulongs);
}

TEST(BinaryIo, RawItemsUseTheHostOrder)
{
    Stream stream;
    const int16_t s16[] = {0x0102};
    const uint16_t u16[] = {0xFFFE};
    const int32_t s32[] = {0x01020304};
    const uint32_t u32[] = {0xFFFFFFFE};
    const int8_t s8[] = {-1, 2};
    EXPECT_EQ(qvFWriteInt16Raw(s16, 1, stream.fp()), 1);
    EXPECT_EQ(qvFWriteUInt16Raw(u16, 1, stream.fp()), 1);
    EXPECT_EQ(qvFWriteInt32Raw(s32, 1, stream.fp()), 1);
    EXPECT_EQ(qvFWriteUInt32Raw(u32, 1, stream.fp()), 1);
    EXPECT_EQ(qvFWriteInt8Raw(s8, 2, stream.fp()), 2);
    EXPECT_EQ(qvFWriteBytes("ab", 2, stream.fp()), 2);
    // The items lie back to back with no padding: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. This call also
    // rewinds, so the reads below start at the first item and must keep the order of the writes.
    EXPECT_EQ(stream.bytes(), (Bytes{2, 1, 0xFE, 0xFF, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 2, 'a', 'b'}));

    int16_t r16[2] = {9, 9};
    uint16_t ru16 = 0;
    int32_t r32 = 0;
    uint32_t ru32 = 0;
    int8_t r8[3] = {9, 9, 9};
    EXPECT_EQ(qvFReadInt16Raw(r16, 1, stream.fp()), 1);
    EXPECT_EQ(qvFReadUInt16Raw(&ru16, 1, stream.fp()), 1);
    EXPECT_EQ(qvFReadInt32Raw(&r32, 1, stream.fp()), 1);
    EXPECT_EQ(qvFReadUInt32Raw(&ru32, 1, stream.fp()), 1);
    EXPECT_EQ(qvFReadInt8Raw(r8, 2, stream.fp()), 2);
    EXPECT_EQ(r16[0], 0x0102);
    EXPECT_EQ(ru16, 0xFFFE);
    EXPECT_EQ(r32, 0x01020304);
    EXPECT_EQ(ru32, 0xFFFFFFFEu);
    EXPECT_EQ(r8[0], -1);
    EXPECT_EQ(r8[1], 2);
    // The byte readers leave the rest of the array alone.
    char text[4] = {'x', 'x', 'x', 'x'};
    // Two bytes are left, so a request for four returns 2. Unlike the readers that clear their
    // tail, this one must keep the 'x' at index 2.
    EXPECT_EQ(qvFReadBytes(text, 4, stream.fp()), 2);
    EXPECT_EQ(text[1], 'b');
    EXPECT_EQ(text[2], 'x');
}

TEST(BinaryIo, PackedTwentyFourBitValues)
{
    Stream ones(Bytes{0xFF, 0xFF, 0xFF});
    int32_t signedValue = 0;
    EXPECT_EQ(qvFReadLong24(&signedValue, 1, 0, ones.fp()), 1);
    EXPECT_EQ(signedValue, -1);
    // Reads the same three bytes again, so the difference between -1 and 16777215 comes from the
    // reader alone.
    rewind(ones.fp());
    uint32_t unsignedValue = 0;
    EXPECT_EQ(qvFReadULong24(&unsignedValue, 1, 0, ones.fp()), 1);
    EXPECT_EQ(unsignedValue, 16777215u);

    // With swap set, the first byte on file is the most significant, so 1, 2, 3 means 0x010203 =
    // 66051.
    Stream counting(Bytes{1, 2, 3});
    EXPECT_EQ(qvFReadLong24(&signedValue, 1, 1, counting.fp()), 1);
    EXPECT_EQ(signedValue, 1 * 65536 + 2 * 256 + 3);

    // Bits above 23 are dropped on the way out.
    Stream written;
    const int32_t wide[] = {0x7F010203};
    qvFWriteLong24(wide, 1, 0, written.fp());
    EXPECT_EQ(written.bytes(), (Bytes{3, 2, 1}));
}

TEST(BinaryIo, ShortReadsZeroTheTailAndEmptyReadsFollowTheirStyle)
{
    // Six bytes hold three shorts. The request for five returns 3 and clears the last two places.
    Stream three(Bytes{1, 0, 2, 0, 3, 0});
    short shorts[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(qvFReadShort(shorts, 5, 0, three.fp()), 3);
    EXPECT_EQ(std::vector<short>(shorts, shorts + 5), (std::vector<short>{1, 2, 3, 0, 0}));

    Stream empty;
    short untouched[2] = {9, 9};
    // When nothing at all is read, this reader leaves the array alone instead of clearing it, so a
    // caller has to look at the count before using the contents.
    EXPECT_EQ(qvFReadShort(untouched, 2, 0, empty.fp()), 0);
    EXPECT_EQ(untouched[0], 9);
    EXPECT_EQ(untouched[1], 9);
    double doubles[2] = {9, 9};
    EXPECT_EQ(qvFReadShortToDouble(doubles, 2, 0, empty.fp()), 0);
    EXPECT_EQ(doubles[0], 9);

    // qvFReadLong32 and the long24 readers zero-fill even when nothing was read.
    long longs[3] = {9, 9, 9};
    EXPECT_EQ(qvFReadLong32(longs, 3, 0, empty.fp()), 0);
    EXPECT_EQ(std::vector<long>(longs, longs + 3), (std::vector<long>{0, 0, 0}));
    int32_t packed[2] = {9, 9};
    EXPECT_EQ(qvFReadLong24(packed, 2, 0, empty.fp()), 0);
    EXPECT_EQ(packed[1], 0);

    Stream two(Bytes{0xFF, 0xFF, 5, 0});
    double four[4] = {9, 9, 9, 9};
    // FF FF is -1 and 05 00 is 5. The count is 2 and the remaining two doubles are cleared, the
    // same rule as for the short reader.
    EXPECT_EQ(qvFReadShortToDouble(four, 4, 0, two.fp()), 2);
    EXPECT_EQ(std::vector<double>(four, four + 4), (std::vector<double>{-1, 5, 0, 0}));

    // An incomplete element is not a value and does not scribble on the array.
    Stream half(Bytes{0xAB});
    short kept = 0x1234;
    EXPECT_EQ(qvFReadShort(&kept, 1, 0, half.fp()), 0);
    EXPECT_EQ(kept, 0x1234);
    // Nine bytes are two complete 32-bit values, 1 and 0, plus one stray byte. The count is
    // therefore 2, and the 0 in the second place is data from the file, not filler.
    Stream oneAndAHalf(Bytes{1, 0, 0, 0, 0, 0, 0, 0, 7});
    double pair[2] = {9, 9};
    EXPECT_EQ(qvFReadLong32ToDouble(pair, 2, 0, oneAndAHalf.fp()), 2);
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 0);
}

TEST(BinaryIo, SamplesWidenToDoublesWithTheirWeight)
{
    Stream stream;
    const short s[] = {-4, 8};
    const int32_t i24[] = {-8388608};
    // Multiplied by -1 this gives 2147483648, one more than a signed 32-bit integer can hold, so
    // the product has to be formed in double.
    const long i32[] = {-2147483648L};
    const float f[] = {0.25f};
    for (int swap : {0, 1}) {
        SCOPED_TRACE(swap);
        // Both passes write the same 4 + 3 + 4 + 4 = 15 bytes, so the second pass replaces the
        // first completely and no stale bytes remain.
        rewind(stream.fp());
        qvFWriteShort(s, 2, swap, stream.fp());
        qvFWriteLong24(i24, 1, swap, stream.fp());
        qvFWriteLong32(i32, 1, swap, stream.fp());
        qvFWriteFloat(f, 1, swap, stream.fp());
        rewind(stream.fp());
        double d[6] = {};
        // Four sample formats follow one another in the stream, so these calls must match the
        // writes in order, count and swap flag. The weight multiplies the raw sample: -4 * 0.5 =
        // -2 and 8 * 0.5 = 4.
        EXPECT_EQ(qvFReadShortToDoubleWeighted(d, 2, 0.5, swap, stream.fp()), 2);
        EXPECT_EQ(qvFReadLong24ToDoubleWeighted(d + 2, 1, 2.0, swap, stream.fp()), 1);
        EXPECT_EQ(qvFReadLongToDoubleWeighted(d + 3, 1, -1.0, swap, stream.fp()), 1);
        EXPECT_EQ(qvFReadFloatToDoubleWeighted(d + 4, 1, 4.0, swap, stream.fp()), 1);
        EXPECT_EQ(std::vector<double>(d, d + 5), (std::vector<double>{-2, 4, -16777216, 2147483648.0, 1}));
    }
}

TEST(BinaryIo, WeightedFloatsAndDoubles)
{
    Stream stream;
    const float f[] = {1.5f, -2.0f};
    // The weight is applied on the way out: 1.5 * 2 = 3 and -2 * 2 = -4 are what the file holds.
    EXPECT_EQ(qvFWriteFloatWeighted(f, 2, 2.0f, 0, stream.fp()), 2);
    const double d[] = {0.25};
    // Stored in the opposite byte order to the floats before it, which is why its read below
    // passes swap 1. The file holds 0.25 * 4 = 1, and the read weight 0.5 turns that into 0.5.
    EXPECT_EQ(qvFWriteDoubleWeighted(d, 1, 4.0, 1, stream.fp()), 1);
    rewind(stream.fp());
    float fr[2];
    EXPECT_EQ(qvFReadFloat(fr, 2, 0, stream.fp()), 2);
    EXPECT_EQ(fr[0], 3.0f);
    EXPECT_EQ(fr[1], -4.0f);
    double dr = 0;
    EXPECT_EQ(qvFReadDoubleWeighted(&dr, 1, 0.5, 1, stream.fp()), 1);
    EXPECT_EQ(dr, 0.5);
    // Returns to the first float, stored as 3; the read weight 0.5 gives 1.5.
    rewind(stream.fp());
    EXPECT_EQ(qvFReadFloatWeighted(fr, 1, 0.5f, 0, stream.fp()), 1);
    EXPECT_EQ(fr[0], 1.5f);
}

TEST(BinaryIo, DoublesRoundHalfUpWithoutClipping)
{
    Stream stream;
    // Half up means the floor of x + 0.5: 2.5 gives 3, -2.5 gives -2 and -0.4 gives 0. 40000 does
    // not fit a short and keeps its low 16 bits, which read as 40000 - 65536 = -25536.
    const double values[] = {2.5, -2.5, 40000.0, -0.4, 1e300, NAN};
    EXPECT_EQ(qvFWriteDoubleToShort(values, 6, 0, stream.fp()), 6);
    rewind(stream.fp());
    short shorts[6];
    qvFReadShort(shorts, 6, 0, stream.fp());
    EXPECT_EQ(shorts[0], 3);
    EXPECT_EQ(shorts[1], -2);
    EXPECT_EQ(shorts[2], static_cast<short>(40000 - 65536));
    EXPECT_EQ(shorts[3], 0);
    // Values beyond any integer saturate before their low bits are kept; NaN
    // gives 0 (neither is a defined sample).
    EXPECT_EQ(shorts[4], -1);
    EXPECT_EQ(shorts[5], 0);

    Stream wide;
    const double more[] = {8388607.5, -8388608.4};
    // 8388607.5 rounds to 8388608, one past the largest 24-bit value, and its bit pattern 0x800000
    // reads back as -8388608. -8388608.4 rounds to -8388608, which still fits.
    EXPECT_EQ(qvFWriteDoubleToLong24Weighted(more, 2, 1.0, 1, wide.fp()), 2);
    // The weight comes before the rounding: 8388607.5 * 2 is exactly 16777215, whereas rounding
    // first would give 16777216.
    EXPECT_EQ(qvFWriteDoubleToLong32Weighted(more, 1, 2.0, 0, wide.fp()), 1);
    EXPECT_EQ(qvFWriteDoubleToLongWeighted(more, 1, 256.0, 1, wide.fp()), 1);
    // Nothing is rounded to an integer for a float file: 8388607.5 * 0.5 = 4194303.75 fits a float
    // exactly.
    EXPECT_EQ(qvFWriteDoubleToFloatWeighted(more, 1, 0.5, 0, wide.fp()), 1);
    rewind(wide.fp());
    int32_t packed[2];
    // The swap flags of these reads repeat those of the writes, 1, 0, 1, 0. A mismatch would
    // reverse the bytes of a value.
    qvFReadLong24(packed, 2, 1, wide.fp());
    EXPECT_EQ(packed[0], -8388608); // 8388608 wraps in 24 bits
    EXPECT_EQ(packed[1], -8388608);
    long longs[2];
    qvFReadLong32(longs, 1, 0, wide.fp());
    qvFReadLong32(longs + 1, 1, 1, wide.fp());
    EXPECT_EQ(longs[0], 16777215);
    EXPECT_EQ(longs[1], 2147483520); // 8388607.5 * 256 rounds to 2147483520
    float single;
    qvFReadFloat(&single, 1, 0, wide.fp());
    EXPECT_EQ(single, 4194303.75f);
}

TEST(BinaryIo, WideSamplesNarrowToShorts)
{
    // Each input is byte-reversed first when asked; the output stays in host order.
    const int32_t samples[] = {384, -384, 0x7FFF00, 98304};
    for (int swap : {0, 1}) {
        int32_t input[4];
        // The reversal covers the four bytes of the int32_t, also for samples that use 24 bits,
        // because swap here describes the array in memory and not a packed file.
        for (int i = 0; i < 4; i++) input[i] = swap ? static_cast<int32_t>(__builtin_bswap32(samples[i])) : samples[i];
        Stream stream;
        EXPECT_EQ(qvFWriteLong24ToShort(input, 3, swap, stream.fp()), 3);
        EXPECT_EQ(qvFWriteLong32ToShort(input + 3, 1, swap, stream.fp()), 1);
        rewind(stream.fp());
        short shorts[4];
        // Reads with swap 0 in both passes, since the swap flag of the writers does not affect the
        // order of their output.
        qvFReadShort(shorts, 4, 0, stream.fp());
        EXPECT_EQ(shorts[0], 2);      // 1.5 rounds up
        EXPECT_EQ(shorts[1], -1);     // -1.5 rounds up
        EXPECT_EQ(shorts[2], 32767);
        EXPECT_EQ(shorts[3], 2);      // 98304 / 65536 = 1.5
    }
}

TEST(BinaryIo, EightBitSamples)
{
    Stream stream;
    const short s[] = {0, 32767, -1, -32768, 256, -257};
    // The short is divided by 256 with truncation toward zero, and the unsigned form adds 128. So
    // -1 becomes 0 and is stored as 0x80, and -257 becomes -1 and is stored as 0x7F; rounding down
    // would give 0x7F and 0x7E.
    EXPECT_EQ(qvFWriteShortToUInt8(s, 6, stream.fp()), 6);
    EXPECT_EQ(qvFWriteShortToInt8(s, 6, stream.fp()), 6);
    EXPECT_EQ(stream.bytes(), (Bytes{0x80, 0xFF, 0x80, 0x00, 0x81, 0x7F, 0, 0x7F, 0, 0x80, 1, 0xFF}));

    short back[12];
    // Reading multiplies by 256 after taking off the offset, so the low byte of the original is
    // lost: 32767 was stored as 0xFF and returns as 127 * 256 = 32512.
    EXPECT_EQ(qvFReadUInt8ToShort(back, 6, stream.fp()), 6);
    EXPECT_EQ(qvFReadInt8ToShort(back + 6, 6, stream.fp()), 6);
    EXPECT_EQ(std::vector<short>(back, back + 12),
              (std::vector<short>{0, 32512, 0, -32768, 256, -256, 0, 32512, 0, -32768, 256, -256}));
}

TEST(BinaryIo, WritersStopAtTheFirstFailedWriteAndReportWhatWasWritten)
{
    char memory[10];
    FILE *fp = fmemopen(memory, sizeof memory, "w");
    ASSERT_NE(fp, nullptr);
    // Without a buffer, a write that does not fit fails inside the call under test. With one, the
    // bytes would be accepted at first and the failure would surface at a later flush.
    setvbuf(fp, nullptr, _IONBF, 0);
    const double values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 10 bytes hold 3 doubles-as-24-bit samples... and a third of a fourth.
    EXPECT_EQ(qvFWriteDoubleToLong24(values, 8, 0, fp), 3);
    EXPECT_EQ(qvFWriteDoubleToLong24(values, 8, 0, fp), 0);
    fclose(fp);

    Stream readOnly(Bytes{1, 2});
    FILE *in = fopen("/dev/null", "r");
    const short s[] = {1};
    // A stream opened for reading rejects writes. Both swap settings are tried, and each must
    // report 0 elements.
    EXPECT_EQ(qvFWriteShort(s, 1, 0, in), 0);
    EXPECT_EQ(qvFWriteShort(s, 1, 1, in), 0);
    fclose(in);
}

TEST(BinaryIo, NullArraysAndEmptyLengthsDoNothing)
{
    Stream stream(Bytes{1, 2, 3, 4});
    short s[1] = {9};
    EXPECT_EQ(qvFReadShort(nullptr, 1, 0, stream.fp()), 0);
    EXPECT_EQ(qvFReadShort(s, 0, 0, stream.fp()), 0);
    EXPECT_EQ(qvFReadShort(s, -1, 0, stream.fp()), 0);
    EXPECT_EQ(qvFWriteShort(nullptr, 1, 0, stream.fp()), 0);
    // With a supported depth, a null array gives 0, the same as an empty request; -1 is kept for a
    // depth that has no format.
    EXPECT_EQ(qvFWriteDoubleToBitNormalized(nullptr, 1, 1.0, 16, 0, stream.fp()), 0);
    EXPECT_EQ(qvFReadBitToDoubleWeighted(nullptr, 1, 1.0, 16, 0, stream.fp()), 0);
    EXPECT_EQ(s[0], 9);
    // The position is still 0 after these calls, so none of them consumed or wrote a byte.
    EXPECT_EQ(ftell(stream.fp()), 0);
}

TEST(BinaryIo, BitDepthSelectsTheFileFormat)
{
    struct Case {
        int samp_bit;
        size_t bytesPerSample;
    };
    const double values[] = {0.5, -0.25};
    // A depth between two formats takes the lower one: 20 bits are stored in 2 bytes, 31 in 3, 40
    // in 4 and 80 in 8.
    for (Case c : {Case{16, 2}, Case{20, 2}, Case{24, 3}, Case{31, 3}, Case{32, 4}, Case{33, 4}, Case{40, 4},
                   Case{64, 8}, Case{80, 8}}) {
        for (int swap : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.samp_bit << " bits, swap " << swap);
            Stream stream;
            EXPECT_EQ(qvFWriteDoubleToBitNormalized(values, 2, 1.0, c.samp_bit, swap, stream.fp()), 2);
            EXPECT_EQ(stream.bytes().size(), 2 * c.bytesPerSample);
            // One place more than was written, so that the third element shows the cleared tail at
            // each depth. 0.5 and -0.25 are exact in these formats, which allows comparison
            // without a tolerance.
            double back[3] = {9, 9, 9};
            EXPECT_EQ(qvFReadBitToDoubleNormalized(back, 3, 1.0, c.samp_bit, swap, stream.fp()), 2);
            EXPECT_EQ(back[0], 0.5);
            EXPECT_EQ(back[1], -0.25);
            EXPECT_EQ(back[2], 0.0);
        }
    }

    // As 16-bit samples these are -32768 and 16384. Divided by the full scale 32768 they give -1.0
    // and 0.5.
    Stream shorts(Bytes{0x00, 0x80, 0x00, 0x40});
    double d[2];
    EXPECT_EQ(qvFReadBitToDoubleNormalized(d, 2, 1.0, 16, 0, shorts.fp()), 2);
    EXPECT_EQ(d[0], -1.0);
    EXPECT_EQ(d[1], 0.5);
    rewind(shorts.fp());
    // The plain weighted reader does not divide by full scale: 16384 * 2 = 32768.
    EXPECT_EQ(qvFReadBitToDoubleWeighted(d, 2, 2.0, 16, 0, shorts.fp()), 2);
    EXPECT_EQ(d[1], 32768.0);

    rewind(shorts.fp());
    // Depths below 16 have no format here. The result is -1 and the position stays at 0, so a
    // caller can tell this from a read that found no data.
    EXPECT_EQ(qvFReadBitToDoubleNormalized(d, 2, 1.0, 8, 0, shorts.fp()), -1);
    EXPECT_EQ(ftell(shorts.fp()), 0);
    EXPECT_EQ(qvFWriteDoubleToBitWeighted(d, 2, 1.0, 15, 0, shorts.fp()), -1);
}

TEST(BinaryIo, NormalisedWriterScalesByFullScaleOverWeight)
{
    Stream stream;
    const double values[] = {0.5, -0.25};
    EXPECT_EQ(qvFWriteDoubleToBitNormalized(values, 2, 1.0, 16, 0, stream.fp()), 2);
    EXPECT_EQ(stream.bytes(), (Bytes{0x00, 0x40, 0x00, 0xE0})); // 16384 and -8192

    // Floats and doubles take 1 / weight, and a weight of 0 as 1.
    Stream doubles;
    EXPECT_EQ(qvFWriteDoubleToBitNormalized(values, 2, 0.0, 64, 0, doubles.fp()), 2);
    rewind(doubles.fp());
    double back[2];
    qvFReadDouble(back, 2, 0, doubles.fp());
    EXPECT_EQ(back[0], 0.5);
    EXPECT_EQ(back[1], -0.25);

    // An integer depth cannot put full scale at 0: refused, nothing written.
    Stream refused;
    EXPECT_EQ(qvFWriteDoubleToBitNormalized(values, 2, 0.0, 24, 0, refused.fp()), -1);
    EXPECT_TRUE(refused.bytes().empty());

    // Reading with weight w and writing back with w gives the samples back.
    Stream samples(Bytes{0x01, 0x00, 0x80, 0xFF, 0xFF, 0x7F});
    double read[2];
    EXPECT_EQ(qvFReadBitToDoubleNormalized(read, 2, 3.0, 24, 0, samples.fp()), 2);
    Stream again;
    qvFWriteDoubleToBitNormalized(read, 2, 3.0, 24, 0, again.fp());
    EXPECT_EQ(again.bytes(), samples.bytes());
}

TEST(BinaryIo, ShiftedFrameReadZeroesItsHead)
{
    const short samples[] = {16384, -16384, 8192, 4096};
    Stream stream;
    qvFWriteShort(samples, 4, 0, stream.fp());

    double frame[5] = {9, 9, 9, 9, 9};
    rewind(stream.fp());
    // A shift of -2 clears the first two places and reads three samples into the rest. The result
    // 5 counts the cleared places too, so it is not the number of samples taken from the file.
    EXPECT_EQ(qvFReadBitToDoubleNormalizedShift(frame, 5, -2, 1.0, 16, 0, stream.fp()), 5);
    EXPECT_EQ(std::vector<double>(frame, frame + 5), (std::vector<double>{0, 0, 0.5, -0.5, 0.25}));

    // A shift within the frame reads a whole new frame.
    rewind(stream.fp());
    // A positive shift does not skip samples: the read starts at the current position, so the
    // first value is 0.5 from 16384.
    EXPECT_EQ(qvFReadBitToDoubleNormalizedShift(frame, 3, 2, 1.0, 16, 0, stream.fp()), 3);
    EXPECT_EQ(frame[0], 0.5);

    // A head longer than the frame fills the frame and reads nothing.
    rewind(stream.fp());
    double small[2] = {9, 9};
    double guard = 9;
    // The head of 7 is cut to the frame length 2. The return value is the full frame although the
    // position has not moved.
    EXPECT_EQ(qvFReadBitToDoubleNormalizedShift(small, 2, -7, 1.0, 16, 0, stream.fp()), 2);
    EXPECT_EQ(small[1], 0.0);
    EXPECT_EQ(guard, 9);
    EXPECT_EQ(ftell(stream.fp()), 0);

    EXPECT_EQ(qvFReadBitToDoubleNormalizedShift(frame, 3, -1, 1.0, 8, 0, stream.fp()), -1);
    EXPECT_EQ(qvFReadBitToDoubleNormalizedShift(nullptr, 3, -1, 1.0, 16, 0, stream.fp()), 0);
}

TEST(G711, SingleSamplesMatchTheReferenceCodes)
{
    // A-law inverts alternate bits, so silence is 0xD5 and not 0x80. Mu-law inverts the whole
    // code, so silence is 0xFF and the loudest positive sample is 0x80.
    EXPECT_EQ(qvLinearToALaw(0), 0xD5);
    EXPECT_EQ(qvLinearToULaw(0), 0xFF);
    EXPECT_EQ(qvULawToLinear(0xFF), 0);
    // A-law has no code for zero. The smallest positive code decodes to 8, the middle of its step,
    // so silence does not survive a round trip exactly.
    EXPECT_EQ(qvALawToLinear(0xD5), 8);
    EXPECT_EQ(qvLinearToULaw(32767), 0x80);
    EXPECT_EQ(qvLinearToULaw(-32768), 0x00);
    EXPECT_EQ(qvLinearToALaw(32767), 0xAA);
    EXPECT_EQ(qvLinearToALaw(-32768), 0x2A);
    // The largest mu-law value is 32124, so 32767 comes back 643 lower.
    EXPECT_EQ(qvULawToLinear(0x80), 32124);
    EXPECT_EQ(qvULawToLinear(0x00), -32124);
    EXPECT_EQ(qvALawToLinear(0xAA), 32256);
    EXPECT_EQ(qvALawToLinear(0x2A), -32256);
}

TEST(G711, EveryCodeDecodesToAValueThatEncodesBackToIt)
{
    for (int code = 0; code < 256; code++) {
        const auto c = static_cast<unsigned char>(code);
        EXPECT_EQ(qvLinearToALaw(qvALawToLinear(c)), c) << code;
        // mu-law has two codes for zero; 0x7F decodes to the same 0 as 0xFF.
        if (code != 0x7F) {
            EXPECT_EQ(qvLinearToULaw(qvULawToLinear(c)), c) << code;
        }
    }
    EXPECT_EQ(qvULawToLinear(0x7F), 0);
}

TEST(G711, CompandingKeepsSamplesWithinOneStep)
{
    // Small negative samples stay small (-1 once came back as -248).
    EXPECT_EQ(qvALawToLinear(qvLinearToALaw(-1)), -8);
    EXPECT_EQ(qvALawToLinear(qvLinearToALaw(-8)), -8);
    EXPECT_EQ(qvALawToLinear(qvLinearToALaw(-9)), -8);
    // The step of a segment is 1/16 of its range: the decoded value lies
    // within half a step (A-law) or one step (mu-law) of the sample.
    for (int x = -32768; x <= 32767; x += 7) {
        const int a = qvALawToLinear(qvLinearToALaw(x));
        const int u = qvULawToLinear(qvLinearToULaw(x));
        const int magnitude = std::abs(x);
        // The allowance grows with the sample and never drops below 16: for 1000 it is 1001 / 16 =
        // 62, for -32768 it is 2048, where the A-law value -32256 is off by 512.
        const int step = std::max(16, (magnitude + 1) / 16);
        EXPECT_LE(std::abs(a - x), step) << x;
        EXPECT_LE(std::abs(u - x), step) << x;
    }
}

TEST(G711, LawConversionTablesFollowTheStandard)
{
    // Conversions between the laws go through the tables: check them on
    // codes whose values are equal in both laws and on the table edges.
    EXPECT_EQ(qvALawToULaw(0xD5), 0xFE);
    EXPECT_EQ(qvULawToALaw(0xFF), 0xD5);
    EXPECT_EQ(qvULawToALaw(0x80), 0xAA);
    EXPECT_EQ(qvULawToALaw(0x00), 0x2A);
    EXPECT_EQ(qvALawToULaw(0xAA), 0x80);
    EXPECT_EQ(qvALawToULaw(0x2A), 0x00);
    for (int code = 0; code < 256; code++) {
        // A law conversion keeps the sign and stays near the value.
        const auto a = static_cast<unsigned char>(code);
        const int viaU = qvULawToLinear(qvALawToULaw(a));
        const int direct = qvALawToLinear(a);
        EXPECT_EQ(viaU >= 0, direct >= 0) << code;
        // The limit is an eighth of the value, but at least 32 for the small codes. For 0xAA the
        // values are 32256 and 32124, a difference of 132 against a limit of 4032.
        EXPECT_LE(std::abs(viaU - direct), std::max(32, std::abs(direct) / 8)) << code;
        const int viaA = qvALawToLinear(qvULawToALaw(a));
        const int directU = qvULawToLinear(a);
        EXPECT_LE(std::abs(viaA - directU), std::max(32, std::abs(directU) / 8)) << code;
    }
}

TEST(G711, StreamsOfCodes)
{
    const short samples[] = {0, 1000, -1000, 32767, -32768};
    Stream stream;
    EXPECT_EQ(qvFWriteShortToALaw(samples, 5, stream.fp()), 5);
    EXPECT_EQ(qvFWriteShortToULaw(samples, 5, stream.fp()), 5);
    // Takes a copy of the codes to compare with and rewinds the stream for the reads below.
    const Bytes bytes = stream.bytes();
    ASSERT_EQ(bytes.size(), 10u);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(bytes[i], qvLinearToALaw(samples[i]));
        EXPECT_EQ(bytes[5 + i], qvLinearToULaw(samples[i]));
    }
    short back[6] = {9, 9, 9, 9, 9, 9};
    // Asks for exactly the five A-law codes. A sixth would take the first mu-law code and misalign
    // the next read.
    EXPECT_EQ(qvFReadALawToShort(back, 5, stream.fp()), 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(back[i], qvALawToLinear(bytes[i]));
    // Five codes are left for six places, so the count is 5 and the last place changes from 9 to
    // 0.
    EXPECT_EQ(qvFReadULawToShort(back, 6, stream.fp()), 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(back[i], qvULawToLinear(bytes[5 + i]));
    EXPECT_EQ(back[5], 0);
}

TEST(SampleLayout, ShiftsMoveAndZeroFill)
{
    struct Case {
        long n;
        std::vector<short> expected;
    };
    // A positive n moves samples toward higher indexes and a negative one toward lower, with zeros
    // in the vacated places. Shifts of at least the length, 5 and -4 here, clear the whole array.
    for (const Case &c : {Case{1, {0, 1, 2, 3}}, Case{-2, {3, 4, 0, 0}}, Case{5, {0, 0, 0, 0}}, Case{-4, {0, 0, 0, 0}},
                          Case{0, {1, 2, 3, 4}}}) {
        short s[] = {1, 2, 3, 4};
        qvShiftShort(s, 4, c.n);
        EXPECT_EQ(std::vector<short>(s, s + 4), c.expected) << c.n;
    }
    double d[] = {1, 2, 3};
    qvShiftDouble(d, 3, 2);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{0, 0, 1}));
    float f[] = {1, 2, 3};
    qvShiftFloat(f, 3, -1);
    EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{2, 3, 0}));
    int32_t l[] = {1, 2};
    qvShiftLong(l, 2, 1);
    EXPECT_EQ(l[0], 0);
    EXPECT_EQ(l[1], 1);
    qvShiftLong(nullptr, 2, 1);
}

TEST(SampleLayout, DeinterleaveAndInterleaveAreInverse)
{
    // 7 stereo samples into 6 places: 3 frames.
    const short stereo[] = {10, 20, 11, 21, 12, 22, 13};
    short blocks[6] = {};
    // Each channel gets a block of 6 / 2 = 3 places, which limits the copy to three whole frames.
    // The seventh sample, 13, is half a frame and is left out, so the result is 6.
    EXPECT_EQ(qvDeinterleave(stereo, 7, blocks, 6, 2, sizeof(short)), 6);
    EXPECT_EQ(std::vector<short>(blocks, blocks + 6), (std::vector<short>{10, 11, 12, 20, 21, 22}));
    short back[6] = {};
    EXPECT_EQ(qvInterleave(blocks, 6, back, 6, 2, sizeof(short)), 6);
    EXPECT_EQ(std::vector<short>(back, back + 6), std::vector<short>(stereo, stereo + 6));

    const double three[] = {1, 2, 3, 4, 5, 6};
    double planes[8] = {};
    // The block length comes from the size of the destination, not from the input. Six elements in
    // three channels make two frames, which fill the first six places.
    EXPECT_EQ(qvDeinterleave(three, 6, planes, 8, 3, sizeof(double)), 6);
    // Blocks of 8 / 3 = 2 elements.
    EXPECT_EQ(std::vector<double>(planes, planes + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));

    // Zero channels or a null array give 0 instead of a division by zero or a copy.
    EXPECT_EQ(qvDeinterleave(stereo, 7, blocks, 6, 0, sizeof(short)), 0);
    EXPECT_EQ(qvInterleave(nullptr, 6, back, 6, 2, sizeof(short)), 0);
}

TEST(FilePosition, SkipAndSeek)
{
    Stream stream(Bytes(10, 0));
    fseek(stream.fp(), 1, SEEK_SET);
    // The result is the distance actually moved. From position 1 a skip of -3 stops at the start
    // of the file, hence -1.
    EXPECT_EQ(qvFSkipByte(-3, stream.fp()), -1);
    EXPECT_EQ(ftell(stream.fp()), 0);
    EXPECT_EQ(qvFSkipByte(4, stream.fp()), 4);
    EXPECT_EQ(qvFSkipByte(0, stream.fp()), 0);
    EXPECT_EQ(qvFSkipByte(-2, stream.fp()), -2);
    EXPECT_EQ(ftell(stream.fp()), 2);

    EXPECT_EQ(qvFSeekSet(7, stream.fp()), 0);
    EXPECT_EQ(ftell(stream.fp()), 7);
    // A negative target is refused and the earlier position 7 is kept.
    EXPECT_EQ(qvFSeekSet(-1, stream.fp()), -1);
    EXPECT_EQ(ftell(stream.fp()), 7);

    // A pipe cannot seek: nothing moves.
    FILE *pipe = popen("true", "r");
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(qvFSkipByte(3, pipe), 0);
    pclose(pipe);
}

TEST(FilePosition, FileSizeBehindAHeader)
{
    ScratchDir dir;
    const std::string path = dir / "data.bin";
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    const std::vector<char> bytes(1000, 'x');
    fwrite(bytes.data(), 1, bytes.size(), fp);
    // Closing flushes the buffered bytes; the size is looked up by path below and needs them on
    // disk.
    fclose(fp);
    EXPECT_EQ(qvGetFileSize(path.c_str(), 0), 1000);
    // The second argument is a header length taken off the size: 1000 - 200 = 800. A header longer
    // than the file gives 0 and not -200, and a missing file or null path also gives 0, so 0 alone
    // does not tell these cases apart.
    EXPECT_EQ(qvGetFileSize(path.c_str(), 200), 800);
    EXPECT_EQ(qvGetFileSize(path.c_str(), 1200), 0);
    EXPECT_EQ(qvGetFileSize((dir / "missing").c_str(), 0), 0);
    EXPECT_EQ(qvGetFileSize(nullptr, 0), 0);
}
