/*
 * Keeps a slider's value as a full int and shows it through a native control whose positions are
 * the value divided by a divisor. Creation and parameter changes both run pushRange, which works
 * out the divisor, and then pushValue, which clamps, stores and shows the value; the order matters
 * because pushValue divides by that divisor. Scroll messages take two paths: a scroll bar uses the
 * shared scroll arithmetic, a track bar uses trackBarRequest, which also handles reversal and the
 * top and bottom actions. Both paths end in pushValue, which holds the value to its range.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "base/qvDebug.h"
#include "toolkit/controls/qvScroll.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/core/componentInternal.h"

// Sliders: scroll bars and track bars, their native positions through the
// divisor, and the scroll messages they send.

using qv::toolkit::backend;

namespace {

// Offset from the start of the whole record, not of the slider part, so it stays right when the
// parts before it grow.
#define SLIDER_FIELD(f) (offsetof(qvSliderRec, slider) + offsetof(qvSliderPart, f))

// The divisor has no row here because it is derived from iMaximum in pushRange and must not be set
// from outside.
const qvParamRec sliderParams[] = {
    {"bShowScale", 5, SLIDER_FIELD(bShowScale), "0"},
    {"bShowValue", 5, SLIDER_FIELD(bShowValue), "0"},
    {"bTrackCallbackOn", 7, SLIDER_FIELD(bTrackCallbackOn), "0"},
    {"iValue", 7, SLIDER_FIELD(iValue), "0"},
    {"iMinimum", 7, SLIDER_FIELD(iMinimum), "0"},
    {"iMaximum", 7, SLIDER_FIELD(iMaximum), "100"},
    {"iPageSize", 7, SLIDER_FIELD(iPageSize), "100"},
    {"iIncrement", 7, SLIDER_FIELD(iIncrement), "10"},
    {"iPageIncrement", 7, SLIDER_FIELD(iPageIncrement), "100"},
    {"iWheelIncrement", 7, SLIDER_FIELD(iWheelIncrement), "5"},
    {"iDecimalPoints", 7, SLIDER_FIELD(iDecimalPoints), "0"},
    {"bReversed", 5, SLIDER_FIELD(bReversed), "0"},
};

// Whatever is not a TrackBar counts as a scroll bar, so a slider made under another type name
// takes the scroll bar paths.
bool isScrollBar(qvComponent c)
{
    return !qvIsComponentType(c, "TrackBar");
}

void sliderPartInit(qvComponent c)
{
    qvSliderPart &s = qvSliderOf(c);
    const bool plainScrollBar = qvIsComponentType(c, "ScrollBar");
    qvComponentOf(c).bSpacingOn = plainScrollBar ? 0 : 1;
    qvComponentOf(c).eOrientation = 0;
    s.iPageIncrement = plainScrollBar ? 100 : 10;
    s.divisor = 1;
}

// Rounds up so that the largest position stays within 32768: a maximum of 100000 gives 132767 /
// 32768 = 4, hence positions up to 25000. The sum is made in long long because it would overflow
// an int near the top of the range.
int divisorOf(const qvSliderPart &s)
{
    if (s.iMaximum < 32768) return 1;
    return static_cast<int>((static_cast<long long>(s.iMaximum) + 32767) / 32768);
}

// A value as the native control shows it, and back.
int shown(const qvSliderPart &s, int value)
{
    // Mirrors the value within its range: with 10 to 50, the value 20 is shown as 40. Mirroring
    // twice gives the value back, which is why fromNative uses the same formula.
    return s.bReversed == 1 ? s.iMaximum + s.iMinimum - value : value;
}

// Multiplies before mirroring, the reverse of the order used for showing. Position 7000 with
// divisor 4 is 28000, or 72000 when reversed over 0 to 100000. The result is clamped only to what
// an int holds; pushValue applies the slider's own range.
int fromNative(const qvSliderPart &s, int position)
{
    const long long v = static_cast<long long>(position) * s.divisor;
    const long long mapped = s.bReversed == 1 ? static_cast<long long>(s.iMaximum) + s.iMinimum - v : v;
    return static_cast<int>(std::clamp<long long>(mapped, INT32_MIN, INT32_MAX));
}

void drawValueText(qvComponent c)
{
    const qvSliderPart &s = qvSliderOf(c);
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd == 0 || s.bShowValue != 1 || isScrollBar(c)) return;
    const std::string text = qvTrackBarValueText(s.iValue, s.iDecimalPoints);
    qvDebug(80, "qvDrawTrackBarValueWin", "string = %s\n", text.c_str());
    backend().setTrackValueText(hwnd, text.c_str());
}

void pushRange(qvComponent c)
{
    // The divisor is refreshed even when there is no native control yet, because it is part of the
    // slider's state and not of the control's.
    qvSliderPart &s = qvSliderOf(c);
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    s.divisor = divisorOf(s);
    if (hwnd == 0) return;
    qvWinScrollInfo info;
    info.minimum = s.iMinimum / s.divisor;
    info.maximum = s.iMaximum / s.divisor;
    if (isScrollBar(c)) {
        // One more than the scaled page size, since a Win32 style scroll bar stops at maximum -
        // (page - 1). With maximum 1000 and page size 100 the page is 101 and the last position
        // 900, the same limit pushValue uses.
        info.page = s.iPageSize / s.divisor + 1;
        info.position = s.iValue / s.divisor;
    } else {
        info.page = 0;
        info.position = shown(s, s.iValue) / s.divisor;
    }
    qvDebug(80, "qvSetSliderRange", "nMin = %d, nMax = %d, nPos = %d\n", info.minimum, info.maximum, info.position);
    backend().setScrollInfo(hwnd, info);
    // The tick distance is the page increment in native units, held to at least 1 because a large
    // divisor can bring it down to 0, which here stands for no ticks.
    if (!isScrollBar(c)) backend().setTrackTicks(hwnd, s.bShowScale == 1 ? std::max(1, s.iPageIncrement / s.divisor) : 0);
}

// Clamps, stores and shows a value.
void pushValue(qvComponent c, long value)
{
    qvSliderPart &s = qvSliderOf(c);
    // A scroll bar's value is the start of the visible page, so it ends one page size before the
    // maximum. When the page is larger than the range, as with 0 to 50 and page size 100, the
    // limit would be -50; it is raised to the minimum because std::clamp needs ordered bounds.
    const long high = isScrollBar(c) ? static_cast<long>(s.iMaximum) - s.iPageSize : s.iMaximum;
    s.iValue = static_cast<int>(std::clamp<long>(value, s.iMinimum, std::max<long>(s.iMinimum, high)));
    qvDebug(50, "qvSetSliderValue", "min = %d, max = %d, value = %d\n", s.iMinimum, s.iMaximum, s.iValue);
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    // The value is already stored at this point, so one set before the control exists is kept and
    // shown at creation.
    if (hwnd == 0) return;
    qvWinScrollInfo info;
    // Reads the current settings first so that writing them back changes the position and leaves
    // range and page alone.
    if (!backend().scrollInfo(hwnd, &info)) return;
    info.position = (isScrollBar(c) ? s.iValue : shown(s, s.iValue)) / s.divisor;
    backend().setScrollInfo(hwnd, info);
    drawValueText(c);
}

qvBool sliderCreate(qvComponent c)
{
    // Default sizes come before scaling so that they are scaled too, and both come before the
    // control is made.
    qvSliderSetDefaultSize(c);
    if (!qvComponentOf(c).bDisableInitialScaling) qvScaleComponentSize(c);
    unsigned style = qvComponentOf(c).eOrientation == 1 ? static_cast<unsigned>(QV_WS_VERTICAL) : 0u;
    const int kind = isScrollBar(c) ? QV_WIN_SCROLL_BAR : QV_WIN_TRACK_BAR;
    if (qvCreateNativeArch(c, kind, style, c->object.name != nullptr ? c->object.name : "") == 0) return 0;
    pushRange(c);
    pushValue(c, qvSliderOf(c).iValue);
    qvSetToolTip(c);
    qvComponentPart &p = qvComponentOf(c);
    if (p.FCallbackFunc != nullptr)
        qvAddCallback(c, QV_VALUE_CHANGED_CALLBACK, reinterpret_cast<qvCallbackFunc>(p.FCallbackFunc), p.PCallbackData);
    return 1;
}

qvBool sliderSetParams(qvComponent c)
{
    // Nothing is compared with the old parameters: range, ticks and value are all sent again, and
    // the value is clamped anew if the range shrank.
    pushRange(c);
    pushValue(c, qvSliderOf(c).iValue);
    return 1;
}

// A track bar's scroll request; false when nothing is to be done.
bool trackBarRequest(qvComponent c, unsigned message, intptr_t p1)
{
    qvSliderPart &s = qvSliderOf(c);
    const int action = qvWinLow(p1);
    // Reversal flips the steps so that the thumb still moves the way the user asked. Over 0 to 100
    // with increment 10, a line up takes a reversed value from 30 to 40, and its shown position
    // from 70 to 60.
    const int sign = s.bReversed == 1 ? -1 : 1;
    long value = s.iValue;
    switch (action) {
    case QV_SB_LINEUP: value -= sign * static_cast<long>(s.iIncrement); break;
    case QV_SB_LINEDOWN: value += sign * static_cast<long>(s.iIncrement); break;
    case QV_SB_PAGEUP: value -= sign * static_cast<long>(s.iPageIncrement); break;
    case QV_SB_PAGEDOWN: value += sign * static_cast<long>(s.iPageIncrement); break;
    case QV_SB_THUMBTRACK:
    case QV_SB_THUMBPOSITION: {
        if (action == QV_SB_THUMBTRACK && s.bTrackCallbackOn != 1) return false;
        qvWinScrollInfo info;
        // The control's own position is preferred because the message carries only the half-word
        // in its parameter; that half is the fallback when the control cannot be asked.
        const int position = backend().scrollInfo(qvPrimitiveOf(c).hwnd, &info) ? info.position : qvWinHigh(p1);
        value = fromNative(s, position);
        qvDebug(80, "qvSliderProcessScroll", "%s: new_value = %ld, QvSliderPart(scroll_bar).value = %d\n",
                message == QV_WM_VSCROLL ? "WM_VSCROLL" : "WM_HSCROLL", value, s.iValue);
        if (value == s.iValue) return false;
        break;
    }
    // Top means the low end of the native range, which is the maximum on a reversed track bar.
    case QV_SB_TOP: value = s.bReversed == 1 ? s.iMaximum : s.iMinimum; break;
    case QV_SB_BOTTOM: value = s.bReversed == 1 ? s.iMinimum : s.iMaximum; break;
    default: return false;
    }
    // A step at the end of the range is clamped back to the same value here and still counts as
    // done.
    pushValue(c, value);
    return true;
}

qvComponent resolve(qvComponent c)
{
    return qv::toolkit::resolveTarget(c, [](qvComponent k) { return qvIsSlider(k) != 0; });
}

} // namespace

qvPrimitiveSubclassRec qvSliderClassRecord = {
    {"Slider", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvSliderRec),
     static_cast<int>(sizeof sliderParams / sizeof sliderParams[0]), sliderParams, sliderPartInit, nullptr, 0, nullptr,
     nullptr, sliderCreate, nullptr, sliderSetParams, nullptr},
    qvInheritedComponentPart(1, 0, 0),
    {nullptr},
    {nullptr},
};

qvBool qvIsSlider(qvComponent c)
{
    return qvIsComponentType(c, "Slider");
}

qvBool qvIsTrackBar(qvComponent c)
{
    return qvIsComponentType(c, "TrackBar");
}

// Answers the stored value without asking the control. A null value pointer is accepted and turns
// the call into a test for whether a slider was found.
qvBool qvGetSliderValue(qvComponent c, int *value)
{
    qvComponent slider = resolve(c);
    if (slider == nullptr) return 0;
    if (value != nullptr) *value = qvSliderOf(slider).iValue;
    return 1;
}

qvBool qvSetSliderValue(qvComponent c, int value)
{
    qvComponent slider = resolve(c);
    if (slider == nullptr) return 0;
    qvSliderOf(slider).iValue = value;
    pushValue(slider, value);
    return 1;
}

// Room for the value text adds 20 to a vertical bar and 10 to a horizontal one.
int qvGetTrackBarThickness(qvBool vertical, qvBool show_value)
{
    if (show_value != 1) return 37;
    return vertical == 1 ? 57 : 47;
}

// Fills in only sizes that are still unset, but resets the position to 0. A horizontal scroll bar
// with no sizes and negative percentages in a horizontal parent gets 200 by 15. In a vertical
// parent its iWidth stays 0, while require_width still becomes 200.
void qvSliderSetDefaultSize(qvComponent c)
{
    if (c == nullptr || !qvIsSlider(c)) return;
    qvComponentPart &p = qvComponentOf(c);
    const qvSliderPart &s = qvSliderOf(c);
    const bool vertical = p.eOrientation == 1;
    const int thickness = isScrollBar(c) ? 15 : qvGetTrackBarThickness(vertical ? 1 : 0, s.bShowValue == 1 ? 1 : 0);
    const int length = 200;
    qvComponent parent = p.parent;
    const bool parentVertical = parent != nullptr && qvComponentOf(parent).eOrientation == 1;
    qvDebug(20, "qvSliderSetDefaultSize", "default: width = %d, length = %d\n", thickness, length);
    p.x = p.y = 0;
    if (vertical) {
        if (p.iWidth < 1 && (parentVertical || p.percentage_width < 0)) p.iWidth = thickness;
        if (p.require_width < 1) p.require_width = std::max(thickness, p.iWidth);
        if (p.iHeight == 0 && parentVertical && p.percentage_height < 0) p.iHeight = length;
        if (p.require_height < 1) p.require_height = std::max(p.iHeight, length);
    } else {
        if (p.iWidth == 0 && !parentVertical && p.percentage_width < 0) p.iWidth = length;
        if (p.require_width < 1) p.require_width = std::max(p.iWidth, length);
        if (p.iHeight < 1 && (!parentVertical || p.percentage_height < 0)) p.iHeight = thickness;
        if (p.require_height < 1) p.require_height = std::max(thickness, p.iHeight);
    }
    p.current_width = p.iWidth;
    p.current_height = p.iHeight;
    qvDebug(20, "qvSliderSetDefaultSize", "width = %d, height = %d\n", p.iWidth, p.iHeight);
}

std::string qvTrackBarValueText(int value, int decimals)
{
    // Formatted into a string of the length needed, whatever the precision.
    const bool fixed = decimals >= 1;
    const double scaled = fixed ? value / std::pow(10.0, decimals) : 0.0;
    // The first pass only measures; a negative result, meaning a format error, ends as an empty
    // string. The value 1234 with 2 decimals becomes a blank followed by 12.34 padded to six
    // places.
    const int length = fixed ? snprintf(nullptr, 0, " %6.*f", decimals, scaled) : snprintf(nullptr, 0, " %5d", value);
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    if (fixed) snprintf(text.data(), text.size(), " %6.*f", decimals, scaled);
    else snprintf(text.data(), text.size(), " %5d", value);
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return text;
}

qvBool qvSliderScrollMessage(qvComponent c, unsigned message, intptr_t p1)
{
    if (!qvIsSlider(c)) return 0;
    // trackBarRequest answers true when the value was handled, the opposite of this function's
    // result, so it is turned round here.
    if (!isScrollBar(c)) return trackBarRequest(c, message, p1) ? 0 : 1;
    qvSliderPart &s = qvSliderOf(c);
    long value = s.iValue;
    if (qvUpdateScrollValueWin(&value, message, p1, s.iMinimum, s.iMaximum, s.iPageSize, s.iIncrement, s.iPageIncrement,
                               s.divisor, 1.0, s.bTrackCallbackOn))
        return 1;
    pushValue(c, value);
    return 0;
}
