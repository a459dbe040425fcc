#include "platform/gtk/gtkBackend.h"
#include "platform/gtk/gtkPlace.h"

// Pictures of the toolkit's Image components: each a GtkImage of the
// component's off-screen image, placed in its parent's client area.

namespace qv::gtk {

bool GtkBackend::showImage(qvWinHandle parent, intptr_t id, int x, int y, int width, int height, void *surface)
{
    Window *w = record(parent);
    if (w == nullptr || w->client == nullptr) return false;
    auto found = w->pictures.find(id);
    if (surface == nullptr) {
        if (found != w->pictures.end()) {
            gtk_widget_destroy(found->second);
            w->pictures.erase(found);
        }
        return true;
    }
    auto *s = static_cast<cairo_surface_t *>(surface);
    const GdkRectangle rect{x, y, width, height};
    if (found == w->pictures.end()) {
        GtkWidget *image = gtk_image_new_from_surface(s);
        placePut(w->client, image, rect);
        gtk_widget_show(image);
        w->pictures[id] = image;
    } else {
        // The same surface may have been drawn on: shown afresh.
        gtk_image_set_from_surface(GTK_IMAGE(found->second), s);
        placeMove(w->client, found->second, rect, allocating == 0);
        gtk_widget_queue_draw(found->second);
    }
    return true;
}

} // namespace qv::gtk
