// The kanji front end against a bare iconv call on the same 1 MB of mixed
// Shift_JIS text (kanji, kana, ASCII): the ratio is what detection, the
// Unicode pivot, the widening pass and the lock add.
//
// Over the headless window layer: a relayout of trees of 100 and 1,000
// components (the ratio shows whether the cost stays linear), one message
// dispatched through windows holding 16 and 256 callback entries, a
// posted user event's round trip through the queue, one key press matched
// against accelerator tables of 16 and 256 entries (searched in order; the
// key is the last one's), and a menu of 1,000 items built on the headless
// back end. A list of 1,000 and 10,000 items filled, selected by index and
// read back item by item (the cost per item should stay flat), and an option
// panel of 100 rows. bench_toolkit_gtk builds the same menu, list and panel
// on GTK.
#include <iconv.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/toolkit_fields.h"
#include "platform/window/headless.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvKanji.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvMenu.h"

namespace {

// "漢字とかなとカナ、" in Shift_JIS, then ASCII.
const std::string piece = "\x8A\xBF\x8E\x9A\x82\xC6\x82\xA9\x82\xC8\x82\xC6\x83\x4A\x83\x69\x81\x41 ASCII text 123. ";

std::string mixedText()
{
    std::string text;
    while (text.size() + piece.size() < (1 << 20)) text += piece;
    return text;
}

void frontEnd(benchmark::State &state, int inputCode)
{
    const std::string text = mixedText();
    std::vector<char> output(text.size() * 2);
    for (auto _ : state) {
        qvConvertKanjiCode(text.c_str(), output.data(), static_cast<int>(output.size()), inputCode, 1);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void KanjiFrontEnd(benchmark::State &state)
{
    frontEnd(state, 2);
}

void KanjiFrontEndDetecting(benchmark::State &state)
{
    frontEnd(state, -1);
}

void BareIconv(benchmark::State &state)
{
    const std::string text = mixedText();
    std::vector<char> output(text.size() * 2);
    iconv_t cd = iconv_open("EUC-JP", "CP932");
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(text.data());
        size_t left = text.size();
        char *out = output.data();
        size_t room = output.size();
        iconv(cd, &in, &left, &out, &room);
        benchmark::DoNotOptimize(output.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

qvComponent application()
{
    static qv::window::HeadlessBackend backend;
    static qvComponent app = [] {
        qvWinInstallBackend(&backend);
        return qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C", nullptr);
    }();
    return app;
}

// A frame of rows, each a box of nine labels: count components in all.
qvComponent tree(int count)
{
    application();
    qvComponent frame = qvCreateFrame("bench", nullptr);
    qvComponent column = qvCreateBox(frame, "column", 0, nullptr);
    for (int made = 2; made < count;) {
        qvComponent row = qvCreateBox(column, "row", 0, "eOrientation", 0, nullptr);
        made++;
        for (int i = 0; i < 9 && made < count; i++, made++) qvCreateLabel(row, "label", nullptr);
    }
    qvPopupWindow(frame);
    return frame;
}

void Relayout(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    qvComponent frame = tree(count);
    for (auto _ : state) qvAdjustComponentSize(frame);
    state.SetItemsProcessed(state.iterations() * count);
    qvDestroyComponent(frame, 0);
}

void noop(qvComponent, void *) {}

void DispatchThroughTable(benchmark::State &state)
{
    application();
    qvComponent frame = qvCreateFrame("bench", nullptr);
    qvComponent column = qvCreateBox(frame, "column", 0, nullptr);
    qvComponent target = nullptr;
    for (int i = 0; i < state.range(0); i++) target = qvCreatePushButton(column, "b", "FCallbackFunc", noop, nullptr);
    const intptr_t p1 = qvWinCommandParam(static_cast<int>(qvComponentOf(target).component_id), QV_BN_CLICKED);
    const qvWinHandle hwnd = qvGetWindowHandle(column);
    for (auto _ : state) benchmark::DoNotOptimize(qvWindowFunc(hwnd, QV_WM_COMMAND, p1, 0));
    qvDestroyComponent(frame, 0);
}

int received = 0;

int count(qvComponent, long, void *)
{
    received++;
    return 1;
}

void PostedEventRoundTrip(benchmark::State &state)
{
    qvComponent app = application();
    qvComponent frame = qvCreateFrame("bench", nullptr);
    qvComponent bar = qvCreateProgressBar(qvCreateBox(frame, "column", 0, nullptr), "bar", nullptr);
    qvAddPostEventFunc(bar, count);
    for (auto _ : state) {
        qvPostEvent(bar, 0x4001, nullptr);
        qvProcessPendingEvents(app);
    }
    benchmark::DoNotOptimize(received);
    qvDestroyComponent(frame, 0);
}

} // namespace

void AcceleratorMatch(benchmark::State &state)
{
    application();
    qvComponent frame = qvCreateFrame("bench", nullptr);
    qvComponent bar = qvCreateMenuBar(frame, "bar", nullptr);
    qvComponent menu = qvCreatePulldownMenu(bar, "menu", nullptr);
    qvComponent item = qvCreateMenuItem(menu, "item", "FCallbackFunc", noop, nullptr);
    const int entries = static_cast<int>(state.range(0));
    for (int key = 1; key <= entries; key++) addAccelerator(frame, 0x01, key, qvComponentOf(item).component_id);
    qvPopupWindow(frame);
    qvWinBackend()->setForeground(qvGetWindowHandle(frame));
    const qvWinMessage press = {qvGetWindowHandle(frame), QV_WM_KEYDOWN, entries, qvWinPack(1, 0), 0, {0, 0}};
    for (auto _ : state) benchmark::DoNotOptimize(qvTranslateAllAcceleratorWin(&press));
    qvDestroyComponent(frame, 0);
}

void HeadlessMenuOfThousand(benchmark::State &state)
{
    application();
    qvWinBackendInterface *b = qvWinBackend();
    for (auto _ : state) {
        const qvWinMenu menu = b->createMenu(false);
        for (int i = 0; i < 1000; i++) b->insertMenuItem(menu, -1, QV_MENU_ITEM, 100 + i, "Item\tCtrl+I", 0);
        b->destroyMenu(menu);
    }
}

BENCHMARK(AcceleratorMatch)->Arg(16)->Arg(256);
BENCHMARK(HeadlessMenuOfThousand)->Unit(benchmark::kMicrosecond);
void ListItems(benchmark::State &state)
{
    application();
    qvbench::listItems(state);
}

void OptionPanel(benchmark::State &state)
{
    application();
    qvbench::optionPanel(state);
}

BENCHMARK(ListItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(OptionPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(Relayout)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DispatchThroughTable)->Arg(16)->Arg(256);
BENCHMARK(PostedEventRoundTrip);
BENCHMARK(KanjiFrontEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(KanjiFrontEndDetecting)->Unit(benchmark::kMillisecond);
BENCHMARK(BareIconv)->Unit(benchmark::kMillisecond);
