/*
 * Checks the toolkit's text lookup: the built-in English and Japanese tables against each other,
 * then the way a chosen language decides which texts qvGetString() returns. Cases register user
 * tables first and then set the language, which merges them with the toolkit's own. The fixture
 * collects printed warnings in one string, so that a case can tell a quiet fallback from a
 * reported one, and frees the tables and resets the C locale afterwards.
 */
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvDebug.h"
#include "tests/support/base_test_util.h"
#include "tests/support/utf8Check.h"
#include "toolkit/core/builtinStrings.h"
#include "toolkit/core/qvLanguage.h"

// The tests of this file run in their order: once the language has been
// Japanese, the internal language stays Japanese for the rest of the process,
// so the English cases come first.
namespace {

std::string warnings;

void collectWarning(const char *text)
{
    warnings += text;
}

// The print function, the string tables and the C locale belong to the whole process, so the
// destructor puts them back; a user table left behind would change which locales the next case
// finds supported.
struct StringTableFixture : testing::Test {
    StringTableFixture()
    {
        warnings.clear();
        qvSetPrintFunc(collectWarning);
    }
    ~StringTableFixture() override
    {
        qvSetPrintFunc(nullptr);
        qvFreeStringTable();
        setlocale(LC_ALL, "C");
    }
};

// The printf conversions of a text, in order ("%s", "%d", ...; "%%" is none).
std::vector<std::string> conversions(const char *text)
{
    std::vector<std::string> found;
    for (const char *p = strchr(text, '%'); p != nullptr; p = strchr(p, '%')) {
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        // The length runs from the percent sign through the conversion letter. For "%5.2f"
        // strcspn() passes over "5.2", which is 3, and adding 2 gives all 5 characters. Length
        // modifiers are not in the set, so "%ld" is kept whole and differs from "%d".
        const size_t length = strcspn(p + 1, "diouxXeEfgGcspn") + 2;
        found.emplace_back(p, length);
        p += length;
    }
    return found;
}

// Searches to the end without stopping at a match, so of several entries with the same key the
// last counts. A key that is not in the table gives null.
const char *englishValue(const char *key)
{
    const char *value = nullptr;
    for (const qvStringTableRec *e = qvEnglishStringTable; e->key != nullptr; e++) {
        if (strcmp(e->key, key) == 0) value = e->value;
    }
    return value;
}

TEST(BuiltinStrings, JapaneseTextsKeepTheConversionsOfTheirEnglishTexts)
{
    int count = 0;
    int plain = 0;
    for (const qvStringTableRec *e = qvJapaneseStringTable; e->key != nullptr; e++, count++) {
        EXPECT_TRUE(isValidUtf8(e->value)) << e->key;
        const char *english = englishValue(e->key);
        if (english == nullptr) {
            english = e->key; // a plain-text key stands for its English text
            plain++;
        }
        // A caller passes the same printf arguments whatever the language, so a translation with
        // other conversions, or the same ones in another order, would read them wrongly.
        EXPECT_EQ(conversions(e->value), conversions(english)) << e->key;
    }
    // The fixed counts make a lost or added entry show up. Of the 138 Japanese entries 8 have
    // plain-text keys, which leaves 130 that found their English text.
    EXPECT_EQ(count, 138);
    EXPECT_EQ(plain, 8);
    int englishCount = 0;
    for (const qvStringTableRec *e = qvEnglishStringTable; e->key != nullptr; e++) englishCount++;
    EXPECT_EQ(englishCount, 131);
}

TEST_F(StringTableFixture, EnglishLookups)
{
    EXPECT_STREQ(qvSetLanguange("C"), "C");
    EXPECT_STREQ(qvGetString(QV_OK_LABEL), "OK");
    EXPECT_STREQ(qvGetString(QV_PAGE_SETUP_PAPER_TITLE), "Paper");
    EXPECT_STREQ(qvGetString(QV_CLOSE_QUESTION_MESSAGE), "Relly close window?");
    EXPECT_STREQ(qvGetString(QV_SAVE_CHANGES_PROMPT_MESSAGE), "Do you want to save changes to \n\"%s\"?");
    EXPECT_STREQ(qvGetString("PostScript File"), "PostScript File");
    const char *unknown = "No such key";
    // Compares pointers, not texts: an unknown key comes back as the very pointer passed in. The
    // key therefore sits in a variable, since two equal literals need not share an address.
    EXPECT_EQ(qvGetString(unknown), unknown);
    EXPECT_EQ(qvGetString(nullptr), nullptr);
    EXPECT_STREQ(qvGetInternalLanguage(), "C");
    EXPECT_EQ(warnings, "");
}

TEST_F(StringTableFixture, UserTablesUnderEnglish)
{
    static const qvStringTableRec neutral[] = {{QV_OK_LABEL, "Okay"}, {"APP_TITLE", "Sample"}, {nullptr, nullptr}};
    static const qvStringTableRec japanese[] = {{"Hello", "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD"},
                                                {nullptr, nullptr}};
    qvAddUserLocaleTable("C", neutral);
    qvAddUserLocaleTable("ja_JP.SJIS", japanese);
    // A null table is accepted and does not remove the one registered for "C" before it, as the
    // lookup of APP_TITLE below shows.
    qvAddUserLocaleTable("C", nullptr);
    qvSetLanguange("C");
    EXPECT_STREQ(qvGetString(QV_OK_LABEL), "OK"); // the toolkit's table is merged last
    EXPECT_STREQ(qvGetString("APP_TITLE"), "Sample");
    const char *hello = "Hello";
    // The key itself comes back, so the Japanese user table plays no part while the language is C.
    EXPECT_EQ(qvGetString(hello), hello);
}

TEST_F(StringTableFixture, SupportedLocales)
{
    // Without user tables the built-in ones decide: Japanese in either encoding and the C locale
    // under its several names, null included, but not German.
    EXPECT_TRUE(qvSupportLocale("ja_JP.SJIS"));
    EXPECT_TRUE(qvSupportLocale("ja_JP.UTF-8"));
    EXPECT_TRUE(qvSupportLocale(nullptr));
    EXPECT_TRUE(qvSupportLocale("POSIX"));
    EXPECT_FALSE(qvSupportLocale("de_DE.UTF-8"));

    static const qvStringTableRec german[] = {{"Hello", "Hallo"}, {nullptr, nullptr}};
    qvAddUserLocaleTable("de_DE.UTF-8", german);
    // With a user table registered, the locales that have one are the supported ones. The built-in
    // Japanese and C no longer count, although their texts are still there.
    EXPECT_FALSE(qvSupportLocale("ja_JP.SJIS"));
    EXPECT_FALSE(qvSupportLocale("C"));
    EXPECT_TRUE(qvSupportLocale("de_DE.UTF-8"));
}

TEST_F(StringTableFixture, ALocaleWithoutATableFallsBackToC)
{
    static const qvStringTableRec japanese[] = {{"Hello", "\x82\xB1\x82\xF1"}, {nullptr, nullptr}};
    qvAddUserLocaleTable("ja_JP.SJIS", japanese);
    // The only user table is Japanese, so C.UTF-8 counts as unsupported and the language falls
    // back to C with a warning.
    EXPECT_STREQ(qvSetLanguange("C.UTF-8"), "C");
    EXPECT_EQ(warnings, "locale not supported, locale set to C\n");
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
    // The fallback still brings in the toolkit's English texts, without a user table for C.
    EXPECT_STREQ(qvGetString(QV_CANCEL_LABEL), "Cancel");

    warnings.clear();
    qvFreeStringTable();
    // A different failure from the one above: here the C library itself refuses the name. The
    // locale stays as it was, which is "C" from the step before, and the warning says so.
    EXPECT_STREQ(qvSetLanguange("xx_XX.no-such-locale"), "C");
    EXPECT_EQ(warnings, "locale not supported by C library, locale unchanged\n");
    // With a language set, an empty one only rebuilds.
    warnings.clear();
    EXPECT_STREQ(qvSetLanguange(""), "C");
    EXPECT_EQ(warnings, "");
    EXPECT_STREQ(qvGetString(QV_CANCEL_LABEL), "Cancel");
}

// Tries the locale by setting it and leaves the process in "C" whatever the answer, so it has to
// be called before the language is set, not after.
bool japaneseLocaleInstalled()
{
    const bool installed = setlocale(LC_ALL, "ja_JP.UTF-8") != nullptr;
    setlocale(LC_ALL, "C");
    return installed;
}

// A program with a Japanese table of its own, as the batch generator has,
// started under the locale of the environment: C.UTF-8, the usual one of
// container images, has no table and gives the default texts without a
// warning; a Japanese locale keeps its name and so the Japanese table.
TEST_F(StringTableFixture, TheEnvironmentsLocaleWithoutATableFallsBackQuietly)
{
    static const qvStringTableRec japanese[] = {{"Hello", "\x82\xB1\x82\xF1"}, {nullptr, nullptr}};
    qvAddUserLocaleTable("ja_JP.SJIS", japanese);
    const struct {
        const char *lang;
        const char *language;
    } cases[] = {{"C.UTF-8", "C"}, {"ja_JP.UTF-8", "ja_JP.UTF-8"}};
    // The Japanese row has to come last, because it changes the internal language for the rest of
    // the process.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        // Leaves out this row alone where the locale is missing; the C.UTF-8 row is still checked.
        if (strcmp(c.lang, "ja_JP.UTF-8") == 0 && !japaneseLocaleInstalled()) continue;
        ScopedEnv lang("LANG", c.lang);
        warnings.clear();
        char language[QV_LANGUAGE_SIZE];
        // A null language takes the locale from the environment. The same C.UTF-8 given by name to
        // qvSetLanguange() is reported with a warning, as an earlier case shows.
        EXPECT_STREQ(qvSetLanguageArch(nullptr, language), c.language);
        EXPECT_EQ(warnings, "");
        EXPECT_STREQ(setlocale(LC_ALL, nullptr), c.language);
    }
}

TEST_F(StringTableFixture, JapaneseUnderAUtf8Locale)
{
    if (!japaneseLocaleInstalled()) GTEST_SKIP() << "ja_JP.UTF-8 is not installed (scripts/setup.sh makes it)";
    // "Hello" in Shift_JIS for the Shift_JIS locale, "Bye" in UTF-8 for the UTF-8 one.
    static const qvStringTableRec sjis[] = {{"Hello", "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD"},
                                            {QV_OK_LABEL, "\x82\x6E\x82\x6A"},
                                            {nullptr, nullptr}};
    static const qvStringTableRec utf8[] = {{"Bye", "さようなら"}, {nullptr, nullptr}};
    qvAddUserLocaleTable("ja_JP.SJIS", sjis);
    // Spelled differently from the "ja_JP.UTF-8" set below, yet its entry "Bye" is found, so the
    // codeset is not compared letter by letter.
    qvAddUserLocaleTable("ja_JP.utf8", utf8);
    EXPECT_STREQ(qvSetLanguange("ja_JP.UTF-8"), "ja_JP.UTF-8");
    EXPECT_EQ(warnings, "");
    // The internal language carries the Shift_JIS name even under a UTF-8 locale; the texts below
    // nevertheless come back as UTF-8.
    EXPECT_STREQ(qvGetInternalLanguage(), "ja_JP.SJIS");
    EXPECT_STREQ(qvGetString(QV_CANCEL_LABEL), "キャンセル");
    EXPECT_STREQ(qvGetString(QV_PAGE_SETUP_PAPER_TITLE), "用紙");
    EXPECT_STREQ(qvGetString(QV_CLOSE_QUESTION_MESSAGE), "本当にウィンドウを閉じますか？");
    EXPECT_STREQ(qvGetString("Printer"), "プリンタ");
    // The user table holds this text as Shift_JIS bytes, so it was converted on its way to the
    // caller. Tables for both encodings serve one language at the same time.
    EXPECT_STREQ(qvGetString("Hello"), "こんにちは");
    EXPECT_STREQ(qvGetString("Bye"), "さようなら");
    // The user table's OK label loses to the toolkit's, which is valid UTF-8.
    EXPECT_STREQ(qvGetString(QV_OK_LABEL), "OK");
    for (const qvStringTableRec *e = qvJapaneseStringTable; e->key != nullptr; e++)
        EXPECT_TRUE(isValidUtf8(qvGetString(e->key))) << e->key;
}

TEST_F(StringTableFixture, TheInternalLanguageStaysJapanese)
{
    if (!japaneseLocaleInstalled()) GTEST_SKIP() << "ja_JP.UTF-8 is not installed (scripts/setup.sh makes it)";
    // Sets Japanese here as well, so that the case also holds when it is run without the one
    // before it.
    qvSetLanguange("ja_JP.UTF-8");
    EXPECT_STREQ(qvSetLanguange("C"), "C");
    EXPECT_STREQ(qvGetLanguage(), "C");
    EXPECT_STREQ(qvGetInternalLanguage(), "ja_JP.SJIS");
    // Lookups follow the internal language: qvGetLanguage() already answers "C", yet the text is
    // still the Japanese one.
    EXPECT_STREQ(qvGetString(QV_ERROR_TITLE), "エラー");
}

} // namespace
