#ifndef QV_MNUMBERLINES_H
#define QV_MNUMBERLINES_H

// Text files of one number a line, read strictly: every line is an element,
// so a line that does not hold a number is refused with its place and text
// rather than read as something else (the readers of mtext.h take what they
// can of any text, which suits a dump but not a file of frames).
//
// A line holds one number, blanks (spaces, tabs, a carriage return) around
// it allowed: an optional sign, digits with an optional decimal point and
// an optional exponent ("120", "-0.5", "+1e3", ".5"; the decimal point is
// a point whatever the locale). inf, infinity and nan (letters in either
// case, with or without a sign) are refused as no finite number: a frame
// holds a value the engine can compute with. A UTF-8 byte-order mark before
// the first line, as some editors write one, is passed over. Empty lines
// after the last number are passed over; an empty line before it is
// refused like any line without a number. What dvwritetxt writes reads back
// as the same numbers as with xdvreadtxt.
#include <functional>
#include <string>

#include "vector/vector.h"

namespace qv {

// Why a file of number lines was refused.
struct NumberLinesFault {
    enum Kind {
        none,
        unreadable, // the file cannot be opened or read: error holds errno
        empty,      // no line holds a number
        notNumber,  // line `line` holds no number, or more than one
        outOfRange, // line `line` holds a number beyond the range of a double
        notFinite,  // line `line` holds inf or nan
        refused     // line `line` holds `value`, which the caller's judgement refused
    };
    Kind kind = none;
    long line = 0;    // from 1
    std::string text; // the line without the blanks around it, at most 64 bytes, control characters as '?'
    double value = 0.0;
    int error = 0;
};

// The caller's judgement of one finite number: true takes it.
using NumberJudgement = std::function<bool(double)>;

// The file's numbers, one element a line (element i on line i + 1), each
// finite and taken by `takes` (every finite number without one). "-" and
// "stdin" name the standard input. Null when the file is refused; *fault
// (when given) then says why and where. The caller frees the vector
// (xdvfree).
qvDVector xdvreadnumberlines(const char *path, const NumberJudgement &takes, NumberLinesFault *fault);

} // namespace qv

#endif
