// The tray icon. GTK 3's status icon is deprecated but is what desktops with
// a system tray still host; this file alone may call deprecated functions.
#include "platform/gtk/gtkBackend.h"

namespace qv::gtk {

namespace {

// A press on the icon reaches the frame as the button's down message, as
// the toolkit's tray callback expects.
gboolean onTrayPress(GtkStatusIcon *, GdkEventButton *event, gpointer data)
{
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    const unsigned messages[] = {QV_WM_LBUTTONDOWN, QV_WM_MBUTTONDOWN, QV_WM_RBUTTONDOWN};
    if (event->button < 1 || event->button > 3) return FALSE;
    const auto frame = static_cast<qvWinHandle>(reinterpret_cast<uintptr_t>(data));
    backend()->post(backend()->stamp(frame, QV_WM_TASKTRAY, 0, messages[event->button - 1]));
    return FALSE;
}

} // namespace

bool GtkBackend::setTrayIcon(qvWinHandle handle, bool shown, const char *iconName, const char *tip)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TOPLEVEL) return false;
    if (!shown) {
        if (w->tray != nullptr) {
            gtk_status_icon_set_visible(GTK_STATUS_ICON(w->tray), FALSE);
            g_object_unref(w->tray);
            w->tray = nullptr;
        }
        return true;
    }
    if (w->tray == nullptr) {
        GtkStatusIcon *icon = gtk_status_icon_new();
        const gpointer data = reinterpret_cast<gpointer>(static_cast<uintptr_t>(handle));
        g_signal_connect(icon, "button-press-event", G_CALLBACK(onTrayPress), data);
        w->tray = G_OBJECT(icon);
    }
    GtkStatusIcon *icon = GTK_STATUS_ICON(w->tray);
    const std::string name = iconName != nullptr ? iconName : "";
    // An icon of the theme, else an image file, else the application icon.
    if (!name.empty() && gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name.c_str())) {
        gtk_status_icon_set_from_icon_name(icon, name.c_str());
    } else if (!name.empty() && g_file_test(name.c_str(), G_FILE_TEST_IS_REGULAR)) {
        gtk_status_icon_set_from_file(icon, name.c_str());
    } else {
        gtk_status_icon_set_from_icon_name(icon, "application-x-executable");
    }
    const std::string utf8 = toUtf8(tip);
    gtk_status_icon_set_tooltip_text(icon, utf8.empty() ? nullptr : utf8.c_str());
    // Visible only where the desktop has a tray to hold it.
    gtk_status_icon_set_visible(icon, TRUE);
    return true;
}

} // namespace qv::gtk
