// Matrix products and transposes of the sizes the engine's least-squares and
// smoothing steps use, against the textbook triple loop; and moving spectra
// between a spectrogram matrix and a vector row by row.
#include <vector>

#include <benchmark/benchmark.h>

#include "matrix/matrix.h"

namespace {

qvDMatrix filledMatrix(long rows, long cols)
{
    qvDMatrix a = xdmalloc(rows, cols);
    for (long i = 0; i < rows; i++) {
        for (long j = 0; j < cols; j++) a->data[i][j] = double((i * 7 + j * 3) % 11) - 5;
    }
    return a;
}

void Product(benchmark::State &state)
{
    const long n = state.range(0);
    qvDMatrix a = filledMatrix(n, n), b = filledMatrix(n, n);
    for (auto _ : state) {
        qvDMatrix d = xdmtimes(a, b);
        benchmark::DoNotOptimize(d->data[0][0]);
        xdmfree(d);
    }
    state.SetItemsProcessed(state.iterations() * n * n * n);
    xdmfree(a);
    xdmfree(b);
}

// Dot products down the columns of b: the order a plain reading of the
// definition gives.
void TextbookProduct(benchmark::State &state)
{
    const long n = state.range(0);
    std::vector<double> a(size_t(n * n), 1.5), b(size_t(n * n), -0.5), d(size_t(n * n));
    for (auto _ : state) {
        for (long k = 0; k < n; k++) {
            for (long j = 0; j < n; j++) {
                double sum = 0;
                for (long i = 0; i < n; i++) sum += a[size_t(k * n + i)] * b[size_t(i * n + j)];
                d[size_t(k * n + j)] = sum;
            }
        }
        benchmark::DoNotOptimize(d.data());
    }
    state.SetItemsProcessed(state.iterations() * n * n * n);
}

void Transpose(benchmark::State &state)
{
    const long n = state.range(0);
    qvDMatrix a = filledMatrix(n, 2 * n);
    for (auto _ : state) {
        qvDMatrix t = xdmtranspose(a);
        benchmark::DoNotOptimize(t->data[0][0]);
        xdmfree(t);
    }
    state.SetBytesProcessed(state.iterations() * 2 * n * n * long(sizeof(double)));
    xdmfree(a);
}

// Every frame of a 1000-frame spectrogram of 1025 bins out and back in.
void CutAndPasteRows(benchmark::State &state)
{
    const long frames = 1000, bins = 1025;
    qvDMatrix s = filledMatrix(frames, bins);
    qvDVector v = xdvalloc(bins);
    for (auto _ : state) {
        for (long i = 0; i < frames; i++) {
            dmcutrow(s, i, 0, bins, v);
            dmpasterow(s, frames - 1 - i, v, 0, bins, 1);
        }
        benchmark::DoNotOptimize(s->data[0][0]);
    }
    state.SetBytesProcessed(state.iterations() * 2 * frames * bins * long(sizeof(double)));
    xdvfree(v);
    xdmfree(s);
}

} // namespace

BENCHMARK(Product)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(TextbookProduct)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(Transpose)->Arg(128)->Arg(1000)->Arg(1024);
BENCHMARK(CutAndPasteRows);
