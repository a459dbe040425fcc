/*
 * Checks locale name lookup, the language and charset taken from a name, locale comparison, and
 * byte-level searches in multibyte text. The locale tests are mostly tables of a name and its
 * expected result, with each row traced so that a failure names its input. The search test depends
 * on the user's code page and is skipped when that is not UTF-8.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "tests/support/base_test_util.h"
#include "platform/charset.h"

namespace {

bool codePageIsUtf8()
{
    return strcmp(qv::platform::ansiCharset(), "UTF-8") == 0;
}

}  // namespace

TEST(Locales, CanonicalNames)
{
    // Aliases map to one canonical spelling, and a canonical name maps to itself. Spellings are
    // exact: japanese gives SJIS but japan gives eucJP, and UTF-8 becomes utf for en_US but utf8
    // for ja_JP.
    const struct {
        const char *name;
        const char *canonical;
    } cases[] = {
        {"japanese", "ja_JP.SJIS"},     {"ja_JP.SJIS", "ja_JP.SJIS"},  {"C", "C"},
        {"POSIX", "C"},                 {"Ja_JP", nullptr},             {"en_US.UTF-8", "en_US.utf"},
        {"en_US.utf", "en_US.utf"},     {"japan", "ja_JP.eucJP"},       {"ja_JP.ujis", "ja_JP.eucJP"},
        {"sh_SP", "sh_YU.ISO8859-2"},   {"sp", "sp_YU.ISO8859-5"},      {"sr_SP", "sr_SP.ISO8859-2"},
        {"swedish.iso885915", "sv_SE.ISO8859-15"}, {"ja_JP.UTF-8", "ja_JP.utf8"},
        {"", nullptr},                  {nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(orNull(c.name));
        EXPECT_EQ(orNull(qvGetCanonicalLocaleName(c.name)), orNull(c.canonical));
    }
}

TEST(Locales, LanguageAndCharset)
{
    // Success and an empty text are separate results: C has a charset that is empty, while an
    // unknown name has none at all. The charset follows the canonical name, so en_US.UTF-8 gives
    // utf.
    const struct {
        const char *name;
        qvBool hasLanguage;
        const char *language;
        qvBool hasCharset;
        const char *charset;
    } cases[] = {
        {"C", 1, "en", 1, ""},
        {"POSIX", 1, "en", 1, ""},
        {"de", 1, "de", 1, "ISO8859-1"},
        {"ja", 1, "ja", 1, "eucJP"},
        {"en_US.UTF-8", 1, "en", 1, "utf"},
        {"unknown", 0, "", 0, ""},
        {"", 0, "", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char buf[64] = "";
        EXPECT_EQ(qvGetLocaleLanguage(c.name, buf, sizeof buf), c.hasLanguage);
        if (c.hasLanguage) {
            EXPECT_STREQ(buf, c.language);
        }
        // Cleared so that the language from the first call cannot pass for a charset.
        buf[0] = '\0';
        EXPECT_EQ(qvGetLocaleCharset(c.name, buf, sizeof buf), c.hasCharset);
        if (c.hasCharset) {
            EXPECT_STREQ(buf, c.charset);
        }
    }
    char small[4];
    // ISO8859-1 needs ten bytes with its terminator, so a buffer of four makes the call fail.
    EXPECT_FALSE(qvGetLocaleCharset("de", small, sizeof small));
    EXPECT_FALSE(qvGetLocaleLanguage("de", nullptr, 8));
}

TEST(Locales, Comparisons)
{
    EXPECT_TRUE(qvIsUTFLang("ja_JP.UTF-8"));
    EXPECT_TRUE(qvIsUTFLang("en_US.UTF-8"));
    EXPECT_TRUE(qvIsUTFLang("universal.utf8@ucs4"));
    EXPECT_FALSE(qvIsUTFLang("ja"));
    EXPECT_FALSE(qvIsUTFLang("C"));
    EXPECT_FALSE(qvIsUTFLang(nullptr));

    // Both names resolve to ja_JP.eucJP, so they are equal although their texts differ.
    EXPECT_TRUE(qvEqLocale("japan", "ja_JP.ujis"));
    EXPECT_FALSE(qvEqLocale("en", "C"));
    EXPECT_TRUE(qvEqLocale(nullptr, nullptr));
    EXPECT_FALSE(qvEqLocale("C", nullptr));
    // Names that are not in the table are still equal when their texts are the same.
    EXPECT_TRUE(qvEqLocale("not-in-table", "not-in-table"));
    EXPECT_FALSE(qvEqLocale("not-in-table", "other"));

    EXPECT_TRUE(qvIsJapaneseLocale("Japanese_Japan.932"));
    EXPECT_TRUE(qvIsJapaneseLocale("ja"));
    EXPECT_TRUE(qvIsJapaneseLocale("ja_JP.UTF8"));
    EXPECT_TRUE(qvIsJapaneseLocale("ja_JP.utf8"));
    // The ja_JP prefix alone is not enough; the charset part must be accepted too.
    EXPECT_FALSE(qvIsJapaneseLocale("ja_JP.JIS"));
    EXPECT_FALSE(qvIsJapaneseLocale("ko"));
    EXPECT_FALSE(qvIsJapaneseLocale(""));
}

TEST(Multibyte, Utf8TrailCount)
{
    // The count is the number of bytes that follow a lead byte: 0xE6 starts a three-byte character
    // and gives 2. Bytes 0x80 and 0xBF are continuation bytes and cannot start one, so they fail.
    const struct {
        int byte;
        qvBool result;
        int count;
    } cases[] = {
        {'a', 1, 0}, {0x7F, 1, 0}, {0x80, 0, -1}, {0xBF, 0, -1}, {0xC3, 1, 1},
        {0xE6, 1, 2}, {0xF0, 1, 3}, {0xF8, 1, 4}, {0xFC, 1, 5}, {0xFF, 1, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.byte);
        int count = -1;
        EXPECT_EQ(qvGetUTF8TrailCount(c.byte, &count), c.result);
        EXPECT_EQ(count, c.count);
    }
    EXPECT_TRUE(qvGetUTF8TrailCount(0xE6, nullptr));
}

TEST(Multibyte, SearchesInUtf8)
{
    if (!codePageIsUtf8()) GTEST_SKIP() << "the user's code page is not UTF-8";
    // In UTF-8 a lead byte and a continuation byte pair up; ASCII never does.
    EXPECT_TRUE(qvIsMBCharPair(0xC3, 0xA9));
    // Bytes are accepted both as values above 127 and as chars, which are negative where char is
    // signed.
    EXPECT_TRUE(qvIsMBCharPair(static_cast<char>(0xE3), static_cast<char>(0x81)));
    EXPECT_FALSE(qvIsMBCharPair('a', '\\'));
    EXPECT_FALSE(qvIsMBCharPair(0xC3, '\\'));

    // Offsets: d 0, a three-byte character 1 to 3, slash 4, e 5, a two-byte character 6 and 7,
    // slash 8, f 9.
    const char *text = "d\xE3\x81\x82/e\xC3\xA9/f";
    EXPECT_EQ(qvStrChr(text, '/'), text + 4);
    EXPECT_EQ(qvStrRChr(text, '/'), text + 8);
    // 0xA9 occurs only as the second byte of a pair, which the search steps over.
    EXPECT_EQ(qvStrChr(text, 0xA9), nullptr);
    // The search takes 0xE3 and 0x81 as a pair, so the third byte stands alone and is found at
    // offset 3.
    EXPECT_EQ(qvStrChr(text, 0x82), text + 3);
    EXPECT_EQ(qvStrChr(text, 0xC3), text + 6);
    // As with strchr, searching for the terminator finds the end of the text.
    EXPECT_EQ(qvStrChr(text, '\0'), text + strlen(text));
    EXPECT_EQ(qvStrChr(text, 'x'), nullptr);
    EXPECT_EQ(qvStrRChr(static_cast<const char *>(nullptr), 'x'), nullptr);
}
