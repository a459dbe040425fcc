#ifndef QV_BENCH_TOOLKIT_FIELDS_H
#define QV_BENCH_TOOLKIT_FIELDS_H

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/qvMemory.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/dialogs/qvParamField.h"

// The list and option-panel work of the toolkit, run on whichever window
// back end the program has: bench_toolkit runs it headless, bench_toolkit_gtk
// on GTK, so that the two programs' figures form the GTK : headless ratio.
// The toolkit's application must exist before either runs.
namespace qvbench {

// "take<i>.wav" for i below count.
inline std::vector<std::string> listNames(int count)
{
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) names.push_back("take" + std::to_string(i) + ".wav");
    return names;
}

// A list of state.range(0) items filled, selected by index, read back item
// by item and searched for its last item by string; items per second should
// stay flat from 1,000 to 10,000 items.
inline void listItems(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    qvComponent frame = qvCreateFrame("bench", nullptr);
    const std::vector<std::string> names = listNames(count);
    for (auto _ : state) {
        qvComponent list = qvCreateList(frame, "list", nullptr);
        for (const std::string &name : names) qvAddListItem(list, name.c_str());
        for (int i = 0; i < count; i++) qvSetSelectedListIndex(list, i);
        for (int i = 0; i < count; i++) {
            char *item = xqvGetListItem(list, i);
            xqvFree(item);
        }
        qvSelectListItemByString(list, names.back().c_str());
        qvDestroyComponent(list, 0);
    }
    state.SetItemsProcessed(state.iterations() * count);
    qvDestroyComponent(frame, 0);
}

// An option panel of 100 long rows built and destroyed.
inline void optionPanel(benchmark::State &state)
{
    std::vector<long> values(100, 1);
    std::vector<qvOptionRec> table;
    for (long &v : values) table.push_back({"-n", nullptr, "number", "number|Number", QV_TYPE_LONG, &v, "1"});
    qvOptions options = xqvAllocOptions(static_cast<int>(table.size()), table.data());
    qvComponent frame = qvCreateFrame("bench", nullptr);
    for (auto _ : state) {
        qvComponent column = qvCreateBox(frame, "column", 0, "eOrientation", 1, nullptr);
        qvCreateOptionParamFields(column, options);
        qvDestroyComponent(column, 0);
    }
    state.SetItemsProcessed(state.iterations() * 100);
    qvDestroyComponent(frame, 0);
    qvFreeOptions(options);
}

} // namespace qvbench

#endif
