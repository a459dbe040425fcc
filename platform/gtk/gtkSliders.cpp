/*
 * Turns what the user does on a bar into scroll reports, and shows the positions the program sets.
 * Signals carry the window's handle instead of a pointer, and each handler looks the record up
 * again, because the window may be gone by then. For steps and pages GTK is kept from moving the
 * thumb; setScrollInfo moves it when the new position comes back. The record's quiet count holds
 * reports off while the program itself changes the adjustment.
 */
#include <algorithm>
#include <cmath>

#include "platform/gtk/gtkBackend.h"

// Scroll bars and track bars: a GtkScrollbar or GtkScale over an adjustment
// in the toolkit's native positions. GTK's scroll requests become the
// scroll actions of QV_WM_HSCROLL and QV_WM_VSCROLL; the toolkit answers
// with the new position. A track bar's value text is drawn over it after
// GTK's own drawing.
namespace qv::gtk {

namespace {

Window *recordOf(gpointer data)
{
    return backend()->record(static_cast<qvWinHandle>(reinterpret_cast<uintptr_t>(data)));
}

bool isBar(const Window *w)
{
    return w != nullptr && qv::window::isSlider(w->kind);
}

// The range owns the adjustment, so it is not to be released. The window must be a slider, or the
// cast does not hold.
GtkAdjustment *adjustmentOf(const Window &w)
{
    return gtk_range_get_adjustment(GTK_RANGE(w.widget));
}

// Shows a position without a report.
void showPosition(Window &w, int position)
{
    w.scroll.position = w.scrollInRange(position);
    // A count rather than a flag, so that nested changes stay silent until the outermost one ends.
    w.quiet++;
    gtk_adjustment_set_value(adjustmentOf(w), w.scroll.position);
    w.quiet--;
}

// Directions of both orientations share one action: left and up are a line up. What is left, such
// as a jump to a value, counts as a thumb position.
int actionOf(GtkScrollType scroll)
{
    switch (scroll) {
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_UP:
    case GTK_SCROLL_STEP_LEFT:
        return QV_SB_LINEUP;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_DOWN:
    case GTK_SCROLL_STEP_RIGHT:
        return QV_SB_LINEDOWN;
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_UP:
    case GTK_SCROLL_PAGE_LEFT:
        return QV_SB_PAGEUP;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_DOWN:
    case GTK_SCROLL_PAGE_RIGHT:
        return QV_SB_PAGEDOWN;
    case GTK_SCROLL_START:
        return QV_SB_TOP;
    case GTK_SCROLL_END:
        return QV_SB_BOTTOM;
    default:
        return QV_SB_THUMBPOSITION;
    }
}

gboolean onChangeValue(GtkRange *, GtkScrollType scroll, gdouble value, gpointer data)
{
    Window *w = recordOf(data);
    if (w == nullptr || w->quiet > 0) return TRUE;
    int action = actionOf(scroll);
    if (action == QV_SB_THUMBPOSITION) {
        // A drag tracks the thumb while the button is held; its release
        // gives the position.
        showPosition(*w, static_cast<int>(std::lround(value)));
        // A jump without the button held, as from the mouse wheel, stays a thumb position and is
        // final at once.
        if (w->dragging) action = QV_SB_THUMBTRACK;
    }
    backend()->reportScroll(*w, action);
    // TRUE stops GTK's own handler, which would set the value itself.
    return TRUE;
}

gboolean onPress(GtkWidget *, GdkEventButton *event, gpointer data)
{
    // FALSE lets GTK go on with the press, or no drag would begin.
    if (Window *w = recordOf(data); w != nullptr && event->button == 1) w->dragging = true;
    return FALSE;
}

gboolean onRelease(GtkWidget *, GdkEventButton *event, gpointer data)
{
    Window *w = recordOf(data);
    if (w == nullptr || event->button != 1 || !w->dragging) return FALSE;
    w->dragging = false;
    backend()->reportScroll(*w, QV_SB_THUMBPOSITION);
    // The record is looked up again because the first report may have destroyed the window.
    if ((w = recordOf(data)) != nullptr) backend()->reportScroll(*w, QV_SB_ENDSCROLL);
    return FALSE;
}

gboolean onDrawValue(GtkWidget *widget, cairo_t *cr, gpointer data)
{
    Window *w = recordOf(data);
    if (w == nullptr || w->valueText.empty()) return FALSE;
    PangoLayout *layout = gtk_widget_create_pango_layout(widget, toUtf8(w->valueText.c_str()).c_str());
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
    int dpi = 96;
    backend()->dpi(nullptr, &dpi);
    int x, y;
    if ((w->style & QV_WS_VERTICAL) != 0) {
        x = width - textWidth - 2 * dpi / 96;
        y = height / 2 - textHeight / 2;
    } else {
        // At 96 dpi a text 30 wide on a bar 200 wide starts at 100 − 15 − 5 = 80; at 192 dpi the
        // shift doubles to 10 and it starts at 75.
        x = width / 2 - textWidth / 2 - 5 * dpi / 96;
        y = height - textHeight - 3 * dpi / 96;
    }
    GdkRGBA color;
    // The colour for the current state, so the text follows the theme when the bar is disabled.
    gtk_style_context_get_color(gtk_widget_get_style_context(widget), gtk_widget_get_state_flags(widget), &color);
    gdk_cairo_set_source_rgba(cr, &color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return FALSE;
}

} // namespace

GtkWidget *GtkBackend::makeSlider(Window &, const qvWinCreate &spec)
{
    const GtkOrientation orientation = (spec.style & QV_WS_VERTICAL) != 0 ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
    // A starting range of 0 to 100, which holds until setScrollInfo gives the real one.
    GtkAdjustment *adjustment = gtk_adjustment_new(0, 0, 100, 1, 10, 0);
    if (spec.kind == QV_WIN_SCROLL_BAR) return gtk_scrollbar_new(orientation, adjustment);
    GtkWidget *scale = gtk_scale_new(orientation, adjustment);
    gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
    gtk_widget_set_can_focus(scale, TRUE);
    return scale;
}

void GtkBackend::connectSlider(Window &w)
{
    if (!isBar(&w)) return;
    const gpointer data = asData(w.handle);
    g_signal_connect(w.widget, "change-value", G_CALLBACK(onChangeValue), data);
    g_signal_connect(w.widget, "button-press-event", G_CALLBACK(onPress), data);
    g_signal_connect(w.widget, "button-release-event", G_CALLBACK(onRelease), data);
    if (w.kind == QV_WIN_TRACK_BAR) g_signal_connect_after(w.widget, "draw", G_CALLBACK(onDrawValue), data);
}

bool GtkBackend::setScrollInfo(qvWinHandle bar, const qvWinScrollInfo &info)
{
    Window *w = record(bar);
    if (!isBar(w)) return false;
    w->scroll = info;
    GtkAdjustment *adjustment = adjustmentOf(*w);
    w->quiet++;
    if (w->kind == QV_WIN_SCROLL_BAR) {
        // The thumb covers a page: positions run to maximum − page + 1.
        const int page = std::max(info.page, 1);
        // With positions 0 to 99 and a page of 10, the upper end is 100 and the thumb covers 10,
        // so the highest position is 90.
        gtk_adjustment_configure(adjustment, info.position, info.minimum, info.maximum + 1, 1, page, page);
    } else {
        // The page size is 0 here, so the value can reach the maximum itself.
        gtk_adjustment_configure(adjustment, info.position, info.minimum, info.maximum, 1, std::max(info.page, 1), 0);
    }
    w->quiet--;
    showPosition(*w, info.position);
    return true;
}

bool GtkBackend::setTrackTicks(qvWinHandle bar, int frequency)
{
    Window *w = record(bar);
    if (!isBar(w) || w->kind != QV_WIN_TRACK_BAR) return false;
    gtk_scale_clear_marks(GTK_SCALE(w->widget));
    // No frequency means no ticks; the loop below also needs a positive step to end.
    if (frequency <= 0) return true;
    const GtkPositionType side = (w->style & QV_WS_VERTICAL) != 0 ? GTK_POS_RIGHT : GTK_POS_BOTTOM;
    // Uses the range last given to setScrollInfo, so that has to be set first. A range of 0 to 10
    // with frequency 4 gets ticks at 0, 4 and 8.
    for (long p = w->scroll.minimum; p <= w->scroll.maximum; p += frequency)
        gtk_scale_add_mark(GTK_SCALE(w->widget), static_cast<double>(p), side, nullptr);
    return true;
}

bool GtkBackend::setTrackValueText(qvWinHandle bar, const char *text)
{
    Window *w = record(bar);
    if (!isBar(w) || w->kind != QV_WIN_TRACK_BAR) return false;
    // Null clears the text, and onDrawValue then draws nothing.
    w->valueText = text != nullptr ? text : "";
    gtk_widget_queue_draw(w->widget);
    return true;
}

} // namespace qv::gtk
