#include "platform/gtk/gtkBackend.h"

namespace qv::gtk {

namespace {

// The one GLib source of the posted FIFO: ready while messages wait, woken
// by g_main_context_wakeup from the posting thread.
gboolean postedPrepare(GSource *, gint *timeout)
{
    *timeout = -1;
    return backend()->postedReady();
}

gboolean postedCheck(GSource *)
{
    return backend()->postedReady();
}

gboolean postedDispatch(GSource *, GSourceFunc, gpointer)
{
    backend()->drainPosted();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs postedFuncs = {postedPrepare, postedCheck, postedDispatch, nullptr, nullptr, nullptr};

} // namespace

GtkBackend::GtkBackend()
{
    source_ = g_source_new(&postedFuncs, sizeof(GSource));
    g_source_set_name(source_, "posted window messages");
    g_source_attach(source_, nullptr);
}

// The process's back end is never destroyed (see backend()); a test's own
// instance leaves its source behind with the main context.
GtkBackend::~GtkBackend()
{
    g_source_destroy(source_);
    g_source_unref(source_);
}

qvWinMessage GtkBackend::stamp(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t p2)
{
    qvWinMessage message{window, kind, p1, p2, qvWinTime(), {0, 0}};
    cursorPosition(&message.point);
    return message;
}

bool GtkBackend::post(const qvWinMessage &message)
{
    if (!queue_.post(message)) return false;
    g_main_context_wakeup(nullptr);
    return true;
}

// A wake ends the blocking iteration of a waiting getMessage, which then
// answers a null message.
void GtkBackend::wake()
{
    g_main_context_wakeup(nullptr);
}

// Takes the next posted message without waiting.
bool GtkBackend::takePosted(qvWinMessage *message)
{
    return queue_.take(message, 0);
}

bool GtkBackend::postedReady()
{
    return !quitPending_ && !queue_.empty();
}

void GtkBackend::drainPosted()
{
    // The iteration of a waiting getMessage: it takes the messages itself.
    if (!loopDepths_.empty() && g_main_depth() == loopDepths_.back() + 1) return;
    // Any other loop (a message box, a test pumping the context) delivers
    // them here, in order; a quit waits for the next getMessage.
    qvWinMessage message;
    while (!quitPending_ && takePosted(&message)) {
        if (message.message == QV_WM_QUIT) {
            quit_ = message;
            quitPending_ = true;
        } else {
            dispatch(message);
        }
    }
}

bool GtkBackend::getMessage(qvWinMessage *message)
{
    for (int pass = 0;; pass++) {
        if (quitPending_) {
            quitPending_ = false;
            *message = quit_;
            return false;
        }
        if (takePosted(message)) return message->message != QV_WM_QUIT;
        if (pass == 1) break;
        // One blocking iteration: GTK's events reach the window procedure
        // during it; a posted message or a wake ends it.
        loopDepths_.push_back(g_main_depth());
        g_main_context_iteration(nullptr, TRUE);
        loopDepths_.pop_back();
    }
    *message = stamp(0, QV_WM_NULL, 0, 0);
    return true;
}

bool GtkBackend::peekMessage()
{
    return quitPending_ || !queue_.empty() || g_main_context_pending(nullptr);
}

intptr_t GtkBackend::dispatch(const qvWinMessage &message)
{
    return send(message.window, message.message, message.p1, message.p2);
}

intptr_t GtkBackend::defaultProcedure(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t)
{
    Window *w = record(window);
    if (w == nullptr) return 0;
    switch (kind) {
    case QV_WM_CLOSE:
        if (w->closable) destroy(window);
        return 0;
    case QV_BM_CLICK:
        if (GTK_IS_BUTTON(w->widget)) gtk_button_clicked(GTK_BUTTON(w->widget));
        return 0;
    case QV_WM_KEYDOWN:
    case QV_WM_KEYUP:
        replayKey(*w, kind, static_cast<int>(p1));
        return 0;
    default:
        return 0;
    }
}

} // namespace qv::gtk
