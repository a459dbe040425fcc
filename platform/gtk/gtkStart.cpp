#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/charset.h"
#include "platform/gtk/gtkBackend.h"

namespace qv::gtk {

namespace {

// The theme's minimum sizes, paddings and font size come down below the
// toolkit's default sizes (19-pixel buttons, 18-pixel fields), so that every
// control takes exactly the rectangle the toolkit gives it. Dialogs of GTK's
// own (message boxes) keep the theme.
const char compactStyle[] =
    "qvplace, qvplace * { font-size: 9pt; }\n"
    "qvplace button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
    "qvplace checkbutton, qvplace radiobutton { min-height: 0; min-width: 0; padding: 0; }\n"
    "qvplace check, qvplace radio { min-height: 11px; min-width: 11px; margin: 0 3px 0 0; padding: 0; }\n"
    "qvplace label { min-height: 0; min-width: 0; padding: 0; }\n"
    "qvplace progressbar, qvplace progressbar trough, qvplace progressbar progress"
    " { min-height: 0; min-width: 0; padding: 0; }\n"
    "qvplace combobox button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
    "qvplace combobox entry { min-height: 0; min-width: 0; }\n"
    "qvplace scale { min-height: 0; min-width: 0; }\n"
    "qvplace scale.horizontal { padding: 0 10px; }\n"
    "qvplace scale.vertical { padding: 10px 0; }\n";

void addCompactStyle()
{
    GtkCssProvider *provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, compactStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

// An X display's name without its screen number, and with "unix" as the
// local host's empty name: ":0", "unix:0" and ":0.1" are one display. A
// Wayland socket's name has no colon and stays as it is.
std::string sameDisplayName(const char *name)
{
    std::string display = name != nullptr ? name : "";
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return display;
    const size_t dot = display.find('.', colon);
    if (dot != std::string::npos) display.erase(dot);
    if (display.starts_with("unix:")) display.erase(0, 4);
    return display;
}

} // namespace

bool GtkBackend::start()
{
    if (started_) return true;
    // GTK is started once: a failed start is not tried again.
    if (!tried_) {
        tried_ = true;
        // The toolkit sets the locale itself, from its own settings.
        gtk_disable_setlocale();
        started_ = gtk_init_check(nullptr, nullptr);
        if (started_) {
            addCompactStyle();
            displayName_ = sameDisplayName(gdk_display_get_name(gdk_display_get_default()));
        }
    }
    if (!started_) {
        const char *display = getenv("DISPLAY");
        fprintf(stderr, "cannot open the display%s%s%s: windows need a running X server or Wayland compositor\n",
                display != nullptr ? " \"" : "", display != nullptr ? display : "", display != nullptr ? "\"" : "");
        return false;
    }
    return true;
}

void GtkBackend::dpi(int *x, int *y)
{
    double resolution = started_ ? gdk_screen_get_resolution(gdk_screen_get_default()) : -1;
    const int value = resolution > 0 ? static_cast<int>(resolution + 0.5) : 96;
    if (x != nullptr) *x = value;
    if (y != nullptr) *y = value;
}

void GtkBackend::workArea(qvWinRect *area)
{
    *area = {0, 0, 1024, 768};
    if (!started_) return;
    GdkDisplay *display = gdk_display_get_default();
    GdkMonitor *monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return;
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    *area = {work.x, work.y, work.x + work.width, work.y + work.height};
}

void GtkBackend::cursorPosition(qvWinPoint *point)
{
    *point = {0, 0};
    if (!started_) return;
    GdkSeat *seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice *pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &point->x, &point->y);
}

GtkBackend *backend()
{
    // Made once and kept to the end of the process: widgets may outlive
    // every other static object.
    static GtkBackend *const instance = new GtkBackend;
    return instance;
}

std::string toUtf8(const char *text)
{
    if (text == nullptr) return std::string();
    std::string converted;
    if (qv::platform::ansiCharsetKind() == qv::platform::CharsetKind::utf8 ||
        !qv::platform::convertCharset(qv::platform::ansiCharset(), "UTF-8", text, strlen(text), converted)) {
        converted = text;
    }
    if (g_utf8_validate(converted.data(), static_cast<gssize>(converted.size()), nullptr)) return converted;
    gchar *valid = g_utf8_make_valid(converted.data(), static_cast<gssize>(converted.size()));
    std::string result = valid;
    g_free(valid);
    return result;
}

std::string fromUtf8(const char *text)
{
    if (text == nullptr) return std::string();
    std::string converted;
    if (qv::platform::ansiCharsetKind() == qv::platform::CharsetKind::utf8 ||
        !qv::platform::convertCharset("UTF-8", qv::platform::ansiCharset(), text, strlen(text), converted)) {
        converted = text;
    }
    return converted;
}

} // namespace qv::gtk
