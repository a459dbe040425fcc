/*
 * Turns one scroll message into a new value for the caller to clamp and show. The two thin
 * wrappers only supply the message kind, which affects nothing but the debug text. No state is
 * kept: *value is written only on the path that returns 0, so after a 1 the caller's value is
 * untouched.
 */
#include <cmath>

#include "base/qvDebug.h"
#include "toolkit/controls/qvScroll.h"

namespace {

// Halves round up through the floor: increment 5 with factor 1.5 gives floor(7.5 + 0.5) = 8. A
// factor of exactly 1 skips the trip through double.
long step(long increment, double factor)
{
    if (factor == 1.0) return increment;
    return static_cast<long>(std::floor(factor * static_cast<double>(increment) + 0.5));
}

} // namespace

// The range and page size arguments are not used, so a line or page step at the end of the range
// still returns 0, with a value past the end.
qvBool qvUpdateScrollValueWin(long *value, unsigned message, intptr_t request, long, long, long, long increment,
                              long page_increment, long divisor, double factor, qvBool track_on)
{
    const char *name = message == QV_WM_VSCROLL ? "WM_VSCROLL" : "WM_HSCROLL";
    const int action = qvWinLow(request);
    qvDebug(80, "qvUpdateScrollValueWin", "%s: sub_message = %d, original value = %ld\n", name, action, *value);
    long updated = *value;
    switch (action) {
    case QV_SB_LINEUP:
        updated -= step(increment, factor);
        break;
    case QV_SB_LINEDOWN:
        updated += step(increment, factor);
        break;
    case QV_SB_PAGEUP:
        updated -= step(page_increment, factor);
        break;
    case QV_SB_PAGEDOWN:
        updated += step(page_increment, factor);
        break;
    case QV_SB_THUMBTRACK:
    case QV_SB_THUMBPOSITION:
        if (action == QV_SB_THUMBTRACK && !track_on) return 1;
        // The position is in native units and has to be scaled back: position 300 with divisor 4
        // gives 1200.
        updated = static_cast<long>(qvWinHigh(request)) * divisor;
        qvDebug(80, "qvUpdateScrollValueWin", "new_value = %ld, *value = %ld\n", updated, *value);
        if (updated == *value) return 1;
        break;
    default:
        qvDebug(80, "qvUpdateScrollValueWin", "return QV_TRUE: sub_message = %d\n", action);
        return 1;
    }
    qvDebug(80, "qvUpdateScrollValueWin", "%s: updated value = %ld\n", name, updated);
    *value = updated;
    return 0;
}

qvBool qvUpdateHScrollValueWin(long *value, intptr_t request, long minimum, long maximum, long page_size, long increment,
                               long page_increment, long divisor, double factor, qvBool track_on)
{
    return qvUpdateScrollValueWin(value, QV_WM_HSCROLL, request, minimum, maximum, page_size, increment, page_increment,
                                  divisor, factor, track_on);
}

qvBool qvUpdateVScrollValueWin(long *value, intptr_t request, long minimum, long maximum, long page_size, long increment,
                               long page_increment, long divisor, double factor, qvBool track_on)
{
    return qvUpdateScrollValueWin(value, QV_WM_VSCROLL, request, minimum, maximum, page_size, increment, page_increment,
                                  divisor, factor, track_on);
}
