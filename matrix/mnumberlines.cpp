// Text files of one number a line, read strictly.
#include "matrix/mnumberlines.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/qvPath.h"
#include "base/textLine.h"

namespace qv {

namespace {

// A line longer than any number's text (the longest double in "%.12f" has
// some 320 characters) is refused without being kept whole.
constexpr size_t longestLine = 1024;
constexpr size_t shownText = 64;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view line)
{
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

// The text shown in a message: the start of the line, printable.
std::string shown(std::string_view text)
{
    std::string out(text.substr(0, shownText));
    for (char &c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

// The number a line's text is, when it is one and nothing else.
NumberLinesFault::Kind parse(std::string_view text, double &value)
{
    // from_chars takes no plus sign, and no sign after one.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || stop != end) return NumberLinesFault::notNumber;
    if (error == std::errc::result_out_of_range) return NumberLinesFault::outOfRange;
    if (error != std::errc()) return NumberLinesFault::notNumber;
    return std::isfinite(value) ? NumberLinesFault::none : NumberLinesFault::notFinite;
}

// The lines of a stream, one at a time, kept up to longestLine bytes.
class LineReader {
public:
    explicit LineReader(FILE *fp) : fp_(fp) {}
    // False at the end of the stream.
    bool next(std::string &line, bool &tooLong)
    {
        line.clear();
        tooLong = false;
        int c = std::getc(fp_);
        if (c == EOF) return false;
        for (; c != EOF && c != '\n'; c = std::getc(fp_)) {
            if (line.size() < longestLine) {
                line.push_back(static_cast<char>(c));
            } else {
                tooLong = true;
            }
        }
        return true;
    }

private:
    FILE *fp_;
};

qvDVector refuse(NumberLinesFault *fault, NumberLinesFault::Kind kind, long line, std::string_view text, double value,
                 int error)
{
    if (fault != nullptr) *fault = {kind, line, shown(text), value, error};
    return nullptr;
}

} // namespace

qvDVector xdvreadnumberlines(const char *path, const NumberJudgement &takes, NumberLinesFault *fault)
{
    if (fault != nullptr) *fault = {};
    errno = 0;
    FILE *fp = path != nullptr ? qvOpenFile(path, "r") : nullptr;
    if (fp == nullptr) return refuse(fault, NumberLinesFault::unreadable, 0, "", 0.0, errno != 0 ? errno : ENOENT);
    std::vector<double> values;
    // Empty lines count only once a number follows them.
    long line = 0, emptyBefore = 0;
    std::string text;
    double value = 0.0;
    bool tooLong = false;
    LineReader lines(fp);
    NumberLinesFault::Kind kind = NumberLinesFault::none;
    while (kind == NumberLinesFault::none && lines.next(text, tooLong)) {
        line++;
        if (line == 1) text.erase(0, text.size() - withoutByteOrderMark(text).size());
        const std::string_view number = trimmed(text);
        if (number.empty() && !tooLong) {
            if (emptyBefore == 0) emptyBefore = line;
            continue;
        }
        if (emptyBefore != 0) {
            kind = NumberLinesFault::notNumber;
            line = emptyBefore;
            text.clear();
            break;
        }
        kind = tooLong ? NumberLinesFault::notNumber : parse(number, value);
        if (kind == NumberLinesFault::none && takes && !takes(value)) kind = NumberLinesFault::refused;
        if (kind == NumberLinesFault::none) values.push_back(value);
    }
    const bool readFailed = std::ferror(fp) != 0;
    const int readError = errno;
    qvCloseFile(fp);
    if (readFailed) return refuse(fault, NumberLinesFault::unreadable, 0, "", 0.0, readError != 0 ? readError : EIO);
    if (kind != NumberLinesFault::none) return refuse(fault, kind, line, trimmed(text), value, 0);
    if (values.empty()) return refuse(fault, NumberLinesFault::empty, 0, "", 0.0, 0);
    qvDVector x = xdvalloc(static_cast<long>(values.size()));
    std::copy(values.begin(), values.end(), x->data);
    return x;
}

} // namespace qv
