/*
 * Converts text between the ANSI code page, UTF-8 and UTF-16. qvOpenConverter turns two encoding
 * names into a converter, and xqvConvert uses it, going through UTF-16 whatever the input. The two
 * UTF functions can be called alone and work in two passes: a call without a buffer returns the
 * size in bytes, terminator included, and a second call with a buffer of that size fills it. The
 * platform's charset conversion is used only where the code page is involved.
 */
#include <cstring>
#include <string>

#include "base/qvBase.h"
#include "platform/charset.h"

namespace {

// xqvConvert compares these names by address, not by text, so a converter must hold the very
// pointers that qvGetSupportedEncoding returns.
constexpr const char *acpName = "ACP";
constexpr const char *utf8Name = "UTF-8";
constexpr const char *utf16Name = "UTF-16";
constexpr const char *utf16Charset = "UTF-16LE";  // host order, without a byte-order mark

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Decodes the character that begins at s into a code point, or into -1 for a
// character that has none (a stray continuation byte), setting the bytes it
// takes. A sequence whose continuation bytes are missing, or cut short by the
// terminator, takes its lead byte only and stands for a space; so do the
// five- and six-byte forms, which hold no character.
long decodeUtf8(const unsigned char *s, int *bytes)
{
    const unsigned char lead = s[0];
    *bytes = 1;
    if (lead < 0x80) return lead;
    if (lead < 0xC0) {
        qvDebug(80, "qvUTF8ToUnicode16", "!!!!!! c = %x\n", lead);
        return -1;
    }
    const int trail = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // trailing bytes. For E2 82 AC the code grows from 2 to 0x82 to 0x20AC.
    long code = lead & (0x3F >> trail);
    for (int i = 1; i <= trail; i++) {
        // The terminator is not a continuation byte either, so the loop stops there and cannot
        // read past the end of the string.
        if (!isContinuation(s[i])) return ' ';
        code = (code << 6) | (s[i] & 0x3F);
    }
    *bytes = trail + 1;
    // A four-byte form above 0x10FFFF also becomes a space, but takes all of its bytes.
    return trail <= 3 && code <= 0x10FFFF ? code : ' ';
}

int utf8Length(char32_t code)
{
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// Encodes a code point (a lone surrogate as it stands) into out.
void encodeUtf8(char32_t code, char *out)
{
    const int length = utf8Length(code);
    if (length == 1) {
        out[0] = static_cast<char>(code);
        return;
    }
    // Indexed by the length in bytes; one-byte characters have already returned.
    static const unsigned char leadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Fills from the last byte backwards, six bits at a time. 0x20AC gives AC, then 82, and the 2
    // that remains joins E0 to make E2.
    for (int i = length - 1; i > 0; i--) {
        out[i] = static_cast<char>(0x80 | (code & 0x3F));
        code >>= 6;
    }
    out[0] = static_cast<char>(leadMarks[length] | code);
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A new block holding the bytes and a zero terminator of the given width.
char *newText(const void *bytes, size_t length, size_t terminatorBytes)
{
    auto *text = static_cast<char *>(xqvMallocArray(length + terminatorBytes, 1));
    if (text == nullptr) return nullptr;
    memcpy(text, bytes, length);
    memset(text + length, 0, terminatorBytes);
    return text;
}

// The input must end with a zero unit of two bytes; a single zero byte does not stop the loop. The
// units are copied out with memcpy because a char pointer need not be aligned for char16_t.
std::u16string unitsOf(const char *input)
{
    std::u16string units;
    for (const char *p = input;; p += sizeof(char16_t)) {
        char16_t unit;
        memcpy(&unit, p, sizeof unit);
        if (unit == 0) return units;
        units += unit;
    }
}

}  // namespace

// buf_size and the result count bytes, not units. A null string gives -1, and a one-byte buffer,
// which cannot hold even the zero unit, gives 0.
int qvUTF8ToUnicode16(const char *string, char16_t *buf, int buf_size)
{
    if (string == nullptr) return -1;
    const bool counting = buf == nullptr || buf_size <= 0;
    if (!counting && buf_size < 2) return 0;
    // A buffer of 10 bytes holds 4 units and the zero unit.
    const long capacity = counting ? -1 : buf_size / 2 - 1;  // units before the zero unit
    long units = 0;
    const auto *s = reinterpret_cast<const unsigned char *>(string);
    while (*s != '\0') {
        int bytes;
        const long code = decodeUtf8(s, &bytes);
        s += bytes;
        if (code < 0) continue;
        const int needed = code >= 0x10000 ? 2 : 1;
        if (!counting) {
            // Stops before a character that does not fit whole, so a surrogate pair is not split
            // at the end of the buffer.
            if (units + needed > capacity) break;
            if (needed == 1) {
                buf[units] = static_cast<char16_t>(code);
            } else {
                // For 0x1F600 the offset is 0xF600: its upper bits, 0x3D, give D83D and its lower
                // ten, 0x200, give DE00.
                buf[units] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
                buf[units + 1] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            }
        }
        units += needed;
    }
    if (!counting) buf[units] = 0;
    qvDebug(80, "qvUTF8ToUnicode16", "buf_index = %ld\n", units + 1);
    // The size includes the zero unit, so three ASCII letters give 8. After a cut it is the size
    // written, not the size needed.
    return static_cast<int>(2 * (units + 1));
}

int qvUnicode16ToUTF8(const char16_t *string, char *buf, int buf_size)
{
    if (string == nullptr) return -1;
    const bool counting = buf == nullptr || buf_size <= 0;
    long used = 0;
    for (const char16_t *w = string; *w != 0;) {
        char32_t code = *w;
        int units = 1;
        // Reading w[1] is allowed because w[0] is not the terminator. A high surrogate without its
        // partner is encoded alone, as a three-byte form.
        if (isHighSurrogate(w[0]) && isLowSurrogate(w[1])) {
            code = 0x10000 + ((static_cast<char32_t>(w[0]) - 0xD800) << 10) + (w[1] - 0xDC00);
            units = 2;
        }
        const int length = utf8Length(code);
        if (!counting) {
            // The extra 1 keeps room for the terminator: a three-byte character needs a buffer of
            // at least 4.
            if (used + length + 1 > buf_size) break;
            encodeUtf8(code, buf + used);
        }
        used += length;
        w += units;
    }
    if (!counting) buf[used] = '\0';
    return static_cast<int>(used + 1);
}

// A null or empty name means the ANSI code page, while null is returned for a name that is not
// supported.
const char *qvGetSupportedEncoding(const char *code)
{
    if (code == nullptr || code[0] == '\0' || qvStrCaseCmp(code, "SJIS") == 0 ||
        qvStrCaseCmp(code, "mscode") == 0) {
        return acpName;
    }
    if (qvStrCaseCmp(code, "UTF-8") == 0 || qvStrCaseCmp(code, "UTF8") == 0) return utf8Name;
    if (qvStrCaseCmp(code, "UTF-16") == 0 || qvStrCaseCmp(code, "UTF16") == 0) return utf16Name;
    return nullptr;
}

qvConverter qvOpenConverter(const char *icode, const char *ocode)
{
    // One missing name is accepted and stands for the code page, but not both.
    if ((icode == nullptr || icode[0] == '\0') && (ocode == nullptr || ocode[0] == '\0')) return nullptr;
    const char *input = qvGetSupportedEncoding(icode);
    if (input == nullptr) {
        qvDebug(10, "qvOpenConverter", "qvGetSupportedEncoding(icode) failed\n");
        return nullptr;
    }
    const char *output = qvGetSupportedEncoding(ocode);
    if (output == nullptr) {
        qvDebug(10, "qvOpenConverter", "qvGetSupportedEncoding(ocode) failed\n");
        return nullptr;
    }
    auto converter = static_cast<qvConverter>(xqvMalloc(sizeof(struct _qvConverter)));
    if (converter == nullptr) return nullptr;
    // Both fields point at constants, so closing a converter has only the struct to free.
    converter->icode = input;
    converter->ocode = output;
    qvDebug(80, "qvOpenConverter", "done\n");
    return converter;
}

void qvCloseConverter(qvConverter converter)
{
    _xqvFree(converter);
}

char *xqvConvert(qvConverter converter, const char *input)
{
    if (converter == nullptr || input == nullptr) return nullptr;
    qvDebug(80, "xqvConvert", "icode = %s, ocode = %s\n", converter->icode, converter->ocode);
    std::string converted;
    if (converter->icode == acpName) {
        if (!qv::platform::convertCharset(qv::platform::ansiCharset(), utf16Charset, input, strlen(input),
                                        converted)) {
            return nullptr;
        }
        std::u16string wide(converted.size() / 2, u'\0');
        memcpy(wide.data(), converted.data(), wide.size() * 2);
        if (converter->ocode != utf8Name) return newText(wide.data(), wide.size() * 2, 2);
        // wide.c_str() supplies the zero unit at which both passes stop.
        const int size = qvUnicode16ToUTF8(wide.c_str(), nullptr, 0);
        qvDebug(80, "xqvConvert", "obuf_size = %d\n", size);
        auto *text = static_cast<char *>(xqvMalloc(size));
        if (text != nullptr) qvUnicode16ToUTF8(wide.c_str(), text, size);
        return text;
    }
    std::u16string wide;
    if (converter->icode == utf8Name) {
        const int size = qvUTF8ToUnicode16(input, nullptr, 0);
        qvDebug(80, "xqvConvert", "ibuf_size = %d\n", size);
        if (size <= 0) return nullptr;
        // The first pass counted the zero unit, so three letters give 8 bytes and 4 units. The
        // second resize drops that unit again, which keeps it out of the conversion below.
        wide.resize(size / 2);
        qvUTF8ToUnicode16(input, wide.data(), size);
        wide.resize(size / 2 - 1);
    } else {
        wide = unitsOf(input);
    }
    // Characters that the code page lacks become '?', as the platform's own
    // conversion does.
    const std::string target = std::string(qv::platform::ansiCharset()) + "//TRANSLIT";
    if (!qv::platform::convertCharset(utf16Charset, target.c_str(), wide.data(), wide.size() * 2,
                                    converted)) {
        return nullptr;
    }
    // The converted bytes carry no terminator, since none was passed in; newText adds the single
    // zero byte.
    return newText(converted.data(), converted.size(), 1);
}
