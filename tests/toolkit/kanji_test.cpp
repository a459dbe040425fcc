/*
 * Tests the conversion of Japanese text between encodings by qvConvertKanjiCode, and the encoding
 * read from a locale's name. In these cases code 0 is JIS, 1 EUC-JP, 2 Shift_JIS, 3 Shift_JIS with
 * half-width katakana widened, and 10 UTF-8; 4 and 5 give the results of 0 and 1. An input of -1
 * asks for detection. The converter remembers codes from one call to the next, so the order of
 * calls within a case can matter.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/core/qvKanji.h"

namespace {

// Returns the output up to its terminator; answer, when given, receives the code the converter
// returns.
std::string convert(const std::string &input, int from, int to, int size = 4096, int *answer = nullptr)
{
    // Filled with '#', so the zero that ends the result has to come from the converter. At least
    // one byte, even for size 0.
    std::vector<char> buffer(size > 0 ? size : 1, '#');
    const int code = qvConvertKanjiCode(input.c_str(), buffer.data(), size, from, to);
    if (answer != nullptr) *answer = code;
    return std::string(buffer.data());
}

// "漢字かなカナ ASCII" in each encoding.
const std::string utf8Text = "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA\xE3\x82\xAB\xE3\x83\x8A ASCII";
const std::string sjisText = "\x8A\xBF\x8E\x9A\x82\xA9\x82\xC8\x83\x4A\x83\x69 ASCII";
const std::string eucText = "\xB4\xC1\xBB\xFA\xA4\xAB\xA4\xCA\xA5\xAB\xA5\xCA ASCII";
// ESC $ B switches to two-byte characters and ESC ( B back to ASCII. Between them stand the EUC-JP
// bytes without their high bit: B4 C1 becomes 34 41, "4A".
const std::string jisText = "\x1B$B4A;z$+$J%+%J\x1B(B ASCII";

// "ｶﾞｷﾞﾊﾟﾝｰ" (half-width, with voiced marks) and its full-width form "ガギパンー".
const std::string halfWidth = "\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xB7\xEF\xBE\x9E\xEF\xBE\x8A\xEF\xBE\x9F\xEF\xBE\x9D\xEF\xBD\xB0";
// Each voiced mark joins the letter before it, so eight half-width characters become five.
const std::string fullWidth = "\xE3\x82\xAC\xE3\x82\xAE\xE3\x83\x91\xE3\x83\xB3\xE3\x83\xBC";

TEST(KanjiConvert, EncodesEachCodeAsExpected)
{
    const struct {
        int code;
        const std::string &expected;
    } cases[] = {{0, jisText}, {1, eucText}, {2, sjisText}, {3, sjisText}, {4, jisText}, {5, eucText}};
    for (const auto &c : cases) {
        EXPECT_EQ(convert(utf8Text, 10, c.code), c.expected) << "code " << c.code;
        EXPECT_EQ(convert(c.expected, c.code, 10), utf8Text) << "code " << c.code;
    }
    // These pairs have UTF-8 on neither side.
    EXPECT_EQ(convert(sjisText, 2, 1), eucText);
    EXPECT_EQ(convert(eucText, 1, 0), jisText);
    EXPECT_EQ(convert(jisText, 0, 2), sjisText);
    EXPECT_EQ(convert(jisText, 1, 2), sjisText); // the JIS-or-EUC reader sees the escapes
}

TEST(KanjiConvert, RoundTripsWidenHalfWidthKatakanaWhereTheCodeSaysSo)
{
    const std::vector<std::string> samples = {utf8Text, "plain ASCII, 123", halfWidth, "\xEF\xBD\xB3\xEF\xBE\x9E"};
    for (const std::string &sample : samples) {
        for (int code : {0, 1, 2, 3, 4, 5}) {
            const std::string there = convert(sample, 10, code);
            // What code 3 writes is Shift_JIS, so it is read back as 2.
            const std::string back = convert(there, code == 3 ? 2 : code, 10);
            std::string expected = sample;
            // Only code 2 keeps the half-width form; the other codes widen on the way out, and the
            // way back can't undo that.
            if (code != 2 && sample == halfWidth) expected = fullWidth;
            if (code != 2 && sample == "\xEF\xBD\xB3\xEF\xBE\x9E") expected = "\xE3\x83\xB4"; // ヴ
            EXPECT_EQ(back, expected) << "code " << code << " sample " << sample;
        }
    }
    // Shift_JIS keeps them as single bytes; code 3 widens.
    EXPECT_EQ(convert(halfWidth, 10, 2), "\xB6\xDE\xB7\xDE\xCA\xDF\xDD\xB0");
    // Letter and mark, B6 DE, join into the single two-byte character 83 4B.
    EXPECT_EQ(convert("\xB6\xDE\xCA\xDF", 2, 3), "\x83\x4B\x83\x70");
}

TEST(KanjiConvert, DetectsTheInputEncoding)
{
    const struct {
        const std::string &input;
        int detected;
    } cases[] = {{jisText, 0}, {eucText, 1}, {sjisText, 2}};
    for (const auto &c : cases) {
        // -2 is none of the expected answers, so an answer left unwritten would show.
        int answer = -2;
        EXPECT_EQ(convert(c.input, -1, 10, 4096, &answer), utf8Text);
        EXPECT_EQ(answer, c.detected);
        EXPECT_EQ(qvGetDetectedKanjiCode(), c.detected);
    }
    // EUC-JP kana read as Shift_JIS would be half-width katakana only.
    EXPECT_EQ(convert("\xA4\xA2\xA4\xA4", -1, 10), "\xE3\x81\x82\xE3\x81\x84");
    EXPECT_EQ(qvGetDetectedKanjiCode(), 1);
    // Plain ASCII: nothing detected; the answer then follows the output.
    EXPECT_EQ(convert("abc", -1, 10), "abc");
    EXPECT_EQ(qvGetDetectedKanjiCode(), 10);
    EXPECT_EQ(convert("abc", -1, 2), "abc");
    EXPECT_EQ(qvGetDetectedKanjiCode(), -1);
}

TEST(KanjiConvert, OutputIsBoundedByWholeCharacters)
{
    // Equal codes: a bounded copy of the bytes.
    EXPECT_EQ(convert("abcdefgh", 2, 2, 5), "abcd");
    // One byte has room for the terminator only.
    EXPECT_EQ(convert("abcdefgh", 10, 10, 1), "");
    // Two Shift_JIS characters fit 6 bytes with the terminator, not three.
    EXPECT_EQ(convert(utf8Text, 10, 2, 6), sjisText.substr(0, 4));
    // Five bytes are an exact fit, two characters of two bytes and the terminator; the sixth byte
    // above stays unused.
    EXPECT_EQ(convert(utf8Text, 10, 2, 5), sjisText.substr(0, 4));
    // JIS output still ends back in ASCII: 3 + 2 × 2 + 3 bytes.
    EXPECT_EQ(convert(utf8Text, 10, 0, 12), "\x1B$B4A;z\x1B(B");
    // The first character needs three bytes in UTF-8 and one for the terminator: 4 is just enough,
    // 3 gives nothing.
    EXPECT_EQ(convert(sjisText, 2, 10, 4), utf8Text.substr(0, 3));
    EXPECT_EQ(convert(sjisText, 2, 10, 3), "");
    // With no output buffer the call still answers with the input code.
    EXPECT_EQ(qvConvertKanjiCode("abc", nullptr, 10, 10, 2), 10);
}

TEST(KanjiConvert, UnwritableAndInvalidCharactersBecomeQuestionMarks)
{
    // Four bytes but one character, so one question mark. The literal is split because "b" would
    // otherwise be read as another hex digit of the escape.
    EXPECT_EQ(convert("a\xF0\x9F\x98\x80" "b", 10, 2), "a?b");
    EXPECT_EQ(convert("a\xF0\x9F\x98\x80" "b", 10, 0), "a?b");
    EXPECT_EQ(convert("a\xFF" "b", 10, 1), "a?b");
    // A lead byte at the end of the input, with no second byte to follow.
    EXPECT_EQ(convert("a\x81", 2, 10), "a?");
}

TEST(KanjiConvert, WindowsShiftJisSymbolsReachEucAndJis)
{
    // Wave dash and minus sign of Shift_JIS as Windows maps them.
    const std::string sjis = "\x81\x60\x81\x7C";
    // Windows maps these two to U+FF5E and U+FF0D, where the JIS tables have U+301C and U+2212; a
    // way through Unicode has to bridge the two.
    EXPECT_EQ(convert(sjis, 2, 1), "\xA1\xC1\xA1\xDD");
    EXPECT_EQ(convert("\xA1\xC1\xA1\xDD", 1, 2), sjis);
    EXPECT_EQ(convert(sjis, 2, 0), "\x1B$B!A!]\x1B(B");
}

TEST(KanjiConvert, UnsetCodesKeepThePreviousChoice)
{
    // Run for its effect only: it leaves UTF-8 as the last input and Shift_JIS as the last output.
    convert("x", 10, 2);
    // Input -1 after a UTF-8 input reads UTF-8 again; output -1 writes Shift_JIS again.
    EXPECT_EQ(convert(utf8Text, -1, -1), sjisText);
    convert("x", 2, 10);
    // After a Shift_JIS input, -1 does not hold on to Shift_JIS: the EUC-JP text is still
    // recognised.
    EXPECT_EQ(convert(eucText, -1, -1), utf8Text);
}

TEST(KanjiLocale, CodesOfLocaleNames)
{
    // -1 stands for no Japanese encoding, even where the name says UTF-8. The bare language "ja"
    // gives Shift_JIS but "ja_JP" EUC-JP, and the lower-case "ja_jp.sjis" is not recognised.
    const struct {
        const char *name;
        int code;
    } cases[] = {{"ja_JP.SJIS", 2},   {"Japanese_Japan.932", 2}, {"ja", 2},          {"ja_JP.eucJP", 1},
                 {"ja_JP", 1},        {"japanese-EUC", 1},       {"ja_JP.JIS7", 0},   {"ja.JIS", 0},
                 {"ja_JP.utf8", 10},  {"ja_JP.UTF8", 10},        {"ja_JP.UTF-8", 10}, {"ja_jp.sjis", -1},
                 {"en_US.UTF-8", -1}, {"C", -1},                 {"", -1}};
    for (const auto &c : cases) EXPECT_EQ(qvGetLocaleKanjiCode(c.name), c.code) << c.name;
}

} // namespace
