#ifndef QV_TOOLKIT_KANJI_TEXT_H
#define QV_TOOLKIT_KANJI_TEXT_H

#include <string>
#include <string_view>

// The pieces of the kanji conversion that iconv does not give. Texts in
// between are UTF-8.
namespace qv::toolkit {

// 0 when the text holds an escape sequence (JIS), else 2 (Shift_JIS) or 1
// (EUC-JP) by which reading fits its bytes better; -1 for plain ASCII.
int detectKanjiCode(std::string_view text);

// Half-width katakana become full-width ones; a voiced or semi-voiced sound
// mark after a kana that takes it merges with it.
void widenKatakana(std::string &utf8);

// The characters that Shift_JIS (as Windows maps it) and JIS X 0208 give
// different code points (wave dash, double bar, minus, cent, pound, not) take
// the JIS ones, so that EUC-JP and ISO-2022-JP can write them.
void useJisCodePoints(std::string &utf8);

// Whole-text conversion between two iconv character sets. Bytes the source
// set refuses and characters the target cannot hold become '?'. Not
// thread-safe: callers hold the kanji lock.
void convertCharsetLossy(const char *from, const char *to, std::string_view input, std::string &output);

// Closes the converters kept open between calls.
void closeKanjiConverters();

// Converts a whole text between two kanji codes under the kanji lock, as
// qvConvertKanjiCode does but without a size limit. Returns what
// qvConvertKanjiCode would.
int convertKanjiText(const char *input, int inputCode, int outputCode, std::string &output);

} // namespace qv::toolkit

#endif
