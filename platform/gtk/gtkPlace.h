#ifndef QV_PLATFORM_GTK_PLACE_H
#define QV_PLATFORM_GTK_PLACE_H

#include <functional>

#include <gtk/gtk.h>

// The placement container: a GTK container with a window of its own that
// puts every child exactly at the rectangle it was given, in its own
// coordinates, whatever the child's preferred size. It asks for no minimum
// size. Boxes draw an etched border with an optional title, or a sunken
// edge, behind their children.
namespace qv::gtk {

GtkWidget *placeNew();
void placePut(GtkWidget *place, GtkWidget *child, const GdkRectangle &rect);
// Changes a child's rectangle; with queue the container lays out again,
// without it the rectangle is taken by the pass under way.
void placeMove(GtkWidget *place, GtkWidget *child, const GdkRectangle &rect, bool queue);
// The size the container would like (a frame's client area); 0 for the
// extent of its children.
void placeSetNatural(GtkWidget *place, int width, int height);
// title (UTF-8) may be null.
void placeSetFrame(GtkWidget *place, bool border, bool sunken, const char *title);
// Called at the start of an allocation pass whose size differs from the
// previous one, before the children are placed: moves made by the callback
// are applied in the same pass.
void placeOnResize(GtkWidget *place, std::function<void(int width, int height)> callback);

} // namespace qv::gtk

#endif
