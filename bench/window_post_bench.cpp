// A posted message's round trip at the window layer: posted, taken and
// dispatched to the window procedure. Over the headless back end's FIFO; over
// the GTK back end when its loop takes the message itself; and over the GTK
// main context, where the posted-message source delivers it (the path of
// GTK's own modal loops). The ratios are what GLib adds to the FIFO.
#include <benchmark/benchmark.h>

#include "platform/gtk/gtkBackend.h"
#include "platform/window/headless.h"

namespace {

long delivered = 0;

intptr_t countingProcedure(qvWinHandle, unsigned message, intptr_t, intptr_t)
{
    if (message == QV_WM_USER + 1) delivered++;
    return 0;
}

qvWinCreate frameSpec()
{
    qvWinCreate spec{};
    spec.kind = QV_WIN_TOPLEVEL;
    spec.width = 100;
    spec.height = 50;
    spec.text = "bench";
    spec.closable = true;
    return spec;
}

qvWinMessage userMessage(qvWinHandle window)
{
    return {window, QV_WM_USER + 1, 0, 0, qvWinTime(), {0, 0}};
}

void HeadlessPostedRoundTrip(benchmark::State &state)
{
    qvWinSetProcedure(countingProcedure);
    qv::window::HeadlessBackend headless;
    const qvWinHandle frame = headless.create(frameSpec());
    for (auto _ : state) {
        headless.post(userMessage(frame));
        qvWinMessage message;
        headless.getMessage(&message);
        headless.dispatch(message);
    }
    benchmark::DoNotOptimize(delivered);
}

// The GTK back end with a frame, or null without a display.
qv::gtk::GtkBackend *gtkWithFrame(benchmark::State &state, qvWinHandle *frame)
{
    qv::gtk::GtkBackend *gtk = qv::gtk::backend();
    if (!gtk->start()) {
        state.SkipWithError("no display");
        return nullptr;
    }
    qvWinSetProcedure(countingProcedure);
    static const qvWinHandle made = gtk->create(frameSpec());
    *frame = made;
    return gtk;
}

void GtkLoopPostedRoundTrip(benchmark::State &state)
{
    qvWinHandle frame;
    qv::gtk::GtkBackend *gtk = gtkWithFrame(state, &frame);
    if (gtk == nullptr) return;
    for (auto _ : state) {
        gtk->post(userMessage(frame));
        qvWinMessage message;
        gtk->getMessage(&message);
        gtk->dispatch(message);
    }
    benchmark::DoNotOptimize(delivered);
}

void GtkMainContextPostedRoundTrip(benchmark::State &state)
{
    qvWinHandle frame;
    qv::gtk::GtkBackend *gtk = gtkWithFrame(state, &frame);
    if (gtk == nullptr) return;
    for (auto _ : state) {
        gtk->post(userMessage(frame));
        g_main_context_iteration(nullptr, FALSE);
    }
    benchmark::DoNotOptimize(delivered);
}

} // namespace

BENCHMARK(HeadlessPostedRoundTrip);
BENCHMARK(GtkLoopPostedRoundTrip);
BENCHMARK(GtkMainContextPostedRoundTrip);
