/*
 * Guesses the encoding of a Japanese text from its bytes alone. An escape byte or the absence of
 * high bytes settles it at once; otherwise the text is walked once under the Shift_JIS rules and
 * once under the EUC-JP rules, and the two counts are compared.
 */
#include "toolkit/core/kanjiText.h"

namespace {

constexpr unsigned char escape = 0x1B;

bool inRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

// How well the bytes read as one encoding: invalid bytes, and double-byte
// characters (single-byte katakana do not count: real text seldom has them,
// and they are what the other encoding's double bytes look like).
struct Fit {
    long invalid = 0;
    long wide = 0;
};

Fit fitShiftJis(std::string_view text)
{
    Fit fit;
    for (size_t i = 0; i < text.size(); i++) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 || inRange(c, 0xA1, 0xDF)) continue;
        const bool lead = inRange(c, 0x81, 0x9F) || inRange(c, 0xE0, 0xFC);
        const bool trail = i + 1 < text.size() && (inRange(static_cast<unsigned char>(text[i + 1]), 0x40, 0x7E) ||
                                                   inRange(static_cast<unsigned char>(text[i + 1]), 0x80, 0xFC));
        // A lead without a valid trail costs one invalid byte, and the next byte is then judged
        // afresh.
        if (lead && trail) {
            fit.wide++;
            i++;
        } else {
            fit.invalid++;
        }
    }
    return fit;
}

Fit fitEucJp(std::string_view text)
{
    Fit fit;
    auto high = [&](size_t i) { return i < text.size() && inRange(static_cast<unsigned char>(text[i]), 0xA1, 0xFE); };
    for (size_t i = 0; i < text.size(); i++) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) continue;
        // 0x8E introduces a single-byte katakana: both bytes are valid, but wide stays unchanged.
        if (c == 0x8E && i + 1 < text.size() && inRange(static_cast<unsigned char>(text[i + 1]), 0xA1, 0xDF)) {
            i++;
        } else if (c == 0x8F && high(i + 1) && high(i + 2)) {
            fit.wide++;
            i += 2;
        } else if (high(i) && high(i + 1)) {
            fit.wide++;
            i++;
        } else {
            fit.invalid++;
        }
    }
    return fit;
}

} // namespace

namespace qv::toolkit {

int detectKanjiCode(std::string_view text)
{
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) == escape) return 0;
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
    if (ascii) return -1;
    const Fit sjis = fitShiftJis(text);
    const Fit euc = fitEucJp(text);
    // Bytes 82 A0 are one Shift_JIS character but two invalid EUC-JP bytes, so the result is 2.
    if (sjis.invalid != euc.invalid) return sjis.invalid < euc.invalid ? 2 : 1;
    // Bytes A4 A2 are valid both ways, but wide is 1 for EUC-JP and 0 for Shift_JIS, giving 1. A
    // full tie, as with E0 A1, goes to Shift_JIS.
    return euc.wide > sjis.wide ? 1 : 2;
}

} // namespace qv::toolkit
