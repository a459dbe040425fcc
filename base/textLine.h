#ifndef QV_TEXT_LINE_H
#define QV_TEXT_LINE_H

// Whole-line forms of the text readers, for the library's own callers that
// must not cut a line or a value at a buffer size (setup files, line counts).

#include <cstdio>
#include <string>
#include <string_view>

namespace qv {

// The next logical line as qvFGetNLine reads it, up to limit characters
// (none by default), without blanks before its first word (the empty lines
// passed over leave none either). Blanks make no line longer than the
// limit: a line that fills it ends without its trailing blanks, those past
// it dropped. A line whose words run past the limit is cut there: the
// character past it is dropped and the rest stays for the next read.
// Returns false at the end of the stream with nothing but blanks read.
bool readLogicalLine(FILE *stream, std::string &line, size_t limit = std::string::npos);

// Where the lines of a stream are: the line ends read so far (0 before the
// first read; the caller keeps it from one read to the next) and the number,
// from 1, of the physical line the last logical line began on.
struct LinePosition {
    long lineEnds = 0;
    long first = 0;
};
// The same, with the line's position.
bool readLogicalLine(FILE *stream, std::string &line, size_t limit, LinePosition &position);

// qvSGetNameValueN without size limits: same splitting, same result codes.
int splitNameValue(std::string_view line, std::string &name, std::string &value);

// The first line of a text file without the UTF-8 byte-order mark that some
// editors put before it (the line as it is when it has none).
std::string_view withoutByteOrderMark(std::string_view firstLine);

} // namespace qv

#endif
