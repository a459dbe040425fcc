#ifndef QV_TESTS_SUPPORT_DISPLAY_SETTLE_H
#define QV_TESTS_SUPPORT_DISPLAY_SETTLE_H

#include <functional>
#include <memory>
#include <vector>

#include <gtk/gtk.h>
#include <gtk/gtkx.h>

// Brings the GUI up to date with everything asked of it so far, with no clock
// involved: a round trip to the X server brings in every event it owes, and
// one more frame on each shown window runs the layout and painting already
// queued there (a frame handles its phases in order, so the frame asked for
// here ends after them). A busy machine only makes it slower; what a test sees
// afterwards is the same.
//
// runReady runs what is ready without waiting; runNext waits for and runs the
// next thing (the frame clock's timer wakes it).
namespace qvtest {

namespace settle {

struct FrameWait {
    GdkFrameClock *clock = nullptr;
    gulong handler = 0;
    bool painted = false;
};

inline void afterPaint(GdkFrameClock *, gpointer data)
{
    static_cast<FrameWait *>(data)->painted = true;
}

// One more frame on every toplevel on the screen, run to its end.
inline void runOneFrame(const std::function<void()> &runNext)
{
    std::vector<std::unique_ptr<FrameWait>> waits;
    GList *toplevels = gtk_window_list_toplevels();
    for (GList *t = toplevels; t != nullptr; t = t->next) {
        GtkWidget *window = GTK_WIDGET(t->data);
        GdkWindow *native = gtk_widget_get_mapped(window) ? gtk_widget_get_window(window) : nullptr;
        // Only a window on the screen runs frames; a plug (a tray icon's)
        // waits for an embedder that may never come.
        if (native == nullptr || !gdk_window_is_viewable(native) || GTK_IS_PLUG(window)) continue;
        GdkFrameClock *clock = gdk_window_get_frame_clock(native);
        if (clock == nullptr) continue;
        auto wait = std::make_unique<FrameWait>();
        wait->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
        wait->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(afterPaint), wait.get());
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
        waits.push_back(std::move(wait));
    }
    g_list_free(toplevels);
    auto allPainted = [&] {
        for (const auto &wait : waits)
            if (!wait->painted) return false;
        return true;
    };
    while (!allPainted()) runNext();
    for (const auto &wait : waits) {
        g_signal_handler_disconnect(wait->clock, wait->handler);
        g_object_unref(wait->clock);
    }
}

} // namespace settle

inline void settleDisplay(const std::function<void()> &runReady, const std::function<void()> &runNext)
{
    GdkDisplay *display = gdk_display_get_default();
    // Twice: the events of the first round (a configure, an expose) may
    // queue work of their own.
    for (int round = 0; round < 2; round++) {
        gdk_display_sync(display);
        runReady();
        settle::runOneFrame(runNext);
    }
    gdk_display_sync(display);
    runReady();
}

// The same on GLib's main context directly.
inline void settleDisplay()
{
    settleDisplay(
        [] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        },
        [] { g_main_context_iteration(nullptr, TRUE); });
}

} // namespace qvtest

#endif
