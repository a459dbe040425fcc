/*
 * Builds the three kinds of bar and turns GTK's signals on them into calls on the back end.
 * makeBar creates the widget; the public methods then look the record up by handle on each call
 * and refuse when it is gone or does not fit. Signal handlers also carry handles and not Window
 * pointers, so a late signal finds no record instead of a dead one. GTK emits the same signals for
 * changes made by code as for a user's, so settingTab and settingCheck are raised around such
 * changes to keep them from being reported. A tool bar's images have to be set before its buttons
 * are added, because a button takes its picture when it is made.
 */
#include <algorithm>

#include "platform/gtk/gtkBackend.h"
#include "platform/gtk/gtkPlace.h"
#include "platform/image/checkedImage.h"

// Tool bars (a GtkToolbar of tool buttons whose images are cut from a
// bitmap strip), status bars (a row of labels of ours at the toolkit's part
// edges) and tab strips (a GtkNotebook whose pages stay empty: the toolkit's
// boxes lie over its page area).
namespace qv::gtk {

namespace {

// The tab headers fit the toolkit's 25 pixels above a page.
const char compactTabs[] = "notebook tab { min-height: 0; padding: 2px 8px; }"
                           "notebook header.top { padding: 0; margin: 0; }"
                           "notebook > stack { min-height: 0; }";

void compact(GtkWidget *notebook)
{
    // Made on the first call and shared by all later ones; it is kept for the life of the process.
    static GtkCssProvider *provider = [] {
        GtkCssProvider *made = gtk_css_provider_new();
        gtk_css_provider_load_from_data(made, compactTabs, -1, nullptr);
        return made;
    }();
    gtk_style_context_add_provider(gtk_widget_get_style_context(notebook), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void applyToAll(GtkWidget *widget, gpointer)
{
    // The style reaches the tabs and header inside the notebook.
    compact(widget);
    // A provider added to a widget's style context does not reach its children, hence the walk.
    // forall also visits internal children such as the tab labels.
    if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), applyToAll, nullptr);
}

void onSwitchPage(GtkNotebook *, GtkWidget *, guint, gpointer data)
{
    Window *w = backend()->record(fromData(data));
    if (w == nullptr || w->settingTab) return;
    backend()->tabPicked(*w);
}

// The user data of one signal connection. Each connection owns its own copy, which freeToolSignal
// deletes when GLib drops the closure.
struct ToolSignal {
    qvWinHandle bar;
    intptr_t id;
};

void freeToolSignal(gpointer data, GClosure *)
{
    delete static_cast<ToolSignal *>(data);
}

void onToolClicked(GtkToolButton *, gpointer data)
{
    auto *signal = static_cast<ToolSignal *>(data);
    Window *w = backend()->record(signal->bar);
    // Setting a toggle button from checkToolButton emits "toggled" as well; only a user's click
    // may go further.
    if (w == nullptr || w->settingCheck) return;
    backend()->toolButtonClicked(*w, signal->id);
}

gboolean onToolTip(GtkWidget *, gint, gint, gboolean, GtkTooltip *tooltip, gpointer data)
{
    auto *signal = static_cast<ToolSignal *>(data);
    Window *w = backend()->record(signal->bar);
    if (w == nullptr) return FALSE;
    // The text is asked for at each query, so it can change while the button exists. Returning
    // FALSE shows no tip.
    const char *text = backend()->askToolTip(*w, signal->id);
    if (text == nullptr || text[0] == '\0') return FALSE;
    gtk_tooltip_set_text(tooltip, toUtf8(text).c_str());
    return TRUE;
}

} // namespace

GtkWidget *GtkBackend::makeBar(Window &w, const qvWinCreate &)
{
    switch (w.kind) {
    case QV_WIN_TOOL_BAR: {
        GtkWidget *bar = gtk_toolbar_new();
        gtk_toolbar_set_style(GTK_TOOLBAR(bar), GTK_TOOLBAR_ICONS);
        // Without the arrow, buttons that do not fit are not moved into an overflow menu.
        gtk_toolbar_set_show_arrow(GTK_TOOLBAR(bar), FALSE);
        return bar;
    }
    case QV_WIN_STATUS_BAR:
        // The container is both the control's widget and its client, and setStatusParts puts the
        // parts into it.
        w.client = placeNew();
        return w.client;
    default: {
        GtkWidget *notebook = gtk_notebook_new();
        gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
        applyToAll(notebook, nullptr);
        // Connected to run after GTK's own handler, so the notebook has already changed page when
        // tabPicked is called.
        g_signal_connect_after(notebook, "switch-page", G_CALLBACK(onSwitchPage), asData(w.handle));
        return notebook;
    }
    }
}

bool GtkBackend::setToolBarImages(qvWinHandle handle, const char *path, int width, int height, int count)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TOOL_BAR || path == nullptr) return false;
    // The strip is a file like any other: its header is checked before it
    // is decoded.
    qv::image::CheckedImage checked;
    GdkPixbuf *strip = qv::image::decodeImageFile(path, &checked);
    if (strip == nullptr) return false;
    // The top-left pixel's colour is transparent.
    const guchar *corner = gdk_pixbuf_get_pixels(strip);
    GdkPixbuf *clear = gdk_pixbuf_add_alpha(strip, TRUE, corner[0], corner[1], corner[2]);
    g_object_unref(strip);
    // The old images go only once the new strip has been decoded, so a failed load leaves them in
    // place. Buttons already made keep their pictures, as their image widgets hold references of
    // their own.
    for (GdkPixbuf *image : w->images) g_object_unref(image);
    w->images.clear();
    const int stripWidth = gdk_pixbuf_get_width(clear);
    if (width > 0 && height > 0 && gdk_pixbuf_get_height(clear) >= height) {
        // Only whole images are cut: a strip 100 pixels wide with 16-pixel images holds 100 / 16 =
        // 6, even if count says 8. A negative count cuts none.
        const int cut = std::min(std::max(count, 0), stripWidth / width);
        // Each piece shares the strip's pixels and holds a reference to it, so the strip outlives
        // the unref below for as long as a piece does. The third 16-pixel image starts at x = 32.
        for (int i = 0; i < cut; i++) w->images.push_back(gdk_pixbuf_new_subpixbuf(clear, i * width, 0, width, height));
    }
    g_object_unref(clear);
    return true;
}

bool GtkBackend::addToolButton(qvWinHandle handle, intptr_t id, int image, int style)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TOOL_BAR) return false;
    GtkToolItem *item = nullptr;
    // Separators are not entered in toolButtons, so the calls that look a button up by id return
    // false for them.
    if (style == QV_TOOL_SEPARATOR) {
        item = gtk_separator_tool_item_new();
    } else {
        // An index outside the images gives a button without an icon, not a failure.
        GtkWidget *icon = image >= 0 && image < static_cast<int>(w->images.size())
                              ? gtk_image_new_from_pixbuf(w->images[static_cast<size_t>(image)])
                              : nullptr;
        item = style == QV_TOOL_CHECK ? gtk_toggle_tool_button_new() : gtk_tool_button_new(nullptr, nullptr);
        if (icon != nullptr) gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(item), icon);
        // Two connections are made below with a ToolSignal each; a shared one would be deleted
        // twice.
        g_signal_connect_data(item, style == QV_TOOL_CHECK ? "toggled" : "clicked", G_CALLBACK(onToolClicked),
                              new ToolSignal{handle, id}, freeToolSignal, static_cast<GConnectFlags>(0));
        gtk_widget_set_has_tooltip(GTK_WIDGET(item), TRUE);
        g_signal_connect_data(item, "query-tooltip", G_CALLBACK(onToolTip), new ToolSignal{handle, id}, freeToolSignal,
                              static_cast<GConnectFlags>(0));
        w->toolButtons[id] = item;
    }
    gtk_toolbar_insert(GTK_TOOLBAR(w->widget), item, -1);
    gtk_widget_show_all(GTK_WIDGET(item));
    return true;
}

bool GtkBackend::enableToolButton(qvWinHandle handle, intptr_t id, bool enabled)
{
    Window *w = record(handle);
    // The count is tested first because indexing the map with an unknown id would insert a null
    // button.
    if (w == nullptr || w->toolButtons.count(id) == 0) return false;
    gtk_widget_set_sensitive(GTK_WIDGET(w->toolButtons[id]), enabled);
    return true;
}

bool GtkBackend::checkToolButton(qvWinHandle handle, intptr_t id, bool checked)
{
    Window *w = record(handle);
    if (w == nullptr || w->toolButtons.count(id) == 0 || !GTK_IS_TOGGLE_TOOL_BUTTON(w->toolButtons[id])) return false;
    w->settingCheck = true;
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(w->toolButtons[id]), checked);
    w->settingCheck = false;
    return true;
}

bool GtkBackend::toolButtonChecked(qvWinHandle handle, intptr_t id)
{
    Window *w = record(handle);
    return w != nullptr && w->toolButtons.count(id) == 1 && GTK_IS_TOGGLE_TOOL_BUTTON(w->toolButtons[id]) &&
           gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(w->toolButtons[id]));
}

bool GtkBackend::setStatusParts(qvWinHandle handle, const int *edges, int count)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_STATUS_BAR) return false;
    for (GtkWidget *part : w->statusParts) gtk_widget_destroy(part);
    w->statusParts.clear();
    // Edges and parts are rebuilt together and stay equal in number, which placeStatusParts relies
    // on when it uses one index for both.
    w->statusEdges.assign(edges, edges + std::max(count, 0));
    for (size_t i = 0; i < w->statusEdges.size(); i++) {
        GtkWidget *frame = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
        GtkWidget *label = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        gtk_container_add(GTK_CONTAINER(frame), label);
        // The one-pixel rectangle is a placeholder until placeStatusParts gives the part its real
        // one.
        placePut(w->client, frame, GdkRectangle{0, 0, 1, 1});
        gtk_widget_show_all(frame);
        w->statusParts.push_back(frame);
    }
    placeStatusParts(*w);
    return true;
}

void GtkBackend::placeStatusParts(Window &w)
{
    int left = 0;
    for (size_t i = 0; i < w.statusParts.size(); i++) {
        // Each edge is the right end of its part, and a negative one means the bar's full width.
        // Edges 100, 250 and -1 in a bar 400 wide give parts from 0 to 100, 100 to 250 and 250 to
        // 400.
        const int right = w.statusEdges[i] < 0 ? w.width : w.statusEdges[i];
        // Sizes are held to at least one pixel, even when an edge does not lie beyond the one
        // before. The last argument is true only outside an allocation pass.
        placeMove(w.client, w.statusParts[i], GdkRectangle{left, 0, std::max(right - left, 1), std::max(w.height, 1)},
                  allocating == 0);
        left = right;
    }
}

bool GtkBackend::setStatusText(qvWinHandle handle, int part, const char *text)
{
    Window *w = record(handle);
    if (w == nullptr || part < 0 || part >= static_cast<int>(w->statusParts.size())) return false;
    GtkWidget *frame = w->statusParts[static_cast<size_t>(part)];
    const std::string shown = toUtf8(text != nullptr ? text : "");
    gtk_label_set_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(frame))), shown.c_str());
    // The label may be cut short with an ellipsis, so the tip carries the whole text; null removes
    // the tip of an emptied part.
    gtk_widget_set_tooltip_text(frame, shown.empty() ? nullptr : shown.c_str());
    return true;
}

bool GtkBackend::insertTab(qvWinHandle handle, int index, const char *text)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TAB_STRIP) return false;
    GtkNotebook *notebook = GTK_NOTEBOOK(w->widget);
    // An index equal to the number of pages is allowed and appends: with three tabs, 0 to 3 are
    // valid.
    if (index < 0 || index > gtk_notebook_get_n_pages(notebook)) return false;
    GtkWidget *page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget *label = gtk_label_new(toUtf8(text).c_str());
    // GTK does not switch to a page whose child is hidden, so even this empty box has to be shown.
    gtk_widget_show(page);
    // The first page inserted becomes the current one, and GTK emits "switch-page" for it.
    w->settingTab = true;
    gtk_notebook_insert_page(notebook, page, label, index);
    // The new tab's label has its own style context, so the style is applied again over the whole
    // notebook.
    applyToAll(w->widget, nullptr);
    w->settingTab = false;
    return true;
}

bool GtkBackend::selectTab(qvWinHandle handle, int index)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TAB_STRIP || index < 0 || index >= gtk_notebook_get_n_pages(GTK_NOTEBOOK(w->widget)))
        return false;
    w->settingTab = true;
    gtk_notebook_set_current_page(GTK_NOTEBOOK(w->widget), index);
    w->settingTab = false;
    return true;
}

int GtkBackend::selectedTab(qvWinHandle handle)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TAB_STRIP) return -1;
    // GTK also answers -1 when the notebook has no pages, the same value as for a wrong handle.
    return gtk_notebook_get_current_page(GTK_NOTEBOOK(w->widget));
}

} // namespace qv::gtk
