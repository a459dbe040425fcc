#ifndef QV_LOCALE_H
#define QV_LOCALE_H

#include "base/qvTypes.h"

// Locale names, double-byte characters of the process code page, time texts
// and character-encoding conversion.
//
// The process code page ("ACP") is the character set of the user's locale,
// UTF-8 when that locale is plain ASCII.

// Locale names, looked up exactly in the library's alias table.
const char *qvGetCanonicalLocaleName(const char *name);
qvBool qvEqLocale(const char *name1, const char *name2);
qvBool qvGetLocaleLanguage(const char *name, char *buf, int buf_size);
qvBool qvGetLocaleCharset(const char *name, char *buf, int buf_size);
qvBool qvIsUTFLang(const char *name);
qvBool qvIsJapaneseLocale(const char *name);

// Double-byte characters. Bytes are taken modulo 256, so plain chars work.
qvBool qvIsMBCharPair(int prev_c, int c);
const char *qvStrChr(const char *string, int c);
char *qvStrChr(char *string, int c);
const char *qvStrRChr(const char *string, int c);
char *qvStrRChr(char *string, int c);
qvBool qvGetUTF8TrailCount(int c, int *count);

// Time texts. Flags: the unit (1 milliseconds, 2 seconds, 4 sample points),
// plus QV_TIME_FORMAT_FIXED for whole numbers and QV_TIME_FORMAT_HMS for
// hours, minutes and seconds. Format names: "msec", "sec", "point", with the
// prefixes f and s ("fmsec", "ssec", "fssec", ...) or the short forms m, s.
#define QV_TIME_FORMAT_MSEC 1
#define QV_TIME_FORMAT_SEC 2
#define QV_TIME_FORMAT_POINT 4
#define QV_TIME_FORMAT_FIXED 0x200
#define QV_TIME_FORMAT_HMS 0x400

qvBool qvConvertTimeFormatString(const char *format, int *flags);
qvBool qvTimeFormatToNString(int flags, char *buf, int buf_size);
qvBool qvTimeFormatToString(int flags, char *buf);  // buf: 192 bytes
qvBool qvTimeToNString(double sec, int flags, char *buf, int buf_size);
qvBool qvTimeToString(double sec, int flags, char *buf);  // buf: 192 bytes
int qvStringToTime(const char *string, int flags, double *value);

// Encoding conversion between "ACP", "UTF-8" and "UTF-16". UTF-16 text is an
// array of host-order char16_t units ended by a zero unit; characters outside
// the Basic Multilingual Plane are surrogate pairs in UTF-16 and four bytes in
// UTF-8.
struct _qvConverter {
    const char *icode;
    const char *ocode;
};
typedef struct _qvConverter *qvConverter;

const char *qvGetSupportedEncoding(const char *code);
qvConverter qvOpenConverter(const char *icode, const char *ocode);
void qvCloseConverter(qvConverter converter);
// A new text (freed with _xqvFree): ACP input becomes UTF-8 when the output
// is "UTF-8" and UTF-16 otherwise; UTF-8 and UTF-16 input become ACP. UTF-16
// text is passed and returned as the bytes of its units. Null on failure.
char *xqvConvert(qvConverter converter, const char *input);
// Sizes are in bytes and include the terminating zero; with a null buffer or
// a size of 0 or less only the size needed is counted. -1 for a null text.
int qvUTF8ToUnicode16(const char *string, char16_t *buf, int buf_size);
int qvUnicode16ToUTF8(const char16_t *string, char *buf, int buf_size);

#endif
