/*
 * Finds the character set of the user's locale, tells how it lays characters out in bytes, and
 * converts byte strings between sets with iconv. The first query builds one shared record that
 * later ones just read, so a later change of the environment has no effect. The lead/trail test
 * settles UTF-8 and single-byte sets itself and asks the kept locale about other multibyte sets.
 * Conversion does not use the record: its caller names both sets.
 */
#include "platform/charset.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace qv::platform {

namespace {

struct AnsiCodePage {
    locale_t locale = nullptr;  // null when the charset is UTF-8 or single-byte
    const char *charset = "UTF-8";
    CharsetKind kind = CharsetKind::utf8;

    AnsiCodePage()
    {
        locale_t user = newlocale(LC_CTYPE_MASK, "", nullptr);
        if (user == nullptr) return;
        const char *codeset = nl_langinfo_l(CODESET, user);
        if (codeset == nullptr || strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
            strcmp(codeset, "UTF-8") == 0) {
            freelocale(user);
            return;
        }
        charset = codeset;
        // Its codeset text lives as long as the locale, which is kept.
        locale = user;
        // MB_CUR_MAX describes the calling thread's current locale, so the user's locale is
        // installed for this one test and the former one put back.
        locale_t previous = uselocale(user);
        kind = MB_CUR_MAX > 1 ? CharsetKind::multiByte : CharsetKind::singleByte;
        uselocale(previous);
    }
};

const AnsiCodePage &ansiCodePage()
{
    static const AnsiCodePage codePage;
    return codePage;
}

// Length of the character that the bytes begin in the code page's locale:
// -2 for an incomplete one, -1 for an invalid one.
long characterLength(locale_t locale, const char *bytes, size_t count)
{
    locale_t previous = uselocale(locale);
    mbstate_t state{};
    // The zeroed state makes each call begin at a character boundary. The cast turns mbrlen's huge
    // size_t error values into -1 and -2.
    const size_t length = mbrlen(bytes, count, &state);
    uselocale(previous);
    return static_cast<long>(length);
}

}  // namespace

const char *ansiCharset()
{
    return ansiCodePage().charset;
}

CharsetKind ansiCharsetKind()
{
    return ansiCodePage().kind;
}

bool isLeadTrailPair(unsigned char lead, unsigned char trail)
{
    const AnsiCodePage &codePage = ansiCodePage();
    switch (codePage.kind) {
    case CharsetKind::singleByte:
        return false;
    case CharsetKind::utf8:
        // 0xC3 0xA9 passes. The lead of a three- or four-byte character passes too, with its first
        // continuation byte.
        return lead >= 0xC0 && (trail & 0xC0) == 0x80;
    case CharsetKind::multiByte:
        break;
    }
    if (lead < 0x80 || trail == 0) return false;
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    // The first byte alone must be incomplete and both together one character: two single-byte
    // characters give 1 and the start of a three-byte one gives -2, so neither counts as a pair.
    return characterLength(codePage.locale, pair, 1) == -2 &&
           characterLength(codePage.locale, pair, 2) == 2;
}

bool convertCharset(const char *fromCharset, const char *toCharset, const void *input,
                    size_t inputBytes, std::string &output)
{
    iconv_t converter = iconv_open(toCharset, fromCharset);
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    output.assign(inputBytes * 4 + 16, '\0');
    auto *in = const_cast<char *>(static_cast<const char *>(input));
    size_t inLeft = inputBytes;
    size_t used = 0;
    bool ok = true;
    // The final call with no input flushes any shift state.
    for (bool flushing = false;;) {
        // Recomputed on each pass, because resize may move the storage.
        char *out = output.data() + used;
        size_t outLeft = output.size() - used;
        const size_t result = flushing ? iconv(converter, nullptr, nullptr, &out, &outLeft)
                                       : iconv(converter, &in, &inLeft, &out, &outLeft);
        used = output.size() - outLeft;
        if (result != static_cast<size_t>(-1)) {
            if (flushing) break;
            flushing = true;
        } else if (errno == E2BIG) {
            // iconv has advanced in and inLeft past what it converted, so the next pass continues
            // there with a larger buffer.
            output.resize(output.size() * 2);
        } else {
            ok = false;
            break;
        }
    }
    iconv_close(converter);
    output.resize(used);
    return ok;
}

}  // namespace qv::platform
