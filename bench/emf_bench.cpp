// The metafile recorder's cost: 10,000 mixed primitives (rectangles, arcs,
// pies, lines, pixels, polygons, with a pen change every fourth shape)
// recorded into a metafile on the null device, per record written; the same
// primitives drawn on an 800 × 600 surface (how recording compares with
// drawing); and text records, which lay out their text for the advances.
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/draw/qvEmfRecorder.h"

namespace {

struct Shape {
    int kind;
    int x, y, w, h;
};

const std::vector<Shape> &shapes()
{
    static const std::vector<Shape> list = [] {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> at(-20, 780), size(1, 120);
        std::vector<Shape> s;
        for (int i = 0; i < 10000; i++) s.push_back({i % 6, at(random), at(random) % 600, size(random), size(random)});
        return s;
    }();
    return list;
}

void draw(qvDrawContext *dc)
{
    int n = 0;
    for (const Shape &s : shapes()) {
        if (n++ % 4 == 0) {
            const qvDrawPen pen = {QV_PEN_SOLID, 1 + n % 3, static_cast<unsigned long>(n) & 0xFFFFFF};
            qvSelectPen(dc, &pen);
        }
        switch (s.kind) {
        case 0:
            qvDrawRect(dc, s.x, s.y, s.x + s.w, s.y + s.h);
            break;
        case 1:
            qvDrawArcTo(dc, s.x, s.y, s.x + s.w, s.y + s.h, s.x, s.y, s.x + s.w, s.y);
            break;
        case 2:
            qvDrawPie(dc, s.x, s.y, s.x + s.w, s.y + s.h, s.x, s.y, s.x + s.w, s.y);
            break;
        case 3:
            qvMoveTo(dc, s.x, s.y);
            qvLineTo(dc, s.x + s.w, s.y + s.h);
            break;
        case 4:
            qvSetPixelColor(dc, s.x, s.y, 0x336699);
            break;
        default: {
            const qvDCPoint points[4] = {{s.x, s.y}, {s.x + s.w, s.y}, {s.x + s.w, s.y + s.h}, {s.x, s.y + s.h / 2}};
            qvDrawPolygonPoints(dc, points, 4);
            break;
        }
        }
    }
}

const qvEmfReference screen = {1024, 768, 96, 96};
// Where the recordings go: the bytes are made, then dropped.
FILE *const nowhere = std::fopen("/dev/null", "wb");

void BM_EmfRecordShapes(benchmark::State &state)
{
    int64_t records = 0;
    for (auto _ : state) {
        qvDrawContext *dc = qvCreateEmfDrawContext(nowhere, &screen);
        draw(dc);
        records += qvEmfRecordCount(dc) + 1;
        benchmark::DoNotOptimize(qvCloseEmfDrawContext(dc));
    }
    state.SetItemsProcessed(records);
    // Seconds per record.
    state.counters["per_record"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmfRecordShapes)->Unit(benchmark::kMillisecond);

void BM_RasterShapes(benchmark::State &state)
{
    qvDrawSurface *surface = qvCreateDrawSurface(800, 600);
    qvDrawContext *dc = qvCreateDrawContext(surface);
    for (auto _ : state) {
        draw(dc);
        benchmark::DoNotOptimize(qvDrawSurfacePixel(surface, 0, 0));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shapes().size()));
    qvFreeDrawContext(dc);
    qvFreeDrawSurface(surface);
}
BENCHMARK(BM_RasterShapes)->Unit(benchmark::kMillisecond);

void BM_EmfRecordText(benchmark::State &state)
{
    qvDrawContext *dc = qvCreateEmfDrawContext(nowhere, &screen);
    const uint32_t first = qvEmfRecordCount(dc);
    int y = 0;
    for (auto _ : state) qvTextOut(dc, 10, y++ % 700, "Fundamental frequency 123.4 Hz");
    state.SetItemsProcessed(static_cast<int64_t>(qvEmfRecordCount(dc) - first));
    qvCloseEmfDrawContext(dc);
}
BENCHMARK(BM_EmfRecordText)->Unit(benchmark::kMicrosecond);

} // namespace
