/*
 * Checks the pair of functions that put backslashes before chosen characters and take them away
 * again. Tables of cases go through one shared helper that compares the return value and the
 * resulting text, and a final test feeds the encoder's output to the decoder.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/qvBase.h"

namespace {

// The size is the capacity handed to the function, terminator included, and the count is the
// number of backslashes added or removed.
struct EscapeCase {
    const char *text;
    const char *set;
    int size;
    const char *result;
    int count;
};

template <size_t N>
void expectCases(int (*function)(char *, int, const char *, const char *), const EscapeCase (&cases)[N])
{
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " [" + (c.set != nullptr ? c.set : "<null>") + "] " +
                     std::to_string(c.size));
        // The old content makes an empty result meaningful: the function has to write the
        // terminator itself.
        char buf[64] = "junk";
        EXPECT_EQ(function(buf, c.size, c.text, c.set), c.count);
        EXPECT_STREQ(buf, c.result);
    }
}

}  // namespace

TEST(Escape, Encode)
{
    // A pair is never split. Two escaped commas and the terminator need 5 bytes, so size 6 cannot
    // take a third pair, and "ab," at size 4 ends after "ab".
    const EscapeCase cases[] = {
        {"a,b", ",", 64, "a\\,b", 1},
        {"a b\"c", " \"", 64, "a\\ b\\\"c", 2},
        {"a\\b", "\\", 64, "a\\\\b", 1},
        {"plain", ",", 64, "plain", 0},
        {",,,", ",", 6, "\\,\\,", 2},     // stops before a pair that does not fit
        {",,,", ",", 5, "\\,\\,", 2},
        {"ab,", ",", 4, "ab", 0},
        {"abc", ",", 1, "", 0},
    };
    expectCases(qvStrEncodeEscape, cases);
    char buf[8];
    EXPECT_EQ(qvStrEncodeEscape(nullptr, 8, "a", ","), -1);
    EXPECT_EQ(qvStrEncodeEscape(buf, 0, "a", ","), -1);
    EXPECT_EQ(qvStrEncodeEscape(buf, 8, "", ","), -1);
    EXPECT_EQ(qvStrEncodeEscape(buf, 8, "a", ""), -1);
    EXPECT_EQ(qvStrEncodeEscape(buf, 8, "a", nullptr), -1);
}

TEST(Escape, Decode)
{
    // A doubled backslash collapses even if the set lacks it. With an empty set every escaped
    // character loses its backslash, so "\a\b\c" at size 3 gives "ab" and the terminator.
    const EscapeCase cases[] = {
        {"a\\,b", ",", 64, "a,b", 1},
        {"a\\\\b", "", 64, "a\\b", 1},
        {"a\\\\b", nullptr, 64, "a\\b", 1},
        {"a\\xb", ",", 64, "a\\xb", 0},     // only characters of the set lose their backslash
        {"a\\\\,", ",", 64, "a\\,", 1},
        {"end\\", "", 64, "end\\", 0},      // a final backslash stays; nothing past the end is read
        {"\\a\\b\\c", "", 3, "ab", 2},
    };
    expectCases(qvStrDecodeEscape, cases);
    char buf[8];
    EXPECT_EQ(qvStrDecodeEscape(nullptr, 8, "a", ","), -1);
    EXPECT_EQ(qvStrDecodeEscape(buf, -1, "a", ","), -1);
    EXPECT_EQ(qvStrDecodeEscape(buf, 8, "", ","), -1);
}

TEST(Escape, EncodeThenDecodeGivesTheText)
{
    for (const char *text : {"a b,c\\d", "\\\\", "  ", "日本 語"}) {
        SCOPED_TRACE(text);
        char encoded[64];
        char decoded[64];
        // The set includes the backslash itself; otherwise one already in the text could be taken
        // for an escape when decoding. For "a b,c\d" three are inserted, and three are removed
        // again.
        const int inserted = qvStrEncodeEscape(encoded, sizeof encoded, text, " ,\\");
        EXPECT_EQ(qvStrDecodeEscape(decoded, sizeof decoded, encoded, " ,\\"), inserted);
        EXPECT_STREQ(decoded, text);
    }
}
