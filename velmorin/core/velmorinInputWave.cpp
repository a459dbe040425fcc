// The one rule for the length of the wave an analysis is given, and what is
// said of one too short to find a pitch in.
#include "velmorin/core/velmorinInputWave.h"

#include <algorithm>

#include "base/qvBase.h"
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

} // namespace

std::string velmorin::unanalysableLength(const char *subject, long samples)
{
    return samples >= 1 ? "" : std::string(subject) + " holds no samples";
}

bool velmorin::tooShortForPitch(long samples, double fs)
{
    return static_cast<double>(samples) * 1000.0 < limits::shortestPitchMs * fs;
}

bool velmorin::warnTooShortForPitch(qvDVector f0, long samples, double fs)
{
    if (!tooShortForPitch(samples, fs)) return false;
    if (f0 != nullptr && std::any_of(f0->data, f0->data + f0->length, [](double v) { return v > 0.0; })) return false;
    qvWarning("velmorin F0: the input (%g ms) is too short to find a pitch, which takes some %g ms of voice; its "
              "frames are unvoiced\n",
              static_cast<double>(samples) * 1000.0 / fs, limits::shortestPitchMs);
    return true;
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
