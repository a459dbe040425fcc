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

// A line whose text, blanks around it aside, is longer than any number's
// (the longest double in "%.12f" has some 320 characters) is refused
// without being kept whole.
constexpr size_t longestLine = 1024;
constexpr size_t shownText = 64;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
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
    std::string text;
    std::string_view number;
    double value = 0.0;
    LinePosition position;
    long line = 0;
    bool firstLine = true;
    NumberLinesFault::Kind kind = NumberLinesFault::none;
    // Logical lines as the library's text readers read them: comments,
    // empty lines and lines of a comment alone are passed over.
    while (kind == NumberLinesFault::none && readLogicalLine(fp, text, longestLine + 1, position)) {
        number = trimmed(firstLine ? withoutByteOrderMark(text) : std::string_view(text));
        firstLine = false;
        // The reader cuts a longer line: the line is refused whole, and its
        // rest is never read as a line of its own.
        if (text.size() > longestLine) {
            kind = NumberLinesFault::notNumber;
            line = position.first;
            break;
        }
        // A mark or blanks alone before a comment or the end leave nothing.
        if (number.empty()) continue;
        line = position.first;
        kind = parse(number, value);
        if (kind == NumberLinesFault::none && takes && !takes(value)) kind = NumberLinesFault::refused;
        if (kind == NumberLinesFault::none) values.push_back(value);
    }
    const bool readFailed = std::ferror(fp) != 0;
    const int readError = errno;
    qvCloseFile(fp);
    if (readFailed) return refuse(fault, NumberLinesFault::unreadable, 0, "", 0.0, readError != 0 ? readError : EIO);
    if (kind != NumberLinesFault::none) return refuse(fault, kind, line, number, value, 0);
    if (values.empty()) return refuse(fault, NumberLinesFault::empty, 0, "", 0.0, 0);
    qvDVector x = xdvalloc(static_cast<long>(values.size()));
    std::copy(values.begin(), values.end(), x->data);
    return x;
}

} // namespace qv
