#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "platform/charset.h"

namespace {

const char japaneseUtf8[] = "日本語のテキスト";
const char16_t japaneseUtf16[] = u"日本語のテキスト";
// G clef (U+1D11E) and a face (U+1F600), outside the Basic Multilingual Plane.
const char outsideUtf8[] = "a\xF0\x9D\x84\x9E" "b\xF0\x9F\x98\x80";
const char16_t outsideUtf16[] = {u'a', 0xD834, 0xDD1E, u'b', 0xD83D, 0xDE00, 0};

std::u16string toUtf16(const char *text)
{
    const int size = qvUTF8ToUnicode16(text, nullptr, 0);
    std::u16string units(size / 2, u'\0');
    EXPECT_EQ(qvUTF8ToUnicode16(text, units.data(), size), size);
    units.resize(size / 2 - 1);
    return units;
}

std::string toUtf8(const char16_t *text)
{
    const int size = qvUnicode16ToUTF8(text, nullptr, 0);
    std::string bytes(size, '\0');
    EXPECT_EQ(qvUnicode16ToUTF8(text, bytes.data(), size), size);
    bytes.resize(size - 1);
    return bytes;
}

bool codePageIsUtf8()
{
    return strcmp(qv::platform::ansiCharset(), "UTF-8") == 0;
}

// Converts with a fresh converter and frees the result.
// The code page is named by an empty name (or "SJIS", "mscode").
std::string convert(const char *from, const char *to, const char *input, size_t resultBytes = 0)
{
    qvConverter converter = qvOpenConverter(from, to);
    EXPECT_NE(converter, nullptr);
    char *result = xqvConvert(converter, input);
    qvCloseConverter(converter);
    if (result == nullptr) return "<null>";
    std::string copy(result, resultBytes != 0 ? resultBytes : strlen(result));
    _xqvFree(result);
    return copy;
}

std::string bytesOf(const char16_t *units)
{
    size_t count = 0;
    while (units[count] != 0) count++;
    return std::string(reinterpret_cast<const char *>(units), count * 2);
}

}  // namespace

TEST(Encoding, Utf8AndUtf16RoundTrip)
{
    EXPECT_EQ(toUtf16(japaneseUtf8), japaneseUtf16);
    EXPECT_EQ(toUtf8(japaneseUtf16), japaneseUtf8);
    EXPECT_EQ(qvUTF8ToUnicode16(japaneseUtf8, nullptr, 0), 2 * (8 + 1));
    EXPECT_EQ(qvUnicode16ToUTF8(japaneseUtf16, nullptr, 0), 3 * 8 + 1);

    // Outside the BMP: surrogate pairs in UTF-16, four bytes in UTF-8.
    EXPECT_EQ(toUtf16(outsideUtf8), outsideUtf16);
    EXPECT_EQ(toUtf8(outsideUtf16), outsideUtf8);
    EXPECT_EQ(qvUnicode16ToUTF8(outsideUtf16, nullptr, 0), 11);

    EXPECT_EQ(toUtf16("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(qvUTF8ToUnicode16(nullptr, nullptr, 0), -1);
    EXPECT_EQ(qvUnicode16ToUTF8(nullptr, nullptr, 0), -1);
}

TEST(Encoding, Utf8DecoderStopsAtTheTerminator)
{
    const struct {
        const char *bytes;
        std::u16string units;
    } cases[] = {
        {"ab\xE6\x97", u"ab "},          // cut short: the lead stands for a space, the stray byte drops
        {"\xF0\x9F\x98", u" "},
        {"x\xC3", u"x "},
        {"\xC3" "A", u" A"},             // a missing continuation does not swallow the next character
        {"a\x80" "b", u"ab"},            // a stray continuation byte gives nothing
        {"\xF8\x88\x80\x80\x80z", u" z"}, // five- and six-byte forms hold no character
        {"\xFC\x84\x80\x80\x80\x80", u" "},
        {"\xF4\x90\x80\x80", u" "},       // beyond U+10FFFF
        {"", u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(toUtf16(c.bytes), c.units);
    }
}

TEST(Encoding, ShortBuffersStopBeforeACharacterThatDoesNotFit)
{
    char16_t units[4];
    // Room for three units: a, then the pair would need two more.
    EXPECT_EQ(qvUTF8ToUnicode16("a" "\xF0\x9D\x84\x9E", units, 2 * 3), 4);
    EXPECT_EQ(units[0], u'a');
    EXPECT_EQ(units[1], 0);
    EXPECT_EQ(qvUTF8ToUnicode16("abc", units, sizeof units), 8);
    EXPECT_EQ(std::u16string(units), u"abc");
    EXPECT_EQ(qvUTF8ToUnicode16("abcd", units, sizeof units), 8);
    EXPECT_EQ(std::u16string(units), u"abc");

    char bytes[5];
    EXPECT_EQ(qvUnicode16ToUTF8(outsideUtf16, bytes, sizeof bytes), 2);
    EXPECT_STREQ(bytes, "a");
    EXPECT_EQ(qvUnicode16ToUTF8(u"\u00E9\u00E9", bytes, 4), 3);
    EXPECT_STREQ(bytes, "\xC3\xA9");
    EXPECT_EQ(qvUnicode16ToUTF8(u"abc", bytes, 1), 1);
    EXPECT_STREQ(bytes, "");
}

TEST(Encoding, SupportedEncodingNames)
{
    const struct {
        const char *name;
        const char *encoding;
    } cases[] = {
        {nullptr, "ACP"}, {"", "ACP"},         {"SJIS", "ACP"},    {"mscode", "ACP"},  {"sjis", "ACP"},
        {"UTF-8", "UTF-8"}, {"utf8", "UTF-8"}, {"UTF-16", "UTF-16"}, {"Utf16", "UTF-16"}, {"EUC-JP", nullptr}, {"ACP", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "<null>");
        const char *encoding = qvGetSupportedEncoding(c.name);
        EXPECT_EQ(std::string(encoding != nullptr ? encoding : "<null>"),
                  c.encoding != nullptr ? c.encoding : "<null>");
    }
    EXPECT_EQ(qvOpenConverter(nullptr, ""), nullptr);
    EXPECT_EQ(qvOpenConverter("EUC-JP", "UTF-8"), nullptr);
    EXPECT_EQ(qvOpenConverter("UTF-8", "latin1"), nullptr);
    qvConverter converter = qvOpenConverter("UTF-8", nullptr);
    ASSERT_NE(converter, nullptr);
    EXPECT_STREQ(converter->icode, "UTF-8");
    EXPECT_STREQ(converter->ocode, "ACP");
    EXPECT_EQ(xqvConvert(converter, nullptr), nullptr);
    qvCloseConverter(converter);
    qvCloseConverter(nullptr);
    EXPECT_EQ(xqvConvert(nullptr, "x"), nullptr);
}

TEST(Encoding, ConverterThroughTheCodePage)
{
    if (!codePageIsUtf8()) GTEST_SKIP() << "the user's code page is not UTF-8";
    EXPECT_EQ(convert("", "UTF-8", japaneseUtf8), japaneseUtf8);
    EXPECT_EQ(convert("", "UTF-8", outsideUtf8), outsideUtf8);
    // Only UTF-8 output is consulted for code-page input: the rest is UTF-16.
    EXPECT_EQ(convert("SJIS", "UTF-16", japaneseUtf8, sizeof japaneseUtf16 - 2), bytesOf(japaneseUtf16));
    EXPECT_EQ(convert("mscode", nullptr, outsideUtf8, sizeof outsideUtf16 - 2), bytesOf(outsideUtf16));
    // UTF-8 and UTF-16 input become code-page text whatever the output.
    EXPECT_EQ(convert("UTF-8", "UTF-16", japaneseUtf8), japaneseUtf8);
    EXPECT_EQ(convert("UTF-16", "UTF-8", (bytesOf(outsideUtf16) + std::string(2, '\0')).c_str()), outsideUtf8);
    EXPECT_EQ(convert("UTF-8", "", ""), "");

    EXPECT_EQ(convert("", "UTF-8", "bad \xFF byte"), "<null>");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(convert("UTF-16", "", (bytesOf(lone) + std::string(2, '\0')).c_str()), "<null>");
}
