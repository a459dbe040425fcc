/*
 * Converts widget positions to screen coordinates and queues fake pointer input on GDK's own X
 * connection, so the resulting events arrive through the normal event loop.
 */
#include "tests/gtk/serverInput.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

Display *display()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

} // namespace

void qvtest::serverPointAt(GtkWidget *widget)
{
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    // Widgets without a window of their own are placed in their parent's.
    if (!gtk_widget_get_has_window(widget)) {
        x += allocation.x;
        y += allocation.y;
    }
    serverPointerTo(x + allocation.width / 2, y + allocation.height / 2);
}

void qvtest::serverPointerTo(int x, int y)
{
    // Screen -1 means the one the pointer is on; the last argument is a delay, and CurrentTime is
    // 0.
    XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
    // Without the flush the request could stay in Xlib's buffer.
    XFlush(display());
}

void qvtest::serverButton(int button, bool down)
{
    XTestFakeButtonEvent(display(), static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XFlush(display());
}
