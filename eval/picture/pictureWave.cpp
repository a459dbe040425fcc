// The analysis of a wave by the default engine, through the engine API as an
// application makes it: the API runs the whole road (F0 extraction,
// tracking, voicing, aperiodicity, spectrogram) with the engine's own
// settings and checks, where the engine's entry points would need that road
// written out again here.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/qvAudioIo.h"
#include "base/qvBase.h"
#include "base/qvIoPluginRec.h"
#include "eval/picture/pictureAnalysis.h"
#include "matrix/matrix.h"
#include "velmorin/core/velmorinChannels.h"
#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinShownValue.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorinLib/velmorin.h"

namespace velmorinpicture {

namespace {

struct EngineFree {
    void operator()(Velmorin v) const { velmorinDestroy(v); }
};
struct SourceFree {
    void operator()(VelmorinSource s) const { velmorinSourceDestroy(s); }
};
struct SpecgramFree {
    void operator()(VelmorinSpecgram s) const { velmorinSpecgramDestroy(s); }
};

// frames rows of `bins` values, each copied from the row the engine gives.
template <class RowOf>
qv::OwnedDMatrix copyRows(long frames, long bins, RowOf rowOf)
{
    if (frames < 1 || bins < 1) return nullptr;
    qv::OwnedDMatrix m(xdmalloc(frames, bins));
    for (long i = 0; i < frames; i++) {
        const double *row = rowOf(i);
        if (row == nullptr) return nullptr;
        std::copy_n(row, bins, m->data[i]);
    }
    return m;
}

// The channels of an audio file, from its header; 1 when it cannot be told.
// The engine API reads the first channel alone and does not say how many
// there were.
long channelsOf(const std::string &path)
{
    qvWaveInfo info{};
    qvInitWaveInfo(&info);
    const qvPlugin plugin =
        qvOpenFilePluginAuto(nullptr, path.c_str(), "r", QV_IO_DEVICE_FILE, &info, nullptr, nullptr, nullptr, nullptr);
    if (plugin == nullptr) return 1;
    qvCloseFilePlugin(plugin);
    return info.num_channel;
}

// The samples the engine holds.
long samplesOf(Velmorin v)
{
    long samples = 0;
    velmorinGetAudioData(v, &samples);
    return samples;
}

// The engine API's prints dropped while the object lives.
class PrintsDropped {
public:
    PrintsDropped()
    {
        qvSetPrintFunc([](const char *) {});
    }
    ~PrintsDropped() { qvSetPrintFunc(nullptr); }
    PrintsDropped(const PrintsDropped &) = delete;
    PrintsDropped &operator=(const PrintsDropped &) = delete;
};

// The configuration of the default engine.
bool defaultConfig(VelmorinConfig &config)
{
    return _velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, VZ_ENGINE_EXP4TEST) != 0;
}

// Why the default engine's F0 analysis cannot take a wave at this rate
// (it decimates the wave towards its nominal rate, and takes none below
// it); empty when it can. The engine itself would only fail, with a line
// of its own.
std::string unanalysableRate(double fs)
{
    const double nominal =
        velmorin::f0::defaultsFor(velmorinConvertEngineVersionToInternal(VZ_ENGINE_EXP4TEST)).nominalSamplingFrequency;
    if (velmorin::limits::decimationFactor(fs, nominal) >= 1) return {};
    const std::string rate = velmorin::shownValue(nominal);
    return "its sampling frequency, " + velmorin::shownValue(fs) + " Hz, is below the " + rate +
           " Hz the default engine's F0 analysis takes (resample it to " + rate + " Hz or more)";
}

} // namespace

double analysisShiftMs(double seconds, int columns, double engineShiftMs)
{
    const double frames = seconds * 1000.0 / engineShiftMs, most = framesPerColumn * static_cast<double>(columns);
    if (!(frames > most)) return engineShiftMs;
    const double steps =
        std::min(std::ceil(frames / most), std::floor(velmorin::limits::longestFrameMs / engineShiftMs));
    return engineShiftMs * std::max(steps, 1.0);
}

void setDefaultF0Range(Analysis &a)
{
    VelmorinConfig config{};
    if (!defaultConfig(config)) return;
    a.f0Floor = config.f0Floor;
    a.f0Ceil = config.f0Ceil;
}

bool analyseWave(const std::string &path, int columns, Analysis &a, std::string &error)
{
    VelmorinConfig config{};
    std::unique_ptr<_Velmorin, EngineFree> v(defaultConfig(config) ? _velmorinInitialize(&config) : nullptr);
    if (v == nullptr) {
        error = "cannot start the engine";
        return false;
    }
    if (!velmorinReadAudioFile(v.get(), path.c_str(), nullptr)) {
        // Audio that opens has been refused by the engine API, whose line
        // (printed just before) says why: too short, a rate it does not
        // take, a read that failed on the way.
        error = velmorinIsSupportedAudioFile(path.c_str(), nullptr)
                    ? "the engine API does not take this audio (the line above says why)"
                    : "cannot read it as audio (a WAV file or a parameter file)";
        return false;
    }
    velmorinWarnFirstChannelOnly("velmorinpicture", path.c_str(), channelsOf(path));
    const double fs = velmorinGetSamplingFrequency(v.get());
    const long samples = samplesOf(v.get());
    if (!(fs >= minSamplingFrequency && fs <= maxSamplingFrequency)) {
        error = "its sampling frequency is outside 1 kHz to 1 MHz";
        return false;
    }
    error = unanalysableRate(fs);
    if (!error.empty()) return false;
    // A long wave is analysed at a frame shift that gives each column of
    // the picture some frames to show: its analysis then costs little more
    // than the reading of its samples, however long it is. The engine
    // takes a shift only with a new configuration, which lets its samples
    // go: they are read again, its lines on them said already.
    const double shift = analysisShiftMs(static_cast<double>(samples) / fs, columns, config.frameShift);
    if (shift != config.frameShift) {
        config.frameShift = shift;
        const PrintsDropped quiet;
        if (!_velmorinReset(v.get(), &config) || !velmorinReadAudioFile(v.get(), path.c_str(), nullptr) ||
            velmorinGetSamplingFrequency(v.get()) != fs || samplesOf(v.get()) != samples) {
            error = "it changed, or could not be read again, while it was analysed";
            return false;
        }
    }
    std::unique_ptr<_VelmorinSource, SourceFree> source(_velmorinSourceInitialize(v.get(), nullptr));
    std::unique_ptr<_VelmorinSpecgram, SpecgramFree> specgram(_velmorinSpecgramInitialize(v.get(), nullptr));
    // The aperiodicity analysis draws random numbers: drawn from one seed,
    // one wave gives one picture, run after run.
    qvSRand(randomSeed);
    // The API has taken these samples at this rate, its F0 analysis takes
    // the rate, and the configuration is its own default but for a shift
    // it takes: what it refuses now (silently, as a library whose caller
    // must go on) is the memory, be it the room the analysis needs or an
    // allocation on the way.
    if (source == nullptr || specgram == nullptr || !velmorinSourceCompute(v.get(), source.get(), nullptr, 0) ||
        !velmorinSpecgramCompute(v.get(), source.get(), specgram.get(), nullptr, 0)) {
        error = "the engine's analysis ran out of memory";
        return false;
    }

    const long f0Frames = velmorinSourceGetF0NumFrames(source.get());
    a.f0.reset(xdvalloc(std::max(f0Frames, 0L)));
    for (long i = 0; i < a.f0->length; i++) {
        double f0 = 0.0; // unvoiced, should the frame not be there
        velmorinSourceGetF0(v.get(), source.get(), i, &f0);
        a.f0->data[i] = f0;
    }
    // A source record puts the F0 track, and the aperiodicity with it, on
    // the engine's frame shift, which the spectrogram uses too.
    a.f0ShiftMs = a.aperiodicityShiftMs = a.spectrogramShiftMs = config.frameShift;
    a.aperiodicity = copyRows(velmorinSourceGetAperiodicityNumFrames(source.get()),
                              velmorinSourceGetAperiodicityFrequencyLength(source.get()),
                              [&](long i) { return velmorinSourceGetAperiodicityPointer(v.get(), source.get(), i); });
    a.spectrogram =
        copyRows(velmorinSpecgramGetNumFrames(specgram.get()), velmorinSpecgramGetFrequencyLength(specgram.get()),
                 [&](long i) { return velmorinSpecgramGetPointer(v.get(), specgram.get(), i); });
    if (a.spectrogram == nullptr || a.spectrogram->col < 2) {
        error = "the engine's analysis gave no spectrogram";
        return false;
    }
    a.samplingFrequency = fs;
    a.seconds = static_cast<double>(samples) / fs;
    a.f0Floor = config.f0Floor;
    a.f0Ceil = config.f0Ceil;
    return true;
}

} // namespace velmorinpicture
