#include <cmath>

#include "platform/gtk/gtkBackend.h"
#include "platform/gtk/gtkKeys.h"
#include "platform/gtk/gtkPlace.h"

// GTK's signals become the window procedure's messages. Input (pointer,
// wheel, keys, typed text, help) joins the posted FIFO, as a window system
// queues it, so that the toolkit's loop sees it before it is dispatched (the
// keyboard handling of default and cancel buttons works there); the rest is
// sent at once.
namespace qv::gtk {

namespace {

void postInput(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t p2)
{
    backend()->post(backend()->stamp(window, kind, p1, p2));
}

// --- Frames ------------------------------------------------------------------

gboolean onDelete(GtkWidget *, GdkEvent *, gpointer data)
{
    // The procedure (or the default handling) decides; GTK never destroys a
    // frame by itself. A frame whose close is greyed consumes the request.
    Window *w = backend()->record(fromData(data));
    if (w != nullptr && w->closable) backend()->send(w->handle, QV_WM_CLOSE, 0, 0);
    return TRUE;
}

void onDestroy(GtkWidget *, gpointer data)
{
    // Destroyed by GTK rather than through the layer: the toolkit still
    // hears of it.
    Window *w = backend()->record(fromData(data));
    if (w != nullptr && !w->destroying) backend()->destroy(w->handle);
}

void onRealize(GtkWidget *widget, gpointer data)
{
    Window *w = backend()->record(fromData(data));
    if (w != nullptr && w->im != nullptr) gtk_im_context_set_client_window(w->im, gtk_widget_get_window(widget));
}

// Packs one UTF-8 character, lowest byte first.
intptr_t characterBytes(const char *start, const char *end)
{
    intptr_t bytes = 0;
    for (int shift = 0; start < end; start++, shift += 8) {
        bytes |= static_cast<intptr_t>(static_cast<unsigned char>(*start)) << shift;
    }
    return bytes;
}

void onCommit(GtkIMContext *, const char *text, gpointer data)
{
    const qvWinHandle toplevel = fromData(data);
    GtkBackend *b = backend();
    if (b->record(toplevel) == nullptr) return;
    const qvWinHandle focused = b->handleOf(gtk_window_get_focus(GTK_WINDOW(b->widget(toplevel))));
    const qvWinHandle target = focused != 0 ? focused : toplevel;
    // The characters leave in the process code page, one message each.
    const std::string converted = fromUtf8(text);
    for (const char *p = converted.c_str(); *p != '\0';) {
        const char *next = g_utf8_next_char(p);
        postInput(target, next - p > 1 ? QV_WM_IME_CHAR : QV_WM_CHAR, characterBytes(p, next), 1);
        p = next;
    }
}

void onPreeditStart(GtkIMContext *, gpointer data)
{
    if (Window *w = backend()->record(fromData(data))) w->preedit = true;
}

void onPreeditEnd(GtkIMContext *, gpointer data)
{
    if (Window *w = backend()->record(fromData(data))) w->preedit = false;
}

gboolean onKey(GtkWidget *window, GdkEventKey *event, gpointer data)
{
    const qvWinHandle toplevel = fromData(data);
    GtkBackend *b = backend();
    Window *w = b->record(toplevel);
    if (w == nullptr) return FALSE;
    b->noteActive(toplevel);
    GtkWidget *focusWidget = gtk_window_get_focus(GTK_WINDOW(window));
    const qvWinHandle focused = b->handleOf(focusWidget);
    const qvWinHandle target = focused != 0 ? focused : toplevel;
    const bool press = event->type == GDK_KEY_PRESS;
    const int key = virtualKeyOf(event->keyval);
    // A key replayed after the toolkit's loop has seen it goes to GTK.
    if (b->replaying) return FALSE;
    // The modifiers held go with the key, for the toolkit's shortcuts.
    int held = 0;
    if (event->state & GDK_SHIFT_MASK) held |= QV_MK_SHIFT;
    if (event->state & GDK_CONTROL_MASK) held |= QV_MK_CONTROL;
    if (event->state & GDK_MOD1_MASK) held |= QV_MK_ALT;
    if (key != 0) postInput(target, press ? QV_WM_KEYDOWN : QV_WM_KEYUP, key, qvWinPack(1, held));
    if (press && key == QV_VK_F1) postInput(toplevel, QV_WM_HELP, QV_HELPINFO_WINDOW, static_cast<intptr_t>(target));
    // Return and Escape belong to the toolkit (default and cancel buttons),
    // F1 to help: GTK does nothing more with them.
    if (key == QV_VK_RETURN || key == QV_VK_ESCAPE || key == QV_VK_F1) return TRUE;
    // Text controls see their keys only after the toolkit's loop (a
    // numeric field drops some).
    if (b->holdKey(focused, event)) return TRUE;
    // Typed text outside GTK's own controls goes through the input method;
    // controls keep their keys (space presses a button, arrows move).
    if (focusWidget == nullptr || !(GTK_IS_BUTTON(focusWidget) || GTK_IS_EDITABLE(focusWidget) || GTK_IS_TEXT_VIEW(focusWidget))) {
        return gtk_im_context_filter_keypress(w->im, event);
    }
    return FALSE;
}

gboolean onFrameFocus(GtkWidget *window, GdkEventFocus *event, gpointer data)
{
    const qvWinHandle toplevel = fromData(data);
    if (event->in) backend()->noteActive(toplevel);
    // A focused control hears of it itself.
    if (backend()->handleOf(gtk_window_get_focus(GTK_WINDOW(window))) == 0) {
        backend()->send(toplevel, event->in ? QV_WM_SETFOCUS : QV_WM_KILLFOCUS, 0, 0);
    }
    Window *w = backend()->record(toplevel);
    if (w != nullptr && w->im != nullptr) {
        if (event->in) {
            gtk_im_context_focus_in(w->im);
        } else {
            gtk_im_context_focus_out(w->im);
        }
    }
    return FALSE;
}

// --- Client areas and boxes ----------------------------------------------------

unsigned keyFlags(unsigned state)
{
    unsigned flags = 0;
    if ((state & GDK_BUTTON1_MASK) != 0) flags |= QV_MK_LBUTTON;
    if ((state & GDK_BUTTON2_MASK) != 0) flags |= QV_MK_MBUTTON;
    if ((state & GDK_BUTTON3_MASK) != 0) flags |= QV_MK_RBUTTON;
    if ((state & GDK_SHIFT_MASK) != 0) flags |= QV_MK_SHIFT;
    if ((state & GDK_CONTROL_MASK) != 0) flags |= QV_MK_CONTROL;
    return flags;
}

// The message and flag of a pointer button: 1 left, 2 middle, 3 right.
bool buttonMessage(unsigned button, bool press, unsigned *message, unsigned *flag)
{
    switch (button) {
    case 1:
        *message = press ? QV_WM_LBUTTONDOWN : QV_WM_LBUTTONUP;
        *flag = QV_MK_LBUTTON;
        return true;
    case 2:
        *message = press ? QV_WM_MBUTTONDOWN : QV_WM_MBUTTONUP;
        *flag = QV_MK_MBUTTON;
        return true;
    case 3:
        *message = press ? QV_WM_RBUTTONDOWN : QV_WM_RBUTTONUP;
        *flag = QV_MK_RBUTTON;
        return true;
    default:
        return false;
    }
}

intptr_t clientPoint(double x, double y)
{
    return qvWinPack(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

gboolean onButton(GtkWidget *client, GdkEventButton *event, gpointer data)
{
    // Only the area itself: controls in it have windows of their own.
    if (event->window != gtk_widget_get_window(client)) return FALSE;
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return FALSE;
    const bool press = event->type == GDK_BUTTON_PRESS;
    unsigned message, flag;
    if (!buttonMessage(event->button, press, &message, &flag)) return FALSE;
    // The state is the one before the event: a press adds its button, a
    // release takes it away.
    const unsigned flags = press ? keyFlags(event->state) | flag : keyFlags(event->state) & ~flag;
    postInput(fromData(data), message, flags, clientPoint(event->x, event->y));
    return TRUE;
}

gboolean onMotion(GtkWidget *client, GdkEventMotion *event, gpointer data)
{
    if (event->window != gtk_widget_get_window(client)) return FALSE;
    postInput(fromData(data), QV_WM_MOUSEMOVE, keyFlags(event->state), clientPoint(event->x, event->y));
    return TRUE;
}

// Whole notches out of summed smooth deltas; the rest waits for more.
int takeNotches(double &sum)
{
    const int notches = static_cast<int>(std::trunc(sum));
    sum -= notches;
    return notches;
}

gboolean onScroll(GtkWidget *client, GdkEventScroll *event, gpointer data)
{
    if (event->window != gtk_widget_get_window(client)) return FALSE;
    const qvWinHandle handle = fromData(data);
    Window *w = backend()->record(handle);
    if (w == nullptr) return FALSE;
    // Positive is away from the user (up) and to the right.
    int vertical = 0, horizontal = 0;
    switch (event->direction) {
    case GDK_SCROLL_UP: vertical = 1; break;
    case GDK_SCROLL_DOWN: vertical = -1; break;
    case GDK_SCROLL_LEFT: horizontal = -1; break;
    case GDK_SCROLL_RIGHT: horizontal = 1; break;
    case GDK_SCROLL_SMOOTH:
        w->wheelY -= event->delta_y;
        w->wheelX += event->delta_x;
        vertical = takeNotches(w->wheelY);
        horizontal = takeNotches(w->wheelX);
        break;
    default: break;
    }
    const intptr_t where = qvWinPack(static_cast<int>(event->x_root), static_cast<int>(event->y_root));
    const int flags = static_cast<int>(keyFlags(event->state));
    if (vertical != 0) postInput(handle, QV_WM_MOUSEWHEEL, qvWinPack(flags, vertical * 120), where);
    if (horizontal != 0) postInput(handle, QV_WM_MOUSEHWHEEL, qvWinPack(flags, horizontal * 120), where);
    return TRUE;
}

// --- Controls -------------------------------------------------------------------

void onClicked(GtkButton *, gpointer data)
{
    GtkBackend *b = backend();
    Window *w = b->record(fromData(data));
    if (w == nullptr || w->settingCheck) return;
    if (w->kind == QV_WIN_RADIO_BUTTON) {
        // A click only reports; the toolkit's group logic sets the state.
        b->showCheck(*w);
    }
    b->notifyParent(*w, QV_BN_CLICKED);
}

gboolean onControlFocus(GtkWidget *, GdkEventFocus *event, gpointer data)
{
    backend()->send(fromData(data), event->in ? QV_WM_SETFOCUS : QV_WM_KILLFOCUS, 0, 0);
    return FALSE;
}

} // namespace

void GtkBackend::connectFrame(Window &w)
{
    GtkWidget *window = w.widget;
    const gpointer data = asData(w.handle);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), data);
    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), data);
    connectStyleUpdated(window, w.handle);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), data);
    g_signal_connect(window, "key-release-event", G_CALLBACK(onKey), data);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(onFrameFocus), data);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(onFrameFocus), data);
    g_signal_connect(window, "realize", G_CALLBACK(onRealize), data);
    w.im = gtk_im_multicontext_new();
    g_signal_connect(w.im, "commit", G_CALLBACK(onCommit), data);
    g_signal_connect(w.im, "preedit-start", G_CALLBACK(onPreeditStart), data);
    g_signal_connect(w.im, "preedit-end", G_CALLBACK(onPreeditEnd), data);
    // The client area's size is the frame's: the toolkit lays out in answer,
    // and its moves are taken by the same allocation pass.
    const qvWinHandle handle = w.handle;
    placeOnResize(w.client, [this, handle](int width, int height) {
        allocating++;
        send(handle, QV_WM_SIZE, 0, qvWinPack(width, height));
        allocating--;
    });
}

void GtkBackend::connectClient(Window &w, GtkWidget *client)
{
    const gpointer data = asData(w.handle);
    g_signal_connect(client, "button-press-event", G_CALLBACK(onButton), data);
    g_signal_connect(client, "button-release-event", G_CALLBACK(onButton), data);
    g_signal_connect(client, "motion-notify-event", G_CALLBACK(onMotion), data);
    g_signal_connect(client, "scroll-event", G_CALLBACK(onScroll), data);
}

void GtkBackend::connectControl(Window &w)
{
    const gpointer data = asData(w.handle);
    if (GTK_IS_BUTTON(w.widget)) g_signal_connect(w.widget, "clicked", G_CALLBACK(onClicked), data);
    connectField(w);
    connectSlider(w);
    if (gtk_widget_get_can_focus(w.widget)) {
        g_signal_connect(w.widget, "focus-in-event", G_CALLBACK(onControlFocus), data);
        g_signal_connect(w.widget, "focus-out-event", G_CALLBACK(onControlFocus), data);
    }
}

} // namespace qv::gtk
