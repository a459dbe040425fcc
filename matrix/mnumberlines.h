#ifndef QV_MNUMBERLINES_H
#define QV_MNUMBERLINES_H

// Text files of one number a line, read strictly: every line that holds
// something is an element, so a line that does not hold a number is refused
// with its place and text rather than read as something else (the readers
// of mtext.h take what they can of any text, which suits a dump but not a
// file of frames).
//
// Lines are the logical lines of the library's text readers
// (base/qvTextFile.h): '#' starts a comment that runs to the end of its
// line, and empty lines and lines of a comment alone are passed over, so a
// file may carry a heading or a note after a number ("120  # frame 1"). A
// line holds one number, blanks (spaces, tabs) around it allowed: an
// optional sign, digits with an optional decimal point and an optional
// exponent ("120", "-0.5", "+1e3", ".5"; the decimal point is a point
// whatever the locale). inf, infinity and nan (letters in either case,
// with or without a sign) are refused as no finite number: a frame holds a
// value the engine can compute with. A UTF-8 byte-order mark before the
// first line, as some editors write one, is passed over. What dvwritetxt
// writes reads back as the same numbers as with xdvreadtxt.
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
    // The line of the file (every line counted), from 1, and its text
    // without its comment and the blanks around it: at most 64 bytes,
    // control characters as '?'.
    long line = 0;
    std::string text;
    double value = 0.0;
    int error = 0;
};

// The caller's judgement of one finite number: true takes it.
using NumberJudgement = std::function<bool(double)>;

// The file's numbers, one element for each line that holds one, in order,
// each finite and taken by `takes` (every finite number without one); a
// line whose text, blanks around it aside, is more than 1024 characters is
// refused as no number, and blanks alone are an empty line however many.
// "-" and
// "stdin" name the standard input. Null when the file is refused; *fault
// (when given) then says why and where. The caller frees the vector
// (xdvfree).
qvDVector xdvreadnumberlines(const char *path, const NumberJudgement &takes, NumberLinesFault *fault);

} // namespace qv

#endif
