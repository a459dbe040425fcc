/*
 * Moves interleaved samples between double vectors and audio files by opening a file plug-in,
 * passing blocks of samples through it and closing it again. The reader fills a growing
 * SampleVector, trims it to the samples that arrived and hands it to the caller; the writer sends
 * blocks straight from the caller's vector. Both consult the progress callback through report
 * before and after each block, and the plain forms pass none. Once a plug-in is open, every path
 * closes it.
 */
#include "matrix/maudio.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/qvFile.h"
#include "base/qvPlugin.h"

namespace {

// Samples per plug-in call, the first array size when the header gives no usable count, and the
// step by which the array grows.
constexpr long chunk = 8192;

enum CallbackType : unsigned long {
    readStart = 1,
    readChunk = 2,
    readEnd = 4,
    writeStart = 8,
    writeChunk = 16,
    writeEnd = 32,
};

// A missing callback counts as consent, so the loops need no null test.
bool report(qvAudioFileCallbackFunc callback, qvDVector x, unsigned long type, long count, void *data)
{
    return callback == nullptr || callback(x, type, static_cast<intptr_t>(count), data) != 0;
}

// The vector the samples are read into. Its array grows without ending the
// process when memory runs short: the reader runs inside applications, and
// a file may be long. Arrays come from the default vector plug-in's
// allocator when it has one, else from the heap, as for every vector.
class SampleVector {
public:
    // On failure get() answers null, which the caller has to check. A heap array that could not be
    // wrapped is freed here, since no vector owns it yet.
    explicit SampleVector(long length) : pluginAllocates_(pluginAllocates())
    {
        if (pluginAllocates_) {
            x_ = qv::VectorStorage<double>::alloc(nullptr, length, false);
        } else if (auto *array = static_cast<double *>(malloc(bytes(length)))) {
            x_ = qv::VectorStorage<double>::wrap(nullptr, array, length);
            if (x_ == nullptr) free(array);
        }
    }
    ~SampleVector() { qv::VectorStorage<double>::release(x_); }
    SampleVector(const SampleVector &) = delete;
    SampleVector &operator=(const SampleVector &) = delete;

    qvDVector get() const { return x_; }
    qvDVector release() { return std::exchange(x_, nullptr); }

    // Adds n zeros; false (x unchanged) when memory runs short.
    bool grow(long n)
    {
        // x_->length is the capacity here, not the count of samples read. The record stays in
        // place and only its data pointer changes, so a pointer from get() survives growth while a
        // saved x->data may not.
        const long length = x_->length + n;
        double *grown = pluginAllocates_ ? qv::VectorStorage<double>::reallocElements(x_, x_->data, length)
                                          : static_cast<double *>(realloc(x_->data, bytes(length)));
        if (grown == nullptr) return false;
        std::fill(grown + x_->length, grown + length, 0.0);
        x_->data = grown;
        x_->length = length;
        return true;
    }

private:
    static bool pluginAllocates()
    {
        const qvVectorPluginRec *rec = qv::vectorPluginRec(qvGetDefaultVectorPlugin());
        return rec != nullptr && rec->alloc != nullptr;
    }
    // At least one element, since malloc may answer null for zero bytes, which would look like a
    // failure.
    static size_t bytes(long length) { return static_cast<size_t>(std::max(length, 1L)) * sizeof(double); }

    // Settled once, so that growth uses the same allocator as the first array even if the default
    // plug-in changes in between.
    bool pluginAllocates_;
    qvDVector x_ = nullptr;
};

// The samples a file's header announces, when a file of its size can hold
// them (at least one byte a sample); 0 (unknown) otherwise, also for a
// product that overflows.
long announcedSamples(const qvWaveInfo &info, const char *path)
{
    int64_t samples;
    if (info.length <= 0 || info.num_channel <= 0 ||
        __builtin_mul_overflow(info.length, static_cast<int64_t>(info.num_channel), &samples)) {
        return 0;
    }
    // 1000 frames of 2 channels announce 2000 samples: a file of 4044 bytes can hold them, one of
    // 1500 cannot and gives 0. A wrong header thus cannot ask for a huge array.
    const int64_t bytes = qvGetFileSize(path, 0);
    return bytes > 0 && samples <= bytes ? static_cast<long>(samples) : 0;
}

} // namespace

qvDVector xdvreadaudiocb(const char *path, const char *plugin_name, double *samp_rate, long *samp_bit,
                         long *num_channel, double weight, qvAudioFileCallbackFunc callback, void *data)
{
    qvWaveInfo info;
    qvInitWaveInfo(&info);
    if (samp_rate != nullptr) info.samp_rate = *samp_rate;
    if (samp_bit != nullptr) info.samp_bit = static_cast<int>(*samp_bit);
    if (num_channel != nullptr) info.num_channel = static_cast<int>(*num_channel);
    qvPlugin handle = qvOpenFilePluginArgAuto(plugin_name, path, "r", 0, &info, nullptr, 0, nullptr, nullptr);
    if (handle == nullptr) return nullptr;

    const long announced = announcedSamples(info, path);
    SampleVector samples(announced > 0 ? announced : chunk);
    qvDVector x = samples.get();
    long count = 0;
    // A failed allocation skips the loop like a cancel, so the plug-in is closed before null is
    // answered.
    bool cancelled = x == nullptr || !report(callback, x, readStart, 0, data);
    while (!cancelled) {
        const long want = std::min(chunk, x->length - count);
        const int n = qvReadPluginDoubleWeighted(handle, x->data + count, static_cast<int>(want), weight);
        if (n <= 0) break;
        count += n;
        cancelled = !report(callback, x, readChunk, count, data);
        // Keeps a full chunk free for the next read. With 10000 samples announced and present, the
        // first read brings count to 8192, and 16384 > 10000 grows the array to 18192; after the
        // second, count is 10000 and a chunk still fits, and a third read gets nothing and ends
        // the loop.
        if (!cancelled && count + chunk > x->length && !samples.grow(chunk)) {
            qvCloseFilePlugin(handle);
            return nullptr;
        }
    }
    qvCloseFilePlugin(handle);
    if (x == nullptr) return nullptr;
    // Until here length was the capacity, which is also what the callback saw in x; now it is the
    // samples read.
    x->length = count;
    // Tested before the empty case, so a cancel at the start answers a vector of length 0 and not
    // null.
    if (cancelled) return samples.release();
    if (count <= 0) return nullptr;
    report(callback, x, readEnd, count, data);
    if (samp_rate != nullptr) *samp_rate = info.samp_rate;
    if (samp_bit != nullptr) *samp_bit = info.samp_bit;
    if (num_channel != nullptr) *num_channel = info.num_channel;
    return samples.release();
}

qvDVector xdvreadaudio(const char *path, const char *plugin_name, double *samp_rate, long *samp_bit,
                       long *num_channel, double weight)
{
    return xdvreadaudiocb(path, plugin_name, samp_rate, samp_bit, num_channel, weight, nullptr, nullptr);
}

long dvwriteaudiocb(qvDVector x, const char *path, const char *plugin_name, double samp_rate, long samp_bit,
                    long num_channel, double weight, qvAudioFileCallbackFunc callback, void *data)
{
    if (x == nullptr) return -1;
    const long channels = std::max(num_channel, 1L);
    const long frames = x->length / channels;
    qvWaveInfo info;
    qvInitWaveInfo(&info);
    info.samp_bit = static_cast<int>(samp_bit);
    info.num_channel = static_cast<int>(num_channel);
    info.samp_rate = samp_rate;
    info.length = frames;
    qvPlugin handle = qvOpenFilePluginArg(plugin_name, path, "w", 0, &info, nullptr, 0, nullptr, nullptr);
    if (handle == nullptr) return -1;

    qv::pullForHost(x);
    // Whole frames only: the header announces that many.
    const long total = frames * channels;
    long count = 0;
    bool cancelled = !report(callback, x, writeStart, 0, data);
    while (!cancelled && count < total) {
        const long want = std::min(chunk, total - count);
        const int n = qvWritePluginDoubleWeighted(handle, x->data + count, static_cast<int>(want), weight);
        if (n <= 0) break;
        count += n;
        cancelled = !report(callback, x, writeChunk, count, data);
    }
    // A failed close answers -1 however many samples went out, and the end call is not made.
    if (!qvCloseFilePlugin(handle)) return -1;
    if (!cancelled) report(callback, x, writeEnd, count, data);
    return count;
}

long dvwriteaudio(qvDVector x, const char *path, const char *plugin_name, double samp_rate, long samp_bit,
                  long num_channel, double weight)
{
    return dvwriteaudiocb(x, path, plugin_name, samp_rate, samp_bit, num_channel, weight, nullptr, nullptr);
}

qvBool qvIsSupportedAudioFile(const char *path, const char *plugin_name)
{
    qvWaveInfo info;
    qvInitWaveInfo(&info);
    qvPlugin handle = qvOpenFilePluginArgAuto(plugin_name, path, "r", 0, &info, nullptr, 0, nullptr, nullptr);
    if (handle == nullptr) return QV_FALSE;
    qvCloseFilePlugin(handle);
    return QV_TRUE;
}

namespace qv {

template <class T>
qvVectorRecord<T> *extractChannel(qvVectorRecord<T> *x, long channel, long num_channel)
{
    if (x == nullptr || num_channel <= 0) return nullptr;
    if (channel < 0 || channel >= num_channel) channel = 0;
    pullForHost(x);
    // An incomplete last frame is dropped: 7 samples in 2 channels give 3, and channel 1 takes
    // elements 1, 3 and 5.
    qvVectorRecord<T> *result = VectorStorage<T>::alloc(nullptr, x->length / num_channel, false);
    if (result == nullptr) return nullptr;
    for (long i = 0; i < result->length; i++) result->data[i] = x->data[channel + i * num_channel];
    return result;
}

// The header only declares the template, so the element types its inline functions use are
// instantiated here.
template qvDVector extractChannel(qvDVector, long, long);
template qvFVector extractChannel(qvFVector, long, long);

} // namespace qv
