/*
 * Holds the program's interface texts in one table, looked up by key, with the key itself as the
 * answer when no text is known. User tables are registered first and copied in later:
 * qvInitStringTable merges those that fit the current language, then one built-in table, while
 * updateStringTable adds just those registered since the last merge. Both go through
 * copyStringTable, which replaces the text of a key already present and converts Japanese text to
 * the current encoding.
 */
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/qvLocale.h"
#include "toolkit/core/builtinStrings.h"
#include "toolkit/core/kanjiText.h"
#include "toolkit/core/qvKanji.h"
#include "toolkit/core/qvLanguage.h"

namespace {

std::unique_ptr<char[]> copyText(std::string_view text)
{
    auto copy = std::make_unique<char[]>(text.size() + 1);
    memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

struct Entry {
    std::unique_ptr<char[]> key;
    std::unique_ptr<char[]> value;
};

struct UserTable {
    std::string language;
    const qvStringTableRec *table;
};

// The current table, with an index from key to position (the keys are unique:
// a merge replaces the entry of an equal key).
std::vector<Entry> entries;
// The views point into the key buffers owned by entries. Growing the vector moves the owning
// pointers but not the buffers, so the views stay valid.
std::unordered_map<std::string_view, size_t> positions;

std::vector<UserTable> userTables;
// How many leading elements of userTables have been considered, including those passed over for
// their language.
size_t mergedUserTables = 0;

struct LocaleTable {
    const char *name;
    const qvStringTableRec *table;
    const char *tableLanguage; // the locale whose encoding the table is written in
};

const LocaleTable localeTables[] = {
    {"ja_JP.utf8", qvJapaneseStringTable, "ja_JP.utf8"},
    {"ja_JP.SJIS", qvJapaneseStringTable, "ja_JP.utf8"},
    {"ja_JP.eucJP", qvJapaneseStringTable, "ja_JP.utf8"},
    {"C", qvEnglishStringTable, "C"},
};

const char *orC(const char *language)
{
    return language != nullptr && language[0] != '\0' ? language : "C";
}

// One language for tables: equal locale names, or two Japanese locales (the
// table is converted to the current one's encoding).
bool sameLanguage(const char *a, const char *b)
{
    a = orC(a);
    b = orC(b);
    return qvEqLocale(a, b) || (qvIsJapaneseLocale(a) && qvIsJapaneseLocale(b));
}

void mergeUserTables(const char *language, bool neutral)
{
    for (size_t i = mergedUserTables; i < userTables.size(); i++) {
        const char *tableLanguage = userTables[i].language.c_str();
        if (neutral ? qvEqLocale(tableLanguage, "C") : sameLanguage(tableLanguage, language))
            copyStringTable(userTables[i].table, tableLanguage);
    }
}

} // namespace

// The result belongs to the table, or is the caller's own pointer for an unknown key. A table text
// lasts until a merge replaces it or the table is freed.
const char *qvGetString(const char *key)
{
    if (key == nullptr) return key;
    const auto found = positions.find(key);
    return found != positions.end() ? entries[found->second].value.get() : key;
}

// Only registers; the texts appear after the next merge. The language is copied but the table is
// not, so it must outlive its registration.
void qvAddUserLocaleTable(const char *language, const qvStringTableRec *table)
{
    if (table == nullptr) return;
    userTables.push_back({language != nullptr ? language : "", table});
}

// Once a user table is registered, the built-in languages no longer count.
qvBool qvSupportLocale(const char *language)
{
    if (userTables.empty()) {
        for (const LocaleTable &entry : localeTables) {
            if (sameLanguage(entry.name, language)) return QV_TRUE;
        }
        return QV_FALSE;
    }
    for (const UserTable &entry : userTables) {
        if (sameLanguage(entry.language.c_str(), language)) return QV_TRUE;
    }
    return QV_FALSE;
}

void qvInitStringTable(void)
{
    mergedUserTables = 0;
    const char *language = qvGetInternalLanguage();
    updateStringTable(language);
    for (const LocaleTable &entry : localeTables) {
        if (qvEqLocale(entry.name, orC(language))) {
            copyStringTable(entry.table, entry.tableLanguage);
            return;
        }
    }
    copyStringTable(qvEnglishStringTable, nullptr);
}

void updateStringTable(const char *language)
{
    if (userTables.empty()) return;
    mergeUserTables(language, true);
    // Runs after the neutral pass so that texts in the current language replace "C" texts of the
    // same key. The mark moves only afterwards, as both passes must cover the same tables.
    if (!qvEqLocale(orC(language), "C")) mergeUserTables(language, false);
    mergedUserTables = userTables.size();
}

void copyStringTable(const qvStringTableRec *table, const char *table_language)
{
    if (table == nullptr) return;
    const char *current = qvGetLanguage();
    int inputCode = QV_KANJI_CODE_NONE;
    int outputCode = QV_KANJI_CODE_NONE;
    // For example, a ja_JP.utf8 table under ja_JP.SJIS is converted, while a null table language
    // leaves the bytes as they are.
    if (table_language != nullptr && qvIsJapaneseLocale(table_language) && !qvEqLocale(table_language, current)) {
        inputCode = qvGetLocaleKanjiCode(table_language);
        outputCode = qvGetLocaleKanjiCode(current);
    }
    const bool convert = inputCode != QV_KANJI_CODE_NONE && outputCode != QV_KANJI_CODE_NONE;

    std::string converted;
    for (const qvStringTableRec *source = table; source->key != nullptr; source++) {
        const auto found = positions.find(source->key);
        if (found == positions.end()) {
            entries.push_back({copyText(source->key), nullptr});
            positions.emplace(entries.back().key.get(), entries.size() - 1);
        }
        Entry &entry = entries[found != positions.end() ? found->second : entries.size() - 1];
        const char *value = source->value != nullptr ? source->value : "";
        // An unchanged text keeps its buffer, and so the pointers qvGetString gave out. The
        // comparison uses the source text before conversion.
        if (entry.value != nullptr && strcmp(entry.value.get(), value) == 0) continue;
        if (convert) {
            qv::toolkit::convertKanjiText(value, inputCode, outputCode, converted);
            entry.value = copyText(converted);
        } else {
            entry.value = copyText(value);
        }
    }
}

void qvFreeStringTable(void)
{
    // The index goes before the keys its views point into.
    positions.clear();
    entries.clear();
    entries.shrink_to_fit();
    userTables.clear();
    userTables.shrink_to_fit();
    mergedUserTables = 0;
}
