/*
 * Converts times between seconds and text, and the names of time formats to and from flags. A
 * format name becomes a set of flags, which then selects how a time is written or read. Both
 * conversions of times compare the whole set, so a combination without a case of its own is
 * refused. Text is written through one helper that leaves either the complete result or an empty
 * string, and no state is kept between calls.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/qvBase.h"

namespace {

// Sets prefixLength only on a match. The length is compared first because the subtraction would
// otherwise point before the text.
bool endsWith(const char *text, size_t length, const char *ending, size_t *prefixLength)
{
    const size_t endingLength = strlen(ending);
    if (length < endingLength || strcmp(text + length - endingLength, ending) != 0) return false;
    *prefixLength = length - endingLength;
    return true;
}

// Formats into the buffer; false, leaving an empty text, when it does not fit.
template <class... Args>
bool formatWhole(char *buf, int bufSize, const char *format, Args... args)
{
    if (buf == nullptr || bufSize <= 0) return false;
    // snprintf returns the length the whole text needs, terminator not counted, so a length equal
    // to bufSize is already a cut: 5 characters need a bufSize of 6.
    const int length = snprintf(buf, bufSize, format, args...);
    if (length >= 0 && length < bufSize) return true;
    buf[0] = '\0';
    return false;
}

// Hours, minutes and seconds of a value of at least 0.
bool formatClock(double sec, int flags, char *buf, int bufSize, const char *sign)
{
    // For 3725.5 this gives 1 hour, 2 minutes and a rest of 5.5 seconds. The hours stay a double,
    // so a huge time overflows no integer here.
    const double hours = floor(sec / 3600.0);
    const int minutes = static_cast<int>(floor((sec - 3600.0 * hours) / 60.0));
    double rest = sec - 3600.0 * hours - 60.0 * minutes;
    if (flags == (QV_TIME_FORMAT_HMS | QV_TIME_FORMAT_FIXED | QV_TIME_FORMAT_SEC)) {
        // The seconds are rounded on their own, without carry into the minutes.
        return formatWhole(buf, bufSize, "%s%.0f:%02d:%02d", sign, hours, minutes,
                           static_cast<int>(qvRound(rest)));
    }
    // The fraction can round up to a full second: a rest of 5.9999999 gives 1000000, which would
    // need seven digits. It is carried into the seconds instead, printing 6 and 000000.
    int micro = static_cast<int>(qvRound((rest - floor(rest)) * 1000000.0));
    if (micro >= 1000000) {
        rest += 1.0;
        micro -= 1000000;
    }
    return formatWhole(buf, bufSize, "%s%.0f:%02d:%02d.%06d", sign, hours, minutes,
                       static_cast<int>(rest), micro);
}

}  // namespace

// The unit is found at the end of the name and the modifiers in front of it: "fssec" is "sec" with
// the prefix "fs", so fixed, clock and seconds. The flags are left untouched on failure.
qvBool qvConvertTimeFormatString(const char *format, int *flags)
{
    if (format == nullptr || flags == nullptr) return QV_FALSE;
    const size_t length = strlen(format);
    qvDebug(50, "qvConvertTimeFormatString", "format = %s, len = %d\n", format, static_cast<int>(length));
    size_t prefixLength;
    int value;
    // Tested before the seconds, since "msec" also ends with "sec" and would be taken for them.
    if (endsWith(format, length, "msec", &prefixLength) || endsWith(format, length, "m", &prefixLength)) {
        value = QV_TIME_FORMAT_MSEC;
    } else if (endsWith(format, length, "sec", &prefixLength) || endsWith(format, length, "s", &prefixLength)) {
        value = QV_TIME_FORMAT_SEC;
    } else if (strcmp(format, "point") == 0) {
        *flags = QV_TIME_FORMAT_POINT;
        return QV_TRUE;
    } else {
        return QV_FALSE;
    }
    // Only the first two characters of the prefix count, in either order; other letters there are
    // ignored.
    for (size_t i = 0; i < prefixLength && i < 2; i++) {
        if (format[i] == 'f') value |= QV_TIME_FORMAT_FIXED;
        if (format[i] == 's') value |= QV_TIME_FORMAT_HMS;
    }
    *flags = value;
    return QV_TRUE;
}

qvBool qvTimeFormatToNString(int flags, char *buf, int buf_size)
{
    // The point flag wins over milliseconds, and seconds are the name when neither is set.
    const char *unit = (flags & QV_TIME_FORMAT_POINT) != 0  ? "point"
                       : (flags & QV_TIME_FORMAT_MSEC) != 0 ? "msec"
                                                            : "sec";
    return formatWhole(buf, buf_size, "%s%s%s", (flags & QV_TIME_FORMAT_FIXED) != 0 ? "f" : "",
                       (flags & QV_TIME_FORMAT_HMS) != 0 ? "s" : "", unit);
}

qvBool qvTimeFormatToString(int flags, char *buf)
{
    return qvTimeFormatToNString(flags, buf, 192);
}

qvBool qvTimeToNString(double sec, int flags, char *buf, int buf_size)
{
    switch (flags) {
    case QV_TIME_FORMAT_MSEC:
        return formatWhole(buf, buf_size, "%.3f", sec * 1000.0);
    case QV_TIME_FORMAT_FIXED | QV_TIME_FORMAT_MSEC:
        return formatWhole(buf, buf_size, "%.0f", qvRound(sec * 1000.0));
    case QV_TIME_FORMAT_SEC:
        return formatWhole(buf, buf_size, "%f", sec);
    case QV_TIME_FORMAT_FIXED | QV_TIME_FORMAT_SEC:
        return formatWhole(buf, buf_size, "%.0f", qvRound(sec));
    case QV_TIME_FORMAT_POINT:
        return formatWhole(buf, buf_size, "%ld", static_cast<long>(qvRound(sec)));
    case QV_TIME_FORMAT_HMS | QV_TIME_FORMAT_SEC:
    case QV_TIME_FORMAT_HMS | QV_TIME_FORMAT_FIXED | QV_TIME_FORMAT_SEC:
        // A negative time is its size with a minus sign in front.
        return sec < 0.0 ? formatClock(-sec, flags, buf, buf_size, "-")
                         : formatClock(sec, flags, buf, buf_size, "");
    default:
        return QV_FALSE;
    }
}

// The buffer must have room for 192 bytes; a longer text fails and leaves it empty.
qvBool qvTimeToString(double sec, int flags, char *buf)
{
    return qvTimeToNString(sec, flags, buf, 192);
}

// Returns the flags the text was read with, or 0 on failure, when the value is not written. The
// result can differ from the flags passed in.
int qvStringToTime(const char *string, int flags, double *value)
{
    if (string == nullptr || string[0] == '\0' || value == nullptr) return 0;
    // A colon overrides the caller's format: "1:30" asked for as milliseconds still gives 90
    // seconds.
    if (qvStrChr(string, ':') != nullptr) flags = QV_TIME_FORMAT_HMS | QV_TIME_FORMAT_SEC;
    double number;
    switch (flags) {
    case QV_TIME_FORMAT_HMS | QV_TIME_FORMAT_SEC:
    case QV_TIME_FORMAT_HMS | QV_TIME_FORMAT_FIXED | QV_TIME_FORMAT_SEC: {
        // A leading minus sign applies to the whole clock text.
        const char *text = string + strspn(string, " \t");
        const bool negative = text[0] == '-';
        // The sign is taken off before the scan because a zero hour cannot carry it: "-0:01:30"
        // would read as plus 90 instead of -90.
        if (negative) text++;
        int hours, minutes;
        double seconds;
        // The number of fields read tells the form of the text. "1:02:03.5" gives 3723.5. "2:05"
        // fills hours and minutes at first, so it is scanned again as minutes and seconds, giving
        // 125. "45.5" stops at the point after one field and is read again as seconds.
        switch (sscanf(text, "%d:%d:%lf", &hours, &minutes, &seconds)) {
        case 3:
            number = 3600.0 * hours + 60.0 * minutes + seconds;
            break;
        case 2:
            if (sscanf(text, "%d:%lf", &minutes, &seconds) != 2) return 0;
            number = 60.0 * minutes + seconds;
            break;
        case 1:
            if (sscanf(text, "%lf", &seconds) != 1) return 0;
            number = seconds;
            break;
        default:
            return 0;
        }
        if (negative) number = -number;
        break;
    }
    case QV_TIME_FORMAT_MSEC:
    case QV_TIME_FORMAT_FIXED | QV_TIME_FORMAT_MSEC:
        if (sscanf(string, "%lf", &number) != 1) return 0;
        number /= 1000.0;
        break;
    case QV_TIME_FORMAT_SEC:
    case QV_TIME_FORMAT_FIXED | QV_TIME_FORMAT_SEC:
    case QV_TIME_FORMAT_POINT:
        if (sscanf(string, "%lf", &number) != 1) return 0;
        break;
    default:
        return 0;
    }
    *value = number;
    return flags;
}
