#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/qvBase.h"
#include "base/qvFile.h"
#include "base/textLine.h"

namespace {

constexpr int defaultBufferSize = 192;

bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool isLineEnd(int c) { return c == '\n' || c == '\r'; }
bool isQuote(int c) { return c == '\'' || c == '"'; }

// The character that the next one sees as its predecessor: an escaped
// backslash and the second byte of a double-byte character escape nothing.
int nextPrevious(int prev, int c, bool escaped)
{
    if (escaped && c == '\\') return 0;
    if (qvIsMBCharPair(prev, c)) return 0;
    return c;
}

// A backslash that escapes what follows (not escaped itself, not a trail byte).
bool isEscapeStart(int prev, int c, bool escaped)
{
    return c == '\\' && !escaped && !qvIsMBCharPair(prev, c);
}

// Characters from a zero-terminated string or from a stream, one at a time.
class CharSource {
public:
    // lineEnds, when given, counts the line ends read (CR LF as one).
    CharSource(const char *string, FILE *stream, long *lineEnds = nullptr)
        : string_(string), stream_(stream), lineEnds_(lineEnds)
    {
    }

    int get()
    {
        int c;
        if (string_ != nullptr) {
            c = static_cast<unsigned char>(string_[consumed_]);
            if (c == 0) return EOF;
        } else {
            c = getc(stream_);
            if (c == EOF) return EOF;
        }
        ++consumed_;
        countLineEnd(c, 1);
        return c;
    }

    void unget(int c)
    {
        if (c == EOF) return;
        --consumed_;
        countLineEnd(c, -1);
        if (string_ == nullptr) ungetc(c, stream_);
    }

    // After a CR, takes a following LF, so that CR LF is one line end.
    void finishLineEnd(int c)
    {
        if (c != '\r') return;
        int next = get();
        if (next == '\n') {
            countLineEnd(next, -1);
        } else {
            unget(next);
        }
    }

    // The number (from 1) of the line the next character is on.
    long lineNumber() const { return lineEnds_ != nullptr ? *lineEnds_ + 1 : 0; }

    // Skips the rest of a comment, its line end included.
    void skipComment()
    {
        int c;
        do {
            c = get();
        } while (c != EOF && !isLineEnd(c));
        finishLineEnd(c);
    }

    int consumed() const { return consumed_; }
    bool stringEndsHere() const { return string_ != nullptr && string_[consumed_] == '\0'; }

private:
    void countLineEnd(int c, long step)
    {
        if (lineEnds_ != nullptr && isLineEnd(c)) *lineEnds_ += step;
    }

    const char *string_;
    FILE *stream_;
    long *lineEnds_;
    int consumed_ = 0;
};

// A caller's buffer of `size` bytes: holds at most size - 1 characters and is
// kept terminated. A null buffer or a size below 1 stores nothing.
class BufferSink {
public:
    BufferSink(char *buf, int size)
        : buf_(buf), capacity_(buf != nullptr && size > 0 ? static_cast<size_t>(size) - 1 : 0)
    {
        if (buf_ != nullptr && size > 0) buf_[0] = '\0';
    }

    bool push(char c)
    {
        if (length_ >= capacity_) return false;
        buf_[length_++] = c;
        buf_[length_] = '\0';
        return true;
    }
    void popBack()
    {
        if (length_ > 0) resize(length_ - 1);
    }
    bool full() const { return length_ >= capacity_; }
    size_t size() const { return length_; }
    char at(size_t i) const { return buf_[i]; }
    void resize(size_t n)
    {
        length_ = n;
        if (buf_ != nullptr && capacity_ > 0) buf_[length_] = '\0';
    }

private:
    char *buf_;
    size_t capacity_;
    size_t length_ = 0;
};

class StringSink {
public:
    explicit StringSink(std::string &text, size_t limit = std::string::npos) : text_(text), limit_(limit)
    {
        text_.clear();
    }
    bool push(char c)
    {
        if (text_.size() >= limit_) return false;
        text_.push_back(c);
        return true;
    }
    void popBack() { text_.pop_back(); }
    bool full() const { return text_.size() >= limit_; }
    size_t size() const { return text_.size(); }
    char at(size_t i) const { return text_[i]; }
    void resize(size_t n) { text_.resize(n); }

private:
    std::string &text_;
    size_t limit_;
};

// Removes trailing characters that `trimmed` accepts; one of them stays when
// the text would otherwise end with a backslash (it would escape nothing) or
// be empty.
template <class Sink, class Pred>
void trimTrailing(Sink &text, Pred trimmed)
{
    const size_t length = text.size();
    size_t keep = length;
    while (keep > 0 && trimmed(text.at(keep - 1))) --keep;
    if (keep < length && (keep == 0 || text.at(keep - 1) == '\\')) ++keep;
    text.resize(keep);
}

void debugQuote(const char *name, int quote, bool started)
{
    qvDebug(60, name, started ? "quotation %c started\n" : "quotation %c finished\n", quote);
}

// Which blanks a logical line keeps outside its words. The C readers store
// every blank, those of the empty lines they pass over too, and a buffer
// filled with blanks cuts the line there. A whole line stores none before
// its first word, and a line that fills the limit ends without its trailing
// blanks, those past the limit dropped: blanks make no line longer than
// the limit, and an empty line is empty however many it holds.
enum class Blanks { stored, betweenWords };

// The length of a line that ended, as its blanks rule leaves it.
template <class Sink>
int ended(Sink &line, Blanks blanks)
{
    if (blanks == Blanks::betweenWords && line.full()) trimTrailing(line, isBlank);
    return static_cast<int>(line.size());
}

// One logical line with comments removed; quotes and backslashes stay. A
// comment or an unescaped line end ends the line once it holds a non-blank
// character; before that, empty lines and whole-line comments are passed
// over. Returns the length, or -1 at the end of input with nothing stored.
// firstLine, when given, gets the number of the line its first word is on.
template <class Sink>
int readLogicalLine(CharSource &source, Sink &line, const char *name, long *firstLine = nullptr,
                    Blanks blanks = Blanks::stored)
{
    int quote = 0;
    int prev = 0;
    bool hasWord = false;
    int c;
    while ((c = source.get()) != EOF) {
        const bool escaped = prev == '\\';
        if (quote == 0 && !escaped && c == '#') {
            source.skipComment();
            if (hasWord) return ended(line, blanks);
            prev = 0;
            continue;
        }
        if ((c == '\n' && quote == 0) || c == '\r') {
            source.finishLineEnd(c);
            if (escaped) {
                line.popBack();
            } else if (hasWord) {
                return ended(line, blanks);
            }
            prev = 0;
            continue;
        }
        if (!escaped && isQuote(c) && !qvIsMBCharPair(prev, c)) {
            if (quote == 0) {
                quote = c;
                debugQuote(name, c, true);
            } else if (quote == c) {
                quote = 0;
                debugQuote(name, c, false);
            }
        }
        if (blanks == Blanks::betweenWords && quote == 0 && isBlank(c) && (!hasWord || line.full())) {
            // Blanks before the first word, or past the limit after a word
            // until a character shows whether the line goes on, are not kept.
            prev = nextPrevious(prev, c, escaped);
            continue;
        }
        // At the size limit the character is dropped and the rest of the
        // physical line stays for the next read.
        if (!line.push(static_cast<char>(c))) return static_cast<int>(line.size());
        if (!isBlank(c) && !hasWord) {
            hasWord = true;
            // The character was read: a line end it is belongs to the line it ends.
            if (firstLine != nullptr) *firstLine = source.lineNumber() - (isLineEnd(c) ? 1 : 0);
        }
        prev = nextPrevious(prev, c, escaped);
    }
    return line.size() == 0 ? -1 : ended(line, blanks);
}

int getNLine(char *buf, int size, FILE *stream)
{
    if (stream == nullptr) stream = qvGetStdin();
    BufferSink line(buf, size);
    if (stream == nullptr) return -1;
    CharSource source(nullptr, stream);
    return readLogicalLine(source, line, "qvFGetNLine");
}

// A raw line: every character but line ends; a backslash before a line end
// continues the line. When the buffer is full the next character is
// consumed and dropped (stream) or left unconsumed (string). Returns false
// when the input had nothing left.
bool readRawLine(CharSource &source, char *buf, int size, bool dropOverflow)
{
    BufferSink line(buf, size);
    const char *name = "qvFGetNString";
    int prev = 0;
    bool readAny = false;
    int c;
    while (true) {
        c = source.get();
        if (c == EOF) {
            qvDebug(80, name, "EOF found: pos = %d / %d\n", static_cast<int>(line.size()), size);
            break;
        }
        readAny = true;
        if (isLineEnd(c)) {
            source.finishLineEnd(c);
            if (prev == '\\') {
                line.popBack();
                prev = 0;
                continue;
            }
            qvDebug(80, name, "new line found: pos = %d / %d\n", static_cast<int>(line.size()), size);
            break;
        }
        if (!line.push(static_cast<char>(c))) {
            if (!dropOverflow) source.unget(c);
            qvDebug(80, name, "exceed size: pos = %d / %d\n", static_cast<int>(line.size()), size);
            break;
        }
        prev = c;
    }
    if (!readAny) {
        qvDebug(80, name, "no data: pos = %d / %d\n", static_cast<int>(line.size()), size);
        return false;
    }
    qvDebug(100, name, "done: pos = %d / %d, buf = %s\n", static_cast<int>(line.size()), size, buf);
    return true;
}

// Splits a line into name and value; see qvSGetNameValueN.
template <class Sink>
int splitNameValue(std::string_view line, Sink &name, Sink &value)
{
    bool inValue = false;
    bool hasName = false;
    bool hasValue = false;
    int prev = 0;
    for (size_t pos = 0; pos < line.size(); ++pos) {
        const int c = static_cast<unsigned char>(line[pos]);
        const bool escaped = prev == '\\';
        if (isLineEnd(c)) {
            if (c == '\r' && pos + 1 < line.size() && line[pos + 1] == '\n') ++pos;
            if (!escaped && (inValue || hasName)) break;
            prev = 0;
            continue;
        }
        if (c == '#' && !escaped) {
            while (pos < line.size() && !isLineEnd(static_cast<unsigned char>(line[pos]))) ++pos;
            if (pos < line.size() && line[pos] == '\r' && pos + 1 < line.size() && line[pos + 1] == '\n') ++pos;
            if (inValue || hasName) break;
            prev = 0;
            continue;
        }
        if (isEscapeStart(prev, c, escaped)) {
            prev = c;
            continue;
        }
        if (isBlank(c) && !escaped) {
            if (inValue) {
                if (!isBlank(prev)) value.push(' ');
            } else if (hasName) {
                inValue = true;
            }
            prev = c;
            continue;
        }
        const char stored = escaped && c == '\t' ? ' ' : static_cast<char>(c);
        if (inValue) {
            value.push(stored);
            hasValue = true;
        } else {
            name.push(stored);
            hasName = true;
        }
        prev = nextPrevious(prev, c, escaped);
    }
    trimTrailing(value, isBlank);
    if (!hasName) return -1;
    return hasValue ? 2 : 1;
}

// Writes the escaped form of `string` unit by unit (a character, or a
// backslash and the character); `emit` returns false to stop.
template <class Emit>
void escapeUnits(const char *string, bool traced, Emit emit)
{
    int prev = 0;
    for (const char *p = string; *p != '\0'; ++p) {
        const int c = static_cast<unsigned char>(*p);
        const bool escape =
            c == '#' || isQuote(c) || (c == '\\' && !qvIsMBCharPair(prev, c));
        if (escape && traced) qvDebug(80, "_qvPutString", "%c found: prev_c = %c\n", c, prev);
        const char unit[2] = {'\\', static_cast<char>(c)};
        if (!(escape ? emit(unit, 2) : emit(unit + 1, 1))) return;
        prev = qvIsMBCharPair(prev, c) ? 0 : c;
    }
}

bool needsQuotes(const char *string)
{
    return string[0] == '\0' || strpbrk(string, " \t") != nullptr;
}

int putToStream(const char *string, FILE *stream, bool asString)
{
    if (string == nullptr || stream == nullptr) return -1;
    const bool quoted = asString && needsQuotes(string);
    int written = 0;
    if (quoted) written += fputc('"', stream) != EOF;
    escapeUnits(string, asString, [&](const char *unit, size_t n) {
        written += static_cast<int>(fwrite(unit, 1, n, stream));
        return true;
    });
    if (quoted) written += fputc('"', stream) != EOF;
    return written;
}

int putToBuffer(const char *string, char *buf, int size, bool asString)
{
    if (string == nullptr || buf == nullptr || size < 1) return -1;
    buf[0] = '\0';
    const bool quoted = asString && needsQuotes(string);
    // Room for the text between the quotes, which always both fit.
    size_t room = static_cast<size_t>(size) - 1;
    if (quoted) {
        if (size < 3) return 0;
        room -= 2;
    }
    std::string text;
    escapeUnits(string, asString, [&](const char *unit, size_t n) {
        if (text.size() + n > room) return false;
        text.append(unit, n);
        return true;
    });
    if (quoted) text = '"' + text + '"';
    memcpy(buf, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

} // namespace

namespace qv {

std::string_view withoutByteOrderMark(std::string_view firstLine)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    if (firstLine.starts_with(mark)) firstLine.remove_prefix(mark.size());
    return firstLine;
}

bool readLogicalLine(FILE *stream, std::string &line, size_t limit)
{
    StringSink sink(line, limit);
    if (stream == nullptr) return false;
    CharSource source(nullptr, stream);
    return ::readLogicalLine(source, sink, "qvFGetNLine", nullptr, Blanks::betweenWords) >= 0;
}

bool readLogicalLine(FILE *stream, std::string &line, size_t limit, LinePosition &position)
{
    StringSink sink(line, limit);
    if (stream == nullptr) return false;
    CharSource source(nullptr, stream, &position.lineEnds);
    return ::readLogicalLine(source, sink, "qvFGetNLine", &position.first, Blanks::betweenWords) >= 0;
}

int splitNameValue(std::string_view line, std::string &name, std::string &value)
{
    StringSink nameSink(name);
    StringSink valueSink(value);
    return ::splitNameValue(line, nameSink, valueSink);
}

} // namespace qv

int qvFGetNLine(char *buf, int size, FILE *stream)
{
    return getNLine(buf, size, stream);
}

int qvFGetLine(char *buf, FILE *stream)
{
    return getNLine(buf, defaultBufferSize, stream);
}

int qvGetNLine(char *buf, int size)
{
    return getNLine(buf, size, qvGetStdin());
}

int qvGetLine(char *buf)
{
    return getNLine(buf, defaultBufferSize, qvGetStdin());
}

char *qvFGetNString(char *buf, int size, FILE *stream)
{
    if (stream == nullptr) return nullptr;
    CharSource source(nullptr, stream);
    return readRawLine(source, buf, size, true) ? buf : nullptr;
}

char *qvGetNString(char *buf, int size)
{
    return qvFGetNString(buf, size, qvGetStdin());
}

const char *qvSGetNString(char *buf, int size, const char *string)
{
    if (string == nullptr || string[0] == '\0') return nullptr;
    CharSource source(string, nullptr);
    if (!readRawLine(source, buf, size, false)) return nullptr;
    return string + source.consumed();
}

int _qvGetNColumn(char *buf, int size, int column, int *offset, const char *separators,
                  const char *string, FILE *stream)
{
    if (string == nullptr && stream == nullptr) return -1;
    const char *name = "_qvGetNColumn";
    BufferSink text(buf, size);
    CharSource source(string, stream);
    auto isSeparator = [separators](int c) {
        return separators == nullptr ? isBlank(c) : c != '\0' && strchr(separators, c) != nullptr;
    };
    // Offset just behind the last character taken for the asked column, plus
    // the one-character separator that follows unless the string ends there.
    auto markOffset = [&] {
        if (offset != nullptr) *offset = source.consumed() + (source.stringEndsHere() ? 0 : 1);
    };

    int quote = 0;
    int prev = 0;
    int index = 0;           // column being read
    int columnChars = 0;     // characters of that column so far
    int charsAtQuoteOpen = 0;
    int c;
    while ((c = source.get()) != EOF) {
        const bool escaped = prev == '\\';
        if (offset != nullptr) {
            qvDebug(100, name, "col = %d, nchar = %d, i = %d, c = %c\n", column, columnChars,
                    source.consumed(), c);
        }
        if (quote == 0 && !escaped) {
            if (c == '#') {
                source.skipComment();
                if (index > 0 || columnChars > 0) break;
                prev = 0;
                continue;
            }
            if (isSeparator(c) && !isLineEnd(c)) {
                if (columnChars > 0) {
                    ++index;
                    columnChars = 0;
                }
                prev = c;
                continue;
            }
        }
        if (quote == 0 && isLineEnd(c)) {
            source.finishLineEnd(c);
            // An escaped line end continues the line.
            if (!escaped && (index > 0 || columnChars > 0)) break;
            prev = 0;
            continue;
        }
        if (isEscapeStart(prev, c, escaped)) {
            prev = c;
            continue;
        }
        if (!escaped && isQuote(c) && !qvIsMBCharPair(prev, c) && (quote == 0 || quote == c)) {
            if (quote == 0) {
                quote = c;
                charsAtQuoteOpen = columnChars;
                debugQuote(name, c, true);
            } else {
                quote = 0;
                // An empty pair of quotes still makes a column.
                if (columnChars == charsAtQuoteOpen) ++columnChars;
                if (index == column) markOffset();
                debugQuote(name, c, false);
            }
            prev = c;
            continue;
        }
        ++columnChars;
        if (index == column && text.push(static_cast<char>(c))) markOffset();
        prev = nextPrevious(prev, c, escaped);
    }
    if (columnChars > 0) {
        if (index == column) {
            if (separators == nullptr) {
                trimTrailing(text, isBlank);
            } else {
                trimTrailing(text, [separators](char t) { return strchr(separators, t) != nullptr; });
            }
        }
        ++index;
    }
    return column >= 0 && column < index ? index : -1;
}

int qvFGetColumn(char *buf, int column, FILE *stream)
{
    return _qvGetNColumn(buf, defaultBufferSize, column, nullptr, nullptr, nullptr, stream);
}

int qvFGetNColumn(char *buf, int size, int column, FILE *stream)
{
    return _qvGetNColumn(buf, size, column, nullptr, nullptr, nullptr, stream);
}

int qvFGetCSVNColumn(char *buf, int size, int column, FILE *stream)
{
    return _qvGetNColumn(buf, size, column, nullptr, ",", nullptr, stream);
}

int qvSGetColumn(char *buf, int column, const char *string)
{
    return _qvGetNColumn(buf, defaultBufferSize, column, nullptr, nullptr, string, nullptr);
}

int qvSGetNColumn(char *buf, int size, int column, const char *string)
{
    return _qvGetNColumn(buf, size, column, nullptr, nullptr, string, nullptr);
}

int qvSGetCSVNColumn(char *buf, int size, int column, const char *string)
{
    return _qvGetNColumn(buf, size, column, nullptr, ",", string, nullptr);
}

namespace {

const char *nextColumn(char *buf, int size, const char *string, const char *separators,
                       const char *traceName)
{
    if (string == nullptr) return nullptr;
    int offset = 0;
    const int count = _qvGetNColumn(buf, size, 0, &offset, separators, string, nullptr);
    const int length = static_cast<int>(strlen(string));
    const bool found = count > 0 && offset <= length;
    if (traceName != nullptr) {
        qvDebug(80, traceName,
                found ? "ncol = %d, offset = %d / %d, line = %s\n"
                      : "failed: ncol = %d, offset = %d / %d, line = %s\n",
                count, offset, length, string);
    }
    return found ? string + offset : nullptr;
}

} // namespace

const char *qvSGetNextCSVNColumn(char *buf, int size, const char *string)
{
    return nextColumn(buf, size, string, ",", "qvSGetNextCSVNColumn");
}

const char *qvSGetNextNColumn(char *buf, int size, const char *string)
{
    return nextColumn(buf, size, string, nullptr, nullptr);
}

int qvFPutLine(const char *string, FILE *stream)
{
    return putToStream(string, stream, false);
}

int qvFPutString(const char *string, FILE *stream)
{
    return putToStream(string, stream, true);
}

int qvSPutLine(const char *string, char *buf, int size)
{
    return putToBuffer(string, buf, size, false);
}

int qvSPutString(const char *string, char *buf, int size)
{
    return putToBuffer(string, buf, size, true);
}

int qvSGetNameValueN(const char *line, char *name, int name_size, char *value, int value_size)
{
    BufferSink nameSink(name, name_size);
    BufferSink valueSink(value, value_size);
    if (line == nullptr) return -1;
    return splitNameValue(line, nameSink, valueSink);
}

int qvSGetNameValue(const char *line, char *name, char *value)
{
    return qvSGetNameValueN(line, name, 128, value, 8192);
}

namespace {

// Opens a text file for counting and closes it when the count is done.
class CountedFile {
public:
    explicit CountedFile(const char *path) : stream_(qvOpenFile(path, "r")) {}
    ~CountedFile()
    {
        if (stream_ != nullptr) qvCloseFile(stream_);
    }
    CountedFile(const CountedFile &) = delete;
    CountedFile &operator=(const CountedFile &) = delete;
    FILE *get() const { return stream_; }

private:
    FILE *stream_;
};

} // namespace

int qvGetNumColumn(const char *path)
{
    CountedFile file(path);
    if (file.get() == nullptr) return -1;
    char buf[defaultBufferSize];
    return qvFGetColumn(buf, 0, file.get());
}

int qvGetNumLine(const char *path)
{
    CountedFile file(path);
    if (file.get() == nullptr) return -1;
    char buf[defaultBufferSize];
    int count = 0;
    while (qvFGetColumn(buf, 0, file.get()) != -1) ++count;
    return count;
}

int qvGetNumDataLine(const char *path)
{
    CountedFile file(path);
    if (file.get() == nullptr) return 0;
    // Whole lines: a long row cut at a buffer size would count as several.
    std::string line;
    int count = 0;
    while (qv::readLogicalLine(file.get(), line)) {
        double number;
        if (sscanf(line.c_str(), "%lf", &number) == 1) ++count;
    }
    return count;
}
