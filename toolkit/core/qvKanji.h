#ifndef QV_TOOLKIT_KANJI_H
#define QV_TOOLKIT_KANJI_H

// Conversion among the Japanese encodings.
//
// Kanji codes: 0 JIS (ISO-2022-JP), 1 EUC-JP, 2 Shift_JIS, 3 Shift_JIS with
// half-width katakana turned full-width, 4 JIS with the same, 5 EUC-JP with
// the same, 10 UTF-8; -1 as an input code lets the converter detect the input
// (escape sequences mean JIS, otherwise Shift_JIS or EUC-JP by which one the
// bytes fit best). JIS and EUC-JP output also turn half-width katakana
// full-width (ISO-2022-JP has none); Shift_JIS (2) and UTF-8 keep them.
// Characters the output cannot hold and bytes the input reader refuses become
// '?'. All conversions of the process run one at a time under one lock.
#define QV_KANJI_CODE_JIS 0
#define QV_KANJI_CODE_EUC 1
#define QV_KANJI_CODE_SJIS 2
#define QV_KANJI_CODE_SJIS_WIDE 3
#define QV_KANJI_CODE_JIS_WIDE 4
#define QV_KANJI_CODE_EUC_WIDE 5
#define QV_KANJI_CODE_UTF8 10
#define QV_KANJI_CODE_NONE (-1)

// Converts the zero-terminated input into output, at most size bytes with the
// terminating zero; a text that does not fit is cut after its last whole
// character (a JIS text still ends in ASCII mode). With equal input and output
// codes the bytes are copied as they are, cut to size - 1 bytes. An input code
// of -1 after a call that read UTF-8 reads UTF-8 again; an output code of -1
// writes what the previous call wrote (JIS before any call). Returns the input
// code, or for a conversion that read JIS, EUC-JP or Shift_JIS, what
// qvGetDetectedKanjiCode answers.
int qvConvertKanjiCode(const char *input, char *output, int size, int input_code, int output_code);

// The kanji code of a locale name; null means the LANG environment variable
// (the C locale when it is unset). -1 for an empty name and every name that
// is not Japanese. UTF-8 Japanese locales give 10.
int qvGetLocaleKanjiCode(const char *locale);

// The encoding the last conversion read its input in (0 JIS, 1 EUC-JP,
// 2 Shift_JIS); when it read none of them (plain ASCII, or UTF-8 input), 10
// when it wrote UTF-8, else -1.
int qvGetDetectedKanjiCode(void);

#endif
