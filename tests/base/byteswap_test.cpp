/*
 * Checks in-place byte reversal of arrays, one typed function per element type plus one that takes
 * the element size, and then the helpers that read, write, add to and seek by a 64-bit value whose
 * stored bytes may be reversed. Most tests swap literals and compare the result with hand-reversed
 * ones. The float and double cases start from raw bytes and expect a little-endian host. A last
 * test covers sleeping and the process id.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "base/qvFile.h"

namespace {

template <class T>
T fromBytes(std::initializer_list<unsigned char> bytes)
{
    // The list must hold at least sizeof(T) bytes, since memcpy reads that many whatever its
    // length.
    T value;
    memcpy(&value, bytes.begin(), sizeof value);
    return value;
}

} // namespace

TEST(ByteSwap, ReversesEachElement)
{
    short shorts[] = {0x0102, static_cast<short>(0xFF00)};
    qvSwapShort(shorts, 2);
    EXPECT_EQ(shorts[0], 0x0201);
    EXPECT_EQ(shorts[1], 0x00FF);

    int ints[] = {0x01020304};
    qvSwapInt(ints, 1);
    EXPECT_EQ(ints[0], 0x04030201);

    int64_t wide[] = {0x0102030405060708, 1};
    qvSwapInt64(wide, 2);
    EXPECT_EQ(wide[0], 0x0807060504030201);
    EXPECT_EQ(wide[1], 0x0100000000000000);
    // A second reversal restores the input, so this also shows that both functions reverse the
    // same eight bytes.
    qvSwapLong64(wide, 2);
    EXPECT_EQ(wide[0], 0x0102030405060708);
    uint64_t uwide[] = {0xFF};
    qvSwapULong64(uwide, 1);
    EXPECT_EQ(uwide[0], 0xFF00000000000000u);

    float floats[] = {fromBytes<float>({0x00, 0x00, 0x80, 0x3F})}; // 1.0f
    qvSwapFloat(floats, 1);
    // The reversed pattern is no longer 1.0f, so the raw bytes are compared until the second swap
    // restores the number.
    EXPECT_EQ(memcmp(floats, "\x3F\x80\x00\x00", 4), 0);
    qvSwapFloat(floats, 1);
    EXPECT_EQ(floats[0], 1.0f);

    double doubles[] = {fromBytes<double>({0x3F, 0xF0, 0, 0, 0, 0, 0, 0})};
    qvSwapDouble(doubles, 1);
    EXPECT_EQ(doubles[0], 1.0);
}

TEST(ByteSwap, LongsSwapTheir32BitFileValue)
{
    // A long holds a 32-bit file value; 64-bit longs extend the reversed value.
    long longs[] = {0x01020304, 0xFF, -2};
    qvSwapLong(longs, 3);
    EXPECT_EQ(longs[0], 0x04030201);
    // 0xFF reversed within 32 bits is 0xFF000000, which is negative as int32_t, so a 64-bit long
    // receives its sign extension. The unsigned variant below keeps the upper half zero.
    EXPECT_EQ(longs[1], static_cast<long>(static_cast<int32_t>(0xFF000000u)));
    EXPECT_EQ(longs[2], static_cast<long>(static_cast<int32_t>(0xFEFFFFFFu)));
    unsigned long ulongs[] = {0xFF};
    qvSwapULong(ulongs, 1);
    EXPECT_EQ(ulongs[0], 0xFF000000ul);
}

TEST(ByteSwap, BytesOfAnySize)
{
    struct Case {
        int size;
        const char *before;
        const char *after;
    };
    const Case cases[] = {
        {1, "abcdef", "abcdef"},
        {2, "abcdef", "badcfe"},
        {3, "abcdef", "cbafed"},
        {6, "abcdef", "fedcba"},
    };
    for (const Case &c : cases) {
        char buf[7];
        strcpy(buf, c.before);
        // The count is in elements, not bytes: size 3 gives two elements, so "abc" and "def" turn
        // separately into "cbafed".
        qvSwapBytes(buf, 6 / c.size, c.size);
        EXPECT_STREQ(buf, c.after) << "size " << c.size;
    }
    char sixteen[17] = "0123456789abcdef";
    qvSwapBytes(sixteen, 1, 16);
    EXPECT_STREQ(sixteen, "fedcba9876543210");
}

TEST(ByteSwap, NullOrEmptyDoNothing)
{
    qvSwapShort(nullptr, 4);
    qvSwapLong(nullptr, 4);
    qvSwapBytes(nullptr, 4, 2);
    short one[] = {0x0102};
    qvSwapShort(one, 0);
    qvSwapShort(one, -1);
    EXPECT_EQ(one[0], 0x0102);
}

TEST(Int64Swapped, GetSetAdd)
{
    for (int swap : {0, 1}) {
        int64_t stored = 0;
        qvSetInt64Swapped(0x0000000100000000, &stored, swap);
        EXPECT_EQ(stored, swap ? 0x0000000001000000 : 0x0000000100000000);
        EXPECT_EQ(qvGetInt64Swapped(&stored, swap), 0x0000000100000000);
        // Subtracting 1 from 0x100000000 borrows across the 32-bit halves, leaving 0xFFFFFFFF. The
        // return value is the stored form, so with swap set it is still byte-reversed.
        const int64_t returned = qvAddInt64Swapped(&stored, -1, swap);
        EXPECT_EQ(returned, stored);
        EXPECT_EQ(qvGetInt64Swapped(&stored, swap), 0x00000000FFFFFFFF);
    }
}

TEST(Int64Swapped, SeeksFileBeyond32Bits)
{
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_GE(fputs("0123456789", file), 0);
    for (int swap : {0, 1}) {
        int64_t stored = 0;
        qvSetInt64Swapped(7, &stored, swap);
        EXPECT_EQ(qvFSeekInt64Swapped(file, &stored, swap, SEEK_SET), 0);
        EXPECT_EQ(qvFTell64(file), 7);
        EXPECT_EQ(fgetc(file), '7');
    }
    EXPECT_EQ(qvFSeekOffset64(file, -3, SEEK_END), 0);
    EXPECT_EQ(fgetc(file), '7');
    // Seeking past the end of a ten-byte file is allowed and writes nothing, so an offset above 32
    // bits needs no large file.
    const int64_t far = int64_t{5} << 32;
    EXPECT_EQ(qvFSeek64(file, far, SEEK_SET), 0);
    EXPECT_EQ(qvFTell64(file), far);
    fclose(file);
}

TEST(Process, SleepAndId)
{
    EXPECT_EQ(qvMSleep(1), 0);
    EXPECT_EQ(qvMSleep(0), 0);
    EXPECT_EQ(qvSleep(0), 0);
    EXPECT_GT(qvGetProcessId(), 0);
}
