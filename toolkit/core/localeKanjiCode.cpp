/*
 * Maps a locale name to the number of its Japanese text encoding by looking it up in a fixed
 * table.
 */
#include <cstdlib>
#include <cstring>

#include "toolkit/core/qvKanji.h"

namespace {

struct LocaleCode {
    const char *name;
    int code;
};

// Tested in order, exactly. The UTF-8 Japanese locales, which are the usual
// ones on Linux, give UTF-8.
constexpr LocaleCode localeCodes[] = {
    {"ja_JP.SJIS", 2},        {"ja_JP.mscode", 2},      {"japanese", 2},   {"ja", 2},
    {"Japanese_Japan.932", 2}, {"ja_JP.eucJP", 1},      {"ja_JP.ujis", 1}, {"ja_JP", 1},
    {"ja_JP.AJEC", 1},        {"ja_JP.EUC", 1},         {"japanese.euc", 1}, {"japan", 1},
    {"japanese-EUC", 1},      {"ja_JP.JIS7", 0},        {"ja_JP.ISO-2022-JP", 0}, {"ja_JP.JIS", 0},
    {"ja_JP.jis7", 0},        {"ja.JIS", 0},            {"ja_JP.utf8", 10}, {"ja_JP.UTF8", 10},
    {"ja_JP.UTF-8", 10},
};

} // namespace

int qvGetLocaleKanjiCode(const char *locale)
{
    // Only a null name falls back to LANG; an empty one is looked up as it is and matches nothing.
    if (locale == nullptr) {
        locale = getenv("LANG");
        if (locale == nullptr || locale[0] == '\0') locale = "C";
    }
    // Case and punctuation count: ja_JP.UTF-8 gives 10, while ja_JP.utf-8 or C gives
    // QV_KANJI_CODE_NONE.
    for (const LocaleCode &entry : localeCodes) {
        if (strcmp(entry.name, locale) == 0) return entry.code;
    }
    return QV_KANJI_CODE_NONE;
}
