#ifndef QV_TEXT_FILE_H
#define QV_TEXT_FILE_H

#include <cstdio>

// Reading and writing text files: logical lines, columns, name/value lines
// and escaped strings.
//
// Every reader shares one syntax. LF, CR LF and a lone CR end a physical
// line; blanks (space, tab) separate columns, or commas in the CSV forms; '#'
// starts a comment that runs to the end of its physical line; an apostrophe
// or a double quote encloses text with blanks, separators, '#' and line ends
// in it; a backslash escapes the next character, and a backslash before a
// line end joins the next physical line to this one. Empty lines and lines
// holding only a comment are passed over.
//
// Buffers are the caller's, with their size in bytes; a result always ends
// with a zero byte inside the buffer, so at most size - 1 characters come
// back and longer texts are cut. Functions without a size use 192 bytes.

// Next logical line with its comment removed; quotes and backslashes stay in
// the text. Returns its length, or -1 at the end of the stream with nothing
// read. When the line is longer than size - 1 characters it is cut there and
// the rest of its physical line is read by the next call. A null stream
// reads the library's standard input, as do qvGetNLine and qvGetLine.
int qvFGetNLine(char *buf, int size, FILE *stream);
int qvFGetLine(char *buf, FILE *stream);
int qvGetNLine(char *buf, int size);
int qvGetLine(char *buf);

// Next raw line: only line continuation is interpreted. Returns buf, or null
// at the end of the stream with nothing read or for a null stream.
char *qvFGetNString(char *buf, int size, FILE *stream);
char *qvGetNString(char *buf, int size);
// The raw line at the start of a string. Returns a pointer just behind what
// was consumed (behind the line end, at the terminating zero, or at the
// first character that did not fit), or null for a null or empty string.
const char *qvSGetNString(char *buf, int size, const char *string);

// Column readers: copy column `column` (from 0) of the next logical line of
// the string or stream into buf and return the number of columns on that
// line, or -1 when the line has no such column. Runs of separators count as
// one; a quoted empty text ('' or "") is a column of its own. When `offset`
// is not null it receives, for a string source, the offset at which the next
// column begins behind a one-character separator. `separators` null means
// blanks. With neither string nor stream the result is -1.
int _qvGetNColumn(char *buf, int size, int column, int *offset, const char *separators,
                  const char *string, FILE *stream);
int qvFGetColumn(char *buf, int column, FILE *stream);
int qvFGetNColumn(char *buf, int size, int column, FILE *stream);
int qvFGetCSVNColumn(char *buf, int size, int column, FILE *stream);
int qvSGetColumn(char *buf, int column, const char *string);
int qvSGetNColumn(char *buf, int size, int column, const char *string);
int qvSGetCSVNColumn(char *buf, int size, int column, const char *string);

// Column 0 of the string into buf; returns the rest of the string behind
// that column and its separator, or null when there is no column. Call again
// on the result to walk through a line.
const char *qvSGetNextCSVNColumn(char *buf, int size, const char *string);
const char *qvSGetNextNColumn(char *buf, int size, const char *string);

// Write a string so that the readers give it back: '#', quotes and
// backslashes are escaped. The String forms also enclose a text that is
// empty or holds a blank in double quotes, so that it reads back as one
// column. No line end is added. Results: characters written or stored, -1
// for a null string, stream or buffer; the buffer forms never cut an escape
// in half and return 0 with an empty buffer when quotes do not fit.
int qvFPutLine(const char *string, FILE *stream);
int qvFPutString(const char *string, FILE *stream);
int qvSPutLine(const char *string, char *buf, int size);
int qvSPutString(const char *string, char *buf, int size);

// Splits a line into its first word (the name) and the rest (the value,
// runs of blanks made single spaces, trailing blanks removed). Returns 2 for
// a name and a value, 1 for a name alone, -1 for neither. qvSGetNameValue
// uses the sizes 128 (name) and 8192 (value).
int qvSGetNameValueN(const char *line, char *name, int name_size, char *value, int value_size);
int qvSGetNameValue(const char *line, char *name, char *value);

// Counting. Columns of the first logical line and logical lines holding a
// column: -1 when the file cannot be opened. Lines whose first word begins
// with a number: 0 when the file cannot be opened.
int qvGetNumColumn(const char *path);
int qvGetNumLine(const char *path);
int qvGetNumDataLine(const char *path);

#endif
