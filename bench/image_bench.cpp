// BMP files of 4096 x 4096 pixels at 24 bits against gdk-pixbuf's BMP loader
// and saver on the same file: our reader and writer by the single block
// transfer (bottom-up file, bottom-up BGR memory) and by the conversion paths
// (top-down memory; RGB order), beside gdk_pixbuf_new_from_file and
// gdk_pixbuf_save. The block path should not be slower than the reference.
//
// The same pixels as a PNG read through the platform image layer against our
// BMP reader: what a PNG costs to open, for the advice on formats.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include "platform/image/qvImageArch.h"
#include "toolkit/drawing/qvImageFile.h"
#include "toolkit/image/qvBmp.h"

namespace {

// Times reading and writing one synthetic picture through several codecs. A lazily built fixture
// keeps the pixel bytes in memory and the encoded files on disk; each benchmark fetches it before
// its timed loop, so building it is never measured. The readers decode from those files, and the
// writers send output to paths of their own. All report throughput in raw pixel bytes, which makes
// their figures comparable.
constexpr long kSide = 4096;

// Only the channel order and row direction vary between callers. The stride is the same for all,
// so one buffer size fits every layout: 4096 pixels of 3 bytes make 12288, already a multiple of
// 4.
qvDIBInfo memoryLayout(long format, long upsideDown)
{
    qvDIBInfo info{};
    info.pixel_format = format;
    info.width = kSide;
    info.height = kSide;
    info.upside_down = upsideDown;
    info.bit_size = 8;
    info.pixel_stride = 3;
    info.line_stride = static_cast<long>(qvDIBAlignedRowBytes(kSide, 24));
    return info;
}

std::vector<unsigned char> picture()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(memoryLayout(QV_DIB_BGR, 1).line_stride) * kSide);
    // Multiplicative hashing gives repeatable, noise-like bytes without a random generator. The
    // cast keeps bits 24 to 31 of the product: i = 1 gives 0x9E, i = 2 gives 0x3C.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    return pixels;
}

// The files the benchmarks read, written once.
struct Files {
    // The process id keeps simultaneous runs from overwriting or deleting each other's files.
    std::string bmp = "/tmp/qv_image_bench_" + std::to_string(getpid()) + ".bmp";
    std::string png = "/tmp/qv_image_bench_" + std::to_string(getpid()) + ".png";
    // Members are initialised in declaration order, so the paths and pixels are ready when the
    // constructor body writes the files.
    std::vector<unsigned char> pixels = picture();

    Files()
    {
        writeBmp(bmp, QV_DIB_BGR, 1);
        const qvDIBitmapBuffer buffer{memoryLayout(QV_DIB_BGR, 0), 0, pixels.data()};
        qvSaveImageFile(png.c_str(), -1, &buffer, static_cast<long>(pixels.size()));
    }
    ~Files()
    {
        unlink(bmp.c_str());
        unlink(png.c_str());
    }
    bool writeBmp(const std::string &path, long format, long upsideDown) const
    {
        // The header is always built for a bottom-up file, whatever the caller passes. The
        // upsideDown argument describes only the rows in memory, so 0 makes the data writer
        // reverse them.
        qvDIBInfo info = memoryLayout(format, 1);
        long strict = 0;
        qvBmpV5Header header;
        qvSetFileDIBInfoToBmpV5HeaderToWrite(&header, &info, &strict);
        FILE *stream = fopen(path.c_str(), "wb");
        if (stream == nullptr) return false;
        long offset = 0;
        const long size = qvGetBmpFileSizes(&header, &offset);
        // The chain stops at the first part that fails, but the stream is closed either way.
        const bool ok = qvWriteBmpFileHeader(size, offset, stream) && qvWriteBmpV5Header(&header, offset, stream) &&
                        qvWriteBmpV5Data(&header, format, info.line_stride, upsideDown, pixels.data(), stream);
        fclose(stream);
        return ok;
    }
};

const Files &files()
{
    // Built on the first call and destroyed at normal program exit, which is when the files are
    // removed.
    static const Files instance;
    return instance;
}

void ourBmpRead(benchmark::State &state, long format, long upsideDown)
{
    const Files &f = files();
    // Allocated once and reused, so the timed loop does not pay for a new pixel buffer on each
    // pass.
    std::vector<unsigned char> pixels(f.pixels.size());
    for (auto _ : state) {
        FILE *stream = fopen(f.bmp.c_str(), "rb");
        long offset = 0;
        qvBmpV5Header header;
        // The offset read here is needed by the V5 header reader, so this call must come first.
        qvReadBmpFileHeader(nullptr, &offset, stream);
        qvReadBmpV5Header(&header, offset, stream);
        const qvDIBInfo info = memoryLayout(format, upsideDown);
        benchmark::DoNotOptimize(qvReadBmpV50Data(&header, format, info.line_stride, upsideDown, pixels.data(), stream));
        fclose(stream);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}
// Each later variant departs from this one in a single respect, row direction or channel order, so
// the difference in time is the cost of that conversion.
BENCHMARK_CAPTURE(ourBmpRead, block, QV_DIB_BGR, 1L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ourBmpRead, reversed_rows, QV_DIB_BGR, 0L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ourBmpRead, rgb_order, QV_DIB_RGB, 1L)->Unit(benchmark::kMillisecond);

void pixbufBmpRead(benchmark::State &state)
{
    const Files &f = files();
    for (auto _ : state) {
        GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(f.bmp.c_str(), nullptr);
        benchmark::DoNotOptimize(pixbuf);
        // Releasing inside the loop keeps memory bounded, since each load allocates a new pixbuf;
        // allocation and release therefore count in the time.
        g_object_unref(pixbuf);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.pixels.size()));
}
BENCHMARK(pixbufBmpRead)->Unit(benchmark::kMillisecond);

void ourBmpWrite(benchmark::State &state, long format, long upsideDown)
{
    const Files &f = files();
    // A separate path leaves the shared input intact for the read benchmarks. Each pass truncates
    // and rewrites it.
    const std::string path = f.bmp + ".out";
    for (auto _ : state) benchmark::DoNotOptimize(f.writeBmp(path, format, upsideDown));
    unlink(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.pixels.size()));
}
BENCHMARK_CAPTURE(ourBmpWrite, block, QV_DIB_BGR, 1L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ourBmpWrite, reversed_rows, QV_DIB_BGR, 0L)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ourBmpWrite, rgb_order, QV_DIB_RGB, 1L)->Unit(benchmark::kMillisecond);

void pixbufBmpWrite(benchmark::State &state)
{
    const Files &f = files();
    // Loaded before the loop so that only saving is timed.
    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(f.bmp.c_str(), nullptr);
    const std::string path = f.bmp + ".pixbuf";
    // The first nullptr declines error details; the second ends the variadic list of save options.
    for (auto _ : state) benchmark::DoNotOptimize(gdk_pixbuf_save(pixbuf, path.c_str(), "bmp", nullptr, nullptr));
    g_object_unref(pixbuf);
    unlink(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.pixels.size()));
}
BENCHMARK(pixbufBmpWrite)->Unit(benchmark::kMillisecond);

// The PNG of the same pixels, opened and read through the image layer into
// the same top-down BGR layout as ourBmpRead/reversed_rows.
void layerPngRead(benchmark::State &state)
{
    const Files &f = files();
    const qvDIBitmapArchRec *arch = qvGetDIBitmapArchRec();
    std::vector<unsigned char> pixels(f.pixels.size());
    for (auto _ : state) {
        // A fresh instance for each pass makes opening the file part of the measured cost.
        void *in = arch->init_instance();
        arch->open(in, f.png.c_str(), "r");
        qvDIBitmapBuffer buffer{memoryLayout(QV_DIB_BGR, 0), 0, pixels.data()};
        benchmark::DoNotOptimize(arch->read(in, &buffer, static_cast<long>(pixels.size())));
        arch->free_instance(in);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(layerPngRead)->Unit(benchmark::kMillisecond);

} // namespace
