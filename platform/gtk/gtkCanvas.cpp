/*
 * Builds the canvas widget and passes events between GTK and the toolkit. Signal handlers get the
 * window's handle through their data pointer, look up its record and turn the signal into a
 * message. An image travels the other way: presentSurface keeps a reference to it in the record
 * and asks for a draw, and the draw handler paints it. Flags in the record mark a draw or a scroll
 * change in progress, so that the toolkit's own calls do not come back to it as new events.
 */
#include <algorithm>
#include <cmath>

#include "platform/gtk/gtkBackend.h"
#include "platform/gtk/gtkPlace.h"

// Canvases: a placement container that paints the image the toolkit drew
// off-screen and holds the canvas's child controls over it, with scroll bars
// beside it inside the canvas's rectangle, and the theme's colours as the
// system colours.

namespace qv::gtk {

namespace {

// GTK asks for the area: the toolkit hears a paint message (it shows its
// image again, or redraws it when the size changed), then the image is
// painted and the child controls over it.
gboolean onDraw(GtkWidget *, cairo_t *cr, gpointer data)
{
    const qvWinHandle handle = fromData(data);
    Window *w = backend()->record(handle);
    if (w == nullptr) return FALSE;
    // While this flag is up, presentSurface stores a new image without queueing a draw. Otherwise
    // an image presented in answer to the paint message would ask for the next paint, and so on
    // without end.
    w->canvasDrawing = true;
    backend()->send(handle, QV_WM_PAINT, 0, 0);
    // Handling the message can close the window, so the record is looked up again and the old
    // pointer is not used.
    w = backend()->record(handle);
    if (w == nullptr) return TRUE;
    w->canvasDrawing = false;
    if (w->canvasSurface != nullptr) {
        // SOURCE replaces what is there, alpha included, instead of blending over it. The save and
        // restore keep that operator from reaching the child controls, which are drawn next with
        // the same context.
        cairo_save(cr);
        cairo_set_source_surface(cr, w->canvasSurface, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // FALSE lets GTK's own draw handler run, which draws the children.
    return FALSE;
}

// GTK may allocate the same size again and again, so just a change is sent on. The new size is
// stored before the message goes out, so a nested allocation of that size stops at the test.
void onAllocate(GtkWidget *, GdkRectangle *area, gpointer data)
{
    const qvWinHandle handle = fromData(data);
    Window *w = backend()->record(handle);
    if (w == nullptr || (w->clientWidth == area->width && w->clientHeight == area->height)) return;
    w->clientWidth = area->width;
    w->clientHeight = area->height;
    backend()->send(handle, QV_WM_SIZE, 0, qvWinPack(area->width, area->height));
}

// A move of a scroll bar by the user: the thumb's new position.
void onScrolled(GtkAdjustment *adjustment, gpointer data, unsigned message)
{
    const qvWinHandle handle = fromData(data);
    Window *w = backend()->record(handle);
    // settingScroll is up while the toolkit itself moves the thumb; that change is not reported
    // back to it.
    if (w == nullptr || w->settingScroll) return;
    const int position = static_cast<int>(std::lround(gtk_adjustment_get_value(adjustment)));
    backend()->send(handle, message, qvWinPack(QV_SB_THUMBPOSITION, position), static_cast<intptr_t>(handle));
}

void onHorizontal(GtkAdjustment *adjustment, gpointer data)
{
    onScrolled(adjustment, data, QV_WM_HSCROLL);
}

void onVertical(GtkAdjustment *adjustment, gpointer data)
{
    onScrolled(adjustment, data, QV_WM_VSCROLL);
}

// A shape without a case gets the arrow. QV_CURSOR_DEFAULT is not passed in, since applyCursor
// answers it with a null cursor.
GdkCursorType cursorType(int shape)
{
    switch (shape) {
    case QV_CURSOR_IBEAM:
        return GDK_XTERM;
    case QV_CURSOR_WAIT:
        return GDK_WATCH;
    case QV_CURSOR_CROSS:
        return GDK_CROSSHAIR;
    case QV_CURSOR_SIZEWE:
        return GDK_SB_H_DOUBLE_ARROW;
    case QV_CURSOR_SIZENS:
        return GDK_SB_V_DOUBLE_ARROW;
    case QV_CURSOR_SIZEALL:
        return GDK_FLEUR;
    case QV_CURSOR_HAND:
        return GDK_HAND2;
    default:
        return GDK_LEFT_PTR;
    }
}

// The canvas's shape on its client window (none: the parent's cursor).
void applyCursor(const Window &w)
{
    // Before the widget is realized there is no window to carry a cursor. The shape then waits in
    // the record until onCanvasRealize calls this again.
    GdkWindow *window = gtk_widget_get_window(w.client);
    if (window == nullptr || !gtk_widget_get_realized(w.client)) return;
    GdkCursor *cursor = nullptr;
    if (w.cursor != QV_CURSOR_DEFAULT) cursor = gdk_cursor_new_for_display(gdk_window_get_display(window), cursorType(w.cursor));
    gdk_window_set_cursor(window, cursor);
    // The window holds its own reference, so the one from creation is given up.
    if (cursor != nullptr) g_object_unref(cursor);
}

void onCanvasRealize(GtkWidget *, gpointer data)
{
    if (Window *w = backend()->record(fromData(data))) applyCursor(*w);
}

// The pointer came in: the toolkit is asked for the cursor, as on every
// entry into a window.
gboolean onEnter(GtkWidget *, GdkEventCrossing *, gpointer data)
{
    const qvWinHandle handle = fromData(data);
    if (backend()->record(handle) != nullptr)
        backend()->send(handle, QV_WM_SETCURSOR, static_cast<intptr_t>(handle), QV_WM_MOUSEMOVE);
    return FALSE;
}

gboolean onFocus(GtkWidget *, GdkEventFocus *event, gpointer data)
{
    const qvWinHandle handle = fromData(data);
    if (backend()->record(handle) != nullptr) backend()->send(handle, event->in ? QV_WM_SETFOCUS : QV_WM_KILLFOCUS, 0, 0);
    return FALSE;
}

// Compares five system colours with those seen last. The table is shared by all connected windows,
// so the first one to see a new colour posts the message and the next finds no difference. A
// colour that cannot be read counts as 0.
void onStyleUpdated(GtkWidget *, gpointer data)
{
    // A theme change that changes a system colour reaches the toplevel as a
    // system-colour change; restyling alone does not.
    static unsigned long known[5] = {};
    static bool read = false;
    const int which[5] = {QV_COLOR_BTNFACE, QV_COLOR_BTNSHADOW, QV_COLOR_BTNHIGHLIGHT, QV_COLOR_3DDKSHADOW, QV_COLOR_3DLIGHT};
    bool changed = false;
    for (int i = 0; i < 5; i++) {
        unsigned long pixel = 0;
        backend()->systemColor(which[i], &pixel);
        changed = changed || pixel != known[i];
        known[i] = pixel;
    }
    // The first run has nothing to compare with: it fills the table and posts nothing.
    const bool first = !read;
    read = true;
    const qvWinHandle handle = fromData(data);
    if (changed && !first && backend()->record(handle) != nullptr)
        backend()->post(backend()->stamp(handle, QV_WM_SYSCOLORCHANGE, 0, 0));
}

} // namespace

// Lays out a grid with the drawing area at column 0, row 0, the vertical bar to its right and the
// horizontal one below. The record's client is the area, while the returned widget is the grid or
// the frame around it, so child coordinates and the client size leave out bars and border.
GtkWidget *GtkBackend::makeCanvas(Window &w, const qvWinCreate &spec)
{
    GtkWidget *grid = gtk_grid_new();
    GtkWidget *area = placeNew();
    gtk_widget_set_hexpand(area, TRUE);
    gtk_widget_set_vexpand(area, TRUE);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                    GDK_ENTER_NOTIFY_MASK);
    gtk_grid_attach(GTK_GRID(grid), area, 0, 0, 1, 1);
    // Handlers carry the handle, not the record's address, so a signal that comes after the record
    // is gone finds null and does nothing.
    const gpointer data = asData(w.handle);
    if ((spec.style & QV_WS_SCROLL_V) != 0) {
        // A page of 100 in a range of 100 gives the thumb no travel until setCanvasScroll sets
        // real values. Index 1 is vertical and 0 horizontal, as the setters expect. The scroll bar
        // owns the adjustment; the record just borrows it.
        w.canvasScroll[1] = gtk_adjustment_new(0, 0, 100, 1, 10, 100);
        gtk_grid_attach(GTK_GRID(grid), gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, w.canvasScroll[1]), 1, 0, 1, 1);
        g_signal_connect(w.canvasScroll[1], "value-changed", G_CALLBACK(onVertical), data);
    }
    if ((spec.style & QV_WS_SCROLL_H) != 0) {
        w.canvasScroll[0] = gtk_adjustment_new(0, 0, 100, 1, 10, 100);
        gtk_grid_attach(GTK_GRID(grid), gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, w.canvasScroll[0]), 0, 1, 1, 1);
        g_signal_connect(w.canvasScroll[0], "value-changed", G_CALLBACK(onHorizontal), data);
    }
    g_signal_connect(area, "draw", G_CALLBACK(onDraw), data);
    g_signal_connect(area, "size-allocate", G_CALLBACK(onAllocate), data);
    // Connected to run after GTK's own handler, because applyCursor needs the window that
    // realizing creates.
    g_signal_connect_after(area, "realize", G_CALLBACK(onCanvasRealize), data);
    g_signal_connect(area, "enter-notify-event", G_CALLBACK(onEnter), data);
    if ((spec.style & QV_WS_FOCUSABLE) != 0) {
        gtk_widget_set_can_focus(area, TRUE);
        g_signal_connect(area, "focus-in-event", G_CALLBACK(onFocus), data);
        g_signal_connect(area, "focus-out-event", G_CALLBACK(onFocus), data);
    }
    w.client = area;
    GtkWidget *outer = grid;
    if ((spec.style & QV_WS_SUNKEN) != 0) {
        outer = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(outer), GTK_SHADOW_IN);
        gtk_container_add(GTK_CONTAINER(outer), grid);
    }
    return outer;
}

// Gives back the reference taken by presentSurface. With the pointer cleared, a second call does
// nothing and a late draw paints no image.
void GtkBackend::forgetCanvas(Window &w)
{
    if (w.canvasSurface != nullptr) cairo_surface_destroy(w.canvasSurface);
    w.canvasSurface = nullptr;
}

bool GtkBackend::setCanvasScroll(qvWinHandle canvas, bool vertical, const qvWinScrollInfo &info)
{
    Window *w = record(canvas);
    GtkAdjustment *a = w != nullptr ? w->canvasScroll[vertical ? 1 : 0] : nullptr;
    if (a == nullptr) return false;
    // Win32's range counts its maximum in; a page as wide as the range
    // leaves the thumb nowhere to go, as a disabled bar would.
    w->settingScroll = true;
    // GTK's value stops at upper minus page: a range of 0 to 99 with a page of 10 gives an upper
    // of 100 and a last position of 90. A page of 0 becomes 1, so the maximum itself can be
    // reached. The cast comes before the addition so that the largest int does not overflow.
    gtk_adjustment_configure(a, info.position, info.minimum, static_cast<double>(info.maximum) + 1, 1,
                             std::max(info.page, 1), std::max(info.page, 1));
    w->settingScroll = false;
    return true;
}

bool GtkBackend::setCanvasScrollPosition(qvWinHandle canvas, bool vertical, int position)
{
    Window *w = record(canvas);
    GtkAdjustment *a = w != nullptr ? w->canvasScroll[vertical ? 1 : 0] : nullptr;
    if (a == nullptr) return false;
    w->settingScroll = true;
    // GTK clamps the value to the range and page set before, so the range has to be set first.
    gtk_adjustment_set_value(a, position);
    w->settingScroll = false;
    return true;
}

bool GtkBackend::presentSurface(qvWinHandle canvas, void *surface)
{
    Window *w = record(canvas);
    if (w == nullptr || w->kind != QV_WIN_CANVAS || surface == nullptr) return false;
    auto *s = static_cast<cairo_surface_t *>(surface);
    if (s != w->canvasSurface) {
        // The new image is referenced before the old one is released, and the caller keeps its own
        // reference. The same surface presented again skips this and just gets redrawn, as its
        // pixels may have changed.
        cairo_surface_reference(s);
        if (w->canvasSurface != nullptr) cairo_surface_destroy(w->canvasSurface);
        w->canvasSurface = s;
    }
    // Within a draw the image is painted when the toolkit returns.
    if (!w->canvasDrawing) gtk_widget_queue_draw(w->client);
    return true;
}

bool GtkBackend::setCursor(qvWinHandle canvas, int shape)
{
    Window *w = record(canvas);
    if (w == nullptr || w->kind != QV_WIN_CANVAS || !qvWinKnownCursor(shape)) return false;
    w->cursor = shape;
    applyCursor(*w);
    return true;
}

bool GtkBackend::systemColor(int which, unsigned long *pixel)
{
    if (!started_ || pixel == nullptr) return false;
    static GtkWidget *probe = nullptr;
    if (probe == nullptr) {
        probe = gtk_button_new();
        // The button is in no container, so its floating reference is taken over here to keep it
        // for later calls.
        g_object_ref_sink(probe);
    }
    const char *name = nullptr;
    switch (which) {
    case QV_COLOR_BTNFACE:
    case QV_COLOR_3DLIGHT:
        name = "theme_bg_color";
        break;
    case QV_COLOR_BTNHIGHLIGHT:
        name = "theme_base_color";
        break;
    case QV_COLOR_BTNSHADOW:
        name = "borders";
        break;
    case QV_COLOR_3DDKSHADOW:
        name = "theme_fg_color";
        break;
    default:
        return false;
    }
    GdkRGBA rgba;
    // A theme need not define the name; the call then fails and leaves *pixel as it was.
    if (!gtk_style_context_lookup_color(gtk_widget_get_style_context(probe), name, &rgba)) return false;
    // Red goes in the lowest byte: components 1.0, 0.5 and 0.0 become 255, 128 and 0, which gives
    // 0x0080FF.
    auto byte = [](double v) { return static_cast<unsigned long>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    *pixel = byte(rgba.red) | (byte(rgba.green) << 8) | (byte(rgba.blue) << 16);
    return true;
}

// Connected by connectFrame.
void connectStyleUpdated(GtkWidget *window, qvWinHandle handle)
{
    g_signal_connect(window, "style-updated", G_CALLBACK(onStyleUpdated), asData(handle));
}

} // namespace qv::gtk
