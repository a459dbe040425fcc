/*
 * Runs the string helpers over tables of inputs, covering bounded copying and appending, case
 * folding, allocation, blanks, formatting and length-prefixed strings. A size passed to a bounded
 * function is that of the whole destination including the terminator, and GuardedBuffer shows
 * whether a write went beyond it. Results of the xqv functions that are not null belong to the
 * caller and go back through xqvFree. Many cases concern null arguments, because these functions
 * answer them with a defined result.
 */
#include <cstdarg>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/qvBase.h"

namespace {

// A destination with guard bytes on both sides, to show that bounded
// functions never write outside the size they are given.
struct GuardedBuffer {
    static constexpr int guard = 8;
    static constexpr char fill = '#';
    char bytes[64];

    // The initial text and its terminator must fit in the 56 bytes after the front guard, since
    // strcpy checks nothing. The bytes behind the terminator keep the fill value.
    explicit GuardedBuffer(const char *initial = "")
    {
        memset(bytes, fill, sizeof bytes);
        strcpy(data(), initial);
    }
    char *data() { return bytes + guard; }
    // The offset counts from data(), not from bytes. Everything from there to the end must still
    // be fill, and so must the front guard; an offset of 0 therefore covers the whole array.
    bool untouchedFrom(int offset) const
    {
        for (size_t i = guard + offset; i < sizeof bytes; i++) {
            if (bytes[i] != fill) return false;
        }
        for (int i = 0; i < guard; i++) {
            if (bytes[i] != fill) return false;
        }
        return true;
    }
};

} // namespace

TEST(StrCopy, CutsToSizeAndNeverOverruns)
{
    struct Case {
        int size;
        const char *source;
        const char *expected;
    };
    const Case cases[] = {
        {4, "abcdef", "abc"},
        {7, "abcdef", "abcdef"},
        {6, "abcdef", "abcde"},
        {1, "abcdef", ""},
        {8, "", ""},
        {8, nullptr, ""},
    };
    for (const Case &c : cases) {
        GuardedBuffer buf;
        // The constructor has put a terminator here. Overwriting it proves that qvStrCopy writes
        // its own, even for size 1 or a null source.
        buf.data()[0] = GuardedBuffer::fill;
        EXPECT_EQ(qvStrCopy(buf.data(), c.size, c.source), buf.data());
        EXPECT_STREQ(buf.data(), c.expected) << "size " << c.size;
        EXPECT_TRUE(buf.untouchedFrom(c.size)) << "size " << c.size;
    }
}

TEST(StrCopy, RefusesMissingOrEmptyDestination)
{
    GuardedBuffer buf;
    // With the terminator replaced by fill, untouchedFrom(0) can demand that a refused copy
    // changed no byte at all.
    buf.data()[0] = GuardedBuffer::fill;
    EXPECT_EQ(qvStrCopy(buf.data(), 0, "abc"), nullptr);
    EXPECT_EQ(qvStrCopy(buf.data(), -3, "abc"), nullptr);
    EXPECT_TRUE(buf.untouchedFrom(0));
    EXPECT_EQ(qvStrCopy(nullptr, 8, "abc"), nullptr);
}

TEST(StrCat, AppendsWithinSize)
{
    struct Case {
        const char *start;
        int size;
        const char *added;
        const char *expected;
    };
    // The size limits the result, not the added text: "ab" in 4 bytes has room for one more
    // character. A full destination such as "abc" in 4 bytes still counts as success and is
    // returned unchanged.
    const Case cases[] = {
        {"ab", 4, "def", "abd"},
        {"ab", 8, "def", "abdef"},
        {"abc", 4, "def", "abc"},
        {"ab", 8, "", "ab"},
        {"ab", 8, nullptr, "ab"},
        {"", 3, "xyz", "xy"},
    };
    for (const Case &c : cases) {
        GuardedBuffer buf(c.start);
        EXPECT_EQ(qvStrCat(buf.data(), c.size, c.added), buf.data());
        EXPECT_STREQ(buf.data(), c.expected);
        EXPECT_TRUE(buf.untouchedFrom(c.size));
    }
}

TEST(StrCat, FailsWithoutRoomOrString)
{
    // The terminator of "abcd" is at index 4, just outside a size of 4, so the function can't find
    // the end of the string within its limit.
    GuardedBuffer full("abcd");
    EXPECT_EQ(qvStrCat(full.data(), 4, "x"), nullptr); // no terminator within 4 bytes
    EXPECT_STREQ(full.data(), "abcd");
    EXPECT_EQ(qvStrCat(full.data(), 0, "x"), nullptr);
    EXPECT_EQ(qvStrCat(nullptr, 8, "x"), nullptr);
}

TEST(StrCaseCmp, FoldsAsciiCaseOnly)
{
    struct Case {
        const char *a;
        const char *b;
        int n; // -1: qvStrCaseCmp
        int sign;
    };
    // Only the sign is compared here. "abc" sorts before "abcd" because it ends first, and with n
    // = 3 the difference between X and y is never reached. The last pair gives -1 whether char is
    // signed or unsigned.
    const Case cases[] = {
        {"ABC", "abc", -1, 0},
        {"abc", "abd", -1, -1},
        {"abd", "ABC", -1, 1},
        {"abc", "abcd", -1, -1},
        {"Abcd", "aBC", -1, 1},
        {"", "", -1, 0},
        {"abcX", "ABCy", 3, 0},
        {"abcX", "ABCy", 4, -1},
        {"xbc", "Yzz", 0, -1}, // n = 0 still compares the first character
        {"xbc", "Xzz", 0, 0},
        {"\xC4", "\xE4", -1, -1}, // bytes above ASCII are not folded
    };
    for (const Case &c : cases) {
        const int result = c.n < 0 ? qvStrCaseCmp(c.a, c.b) : qvStrNCaseCmp(c.a, c.b, c.n);
        // Reduces a result of any magnitude to -1, 0 or 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b << " n " << c.n;
    }
}

TEST(StrCaseCmp, ResultIsTheDifferenceThere)
{
    EXPECT_EQ(qvStrCaseCmp("aBc", "Abe"), 'c' - 'e');
    // Where one string ends, the bytes themselves are compared, unfolded.
    EXPECT_EQ(qvStrCaseCmp("ab", "abC"), -'C');
}

TEST(StrConcat, JoinsIntoNewString)
{
    char *joined = xqvStrConcat("foo", "bar");
    EXPECT_STREQ(joined, "foobar");
    xqvFree(joined);
    // The cast is needed because a bare nullptr and a string literal have different types, from
    // which the list's element type can't be deduced.
    for (const char *first : {static_cast<const char *>(nullptr), ""}) {
        char *copy = xqvStrConcat(first, "bar");
        EXPECT_STREQ(copy, "bar");
        xqvFree(copy);
    }
    // Two nulls give null, not an allocated empty string, so there is nothing to free.
    EXPECT_EQ(xqvStrConcat(nullptr, nullptr), nullptr);
}

TEST(StrClone, OrNullVariants)
{
    EXPECT_EQ(xqvStrCloneOrNull(nullptr), nullptr);
    EXPECT_EQ(xqvStrDupOrNull(nullptr), nullptr);
    char *copy = xqvStrDupOrNull("text");
    EXPECT_STREQ(copy, "text");
    xqvFree(copy);
}

TEST(Blanks, SkipAndTest)
{
    EXPECT_STREQ(qvSkipBlanks(" \t x y"), "x y");
    EXPECT_STREQ(qvSkipBlanks("x"), "x");
    EXPECT_EQ(qvSkipBlanks(static_cast<const char *>(nullptr)), nullptr);
    struct Case {
        const char *text;
        int blank;
    };
    // A blank string needs at least one blank: empty and null text give 0. Blanks and tabs count,
    // a newline does not.
    const Case cases[] = {{" \t ", 1}, {" ", 1}, {"", 0}, {nullptr, 0}, {" x ", 0}, {"\n", 0}};
    for (const Case &c : cases) EXPECT_EQ(qvIsBlankString(c.text), c.blank);
}

namespace {

// The numbers count parameters from 1: the format is the third and its first argument the fourth.
int formatInto(char *buf, int size, const char *format, ...) QV_PRINTF_LIKE(3, 4);
// Packs its variable arguments into the va_list that qvVSPrintf takes, and releases it before
// returning the length.
int formatInto(char *buf, int size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = qvVSPrintf(buf, size, format, args);
    va_end(args);
    return length;
}

} // namespace

TEST(VSPrintf, FormatsAndCuts)
{
    GuardedBuffer buf;
    EXPECT_EQ(formatInto(buf.data(), 16, "%d-%s", 42, "x"), 4);
    EXPECT_STREQ(buf.data(), "42-x");
    // The result is the number of characters stored, 4, not the 8 that snprintf would report for
    // the uncut text.
    EXPECT_EQ(formatInto(buf.data(), 5, "%s", "abcdefgh"), 4);
    EXPECT_STREQ(buf.data(), "abcd");
    EXPECT_TRUE(buf.untouchedFrom(5));
    EXPECT_EQ(formatInto(nullptr, 5, "x"), -1);
    EXPECT_EQ(formatInto(buf.data(), 0, "x"), -1);
}

TEST(PString, ConvertsBothWays)
{
    // One length byte and up to 255 characters, with no terminator, make 256 bytes the largest
    // such string.
    unsigned char pstring[256];
    char text[300];
    qvCStringToPString("hello", pstring);
    EXPECT_EQ(pstring[0], 5);
    EXPECT_EQ(memcmp(pstring + 1, "hello", 5), 0);
    qvPStringToCString(pstring, text);
    EXPECT_STREQ(text, "hello");

    // 300 characters can't be counted in one byte, so the text is cut to 255.
    const std::string longText(300, 'x');
    qvCStringToPString(longText.c_str(), pstring);
    EXPECT_EQ(pstring[0], 255);

    unsigned char copy[256];
    qvPStringCopy(pstring, copy);
    EXPECT_EQ(memcmp(copy, pstring, 256), 0);

    // Null arguments do nothing.
    qvCStringToPString(nullptr, pstring);
    qvPStringToCString(nullptr, text);
    qvPStringCopy(nullptr, copy);
    qvPStringCat(copy, nullptr);
    EXPECT_EQ(copy[0], 255);
}

TEST(PString, CatStopsAt255)
{
    struct Case {
        size_t first;
        size_t second;
        int length;
    };
    // The length is first + second, held at 255: after 250 characters only 5 of the 10 added ones
    // fit, and after 255 none.
    const Case cases[] = {{250, 10, 255}, {3, 4, 7}, {255, 1, 255}, {0, 255, 255}};
    for (const Case &c : cases) {
        unsigned char dst[256];
        unsigned char src[256];
        memset(dst, '#', sizeof dst);
        qvCStringToPString(std::string(c.first, 'a').c_str(), dst);
        qvCStringToPString(std::string(c.second, 'b').c_str(), src);
        qvPStringCat(dst, src);
        EXPECT_EQ(dst[0], c.length);
        // Just large enough for 255 characters and the terminator.
        char text[256];
        qvPStringToCString(dst, text);
        EXPECT_EQ(std::string(text), std::string(c.first, 'a') + std::string(c.length - c.first, 'b'));
    }
}
