// A menu of 1,000 items built on the GTK back end (run on a display, e.g.
// under xvfb-run), against the same menu on the headless back end in
// bench_toolkit.
#include <benchmark/benchmark.h>

#include "platform/gtk/gtkBackend.h"

namespace {

void GtkMenuOfThousand(benchmark::State &state)
{
    qv::gtk::GtkBackend *b = qv::gtk::backend();
    if (!b->start()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        const qvWinMenu menu = b->createMenu(false);
        for (int i = 0; i < 1000; i++) b->insertMenuItem(menu, -1, QV_MENU_ITEM, 100 + i, "Item\tCtrl+I", 0);
        b->destroyMenu(menu);
    }
}

} // namespace

BENCHMARK(GtkMenuOfThousand)->Unit(benchmark::kMicrosecond);
