/*
 * Converts between font names made of fields separated by "-" and the qvLOGFONT structure. Reading
 * goes through qvParseFontName, which yields a family, style bits and a pixel size;
 * qvFontNameToLOGFONT then maps these to weight, italic, pitch and face. A name that does not
 * start with "-" is taken as a plain face name. The copies made while reading keep characters
 * whole.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/qvDebug.h"
#include "base/qvLocale.h"
#include "base/qvString.h"
#include "platform/charset.h"
#include "toolkit/core/qvFont.h"

namespace {

// Positions counted from 0 after the leading "-". In "-*-sans-bold-r-*--14-*-*-*-p" the family
// sans is field 1, bold is 2, r is 3, the empty field is 5, 14 is 6 and p is 10.
enum Field { familyField = 1, weightField = 2, slantField = 3, widthField = 4, pixelField = 6, spacingField = 10 };

bool startsWith(const std::string &text, const char *word)
{
    return text.compare(0, strlen(word), word) == 0;
}

// Matches by prefix and with case, so "boldish" counts as bold. An unknown or empty weight is
// medium.
int weightBits(const std::string &text)
{
    for (const char *word : {"black", "ultrabold", "heavy", "extrabold"})
        if (startsWith(text, word)) return QV_FONT_WEIGHT_BLACK;
    for (const char *word : {"bold", "semibold", "demibold"})
        if (startsWith(text, word)) return QV_FONT_WEIGHT_BOLD;
    for (const char *word : {"light", "extralight", "thin", "ultralight"})
        if (startsWith(text, word)) return QV_FONT_WEIGHT_LIGHT;
    return QV_FONT_WEIGHT_MEDIUM;
}

int slantBits(const std::string &text)
{
    if (text == "i") return QV_FONT_SLANT_ITALIC;
    if (text == "o") return QV_FONT_SLANT_OBLIQUE;
    return QV_FONT_SLANT_ROMAN;
}

// The width is compared without regard to case, unlike the weight, slant and spacing, and an
// unknown one adds no bit.
int widthBits(const std::string &text)
{
    if (qvStrCaseCmp(text.c_str(), "condensed") == 0) return QV_FONT_WIDTH_CONDENSED;
    if (qvStrCaseCmp(text.c_str(), "extended") == 0) return QV_FONT_WIDTH_EXTENDED;
    if (qvStrCaseCmp(text.c_str(), "narrow") == 0) return QV_FONT_WIDTH_NARROW;
    return 0;
}

int spacingBits(const std::string &text)
{
    if (text == "p") return QV_FONT_SPACING_PROPORTIONAL;
    if (text == "m") return QV_FONT_SPACING_MONO;
    if (text == "c") return QV_FONT_SPACING_CELL;
    return 0;
}

// Reads the family that begins at p up to the "-" that ends it. A backslash
// before a "-" escapes it, unless the backslash is the second byte of a
// double-byte character. Null when no "-" ends the family.
const char *readFamily(const char *p, std::string &family)
{
    for (; *p != '\0'; p++) {
        if (*p == '-') return p;
        if (*p == '\\' && p[1] == '-') {
            const bool trailByte = family.empty() ? false : qvIsMBCharPair(family.back(), '\\');
            if (!trailByte) {
                qvDebug(100, "qvParseFontName", "'\\' found: = %s\n", p);
                family += '-';
                p++;
                continue;
            }
            // This backslash belongs to the character before it, so it stays in the family and the
            // "-" after it is the terminator.
            family += '\\';
            return p + 1;
        }
        family += *p;
    }
    return nullptr;
}

// The length of text's first bytes that fit room - 1 bytes without cutting a
// character of the process code page.
size_t wholeCharacters(const char *text, size_t room)
{
    const size_t length = strlen(text);
    size_t kept = 0;
    while (kept < length) {
        size_t next = kept + 1;
        if (qv::platform::ansiCharsetKind() == qv::platform::CharsetKind::utf8) {
            while (next < length && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) next++;
        } else if (next < length && qvIsMBCharPair(text[kept], text[next])) {
            next++;
        }
        // With room 4 and two double-byte characters, the first ends at 2 and fits; the second
        // would end at 4, above 3, so 2 bytes are kept. room must be at least 1, or the unsigned
        // room - 1 would wrap.
        if (next > room - 1) break;
        kept = next;
    }
    return kept;
}

void copyWhole(char *buffer, size_t room, const char *text)
{
    const size_t length = wholeCharacters(text, room);
    memcpy(buffer, text, length);
    buffer[length] = '\0';
}

} // namespace

// Fails only for a null name or one without the leading "-". Other names succeed, with defaults
// for the fields they lack: family "*", size 0 and no style bits. Each output pointer may be null;
// a family buffer needs QV_FONT_FAMILY_SIZE bytes.
qvBool qvParseFontName(const char *name, char *family, int *style, int *size)
{
    if (name == nullptr || name[0] != '-') return QV_FALSE;
    std::string familyText = "*";
    int bits = 0;
    int pixels = 0;
    const char *p = name + 1;
    int i = 0;
    for (; p != nullptr && *p != '\0' && i <= spacingField; i++) {
        if (i == familyField) {
            std::string read;
            const char *end = readFamily(p, read);
            // A family without an ending "-" stops the parse, so "-*-sans" succeeds with the
            // family "*".
            if (end == nullptr) break;
            familyText = read;
            qvDebug(100, "qvParseFontName", "n = %d (normal case)\n", static_cast<int>(read.size()));
            p = end + 1;
            continue;
        }
        const char *end = strchr(p, '-');
        const std::string field = end != nullptr ? std::string(p, end) : std::string(p);
        qvDebug(100, "qvParseFontName", "i = %d, string = %s\n", i, field.c_str());
        switch (i) {
        case weightField: bits |= weightBits(field); break;
        case slantField: bits |= slantBits(field); break;
        case widthField: bits |= widthBits(field); break;
        case pixelField: pixels = atoi(field.c_str()); break;
        case spacingField: bits |= spacingBits(field); break;
        default: break;
        }
        // Null after the last field ends the loop.
        p = end != nullptr ? end + 1 : nullptr;
    }
    qvDebug(100, "qvParseFontName", "done: i = %d\n", i);
    if (family != nullptr) copyWhole(family, QV_FONT_FAMILY_SIZE, familyText.c_str());
    if (style != nullptr) *style = bits;
    if (size != nullptr) *size = pixels;
    return QV_TRUE;
}

void qvFontNameToLOGFONT(const char *name, qvLOGFONT *font)
{
    if (font == nullptr) return;
    memset(font, 0, sizeof *font);
    char family[QV_FONT_FAMILY_SIZE];
    int style = 0;
    int size = 0;
    int pitch = QV_DEFAULT_PITCH;
    if (qvParseFontName(name, family, &style, &size)) {
        // Tested from the heaviest down. A name too short to hold a weight has no bit set and gets
        // the normal weight.
        font->weight = (style & QV_FONT_WEIGHT_BLACK)  ? QV_FW_BLACK
                       : (style & QV_FONT_WEIGHT_BOLD) ? QV_FW_BOLD
                       : (style & QV_FONT_WEIGHT_LIGHT) ? QV_FW_LIGHT
                                                        : QV_FW_NORMAL;
        font->italic = (style & (QV_FONT_SLANT_ITALIC | QV_FONT_SLANT_OBLIQUE)) != 0;
        if (style & QV_FONT_SPACING_PROPORTIONAL)
            pitch = QV_VARIABLE_PITCH;
        else if (style & (QV_FONT_SPACING_MONO | QV_FONT_SPACING_CELL))
            pitch = QV_FIXED_PITCH;
        font->height = size;
        copyWhole(font->face_name, QV_FACE_NAME_SIZE, family);
    } else {
        // Plain names get fixed defaults, with the whole name as the face, cut to the room there
        // is.
        font->weight = QV_FW_NORMAL;
        font->height = 14;
        copyWhole(font->face_name, QV_FACE_NAME_SIZE, name != nullptr ? name : "");
    }
    // Applies to both branches: this face is fixed pitch whatever the spacing field said.
    if (qvStrCaseCmp(font->face_name, "fixed") == 0) pitch = QV_FIXED_PITCH;
    font->char_set = QV_DEFAULT_CHARSET;
    font->out_precision = QV_OUT_DEFAULT_PRECIS;
    font->clip_precision = QV_CLIP_DEFAULT_PRECIS;
    font->quality = QV_PROOF_QUALITY;
    font->pitch_and_family = static_cast<unsigned char>(pitch | QV_FF_MODERN);
    qvDebug(20, "qvFontNameToLOGFONT", "size = %d, weight = %d, italic = %d, name = %s\n",
            static_cast<int>(font->height), static_cast<int>(font->weight), font->italic, font->face_name);
}

void qvLOGFONTToFontName(const qvLOGFONT *font, char *buffer)
{
    if (font == nullptr || buffer == nullptr) return;
    std::string name = "-*-";
    // A minus in the face is escaped so that it does not end the family.
    for (const char *p = font->face_name; *p != '\0' && p < font->face_name + QV_FACE_NAME_SIZE; p++) {
        if (*p == '-') name += '\\';
        name += *p;
    }
    // Weight 800 becomes black, 700 bold, 400 medium and 300 light.
    name += font->weight >= 800 ? "-black" : font->weight >= 600 ? "-bold" : font->weight > 300 ? "-medium" : "-light";
    name += font->italic ? "-i" : "-r";
    name += "-*--";
    // The sign is dropped, so a height of -14 is written as 14. Zero leaves the size open as "*".
    name += font->height != 0 ? std::to_string(labs(font->height)) : "*";
    name += "-*-*-*-";
    const int pitch = font->pitch_and_family & QV_PITCH_MASK;
    // Fixed pitch is written as "c", which qvFontNameToLOGFONT reads back as fixed pitch.
    name += pitch == QV_VARIABLE_PITCH ? "p" : pitch == QV_FIXED_PITCH ? "c" : "*";
    name += "-*-*-*";
    qvStrCopy(buffer, QV_FONT_NAME_SIZE, name.c_str());
}
