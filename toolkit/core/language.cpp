#include <clocale>
#include <cstdlib>
#include <cstring>

#include "base/qvDebug.h"
#include "base/qvLocale.h"
#include "base/qvString.h"
#include "toolkit/core/qvLanguage.h"

namespace {

char currentLanguage[QV_LANGUAGE_SIZE];
char internalLanguage[QV_LANGUAGE_SIZE];

bool isEmpty(const char *text)
{
    return text == nullptr || text[0] == '\0';
}

// The locale name the C library runs with. Categories set apart from one
// another (from the environment) give a composite name; then the language of
// messages stands for the whole.
const char *libraryLocaleName()
{
    const char *name = setlocale(LC_ALL, nullptr);
    if (name != nullptr && strchr(name, ';') != nullptr) name = setlocale(LC_MESSAGES, nullptr);
    return name != nullptr ? name : "";
}

} // namespace

const char *qvSetLanguageArch(const char *language, char *out)
{
    if (out == nullptr) return nullptr;
    bool accepted;
    if (!isEmpty(language)) {
        accepted = setlocale(LC_ALL, language) != nullptr;
    } else {
        const char *lang = getenv("LANG");
        accepted = (!isEmpty(lang) && setlocale(LC_ALL, lang) != nullptr) || setlocale(LC_ALL, "") != nullptr;
    }
    if (!accepted) qvWarning("locale not supported by C library, locale unchanged\n");
    qvStrCopy(out, QV_LANGUAGE_SIZE, libraryLocaleName());
    if (out[0] != '\0' && qvSupportLocale(out)) return out;

    // The environment's locale (C.UTF-8 in most containers) may well have no
    // table: its users get the default texts without a word. A language the
    // program asked for by name and cannot have is worth the warning.
    if (!isEmpty(language)) qvWarning("locale not supported, locale set to C\n");
    setlocale(LC_ALL, "C");
    qvStrCopy(out, QV_LANGUAGE_SIZE, "C");
    return out;
}

const char *qvSetLanguange(const char *language)
{
    if (currentLanguage[0] == '\0' || !isEmpty(language)) qvSetLanguageArch(language, currentLanguage);
    qvInitStringTable();
    return currentLanguage;
}

const char *qvGetLanguage(void)
{
    return currentLanguage;
}

const char *qvGetInternalLanguage(void)
{
    if (internalLanguage[0] == '\0' && qvIsJapaneseLocale(currentLanguage))
        qvStrCopy(internalLanguage, QV_LANGUAGE_SIZE, "ja_JP.SJIS");
    return internalLanguage[0] != '\0' ? internalLanguage : currentLanguage;
}
