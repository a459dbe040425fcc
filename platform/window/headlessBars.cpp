#include <algorithm>

#include "platform/window/headless.h"

// The headless scroll and track bars: their state in memory, and the
// scroll messages a user's action sends.
namespace qv::window {

namespace {

bool isBar(const HeadlessWindow *w)
{
    return w != nullptr && (w->kind == QV_WIN_SCROLL_BAR || w->kind == QV_WIN_TRACK_BAR);
}

} // namespace

bool HeadlessBackend::setScrollInfo(qvWinHandle bar, const qvWinScrollInfo &info)
{
    HeadlessWindow *w = live(bar);
    if (!isBar(w)) return false;
    w->scroll = info;
    return true;
}

bool HeadlessBackend::scrollInfo(qvWinHandle bar, qvWinScrollInfo *info)
{
    HeadlessWindow *w = live(bar);
    if (!isBar(w) || info == nullptr) return false;
    *info = w->scroll;
    return true;
}

bool HeadlessBackend::setTrackTicks(qvWinHandle bar, int frequency)
{
    HeadlessWindow *w = live(bar);
    if (!isBar(w)) return false;
    w->ticks = frequency;
    return true;
}

bool HeadlessBackend::setTrackValueText(qvWinHandle bar, const char *text)
{
    HeadlessWindow *w = live(bar);
    if (!isBar(w)) return false;
    w->valueText = text != nullptr ? text : "";
    return true;
}

void HeadlessBackend::scrollNow(qvWinHandle bar, int action, int position)
{
    HeadlessWindow *w = live(bar);
    if (!isBar(w) || !w->enabled || w->parent == 0) return;
    if (action == QV_SB_THUMBPOSITION || action == QV_SB_THUMBTRACK) {
        const int last = w->kind == QV_WIN_SCROLL_BAR ? w->scroll.maximum - std::max(w->scroll.page - 1, 0) : w->scroll.maximum;
        w->scroll.position = std::clamp(position, w->scroll.minimum, std::max(w->scroll.minimum, last));
    }
    const unsigned message = (w->style & QV_WS_VERTICAL) != 0 ? QV_WM_VSCROLL : QV_WM_HSCROLL;
    send(w->parent, message, qvWinPack(action, w->scroll.position), static_cast<intptr_t>(bar));
}

} // namespace qv::window
