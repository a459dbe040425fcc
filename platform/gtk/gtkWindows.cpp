/*
 * Creates, changes and destroys windows, each a record in windows_ with its GTK widget. A handle
 * leads to its record, and the same handle stored on the widget leads back. create makes the
 * widget, files the record, then connects signals and shows the window; destroy goes the other
 * way, dropping the records before the widgets. Controls are placed in their parent's client
 * container, while frames are left to the window manager. Focus, capture and activation rest on
 * two remembered handles, capture_ and lastActive_, besides what GTK reports.
 */
#include <algorithm>

#include "platform/folders.h"
#include "platform/gtk/gtkBackend.h"
#include "platform/gtk/gtkPlace.h"

namespace qv::gtk {

namespace {

const char handleKey[] = "qv-window-handle";

} // namespace

GtkWidget *GtkBackend::widget(qvWinHandle handle)
{
    Window *w = record(handle);
    return w == nullptr ? nullptr : w->widget;
}

// Gives 0 for a widget without a handle and for one whose record has already gone. Only the widget
// itself is asked, not the widgets around it.
qvWinHandle GtkBackend::handleOf(GtkWidget *widget)
{
    if (widget == nullptr) return 0;
    const auto handle = static_cast<qvWinHandle>(reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(widget), handleKey)));
    return record(handle) != nullptr ? handle : 0;
}

qvWinHandle GtkBackend::create(const qvWinCreate &spec)
{
    if (!started_) return 0;
    Window *parentRecord = spec.parent != 0 ? record(spec.parent) : nullptr;
    // A parent must exist and have a client container, for that is where the child is put.
    if (spec.parent != 0 && (parentRecord == nullptr || parentRecord->client == nullptr)) return 0;
    // Exactly the top-level windows have no parent; a mismatch either way is refused.
    if ((spec.kind == QV_WIN_TOPLEVEL) != (spec.parent == 0)) return 0;
    std::unique_ptr<Window> w = windows_.make(spec);
    w->widget = spec.kind == QV_WIN_TOPLEVEL ? makeFrame(*w, spec) : makeControl(*w, spec);
    // Nothing has been filed yet, so on failure the record simply goes with its pointer.
    if (w->widget == nullptr) return 0;
    g_object_set_data(G_OBJECT(w->widget), handleKey, reinterpret_cast<gpointer>(static_cast<uintptr_t>(w->handle)));
    // The client container carries the handle too, so that handleOf works from either widget.
    if (w->client != nullptr && w->client != w->widget) {
        g_object_set_data(G_OBJECT(w->client), handleKey, reinterpret_cast<gpointer>(static_cast<uintptr_t>(w->handle)));
    }
    // Filed before the signals are connected, because handlers find their window through its
    // handle. From here on w is empty and made is used.
    Window &made = windows_.add(std::move(w));
    if (made.kind == QV_WIN_TOPLEVEL) {
        connectFrame(made);
    } else {
        placePut(parentRecord->client, made.widget, shownRect(made));
        connectControl(made);
    }
    if (made.client != nullptr) connectClient(made, made.client);
    if ((made.style & QV_WS_DISABLED) != 0) gtk_widget_set_sensitive(made.widget, FALSE);
    // Shown last, when the window is placed and connected, so its first events already find their
    // handlers.
    if ((made.style & QV_WS_VISIBLE) != 0) show(made.handle, QV_SW_SHOW);
    return made.handle;
}

GtkWidget *GtkBackend::makeFrame(Window &w, const qvWinCreate &spec)
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), toUtf8(spec.text).c_str());
    GtkWidget *column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Holds the menu bar above the client container. While empty it takes no height.
    w.menuSlot = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    w.client = placeNew();
    gtk_box_pack_start(GTK_BOX(column), w.menuSlot, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), w.client, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);
    // Shows the contents but not the window itself, which stays hidden until show is called.
    gtk_widget_show_all(column);
    switch (spec.frameType) {
    case QV_FRAME_DIALOG:
        gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
        break;
    case QV_FRAME_POPUP:
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        break;
    case QV_FRAME_FULLSCREEN:
        gtk_window_fullscreen(GTK_WINDOW(window));
        break;
    default:
        break;
    }
    gtk_window_set_resizable(GTK_WINDOW(window), spec.resizable);
    gtk_window_set_deletable(GTK_WINDOW(window), spec.closable);
    gtk_window_set_keep_above(GTK_WINDOW(window), spec.topMost);
    gtk_window_move(GTK_WINDOW(window), spec.x, spec.y);
    placeSetNatural(w.client, std::max(spec.width, 1), std::max(spec.height, 1));
    // Sizes below 1 are raised to 1, since GTK reads −1 as no default size at all.
    gtk_window_set_default_size(GTK_WINDOW(window), std::max(spec.width, 1), std::max(spec.height, 1));
    return window;
}

// The height the menu bar asks for, not the one it was given, so it can be used before the first
// layout. It is 0 without a visible menu slot.
int Window::menuBarHeight() const
{
    int height = 0;
    if (menuSlot != nullptr && gtk_widget_get_visible(menuSlot))
        gtk_widget_get_preferred_height(menuSlot, nullptr, &height);
    return height;
}

// Releases what the record holds besides its main widget, then the record itself. The widget must
// still exist here, because ending a capture removes the grab from it.
void GtkBackend::forget(qvWinHandle handle)
{
    Window *w = record(handle);
    if (w == nullptr) return;
    if (capture_ == handle) releaseCapture();
    if (w->im != nullptr) g_object_unref(w->im);
    if (w->kind == QV_WIN_CANVAS) forgetCanvas(*w);
    // Looks the record up by handle, so this has to come before the erase.
    if (w->tray != nullptr) setTrayIcon(handle, false, nullptr, nullptr);
    for (GdkPixbuf *image : w->images) g_object_unref(image);
    for (GdkEvent *event : w->heldKeys) gdk_event_free(event);
    // The record has its own reference to the partner, so destroying the widget is not enough and
    // the reference is dropped as well.
    if (w->radioPartner != nullptr) {
        gtk_widget_destroy(w->radioPartner);
        g_object_unref(w->radioPartner);
    }
    // The pointer w is invalid after this.
    windows_.erase(handle);
}

void GtkBackend::destroy(qvWinHandle handle)
{
    const std::vector<qvWinHandle> tree = windows_.condemn(handle);
    // No tree means there is nothing to destroy under this handle.
    if (tree.empty()) return;
    Window *w = record(handle);
    // The window hears of its destruction before its children; the
    // procedure may free toolkit state meanwhile.
    for (qvWinHandle each : tree) send(each, QV_WM_DESTROY, 0, 0);
    // Fetched now, because w is gone once forget has run.
    GtkWidget *widget = w->widget;
    // An open menu of the frame closes first, while it still has its window.
    if (w->menuSlot != nullptr)
        gtk_container_foreach(GTK_CONTAINER(w->menuSlot), [](GtkWidget *bar, gpointer) {
            if (GTK_IS_MENU_SHELL(bar)) gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar));
        }, nullptr);
    // The records go before the widgets, so signals sent while GTK tears the widgets down find no
    // window and are ignored.
    for (qvWinHandle each : tree) forget(each);
    // Destroying the top widget takes those of its children with it.
    gtk_widget_destroy(widget);
}

bool GtkBackend::move(qvWinHandle handle, int x, int y, int width, int height, bool repaint)
{
    Window *w = record(handle);
    if (w == nullptr) return false;
    // The record takes the requested rectangle first; shownRect and placeStatusParts below work
    // from it.
    w->moveTo(x, y, width, height);
    if (w->kind == QV_WIN_TOPLEVEL) {
        // Positions are advisory: a window manager may place windows itself.
        gtk_window_move(GTK_WINDOW(w->widget), x, y);
        // The height covers the menu bar too: 300 with a menu bar of 25 leaves 275 for the client
        // container.
        placeSetNatural(w->client, std::max(width, 1), std::max(height - w->menuBarHeight(), 1));
        gtk_window_resize(GTK_WINDOW(w->widget), std::max(width, 1), std::max(height, 1));
        return true;
    }
    Window *owner = record(w->parent);
    // During an allocation pass the new rectangle is taken by that pass, so no further layout is
    // queued.
    placeMove(owner->client, w->widget, shownRect(*w), allocating == 0);
    if (w->kind == QV_WIN_STATUS_BAR) placeStatusParts(*w);
    if (repaint) gtk_widget_queue_draw(w->widget);
    return true;
}

bool GtkBackend::windowRect(qvWinHandle handle, qvWinRect *rect)
{
    if (!RecordBackend::windowRect(handle, rect)) return false;
    const Window *w = record(handle);
    // Before it is realized the frame has no window to measure, and the recorded rectangle stands.
    if (w->kind == QV_WIN_TOPLEVEL && gtk_widget_get_realized(w->widget)) {
        // The window's own size with the window manager's frame around it.
        GdkRectangle frame;
        gdk_window_get_frame_extents(gtk_widget_get_window(w->widget), &frame);
        *rect = {frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
    }
    return true;
}

bool GtkBackend::clientRect(qvWinHandle handle, qvWinRect *rect)
{
    Window *w = record(handle);
    if (w == nullptr) return false;
    GtkWidget *area = w->client != nullptr ? w->client : w->widget;
    // An unrealized widget has no useful allocation, so the size comes from the record: a frame of
    // 400 by 300 with a menu bar of 25 gives 400 by 275.
    if (gtk_widget_get_realized(area)) {
        *rect = {0, 0, gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area)};
    } else {
        *rect = {0, 0, w->width, w->height - (w->kind == QV_WIN_TOPLEVEL ? w->menuBarHeight() : 0)};
    }
    return true;
}

// Returns whether the window was visible before the call, not whether the call worked. An unknown
// handle gives false as well.
bool GtkBackend::show(qvWinHandle handle, int command)
{
    Window *w = record(handle);
    if (w == nullptr) return false;
    const bool was = gtk_widget_get_visible(w->widget);
    if (command == QV_SW_HIDE) {
        gtk_widget_hide(w->widget);
    } else {
        gtk_widget_show(w->widget);
        // Remembered at once, so activeWindow can name this frame before the window manager has
        // activated it.
        if (w->kind == QV_WIN_TOPLEVEL) lastActive_ = handle;
        if (w->kind == QV_WIN_TOPLEVEL && command == QV_SW_RESTORE) gtk_window_deiconify(GTK_WINDOW(w->widget));
    }
    return was;
}

bool GtkBackend::isVisible(qvWinHandle handle)
{
    Window *w = record(handle);
    return w != nullptr && gtk_widget_get_visible(w->widget);
}

// Returns whether the window was disabled before the call.
bool GtkBackend::enable(qvWinHandle handle, bool enabled)
{
    Window *w = record(handle);
    if (w == nullptr) return false;
    const bool wasDisabled = !gtk_widget_get_sensitive(w->widget);
    gtk_widget_set_sensitive(w->widget, enabled);
    return wasDisabled;
}

bool GtkBackend::isEnabled(qvWinHandle handle)
{
    Window *w = record(handle);
    // Tells the window's own setting: a control in a disabled frame still counts as enabled.
    return w != nullptr && gtk_widget_get_sensitive(w->widget);
}

bool GtkBackend::setText(qvWinHandle handle, const char *text)
{
    Window *w = record(handle);
    if (w == nullptr) return false;
    // The record keeps the text as the caller gave it, while the widgets get it in UTF-8.
    w->text = text != nullptr ? text : "";
    const std::string utf8 = toUtf8(w->text.c_str());
    // Windows with an editable field are finished here; the rest is told apart by kind or widget
    // type.
    if (setFieldText(*w, utf8)) return true;
    if (w->kind == QV_WIN_TOPLEVEL) {
        gtk_window_set_title(GTK_WINDOW(w->widget), utf8.c_str());
    } else if (GTK_IS_LABEL(w->widget)) {
        gtk_label_set_text(GTK_LABEL(w->widget), utf8.c_str());
    } else if (GTK_IS_BUTTON(w->widget)) {
        gtk_button_set_label(GTK_BUTTON(w->widget), utf8.c_str());
    } else if (w->kind == QV_WIN_PANEL) {
        // The title is part of the frame, so the border and sunken edge are passed again from the
        // style to keep them.
        placeSetFrame(w->client, (w->style & QV_WS_BORDER) != 0, (w->style & QV_WS_SUNKEN) != 0, utf8.c_str());
    }
    return true;
}

int GtkBackend::getText(qvWinHandle handle, char *buffer, int size)
{
    // A field's text is the one its widget shows.
    if (Window *w = record(handle)) fieldText(*w, &w->text);
    return RecordBackend::getText(handle, buffer, size);
}

bool GtkBackend::setToolTip(qvWinHandle handle, const char *text)
{
    Window *w = record(handle);
    if (w == nullptr) return false;
    const std::string utf8 = toUtf8(text);
    // An empty text removes the tip, where an empty string would not be the same as none.
    gtk_widget_set_tooltip_text(w->widget, utf8.empty() ? nullptr : utf8.c_str());
    return true;
}

void GtkBackend::invalidate(qvWinHandle handle)
{
    if (Window *w = record(handle)) gtk_widget_queue_draw(w->widget);
}

void GtkBackend::setFocus(qvWinHandle handle)
{
    Window *w = record(handle);
    if (w == nullptr) return;
    if (w->kind == QV_WIN_TOPLEVEL) {
        gtk_window_present(GTK_WINDOW(w->widget));
    } else {
        // A canvas's drawing part takes it, when it can.
        GtkWidget *target = w->field != nullptr ? w->field : w->widget;
        if (w->kind == QV_WIN_CANVAS) target = w->client;
        gtk_widget_grab_focus(target);
    }
}

qvWinHandle GtkBackend::focus()
{
    const qvWinHandle active = activeWindow();
    if (active == 0) return 0;
    const qvWinHandle focused = handleOf(gtk_window_get_focus(GTK_WINDOW(widget(active))));
    // When the focus is on no widget with a handle of its own, the active frame is given instead.
    return focused != 0 ? focused : active;
}

void GtkBackend::setCapture(qvWinHandle handle)
{
    Window *w = record(handle);
    // Capturing twice for one window would add a second grab, while releaseCapture removes just
    // one.
    if (w == nullptr || capture_ == handle) return;
    releaseCapture();
    // Input of the application goes to this window until released; during a
    // press GTK's implicit grab already does so.
    gtk_grab_add(w->client != nullptr ? w->client : w->widget);
    capture_ = handle;
}

void GtkBackend::releaseCapture()
{
    Window *w = record(capture_);
    // Picks the widget the same way as setCapture, so the grab removed is the one added. With no
    // record left, only the handle is cleared.
    if (w != nullptr) gtk_grab_remove(w->client != nullptr ? w->client : w->widget);
    capture_ = 0;
}

void GtkBackend::setForeground(qvWinHandle handle)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TOPLEVEL) return;
    gtk_window_present(GTK_WINDOW(w->widget));
    lastActive_ = handle;
}

qvWinHandle GtkBackend::activeWindow()
{
    for (qvWinHandle handle : windows_.toplevels()) {
        if (gtk_window_is_active(GTK_WINDOW(widget(handle)))) return handle;
    }
    // When GTK reports no active frame, as while another program has the focus, the last one shown
    // or brought forward counts, provided it is still visible.
    Window *last = record(lastActive_);
    return last != nullptr && gtk_widget_get_visible(last->widget) ? lastActive_ : 0;
}

bool GtkBackend::setTopMost(qvWinHandle handle, bool topMost)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TOPLEVEL) return false;
    gtk_window_set_keep_above(GTK_WINDOW(w->widget), topMost);
    return true;
}

bool GtkBackend::setClosable(qvWinHandle handle, bool closable)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TOPLEVEL) return false;
    w->closable = closable;
    // A request to the window manager about its close button, which it may not follow.
    gtk_window_set_deletable(GTK_WINDOW(w->widget), closable);
    return true;
}

bool GtkBackend::setIcon(qvWinHandle handle, const char *iconName)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TOPLEVEL) return false;
    GtkWindow *window = GTK_WINDOW(w->widget);
    const std::string name = iconName != nullptr ? iconName : "";
    // An icon of the theme, else an image file beside the program, else the
    // system's application icon.
    if (!name.empty() && gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name.c_str())) {
        gtk_window_set_icon_name(window, name.c_str());
        return true;
    }
    if (!name.empty()) {
        std::string file = name;
        // A bare name is looked for in the program's folder: with the program at /opt/app/prog,
        // logo.png becomes /opt/app/logo.png. A name with a slash is used as it is.
        if (name.find('/') == std::string::npos) {
            const std::string program = qv::platform::executablePath();
            file = program.substr(0, program.rfind('/') + 1) + name;
        }
        // A file that cannot be loaded is no error; the application icon below takes its place.
        if (gtk_window_set_icon_from_file(window, file.c_str(), nullptr)) return true;
    }
    gtk_window_set_icon_name(window, "application-x-executable");
    return true;
}

} // namespace qv::gtk
