#include <cstdint>

#include "toolkit/core/kanjiText.h"

namespace {

// Full-width forms of U+FF61 to U+FF9F, in order.
constexpr char16_t fullWidth[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
constexpr char32_t halfFirst = 0xFF61;
constexpr char32_t halfLast = 0xFF9F;
constexpr char32_t voicedMark = 0xFF9E;
constexpr char32_t semiVoicedMark = 0xFF9F;

bool isHalfWidthKatakana(char32_t code)
{
    return code >= halfFirst && code <= halfLast;
}

// Kana of the k, s, t rows (ka to to) and of the h row take the voiced mark;
// the h row also takes the semi-voiced one. U (ウ) voiced is vu (ヴ).
char32_t merged(char32_t base, char32_t mark)
{
    const bool hRow = base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0;
    if (mark == semiVoicedMark) return hRow ? base + 2 : 0;
    if (base == 0x30A6) return 0x30F4;
    if (hRow) return base + 1;
    if (base >= 0x30AB && base <= 0x30C2 && (base - 0x30AB) % 2 == 0) return base + 1;
    if (base >= 0x30C4 && base <= 0x30C8 && (base - 0x30C4) % 2 == 0) return base + 1;
    return 0;
}

// Decodes the character at text[i] (3-byte forms only need to be exact: the
// caller looks only for U+FF61 to U+FF9F and a few other BMP characters).
char32_t decodeAt(const std::string &text, size_t i, size_t *length)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if ((lead & 0xF0) == 0xE0 && i + 2 < text.size()) {
        *length = 3;
        return ((lead & 0x0F) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
               (static_cast<unsigned char>(text[i + 2]) & 0x3F);
    }
    *length = 1;
    return 0;
}

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Rewrites the three-byte characters of a text through map (0: keep). The
// text is copied only from its first replaced character on.
template <typename Map>
void rewriteThreeByte(std::string &utf8, Map map)
{
    std::string out;
    bool changed = false;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t length;
        const char32_t code = decodeAt(utf8, i, &length);
        size_t consumed = length;
        const char32_t replacement = length == 3 ? map(code, i + 3, &consumed) : 0;
        if (replacement != 0) {
            if (!changed) {
                out.reserve(utf8.size());
                out.assign(utf8, 0, i);
                changed = true;
            }
            appendUtf8(out, replacement);
        } else if (changed) {
            out.append(utf8, i, consumed);
        }
        i += consumed;
    }
    if (changed) utf8.swap(out);
}

} // namespace

namespace qv::toolkit {

void widenKatakana(std::string &utf8)
{
    rewriteThreeByte(utf8, [&utf8](char32_t code, size_t next, size_t *consumed) -> char32_t {
        if (!isHalfWidthKatakana(code)) return 0;
        const char32_t wide = fullWidth[code - halfFirst];
        size_t markLength;
        const char32_t mark = next < utf8.size() ? decodeAt(utf8, next, &markLength) : 0;
        if (mark == voicedMark || mark == semiVoicedMark) {
            const char32_t voiced = merged(wide, mark);
            if (voiced != 0) {
                *consumed += markLength;
                return voiced;
            }
        }
        return wide;
    });
}

void useJisCodePoints(std::string &utf8)
{
    rewriteThreeByte(utf8, [](char32_t code, size_t, size_t *) -> char32_t {
        switch (code) {
        case 0xFF5E: return 0x301C; // wave dash
        case 0x2225: return 0x2016; // double vertical line
        case 0xFF0D: return 0x2212; // minus sign
        case 0xFFE0: return 0x00A2; // cent
        case 0xFFE1: return 0x00A3; // pound
        case 0xFFE2: return 0x00AC; // not
        default: return 0;
        }
    });
}

} // namespace qv::toolkit
