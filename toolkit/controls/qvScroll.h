#ifndef QV_TOOLKIT_SCROLL_H
#define QV_TOOLKIT_SCROLL_H

#include <cstdint>

#include "base/qvTypes.h"
#include "platform/window/qvWinTypes.h"

// The scroll arithmetic that scroll bars, track bars and canvases share.
// request is a scroll message's first parameter: the action (QV_SB_) in its
// low half, the thumb position in its high half. The value moves by the
// increment or page increment (times factor, rounded, when factor is not
// 1), or becomes the thumb position times divisor; it is not clamped here.
// 0 when the value changed, 1 when there is nothing to do (no change, an
// end-of-scroll or top/bottom action, thumb tracking while track_on is 0).
qvBool qvUpdateScrollValueWin(long *value, unsigned message, intptr_t request, long minimum, long maximum, long page_size,
                              long increment, long page_increment, long divisor, double factor, qvBool track_on);
qvBool qvUpdateHScrollValueWin(long *value, intptr_t request, long minimum, long maximum, long page_size, long increment,
                               long page_increment, long divisor, double factor, qvBool track_on);
qvBool qvUpdateVScrollValueWin(long *value, intptr_t request, long minimum, long maximum, long page_size, long increment,
                               long page_increment, long divisor, double factor, qvBool track_on);

#endif
