#ifndef QV_TOOLKIT_LANGUAGE_H
#define QV_TOOLKIT_LANGUAGE_H

#include "base/qvTypes.h"
#include "toolkit/core/qvStringKeys.h"

// The language of the process and the table of the texts the program shows.
//
// Every text is looked up by a key in the current string table: a QV_ key of
// the toolkit's own texts, or an English text that stands for itself. The
// table is built for the language from the toolkit's English or Japanese
// table and the program's own tables, and rebuilt when the language changes.
// All of it runs on the GUI thread.

// A source table: pairs ended by a null key. Japanese texts of a table are in
// the encoding of the locale it is registered for (Shift_JIS for
// "ja_JP.SJIS", UTF-8 for "ja_JP.utf8"); the current table holds them in the
// encoding of the current language.
typedef struct {
    const char *key;
    const char *value;
} qvStringTableRec;

#define QV_LANGUAGE_SIZE 192

// The text of key, or key itself (the very pointer) when no table defines it.
// Valid until the table is rebuilt or freed.
const char *qvGetString(const char *key);

// Sets the language (null or empty: the environment's) and rebuilds the
// table; with a language already set, null or empty only rebuilds. A language
// without a table falls back to "C" (as qvSetLanguageArch). Returns the
// language.
const char *qvSetLanguange(const char *language);
const char *qvGetLanguage(void);
// "ja_JP.SJIS" from the first time the language is found Japanese for the
// rest of the process; the language until then.
const char *qvGetInternalLanguage(void);

// Registers a program's table for a language (before the first build); the
// table is kept by pointer, the language copied. Nothing for a null table.
void qvAddUserLocaleTable(const char *language, const qvStringTableRec *table);
// 1 when a table exists for the language (null or empty: "C"): among the
// toolkit's own tables while the program registered none, else among the
// program's. Japanese locales of any encoding count as one language.
qvBool qvSupportLocale(const char *language);

// The build steps: merge the registered tables for the internal language,
// then the toolkit's table, over what the table holds.
void qvInitStringTable(void);
void copyStringTable(const qvStringTableRec *table, const char *table_language);
void updateStringTable(const char *language);
// Frees the current table and the registrations.
void qvFreeStringTable(void);

// Sets the C library's locale (all categories) to language, or to the
// environment's with a null or empty one, and writes its name into out
// (QV_LANGUAGE_SIZE bytes). A name the library refuses leaves the locale with
// the warning "locale not supported by C library, locale unchanged\n"; a
// locale without a table becomes "C", quietly when it came from the
// environment, with "locale not supported, locale set to C\n" when the
// language was named.
const char *qvSetLanguageArch(const char *language, char *out);

#endif
