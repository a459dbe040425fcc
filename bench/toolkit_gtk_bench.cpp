// The GTK back end (run on a display, e.g. under xvfb-run), against the same
// work on the headless back end in bench_toolkit: a menu of 1,000 items, a
// list of 1,000 and 10,000 items (filled, selected by index, read back,
// searched by string) and an option panel of 100 rows, through the toolkit.
// The same list work done with GTK's own calls alone (a list store under a
// tree view, as the back end makes it) gives what the toolkit and the back
// end add to GTK.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/toolkit_fields.h"
#include "platform/gtk/gtkBackend.h"
#include "toolkit/qvApplication.h"

namespace {

// The toolkit on the GTK back end; null without a display.
qvComponent application(benchmark::State &state)
{
    static qvComponent app = [] {
        if (!qv::gtk::backend()->start()) return static_cast<qvComponent>(nullptr);
        return qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C", nullptr);
    }();
    if (app == nullptr) state.SkipWithError("no display");
    return app;
}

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

void GtkListItems(benchmark::State &state)
{
    if (application(state) != nullptr) qvbench::listItems(state);
}

void GtkOptionPanel(benchmark::State &state)
{
    if (application(state) != nullptr) qvbench::optionPanel(state);
}

// GtkListItems' work in GTK's own calls: rows appended to a list store of
// one text column under a tree view, each selected through its iterator,
// each read back, the last found by a case-blind walk.
void BareGtkListItems(benchmark::State &state)
{
    if (application(state) == nullptr) return;
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = qvbench::listNames(count);
    for (auto _ : state) {
        GtkListStore *store = gtk_list_store_new(1, G_TYPE_STRING);
        GtkWidget *view = GTK_WIDGET(g_object_ref_sink(gtk_tree_view_new_with_model(GTK_TREE_MODEL(store))));
        g_object_unref(store);
        GtkTreeModel *model = GTK_TREE_MODEL(store);
        for (const std::string &name : names) gtk_list_store_insert_with_values(store, nullptr, -1, 0, name.c_str(), -1);
        GtkTreeSelection *selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
        GtkTreeIter iter;
        for (int i = 0; i < count; i++) {
            if (gtk_tree_model_iter_nth_child(model, &iter, nullptr, i)) gtk_tree_selection_select_iter(selection, &iter);
        }
        for (int i = 0; i < count; i++) {
            gchar *text = nullptr;
            if (gtk_tree_model_iter_nth_child(model, &iter, nullptr, i)) gtk_tree_model_get(model, &iter, 0, &text, -1);
            benchmark::DoNotOptimize(text);
            g_free(text);
        }
        for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter)) {
            gchar *text = nullptr;
            gtk_tree_model_get(model, &iter, 0, &text, -1);
            const bool found = g_ascii_strcasecmp(text, names.back().c_str()) == 0;
            g_free(text);
            if (found) {
                gtk_tree_selection_select_iter(selection, &iter);
                break;
            }
        }
        gtk_widget_destroy(view);
        g_object_unref(view);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(GtkMenuOfThousand)->Unit(benchmark::kMicrosecond);
BENCHMARK(GtkListItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BareGtkListItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(GtkOptionPanel)->Unit(benchmark::kMillisecond);
