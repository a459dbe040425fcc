#ifndef QV_ESCAPE_H
#define QV_ESCAPE_H

// Backslash escapes. The encoder writes a backslash before each character of
// the text that is in the set; the decoder drops a backslash that precedes a
// character of the set (any character when the set is null or empty). The
// second byte of a double-byte character is never escaped or taken for a
// backslash. The output stops before what no longer fits in buf_size - 1
// characters and is always terminated. Both return the number of backslashes
// written or dropped, or -1 for a null buffer, a size below 1, a null or empty
// text, and (for the encoder) a null or empty set.
int qvStrEncodeEscape(char *buf, int buf_size, const char *text, const char *set);
int qvStrDecodeEscape(char *buf, int buf_size, const char *text, const char *set);

#endif
