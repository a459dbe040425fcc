/*
 * Scrolls and zooms a canvas, keeping its stored values, page sizes and content factors in step
 * with the native scroll bars. A wheel turn is posted as a scroll message, turned into a key
 * press, or taken as a zoom when Control is held. The scroll handler is where a new value is
 * stored, the thumb moved and the canvas redrawn. A zoom works out new pages and factors on
 * copies, stores them together and then refreshes the bars. Both directions share this code
 * through a set of references into the canvas, so writing to an Axis changes the canvas itself.
 */
#include <algorithm>
#include <cmath>

#include "base/qvDebug.h"
#include "toolkit/controls/qvScroll.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/qvCanvas.h"

// The canvas's zoom model, scroll bars, scroll messages and wheel.

using qv::toolkit::backend;

namespace {

// Factors are both multiplied and divided by, so zero, negative, infinite and NaN values are all
// turned away.
bool usableFactor(double f)
{
    return std::isfinite(f) && f > 0.0;
}

// One axis of a canvas, by reference to its fields.
struct Axis {
    // Copied, unlike the other members, which refer to the canvas's own fields.
    bool vertical;
    // Only the value 1 counts as scrolling.
    int &scrolls;
    int &value;
    int &minimum;
    int &maximum;
    int &page;
    int &increment;
    int &page_increment;
    int &wheel_increment;
    double &factor;
    // Canvas units per scroll bar unit. It is set when the bars are refreshed and divided by
    // elsewhere, so it must not be zero by then.
    long &scale;
};

// The references point into the live canvas part, so the result must not be used after a call that
// may destroy the component.
Axis axisOf(qvComponent c, bool vertical)
{
    qvCanvasPart &v = qvCanvasOf(c);
    if (vertical)
        return {true, v.bScrollVertical, v.iVerticalValue, v.iVerticalMinimum, v.iVerticalMaximum, v.iVerticalPageSize,
                v.iVerticalIncrement, v.iVerticalPageIncrement, v.iVerticalWheelIncrement, v.dVerticalContentFactor,
                v.v_scroll_scale};
    return {false, v.bScrollHorizontal, v.iHorizontalValue, v.iHorizontalMinimum, v.iHorizontalMaximum,
            v.iHorizontalPageSize, v.iHorizontalIncrement, v.iHorizontalPageIncrement, v.iHorizontalWheelIncrement,
            v.dHorizontalContentFactor, v.h_scroll_scale};
}

// The value held to minimum .. maximum - page (the upper limit first, so a
// page larger than the range yields the minimum).
int limited(long value, int minimum, int maximum, int page)
{
    // With a range of 0 to 100 and a page of 20, a value of 95 becomes 80. With a page of 150 the
    // upper limit is -50, and the next step lifts the result to 0.
    long v = std::min<long>(value, static_cast<long>(maximum) - page);
    return static_cast<int>(std::max<long>(v, minimum));
}

// Moves the thumb only. The limited value is not written back, so the caller stores its own
// beforehand.
void setPosition(qvComponent c, const Axis &a)
{
    const int value = limited(a.value, a.minimum, a.maximum, a.page);
    qvDebug(50, "qvSetCanvasScrollPositionArch", "min = %d, max = %d, value = %d\n", a.minimum, a.maximum, value);
    backend().setCanvasScrollPosition(qvPrimitiveOf(c).hwnd, a.vertical, static_cast<int>(value / a.scale));
}

// Posts a scroll message to the canvas, as its own scroll bar would.
void postScroll(qvComponent c, bool vertical, int position)
{
    // The position is in scroll bar units, already divided by the axis's scale, because the
    // handler of the message is given that scale to turn it back.
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    qvWinPoint cursor;
    backend().cursorPosition(&cursor);
    backend().post({hwnd, static_cast<unsigned>(vertical ? QV_WM_VSCROLL : QV_WM_HSCROLL),
                    static_cast<intptr_t>(qvWinPack(QV_SB_THUMBPOSITION, position)), static_cast<intptr_t>(hwnd), qvWinTime(),
                    cursor});
}

// Posts the press and the release as a pair, so the key does not stay down for whoever reads the
// messages.
void postKey(qvComponent c, int key)
{
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    qvWinPoint cursor;
    backend().cursorPosition(&cursor);
    backend().post({hwnd, QV_WM_KEYDOWN, key, 1, qvWinTime(), cursor});
    backend().post({hwnd, QV_WM_KEYUP, key, 1, qvWinTime(), cursor});
}

// 1: consumed here; 0: the caller goes on.
int preprocessWheel(qvComponent c, unsigned m, intptr_t p1)
{
    // The high word is signed and one wheel notch is 120, so 120 gives 1.0 and -240 gives -2.0.
    // Without the cast to short a backward turn would read as a large forward one.
    const double delta = static_cast<short>(qvWinHigh(p1)) / 120.0;
    const int keys = qvWinLow(p1);
    qvCanvasPart &cv = qvCanvasOf(c);
    if (qvIsScrollCanvas(c)) {
        if (keys == 0 || keys == QV_MK_SHIFT) {
            const bool vertical = cv.bWheelTargetHorizontal != 1;
            Axis a = axisOf(c, vertical);
            if (a.scrolls != 1) return 0;
            // Turning the wheel forward moves towards the top, hence the sign change for the
            // vertical axis.
            const double step = vertical ? -delta : delta;
            // Adding 0.5 before the floor rounds to the nearest whole value: an increment of 30, a
            // value of 100 and one notch forward on the vertical axis give 70.
            const double target = std::floor(a.wheel_increment * step + a.value + 0.5);
            // Held to the int range while still a double, since converting a double that does not
            // fit is undefined.
            const long clamped = static_cast<long>(std::clamp(target, -2147483648.0, 2147483647.0));
            const int value = limited(clamped, a.minimum, a.maximum, a.page);
            // The canvas's value is not touched here; it changes when the posted message is
            // handled. The position is rounded down to bar units, so at a scale of 4 a value of
            // 1001 is sent as 250.
            postScroll(c, vertical, static_cast<int>(std::floor(static_cast<double>(value) / a.scale)));
            return 1;
        }
        // Control is left for the caller to zoom with; other key combinations are swallowed.
        return (keys & QV_MK_CONTROL) != 0 ? 0 : 1;
    }
    // The vertical wheel becomes Page Up or Page Down. Control is not looked at, so such a canvas
    // does not reach the zoom through this message.
    if (m == QV_WM_MOUSEWHEEL && cv.bAcceptWheelEvent == 0) {
        postKey(c, delta > 0 ? QV_VK_PRIOR : QV_VK_NEXT);
        return 1;
    }
    return 0;
}

} // namespace

long qvCanvasScrollScale(int maximum)
{
    // Rounds the division up so that the scaled maximum is at most 32768. A maximum of 100000
    // gives 4 and a bar that ends at 25000.
    return maximum >= 32768 ? (static_cast<long>(maximum) + 32767) / 32768 : 1;
}

void qvScrollCanvasValue(int *value, double factor, int minimum, int maximum, int page_size, int increment)
{
    if (value == nullptr) return;
    // A factor of 1.5 with an increment of 10 moves a value of 7 to 22.
    const double moved = std::floor(factor * increment + *value + 0.5);
    // An infinite or NaN result keeps the old value, which is still limited to the range
    // afterwards.
    const long v = std::isfinite(moved) ? static_cast<long>(std::clamp(moved, -2147483648.0, 2147483647.0)) : *value;
    *value = limited(v, minimum, maximum, page_size);
}

double qvZoomScrollCanvasPageSize(int *page, int *value, int minimum, int maximum, int extent, double factor,
                                  double relative, qvBool limit)
{
    // 0.0 means refused, with page and value untouched. It is not a usable factor, so the caller
    // can recognise it.
    if (page == nullptr || value == nullptr || !usableFactor(factor) || !usableFactor(relative)) return 0.0;
    qvDebug(50, "qvZoomScrollCanvasPageSize", "original content_factor = %f, original relative_factor = %f, factor = %f\n",
            factor, relative, factor * relative);
    // The page is the part of the content that fits the extent: 400 pixels at a factor of 2.0 show
    // 200 units.
    double exactPage = static_cast<double>(extent) / (factor * relative);
    const double range = static_cast<double>(maximum) - minimum;
    if (limit) {
        // Zooming out stops once the whole range is visible. With an extent of 400, a factor of
        // 1.0, a relative of 0.5 and a range of 600, the page of 800 is cut to 600 and about 0.667
        // is returned instead of 0.5.
        if (exactPage > range) exactPage = range;
        *page = static_cast<int>(std::clamp(std::round(exactPage), -2147483648.0, 2147483647.0));
        *value = static_cast<int>(std::min<double>(*value, range - *page));
        if (*value < 1) *value = 0;
    } else {
        *page = static_cast<int>(std::clamp(std::round(exactPage), -2147483648.0, 2147483647.0));
    }
    // Returned exactly, so that rounding in the division below cannot look like a zoom to the
    // caller.
    if (relative == 1.0) return relative;
    // Uses the unrounded page, so rounding the page to whole units does not creep into the factor.
    // A page of zero cannot be divided by, and the asked factor is then returned.
    const double reached = exactPage > 0 ? (static_cast<double>(extent) / exactPage) / factor : relative;
    qvDebug(50, "qvZoomScrollCanvasPageSize", "new content_factor = %f, new relative_factor = %f, page_size_d = %f\n",
            factor * reached, reached, exactPage);
    return reached;
}

qvBool qvUpdateScrollCanvasPageSize(qvComponent c, double relative, qvBool limit)
{
    if (!qvIsCanvas(c) || !usableFactor(relative)) return 0;
    qvCanvasPart &cv = qvCanvasOf(c);
    if (!usableFactor(cv.dHorizontalContentFactor) || !usableFactor(cv.dVerticalContentFactor)) return 0;
    qvDebug(50, "qvUpdateScrollCanvasPageSize", "in: relative_factor = %f\n", relative);
    if (!qvIsScrollCanvas(c)) {
        const double h = cv.dHorizontalContentFactor * relative, v = cv.dVerticalContentFactor * relative;
        // Two usable factors can still overflow to infinity or sink to zero when multiplied. Both
        // are tested before either is stored.
        if (!usableFactor(h) || !usableFactor(v)) return 0;
        cv.dHorizontalContentFactor = h;
        cv.dVerticalContentFactor = v;
        qvDebug(50, "qvUpdateScrollCanvasPageSize", "updated: h_content_factor = %f, v_content_factor = %f\n", h, v);
        return 1;
    }
    int width = 0, height = 0;
    qvGetClientSize(c, &width, &height);
    // Each axis on a copy first: nothing changes unless both can.
    int hPage = cv.iHorizontalPageSize, hValue = cv.iHorizontalValue;
    int vPage = cv.iVerticalPageSize, vValue = cv.iVerticalValue;
    // An axis that does not scroll keeps 1.0. When neither scrolls the result is 1.0 too, which
    // counts as success without a change.
    double hReached = 1.0, vReached = 1.0;
    if (cv.bScrollHorizontal == 1)
        hReached = qvZoomScrollCanvasPageSize(&hPage, &hValue, cv.iHorizontalMinimum, cv.iHorizontalMaximum, width,
                                              cv.dHorizontalContentFactor, relative, limit);
    if (cv.bScrollVertical == 1)
        vReached = qvZoomScrollCanvasPageSize(&vPage, &vValue, cv.iVerticalMinimum, cv.iVerticalMaximum, height,
                                              cv.dVerticalContentFactor, relative, limit);
    // The smaller factor of the axes that scroll: an axis without a scroll
    // bar has no page to hold, and counting it as 1.0 would leave the other
    // axis's page zoomed in while its factor stayed.
    const double reached = cv.bScrollHorizontal != 1 ? vReached : cv.bScrollVertical != 1 ? hReached : std::min(hReached, vReached);
    qvDebug(50, "qvUpdateScrollCanvasPageSize", "relative_factor = %f, h_relative_factor = %f, v_relative_factor = %f\n",
            reached, hReached, vReached);
    // A refused axis reports 0.0, which the minimum picks up, and nothing has been stored yet.
    if (!usableFactor(reached)) return 0;
    cv.iHorizontalPageSize = hPage;
    cv.iHorizontalValue = hValue;
    cv.iVerticalPageSize = vPage;
    cv.iVerticalValue = vValue;
    // Even without a factor change the pages may be new, because they follow the client size, so
    // the bars are refreshed either way.
    const int flag = reached != 1.0;
    if (flag) {
        if (cv.bScrollHorizontal == 1) cv.dHorizontalContentFactor *= reached;
        if (cv.bScrollVertical == 1) cv.dVerticalContentFactor *= reached;
    }
    qvDebug(50, "qvUpdateScrollCanvasPageSize", "flag = %d, h_content_factor = %f, v_content_factor = %f\n", flag,
            cv.dHorizontalContentFactor, cv.dVerticalContentFactor);
    qvUpdateCanvasScrollBarArch(c);
    qvDebug(50, "qvUpdateScrollCanvasPageSize", "done: relative_factor = %f, flag = %d\n", reached, flag);
    return 1;
}

qvBool qvZoomScrollCanvasLimit(qvComponent c, double relative)
{
    if (!qvIsScrollCanvas(c)) return 0;
    if (!qvUpdateScrollCanvasPageSize(c, relative, 1)) {
        qvDebug(30, "qvZoomScrollCanvasLimit", "qvUpdateCanvasContentFactor failed\n");
        return 0;
    }
    // The redraw runs draw callbacks, which may destroy the canvas. The id is taken first, and the
    // call reason is reset only if it still leads to this canvas.
    const long id = qvComponentOf(c).component_id;
    qvComponentOf(c).call_reason = QV_CR_ZOOM;
    qvDebug(30, "qvZoomScrollCanvasLimit", "call qvRedrawCanvas\n");
    qvRedrawCanvas(c);
    if (qvGetComponentOfId(id) == c) qvComponentOf(c).call_reason = -1;
    return 1;
}

void qvUpdateCanvasScrollBarArch(qvComponent c)
{
    if (!qvIsCanvas(c) || qvPrimitiveOf(c).hwnd == 0) return;
    for (bool vertical : {false, true}) {
        Axis a = axisOf(c, vertical);
        if (a.scrolls != 1) continue;
        // Derived from the maximum on each refresh, so this must run after the maximum changes and
        // before a position is set.
        a.scale = qvCanvasScrollScale(a.maximum);
        // A Win32 bar stops at maximum - page + 1, so the page is sent one larger to stop at
        // maximum - page, as the stored value does. At a scale of 1, a maximum of 100 and a page
        // of 20 end at 80.
        const qvWinScrollInfo info = {static_cast<int>(a.minimum / a.scale), static_cast<int>(a.maximum / a.scale),
                                      static_cast<int>(a.page / a.scale) + 1, static_cast<int>(a.value / a.scale)};
        backend().setCanvasScroll(qvPrimitiveOf(c).hwnd, vertical, info);
    }
}

// A scroll message of a canvas: true when it is consumed (no change).
qvBool qvCanvasScrollMessage(qvComponent c, unsigned m, intptr_t p1)
{
    const bool vertical = m == QV_WM_VSCROLL;
    Axis a = axisOf(c, vertical);
    // The update works on a copy, and the canvas's value is replaced only when the message brings
    // a change.
    long value = a.value;
    const qvBool unchanged = vertical ? qvUpdateVScrollValueWin(&value, p1, a.minimum, a.maximum, a.page, a.increment,
                                                                a.page_increment, a.scale, a.factor, 1)
                                      : qvUpdateHScrollValueWin(&value, p1, a.minimum, a.maximum, a.page, a.increment,
                                                                a.page_increment, a.scale, a.factor, 1);
    if (unchanged) return 1;
    a.value = limited(value, a.minimum, a.maximum, a.page);
    setPosition(c, a);
    // Set before the redraw so that draw callbacks can tell a scroll from other causes.
    qvComponentOf(c).call_reason = QV_CR_SCROLL;
    qvRedrawCanvas(c);
    return 0;
}

int qvCanvasWheelMessage(qvComponent c, unsigned m, intptr_t p1)
{
    if (preprocessWheel(c, m, p1)) return QV_CANVAS_WHEEL_CONSUMED;
    if ((qvWinLow(p1) & QV_MK_CONTROL) != 0) {
        // One notch forward doubles the factor and one back halves it; half a notch gives about
        // 1.41.
        const double relative = std::pow(2.0, static_cast<short>(qvWinHigh(p1)) / 120.0);
        // The stored client size is cleared first, and the call below takes no outputs, so it is
        // made only for its effect on the component.
        qvComponentOf(c).client_width = qvComponentOf(c).client_height = -1;
        qvGetClientSize(c, nullptr, nullptr);
        // Only the scroll canvas is redrawn by its zoom; for a plain canvas just the factors
        // change here.
        return qvIsScrollCanvas(c) ? qvZoomScrollCanvasLimit(c, relative) : qvUpdateScrollCanvasPageSize(c, relative, 1);
    }
    // Reached without Control by a horizontal wheel on a plain canvas, or by a scroll canvas whose
    // target axis does not scroll.
    if (qvCanvasOf(c).bAcceptWheelEvent == 0) {
        qvDebug(50, "processCallback", "WM_MOUSEWHEEL: canvas doesn't accept wheel event\n");
        return QV_CANVAS_WHEEL_PASSED;
    }
    return 0;
}
