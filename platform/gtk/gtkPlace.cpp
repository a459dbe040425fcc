/*
 * Implements a GTK container that puts each child at a rectangle given by the caller and can draw
 * a sunken edge or an etched, titled border. The functions in qv::gtk change the container's
 * PlaceState and, where needed, ask GTK for a new layout or a redraw; the class functions read
 * that state when GTK measures, allocates and draws. A resize callback runs during allocation,
 * before the children are placed, so rectangles it changes count in the same pass.
 */
#include "platform/gtk/gtkPlace.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The rectangle is relative to the container's own window, not to the parent's.
struct Child {
    GtkWidget *widget;
    GdkRectangle rect;
};

// The last size starts at -1 so that the first allocation counts as a change and reaches onResize.
// A natural size of 0 means none was set.
struct PlaceState {
    std::vector<Child> children;
    int naturalWidth = 0, naturalHeight = 0;
    int lastWidth = -1, lastHeight = -1;
    bool border = false, sunken = false;
    std::string title;
    std::function<void(int, int)> onResize;
};

// GObject allocates this as raw zeroed memory and runs no C++ constructors, so the vector, string
// and function live in a separate object. The parent struct must stay first, because GTK casts
// between the two.
struct QvPlace {
    GtkContainer parent;
    PlaceState *state;
};

struct QvPlaceClass {
    GtkContainerClass parent;
};

GType qv_place_get_type();
// The macro looks for qv_place_init and qv_place_class_init by name and defines
// qv_place_parent_class, through which the overrides reach GtkContainer.
G_DEFINE_TYPE(QvPlace, qv_place, GTK_TYPE_CONTAINER)

PlaceState &stateOf(GtkWidget *widget)
{
    return *reinterpret_cast<QvPlace *>(widget)->state;
}

void qv_place_init(QvPlace *place)
{
    place->state = new PlaceState;
    // Having its own window obliges the class to create one in placeRealize.
    gtk_widget_set_has_window(GTK_WIDGET(place), TRUE);
}

void placeFinalize(GObject *object)
{
    // The state goes first, since the parent's finalize ends with the instance itself being freed.
    delete reinterpret_cast<QvPlace *>(object)->state;
    G_OBJECT_CLASS(qv_place_parent_class)->finalize(object);
}

// Replaces GTK's realize without chaining up, so it must create the window, register it for event
// delivery and mark the widget realized itself.
void placeRealize(GtkWidget *widget)
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.x = allocation.x;
    attributes.y = allocation.y;
    attributes.width = allocation.width;
    attributes.height = allocation.height;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.visual = gtk_widget_get_visual(widget);
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                            GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
                            GDK_SMOOTH_SCROLL_MASK;
    GdkWindow *window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                       GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_set_window(widget, window);
    gtk_widget_register_window(widget, window);
    gtk_widget_set_realized(widget, TRUE);
}

// Without a set natural size, the farthest child edge counts: children at x 10 with width 80 and
// at x 50 with width 100 give 150. The minimum is 0, so a parent may make the container smaller
// than its contents.
void placePreferred(GtkWidget *widget, bool horizontal, int *minimum, int *natural)
{
    PlaceState &state = stateOf(widget);
    int extent = horizontal ? state.naturalWidth : state.naturalHeight;
    if (extent <= 0) {
        for (const Child &child : state.children) {
            extent = std::max(extent, horizontal ? child.rect.x + child.rect.width : child.rect.y + child.rect.height);
        }
    }
    *minimum = 0;
    *natural = std::max(extent, 0);
}

void placePreferredWidth(GtkWidget *widget, int *minimum, int *natural)
{
    placePreferred(widget, true, minimum, natural);
}

void placePreferredHeight(GtkWidget *widget, int *minimum, int *natural)
{
    placePreferred(widget, false, minimum, natural);
}

void placeSizeAllocate(GtkWidget *widget, GtkAllocation *allocation)
{
    gtk_widget_set_allocation(widget, allocation);
    // Before realization there is no window to move; placeRealize later takes its position and
    // size from the stored allocation.
    if (gtk_widget_get_realized(widget)) {
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                               allocation->height);
    }
    PlaceState &state = stateOf(widget);
    if (allocation->width != state.lastWidth || allocation->height != state.lastHeight) {
        // The new size is stored before the callback runs, so a nested allocation of the same size
        // does not call it again. A pure move does not call it either.
        state.lastWidth = allocation->width;
        state.lastHeight = allocation->height;
        if (state.onResize) state.onResize(allocation->width, allocation->height);
    }
    // The callback may have added or removed children: walk a copy.
    const std::vector<Child> children = state.children;
    for (const Child &child : children) {
        if (!gtk_widget_get_visible(child.widget)) continue;
        // GTK wants every widget measured before it is allocated.
        GtkRequisition minimum;
        gtk_widget_get_preferred_size(child.widget, &minimum, nullptr);
        // A local copy is shortened and the stored rectangle keeps its full height: a combo box
        // given 120 by 200 with a minimum height of 30 is allocated 120 by 30.
        GtkAllocation rect = child.rect;
        // A combo box's rectangle reaches down over its drop-down list; the
        // closed box takes the top of it at its own height.
        if (GTK_IS_COMBO_BOX(child.widget) && minimum.height < rect.height) rect.height = minimum.height;
        gtk_widget_size_allocate(child.widget, &rect);
    }
}

// An etched rectangle: a dark line and a light one beside it.
void etch(cairo_t *cr, double x, double y, double width, double height)
{
    // A line one unit wide centred on a half coordinate fills exactly one pixel row. For a width
    // of 100 the dark outline runs from 0.5 to 98.5 and the light one from 1.5 to 99.5, so both
    // stay inside.
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.63, 0.63, 0.63);
    cairo_rectangle(cr, x + 0.5, y + 0.5, width - 2, height - 2);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, x + 1.5, y + 1.5, width - 2, height - 2);
    cairo_stroke(cr);
}

// Dark left and top sides with light right and bottom ones make the area look pressed in.
void sink(cairo_t *cr, double width, double height)
{
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_move_to(cr, 0.5, height - 0.5);
    cairo_line_to(cr, 0.5, 0.5);
    cairo_line_to(cr, width - 0.5, 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, width - 0.5, 1);
    cairo_line_to(cr, width - 0.5, height - 0.5);
    cairo_line_to(cr, 1, height - 0.5);
    cairo_stroke(cr);
}

gboolean placeDraw(GtkWidget *widget, cairo_t *cr)
{
    PlaceState &state = stateOf(widget);
    const double width = gtk_widget_get_allocated_width(widget);
    const double height = gtk_widget_get_allocated_height(widget);
    if (state.sunken) sink(cr, width, height);
    if (state.border) {
        cairo_save(cr);
        if (state.title.empty()) {
            etch(cr, 0, 0, width, height);
        } else {
            PangoLayout *layout = gtk_widget_create_pango_layout(widget, state.title.c_str());
            int textWidth, textHeight;
            pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
            // The integer division keeps the top on a whole pixel, so etch's half offsets stay
            // sharp: a text height of 17 gives 8.
            const double titleX = 8, top = textHeight / 2;
            // The border leaves a gap where the title stands.
            cairo_rectangle(cr, 0, 0, width, height);
            cairo_rectangle(cr, titleX - 2, 0, textWidth + 4, textHeight);
            // Under the even-odd rule the title's rectangle, lying inside the outer one, is
            // covered twice and so drops out of the clip. A text 60 wide leaves the border open
            // from x 6 to 70.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(cr);
            etch(cr, 0, top, width, height - top);
            // The title stands in the very gap that was clipped out, so the clip has to go before
            // it is drawn.
            cairo_reset_clip(cr);
            gtk_render_layout(gtk_widget_get_style_context(widget), cr, titleX, 0, layout);
            g_object_unref(layout);
        }
        cairo_restore(cr);
    }
    // The parent's draw paints the children, which therefore lie over the frame.
    return GTK_WIDGET_CLASS(qv_place_parent_class)->draw(widget, cr);
}

// Serves plain gtk_container_add, which carries no position: the child gets an empty rectangle
// until placeMove gives it a real one.
void placeAdd(GtkContainer *container, GtkWidget *child)
{
    qv::gtk::placePut(GTK_WIDGET(container), child, GdkRectangle{0, 0, 0, 0});
}

void placeRemove(GtkContainer *container, GtkWidget *child)
{
    PlaceState &state = stateOf(GTK_WIDGET(container));
    auto found = std::find_if(state.children.begin(), state.children.end(),
                              [child](const Child &c) { return c.widget == child; });
    if (found == state.children.end()) return;
    // Read before unparenting, which may drop the last reference and free the child.
    const bool wasVisible = gtk_widget_get_visible(child);
    gtk_widget_unparent(child);
    state.children.erase(found);
    if (wasVisible && gtk_widget_get_visible(GTK_WIDGET(container))) gtk_widget_queue_resize(GTK_WIDGET(container));
}

// There are no internal children, so the flag asking for them is ignored.
void placeForall(GtkContainer *container, gboolean, GtkCallback callback, gpointer data)
{
    // The callback may remove the child (destruction): walk a copy.
    const std::vector<Child> children = stateOf(GTK_WIDGET(container)).children;
    for (const Child &child : children) callback(child.widget, data);
}

void qv_place_class_init(QvPlaceClass *klass)
{
    G_OBJECT_CLASS(klass)->finalize = placeFinalize;
    GtkWidgetClass *widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->realize = placeRealize;
    widgetClass->get_preferred_width = placePreferredWidth;
    widgetClass->get_preferred_height = placePreferredHeight;
    widgetClass->size_allocate = placeSizeAllocate;
    widgetClass->draw = placeDraw;
    gtk_widget_class_set_css_name(widgetClass, "qvplace");
    GtkContainerClass *containerClass = GTK_CONTAINER_CLASS(klass);
    containerClass->add = placeAdd;
    containerClass->remove = placeRemove;
    containerClass->forall = placeForall;
    // Lets GTK account for the container's border width itself, so the measuring and allocating
    // functions here need not.
    gtk_container_class_handle_border_width(containerClass);
}

} // namespace

namespace qv::gtk {

GtkWidget *placeNew()
{
    return GTK_WIDGET(g_object_new(qv_place_get_type(), nullptr));
}

// The child must not have a parent yet. Setting one takes over its floating reference, so the
// container then keeps it alive until placeRemove.
void placePut(GtkWidget *place, GtkWidget *child, const GdkRectangle &rect)
{
    stateOf(place).children.push_back({child, rect});
    gtk_widget_set_parent(child, place);
}

// With queue false only the rectangle is stored, and it takes effect at the next allocation, or in
// the current one when called from the resize callback. A widget that is not a child here is
// ignored.
void placeMove(GtkWidget *place, GtkWidget *child, const GdkRectangle &rect, bool queue)
{
    for (Child &c : stateOf(place).children) {
        if (c.widget != child) continue;
        c.rect = rect;
        if (queue) gtk_widget_queue_resize(place);
        return;
    }
}

// A value of 0 or less returns that direction to the extent of the children. Setting the same size
// again returns early and saves a layout pass.
void placeSetNatural(GtkWidget *place, int width, int height)
{
    PlaceState &state = stateOf(place);
    if (state.naturalWidth == width && state.naturalHeight == height) return;
    state.naturalWidth = width;
    state.naturalHeight = height;
    gtk_widget_queue_resize(place);
}

// The frame takes no room from the children, so a redraw is enough. The title shows only together
// with the border.
void placeSetFrame(GtkWidget *place, bool border, bool sunken, const char *title)
{
    PlaceState &state = stateOf(place);
    state.border = border;
    state.sunken = sunken;
    state.title = title != nullptr ? title : "";
    gtk_widget_queue_draw(place);
}

// Replaces an earlier callback, and an empty one switches it off. It is first called at the next
// change of size, not at once.
void placeOnResize(GtkWidget *place, std::function<void(int, int)> callback)
{
    stateOf(place).onResize = std::move(callback);
}

} // namespace qv::gtk
