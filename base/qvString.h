#ifndef QV_STRING_H
#define QV_STRING_H

#include <cstdarg>

#include "base/qvDebug.h"

// Strings are zero-terminated byte strings. The bounded functions take the
// destination's size in bytes, never write beyond it, and always leave a
// terminated string, cut to size - 1 characters.

// Copies src; a null or empty src gives the empty string. Returns dst, or
// null (nothing written) when dst is null or size is below 1.
char *qvStrCopy(char *dst, int size, const char *src);

// Appends src to the string in dst, which must be shorter than size. Returns
// dst, or null when dst is null, size is below 1 or dst holds no string
// within size bytes. A null or empty src leaves dst unchanged.
char *qvStrCat(char *dst, int size, const char *src);

// ASCII case-insensitive comparison: negative, zero or positive. At the first
// differing pair the result is the difference of the lower-cased characters;
// where one string ends, the difference of the two bytes there. The counted
// form compares at most n characters, and always at least the first. A null
// string compares as the empty string.
int qvStrCaseCmp(const char *a, const char *b);
int qvStrNCaseCmp(const char *a, const char *b, int n);

// New strings, freed with _xqvFree. xqvStrConcat gives a followed by b (a
// null string counts as empty); the copies give null for null.
char *xqvStrConcat(const char *a, const char *b);
char *xqvStrCloneOrNull(const char *string);
char *xqvStrDupOrNull(const char *string);

// The first character that is neither a blank nor a tab (null for null).
const char *qvSkipBlanks(const char *string);
char *qvSkipBlanks(char *string);
// 1 when the string is not empty and holds only blanks and tabs.
int qvIsBlankString(const char *string);

// Formats into buf, cutting the text to size - 1 characters. Returns the
// length written, or -1 when buf is null, size is below 1 or formatting fails.
int qvVSPrintf(char *buf, int size, const char *format, va_list args) QV_PRINTF_LIKE(3, 0);

// Length-prefixed strings: byte 0 holds the length (0 to 255), the
// characters follow without a terminator. Each does nothing when either
// argument is null.
void qvCStringToPString(const char *text, unsigned char *dst);
void qvPStringToCString(const unsigned char *pstring, char *dst);
void qvPStringCopy(const unsigned char *src, unsigned char *dst);
// Appends as much of src as keeps the length at most 255.
void qvPStringCat(unsigned char *dst, const unsigned char *src);

#endif
