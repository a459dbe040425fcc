// The device-context layer's cost: 10,000 mixed primitives (rectangles,
// filled rectangles, arcs, pies, lines, points) drawn into an 800 × 600
// off-screen image through the GDI-shaped routines, against the same shapes
// drawn with cairo directly; and the routines in exclusive-or mode against
// copy mode (what combining the pixels ourselves costs).
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/window/headless.h"
#include "toolkit/drawing/qvDrawRoutines.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/qvApplication.h"

namespace {

// One primitive to draw. Kinds 0 and 1 are an outlined and a filled rectangle, 2 an arc, 3 a pie,
// 4 a line and 5 a point. The angles are in degrees and matter to kinds 2 and 3 alone; a point
// ignores the size as well.
struct Shape {
    int kind;
    long x, y, w, h;
    double start, extent;
};

const std::vector<Shape> &shapes()
{
    // Built on the first call and then shared, so the benchmarks draw the same shapes in the same
    // order.
    static const std::vector<Shape> list = [] {
        std::mt19937 random(7);
        std::uniform_int_distribution<long> at(-20, 780), size(1, 120);
        std::uniform_real_distribution<double> angle(-360, 360);
        std::vector<Shape> s;
        // The braces evaluate left to right, so reordering these draws changes the whole list. The
        // remainder folds y into -20..599: 700 becomes 100, while -5 stays -5. Shapes may cross
        // the image's edges, so clipping is part of the work.
        for (int i = 0; i < 10000; i++) s.push_back({i % 6, at(random), at(random) % 600, size(random), size(random), angle(random), angle(random)});
        return s;
    }();
    return list;
}

qvComponent graphics(long mode)
{
    static qv::window::HeadlessBackend backend;
    // Google Benchmark may enter a benchmark function several times; the static keeps the
    // toolkit's start to one, with the backend installed before it.
    static const bool started = [] {
        qvWinInstallBackend(&backend);
        return qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "bExitPrompt", 0, "SLanguage",
                               "C", nullptr) != nullptr;
    }();
    (void)started;
    return qvCreateGraphics(mode == 0 ? "benchCopy" : "benchXor", "SForeground", "navy", "eGraphicsMode", mode, nullptr);
}

void routines(benchmark::State &state, long mode)
{
    qvComponent g = graphics(mode);
    qvDrawSurface *surface = qvCreateDrawSurface(800, 600);
    qvDrawContext *dc = qvCreateDrawContext(surface);
    for (auto _ : state) {
        // The image is not cleared between passes: each one draws over the result of the last.
        for (const Shape &s : shapes()) {
            switch (s.kind) {
            case 0:
            case 1:
                qvDrawRectangleWin(dc, g, s.kind == 1, nullptr, nullptr, s.x, s.y, s.w, s.h);
                break;
            case 2:
            case 3:
                qvDrawArcWin(dc, g, s.kind == 3, nullptr, nullptr, s.x, s.y, s.w, s.h, s.start, s.extent);
                break;
            case 4:
                // A line's size is an offset to its end: x = 10 and w = 30 end it at 40.
                qvDrawLineWin(dc, g, s.x, s.y, s.x + s.w, s.y + s.h);
                break;
            default:
                qvDrawPointWin(dc, g, s.x, s.y);
                break;
            }
        }
        benchmark::DoNotOptimize(qvDrawSurfacePixel(surface, 0, 0));
    }
    // Counts primitives, not passes: 5 passes give 50,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shapes().size()));
    qvFreeDrawContext(dc);
    qvFreeDrawSurface(surface);
}

void BM_RoutinesCopy(benchmark::State &state)
{
    routines(state, 0);
}
BENCHMARK(BM_RoutinesCopy)->Unit(benchmark::kMillisecond);

void BM_RoutinesXor(benchmark::State &state)
{
    routines(state, 1);
}
BENCHMARK(BM_RoutinesXor)->Unit(benchmark::kMillisecond);

// The same shapes with cairo's own calls: antialiasing off, one-pixel
// strokes through pixel centres.
void BM_CairoDirect(benchmark::State &state)
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 600);
    cairo_t *cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0, 0, 0.5);
    cairo_set_line_width(cr, 1);
    for (auto _ : state) {
        for (const Shape &s : shapes()) {
            switch (s.kind) {
            case 0:
                // A one-pixel stroke centred on x + 0.5 covers column x exactly. Fills take whole
                // coordinates, since theirs are edges.
                cairo_rectangle(cr, s.x + 0.5, s.y + 0.5, s.w, s.h);
                cairo_stroke(cr);
                break;
            case 1:
                cairo_rectangle(cr, s.x, s.y, s.w, s.h);
                cairo_fill(cr);
                break;
            case 2:
            case 3:
                cairo_save(cr);
                // A unit circle stretched over w + 1 by h + 1 pixels: x = 10 and w = 19 give
                // centre 20 and radius 10.
                cairo_translate(cr, s.x + (s.w + 1) / 2.0, s.y + (s.h + 1) / 2.0);
                cairo_scale(cr, (s.w + 1) / 2.0, (s.h + 1) / 2.0);
                // Starting at the centre joins it to the arc, and the fill closes the other side
                // of the pie.
                if (s.kind == 3) cairo_move_to(cr, 0, 0);
                // Cairo's y axis points down, so negated angles turn counter-clockwise: start 0
                // and extent 90 run from the right to the top.
                cairo_arc_negative(cr, 0, 0, 1, -s.start * M_PI / 180, -(s.start + s.extent) * M_PI / 180);
                // Restoring keeps the path but drops the scale, so the stroke stays one pixel
                // wide.
                cairo_restore(cr);
                if (s.kind == 3) cairo_fill(cr);
                else cairo_stroke(cr);
                break;
            case 4:
                cairo_move_to(cr, s.x + 0.5, s.y + 0.5);
                cairo_line_to(cr, s.x + s.w + 0.5, s.y + s.h + 0.5);
                cairo_stroke(cr);
                break;
            default:
                cairo_rectangle(cr, s.x, s.y, 1, 1);
                cairo_fill(cr);
                break;
            }
        }
        // Pending drawing has to reach the image before its bytes are accessed directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shapes().size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoDirect)->Unit(benchmark::kMillisecond);

} // namespace
