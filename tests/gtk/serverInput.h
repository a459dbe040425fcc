#ifndef QV_TESTS_GTK_SERVER_INPUT_H
#define QV_TESTS_GTK_SERVER_INPUT_H

// Input made by the X server itself (the XTest extension) rather than sent
// to a window: it reaches whatever holds the pointer grab, as a user's
// would. Kept apart because Xlib's macros clash with GoogleTest's names.
#include <gtk/gtk.h>

namespace qvtest {

// Moves the pointer to the middle of a widget.
void serverPointAt(GtkWidget *widget);
// Moves the pointer to a point of the screen.
void serverPointerTo(int x, int y);
// Presses (down) or releases a pointer button where the pointer is.
void serverButton(int button, bool down);

} // namespace qvtest

#endif
