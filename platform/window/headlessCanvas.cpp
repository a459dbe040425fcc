/*
 * Keeps canvas scroll bars, presented surfaces, cursor shapes and pictures in window records, and
 * system colours in a map of overrides over fixed defaults. A colour change is stored first and
 * then announced through the message queue, so the toplevels hear of it when the loop dispatches.
 */
#include "platform/window/headless.h"

// The headless back end's canvases and system colours.

namespace qv::window {

namespace {

// The classic desktop's values.
unsigned long defaultSystemColor(int which)
{
    switch (which) {
    case QV_COLOR_BTNFACE:
        return 0xF0F0F0;
    case QV_COLOR_BTNSHADOW:
        return 0xA0A0A0;
    case QV_COLOR_BTNHIGHLIGHT:
        return 0xFFFFFF;
    case QV_COLOR_3DDKSHADOW:
        return 0x696969;
    case QV_COLOR_3DLIGHT:
        return 0xE3E3E3;
    default:
        return 0;
    }
}

} // namespace

bool HeadlessBackend::systemColor(int which, unsigned long *pixel)
{
    auto found = systemColors_.find(which);
    // An override wins over the default. A colour with neither gives 0, and the answer is still
    // true; pixel may be null.
    if (pixel != nullptr) *pixel = found != systemColors_.end() ? found->second : defaultSystemColor(which);
    return true;
}

void HeadlessBackend::setSystemColor(int which, unsigned long pixel)
{
    // Only the low 24 bits are kept: 0xFF102030 is stored as 0x102030.
    systemColors_[which] = pixel & 0xFFFFFF;
    for (qvWinHandle handle : toplevels()) post(message(handle, QV_WM_SYSCOLORCHANGE, 0, 0));
}

} // namespace qv::window

namespace qv::window {

bool HeadlessBackend::setCanvasScroll(qvWinHandle canvas, bool vertical, const qvWinScrollInfo &info)
{
    HeadlessWindow *w = record(canvas);
    if (w == nullptr) return false;
    w->canvasScroll[vertical ? 1 : 0] = info;
    return true;
}

bool HeadlessBackend::setCanvasScrollPosition(qvWinHandle canvas, bool vertical, int position)
{
    HeadlessWindow *w = record(canvas);
    if (w == nullptr) return false;
    w->canvasScroll[vertical ? 1 : 0].position = position;
    return true;
}

bool HeadlessBackend::presentSurface(qvWinHandle canvas, void *surface)
{
    HeadlessWindow *w = record(canvas);
    if (w == nullptr) return false;
    w->presents++;
    // Only the pointer is recorded, not the picture, so it is usable only while the surface's
    // owner keeps it alive.
    w->presented = surface;
    return true;
}

bool HeadlessBackend::setCursor(qvWinHandle window, int shape)
{
    HeadlessWindow *w = record(window);
    if (w == nullptr || !qvWinKnownCursor(shape)) return false;
    w->cursor = shape;
    w->cursorSets++;
    // The record keeps the shape as asked, while the shown cursor resolves QV_CURSOR_DEFAULT to
    // the arrow.
    shownCursor_ = shape != QV_CURSOR_DEFAULT ? shape : QV_CURSOR_ARROW;
    return true;
}

bool HeadlessBackend::showImage(qvWinHandle window, intptr_t id, int x, int y, int width, int height, void *surface)
{
    HeadlessWindow *w = record(window);
    if (w == nullptr) return false;
    // A null surface takes the picture away; removing an id that has none also succeeds.
    if (surface == nullptr) {
        w->images.erase(id);
        return true;
    }
    w->images[id] = {x, y, width, height, surface};
    return true;
}

} // namespace qv::window
