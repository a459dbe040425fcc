/*
 * Fills a window record from its description and bounds the values around it; the range helpers
 * return a corrected value and leave the record unchanged.
 */
#include "platform/window/windowRecord.h"

#include <algorithm>
#include <cstring>

namespace qv::window {

void WindowRecord::describe(const qvWinCreate &spec)
{
    kind = spec.kind;
    parent = spec.parent;
    id = spec.id;
    style = spec.style;
    moveTo(spec.x, spec.y, spec.width, spec.height);
    text = spec.text != nullptr ? spec.text : "";
    closable = spec.kind != QV_WIN_TOPLEVEL || spec.closable;
}

void WindowRecord::moveTo(int newX, int newY, int newWidth, int newHeight)
{
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
}

void WindowRecord::setStyleBit(unsigned bit, bool on)
{
    style = on ? (style | bit) : (style & ~bit);
}

int WindowRecord::progressInRange(int position) const
{
    // Ordering the ends keeps std::clamp defined for a reversed range: from 100 to 0, position 120
    // gives 100.
    return std::clamp(position, std::min(progressMinimum, progressMaximum), std::max(progressMinimum, progressMaximum));
}

int WindowRecord::scrollInRange(int position) const
{
    // With range 0 to 100 and page 10 the last position is 91, the page then covering 91 to 100.
    const int page = kind == QV_WIN_SCROLL_BAR ? std::max(scroll.page - 1, 0) : 0;
    // The inner max keeps the upper bound from dropping below the minimum when the page exceeds
    // the range.
    return std::clamp(position, scroll.minimum, std::max(scroll.minimum, scroll.maximum - page));
}

int WindowRecord::rowSlot(int index) const
{
    const int count = static_cast<int>(rows.size());
    return index < 0 || index > count ? count : index;
}

bool hasRows(int kind)
{
    return kind == QV_WIN_LIST || kind == QV_WIN_COMBO || kind == QV_WIN_COMBO_EDITABLE;
}

bool isSlider(int kind)
{
    return kind == QV_WIN_SCROLL_BAR || kind == QV_WIN_TRACK_BAR;
}

int copyText(const std::string &text, char *buffer, int size)
{
    if (buffer != nullptr && size > 0) {
        const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
        memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    // A result of size or more means the copy was cut: "hello" with size 4 leaves "hel" and
    // answers 5.
    return static_cast<int>(text.size());
}

} // namespace qv::window
