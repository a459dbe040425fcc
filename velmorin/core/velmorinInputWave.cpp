// The one rule for the length of the wave an analysis is given.
#include "velmorin/core/velmorinInputWave.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "velmorin/core/velmorinLimits.h"

namespace {

// The reader's progress calls (matrix/maudio.h): 1 once the file is open
// and its buffer made, 2 after each chunk read.
constexpr unsigned long readStarted = 1, chunkRead = 2;

// What the reader reported, the caller's callback called on.
struct ReadWatch {
    qvAudioFileCallbackFunc callback;
    void *data;
    bool started = false;
    bool chunks = false;
};

qvBool watchRead(qvDVector x, unsigned long type, intptr_t count, void *data)
{
    auto &watch = *static_cast<ReadWatch *>(data);
    if (type == readStarted) watch.started = true;
    if (type == chunkRead) watch.chunks = true;
    return watch.callback == nullptr || watch.callback(x, type, count, watch.data) ? QV_TRUE : QV_FALSE;
}

// The input plug-in of RIFF/WAVE files, linked into every program.
constexpr const char *wavReader = "input_wav";

// The samples of the shortest input at a rate.
long shortestInputSamples(double rate)
{
    return std::max(1L, static_cast<long>(std::ceil(rate * velmorin::limits::shortestInputMs / 1000.0)));
}

} // namespace

std::string velmorin::unanalysableLength(const char *subject, long samples, double rate)
{
    const long shortest = shortestInputSamples(rate);
    if (samples >= shortest) return "";
    if (samples <= 0) return std::string(subject) + " holds no samples";
    char text[256];
    std::snprintf(text, sizeof text,
                  " holds %ld sample%s (%g ms at %g Hz), fewer than the %ld (%g ms) the engines analyse", samples,
                  samples == 1 ? "" : "s", static_cast<double>(samples) * 1000.0 / rate, rate, shortest,
                  limits::shortestInputMs);
    return subject + std::string(text);
}

qvDVector velmorin::xreadInputAudio(const char *path, const char *pluginName, double *rate, long *bits, long *channels,
                                    qvAudioFileCallbackFunc callback, void *data)
{
    ReadWatch watch{callback, data};
    // A file that no input plug-in claims (an empty one, text, another
    // format) goes to the WAV reader, which says why it cannot read it, as
    // it does for the tool, which names it.
    const char *reader = pluginName != nullptr && pluginName[0] != '\0' ? pluginName : wavReader;
    qvDVector x = xdvreadaudiocb(path, reader, rate, bits, channels, 1.0, watchRead, &watch);
    // Open, its buffer made, and no chunk read: the file holds no samples.
    if (x == nullptr && watch.started && !watch.chunks) return xdvalloc(0);
    return x;
}
