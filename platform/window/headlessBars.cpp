/*
 * Each call looks up the bar's record and stops unless the window is a slider kind. The setters
 * store what the toolkit gives them, and scrollNow plays the user, changing the position and
 * reporting to the parent.
 */
#include "platform/window/headless.h"

// The headless scroll and track bars: their state in memory, and the
// scroll messages a user's action sends.
namespace qv::window {

namespace {

bool isBar(const HeadlessWindow *w)
{
    return w != nullptr && isSlider(w->kind);
}

} // namespace

bool HeadlessBackend::setScrollInfo(qvWinHandle bar, const qvWinScrollInfo &info)
{
    HeadlessWindow *w = record(bar);
    if (!isBar(w)) return false;
    w->scroll = info;
    return true;
}

bool HeadlessBackend::setTrackTicks(qvWinHandle bar, int frequency)
{
    HeadlessWindow *w = record(bar);
    if (!isBar(w)) return false;
    w->ticks = frequency;
    return true;
}

bool HeadlessBackend::setTrackValueText(qvWinHandle bar, const char *text)
{
    HeadlessWindow *w = record(bar);
    if (!isBar(w)) return false;
    w->valueText = text != nullptr ? text : "";
    return true;
}

void HeadlessBackend::scrollNow(qvWinHandle bar, int action, int position)
{
    HeadlessWindow *w = record(bar);
    if (!isBar(w) || !w->enabled || w->parent == 0) return;
    // The position moves before the report, so a parent that reads the bar while handling the
    // message finds the new value. Other actions ignore the argument.
    if (action == QV_SB_THUMBPOSITION || action == QV_SB_THUMBTRACK) w->scroll.position = w->scrollInRange(position);
    reportScroll(*w, action);
}

} // namespace qv::window
