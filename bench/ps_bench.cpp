// The PostScript writer on 100,000 connected line segments: the bytes and
// the time per segment of the shared path (relative moves, a stroke every
// 300 segments) against a writer that strokes each line alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "toolkit/output/qvPSFile.h"

namespace {

constexpr int segments = 100000;

struct Point {
    long x, y;
};

// A random walk over the 481 × 728 logical units of the default page.
const std::vector<Point> &walk()
{
    static const std::vector<Point> points = [] {
        std::mt19937 random(11);
        std::uniform_int_distribution<long> step(-12, 12);
        std::vector<Point> p{{240, 360}};
        for (int i = 0; i < segments; i++) {
            const Point &q = p.back();
            p.push_back({std::clamp(q.x + step(random), 0L, 480L), std::clamp(q.y + step(random), 0L, 727L)});
        }
        return p;
    }();
    return points;
}

std::string scratch()
{
    char name[] = "/tmp/qvps-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return name;
}

long fileBytes(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    fseek(f, 0, SEEK_END);
    const long n = ftell(f);
    fclose(f);
    return n;
}

// The writer's page: the shared path.
long writeShared(const std::string &path)
{
    qvPSFile ps = qvPSOpenFile(path.c_str(), 170, 257, QV_PS_TOP_DOWN);
    qvPSBeginDocument(ps);
    const std::vector<Point> &p = walk();
    for (int i = 0; i < segments; i++) qvPSDrawLine(ps, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    qvPSCloseFile(ps);
    return fileBytes(path);
}

// The reference: each line a path of its own, in the same device units.
long writeEachAlone(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "w");
    const double top = 257 * 72 / 25.4;
    auto y = [top](long v) { return static_cast<long>(std::floor((top - static_cast<double>(v)) * 10.0)); };
    const std::vector<Point> &p = walk();
    for (int i = 0; i < segments; i++) {
        fprintf(f, "%ld %ld moveto\n%ld %ld lineto\nstroke\n", p[i].x * 10, y(p[i].y), p[i + 1].x * 10, y(p[i + 1].y));
    }
    fclose(f);
    return fileBytes(path);
}

void report(benchmark::State &state, long bytes)
{
    state.counters["bytes_per_segment"] = static_cast<double>(bytes) / segments;
    state.counters["time_per_segment"] =
        benchmark::Counter(segments, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SharedPath(benchmark::State &state)
{
    const std::string path = scratch();
    long bytes = 0;
    for (auto _ : state) bytes = writeShared(path);
    report(state, bytes);
    state.counters["bytes_ratio_to_alone"] = static_cast<double>(bytes) / static_cast<double>(writeEachAlone(path));
    unlink(path.c_str());
}
BENCHMARK(BM_SharedPath)->Unit(benchmark::kMillisecond);

void BM_EachLineAlone(benchmark::State &state)
{
    const std::string path = scratch();
    long bytes = 0;
    for (auto _ : state) bytes = writeEachAlone(path);
    report(state, bytes);
    unlink(path.c_str());
}
BENCHMARK(BM_EachLineAlone)->Unit(benchmark::kMillisecond);

} // namespace
