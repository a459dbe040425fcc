// What the API takes at its door: the ranges of the configurations' values,
// and the sizes that the values make of the samples before a computation or
// a part is made, against the memory the process can have. A value outside
// them would reach a float-to-integer conversion, an allocation that ends
// the process, or a kernel's loop without end.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/qvBase.h"
#include "base/qvWorkers.h"
#include "velmorin/core/velmorinInputWave.h"
#include "velmorinLib/velmorinPrivate.h"

namespace {

using namespace velmorin::api;

bool within(double v, double low, double high)
{
    return v >= low && v <= high;
}

bool isFinite(double v)
{
    return std::isfinite(v);
}

// Samples a frame shift of ms milliseconds advances at the rate.
double samplesPerFrame(double ms, double fs)
{
    return ms * fs / 1000.0;
}

// Frames of a shift over n samples (the engines' counts, give or take one).
double framesOver(long n, double ms, double fs)
{
    return static_cast<double>(n) / samplesPerFrame(ms, fs) + 1.0;
}

constexpr double doubleBytes = sizeof(double);

// Whether the view's samples and shifts make frames of whole samples.
bool framesOfSamples(const EngineView &view, double shiftMs)
{
    return usableConfig(view.config) && view.wave != nullptr && holdsSamples(view) &&
           shiftOfSamples(shiftMs, view.config.samplingFrequency);
}

// The FFT length a computation takes from the configuration, at most the
// longest a caller may set at the samples' rate; a longer one is refused
// with the reason.
bool fftLengthAtRate(const EngineView &view, long fftLength)
{
    const double rate = view.config.samplingFrequency;
    const long longest = longestFFTAt(rate);
    if (fftLength <= longest) return true;
    qvWarning("velmorin: FFT length %ld is longer than a second at %g Hz; at this rate it is at most %ld\n", fftLength,
              rate, longest);
    return false;
}

} // namespace

bool velmorin::api::holdsSamples(const EngineView &view)
{
    const std::string empty = velmorin::unanalysableLength("the wave to analyse", view.wave->length);
    if (empty.empty()) return true;
    qvWarning("velmorin: %s\n", empty.c_str());
    return false;
}

bool velmorin::api::usableRate(double hz)
{
    return within(hz, lowestRate, highestRate);
}

bool velmorin::api::usableF0(double hz)
{
    return isFinite(hz) && hz <= highestF0;
}

bool velmorin::api::usableFactor(double factor)
{
    return within(factor, lowestFactor, highestFactor);
}


bool velmorin::api::usableConfig(const VelmorinConfig &c)
{
    return c.versionId == VZ_CONFIG_VERSION_ID && knownEngine(c.defaultEngineVersionId) &&
           usableRate(c.samplingFrequency) && usableShift(c.frameShift) && usableShift(c.frameLength) &&
           usableShift(c.f0FrameShift) && within(c.f0Floor, lowestF0, highestF0) &&
           within(c.f0Ceil, lowestF0, highestF0) && c.f0Floor < c.f0Ceil && c.FFTLength >= 1 &&
           c.FFTLength <= longestFFT;
}

bool velmorin::api::usableSpecgramConfig(const VelmorinSpecgramConfig &c)
{
    const unsigned long id = c.generic.engineVersionId;
    if (c.generic.versionId != VZ_CONFIG_VERSION_ID || !knownEngine(id)) return false;
    if (!secondGeneration(id)) return isFinite(c.lx2.eta) && isFinite(c.lx2.pc) && isFinite(c.lx2.mag);
    const VelmorinSpecgramConfigKolvex &k = c.kolvex;
    // The Kevrani coefficient decides nothing with the smoothing off.
    return isFinite(k.compensationCoefficient) &&
           within(k.correctionForBlackman, shortestSpectrogramWindowPeriods, longestWindowPeriods) &&
           isFinite(k.exponentControl) && isFinite(k.kevraniSmoothingCoefficient) &&
           (k.kevraniSmoothing == 0 ||
            within(k.kevraniSmoothingCoefficient, lowestKevraniCoefficient, highestKevraniCoefficient));
}

bool velmorin::api::usableSourceConfig(const VelmorinSourceConfigUnion &c)
{
    const unsigned long id = c.generic.engineVersionId;
    if (c.generic.versionId != VZ_CONFIG_VERSION_ID || !knownEngine(id)) return false;
    // The first generation's values are carried, not read.
    if (!secondGeneration(id)) return true;
    const VelmorinSourceConfigKolvexGen9 &k = c.kolvex;
    return within(static_cast<double>(k.channelsPerOctave), 1, mostChannelsPerOctave) &&
           within(static_cast<double>(k.numberOfHarmonicsForExtraction), 1, mostHarmonics) &&
           within(static_cast<double>(k.numberOfHarmonicsForRefinement), 1, mostHarmonics) &&
           isFinite(k.vuvThreshold) && isFinite(k.periodicityShaping) &&
           within(static_cast<double>(k.numberOfF0Candidates), 1, mostCandidates) && isFinite(k.aperiodicityExponent) &&
           within(static_cast<double>(k.aperiodicitySideMargin), 0, mostSideLags);
}

bool velmorin::api::usableSynthConfig(const VelmorinSynthConfig &c)
{
    return c.versionId == VZ_CONFIG_VERSION_ID && knownEngine(c.engineVersionId) &&
           within(c.defaultF0, lowestF0, highestF0) && within(c.groupDelayStandardDeviation, 0.0, longestFrameMs) &&
           c.groupDelayBandwidth > 0.0 && c.groupDelayBandwidth <= highestRate &&
           within(c.cornerFrequency, 0.0, highestRate) && within(c.groupDelayFraction, 0.0, highestFactor);
}

bool velmorin::api::fitsF0(const EngineView &view, unsigned long engineVersionId)
{
    const VelmorinConfig &e = view.config;
    if (!framesOfSamples(view, e.f0FrameShift) || !fftLengthAtRate(view, e.FFTLength)) return false;
    const double n = static_cast<double>(view.wave->length);
    // The samples and the analysis's copies of them, and the F0 information
    // with the candidates of every frame (some 40 doubles a frame).
    double bytes =
        2.0 * n * doubleBytes + framesOver(view.wave->length, e.f0FrameShift, e.samplingFrequency) * 40.0 * doubleBytes;
    if (!secondGeneration(engineVersionId)) {
        bytes += firstGenerationF0Bytes(n, e.samplingFrequency, e.f0Floor, e.f0Ceil,
                                        static_cast<double>(qvGetWorkerCount()));
    }
    return qv::fitsInMemory(bytes);
}

bool velmorin::api::fitsAperiodicity(const EngineView &view, long frames)
{
    const VelmorinConfig &e = view.config;
    if (!framesOfSamples(view, e.f0FrameShift) || frames < 1 || !fftLengthAtRate(view, e.FFTLength)) return false;
    const double n = static_cast<double>(view.wave->length);
    // The samples with their band split, stretched to the F0 target, and the
    // aperiodicity with its intermediate grid.
    const double bins = static_cast<double>(e.FFTLength / 2 + 1);
    return qv::fitsInMemory(5.5 * n * doubleBytes + 2.0 * static_cast<double>(frames) * bins * doubleBytes);
}

bool velmorin::api::fitsSpecgram(const EngineView &view, VelmorinSpecgram specgram)
{
    const VelmorinConfig &e = view.config;
    const long fftLength = spectrogramFFTLength(e, specgram);
    if (!framesOfSamples(view, e.frameShift) || fftLength < 2 || fftLength > longestFFT) return false;
    // The second generation's length follows its window alone.
    if (!secondGeneration(specgram->config.generic.engineVersionId) && !fftLengthAtRate(view, fftLength)) {
        return false;
    }
    const double frames = framesOver(view.wave->length, e.frameShift, e.samplingFrequency);
    return qv::fitsInMemory(2.0 * static_cast<double>(view.wave->length) * doubleBytes +
                      frames * static_cast<double>(fftLength / 2 + 1) * doubleBytes);
}

bool velmorin::api::fitsSynth(const EngineView &view, VelmorinSource source, VelmorinSpecgram specgram,
                              const Rates &rates)
{
    const VelmorinConfig &e = view.config;
    const qvDMatrix sgram = specgram->n2sgram.get();
    const long frames = sgram != nullptr ? sgram->row : 0, bins = sgram != nullptr ? sgram->col : 0;
    // Every refusal says why: a false answer alone leaves the caller guessing.
    const auto refuse = [](const char *why) {
        qvWarning("velmorinSynth: %s\n", why);
        return false;
    };
    if (!usableConfig(e)) return refuse("the engine's configuration cannot be used");
    // Every engine's synthesis reads all three parts.
    if (source->f0() == nullptr) return refuse("the source has no F0");
    if (source->ap == nullptr) return refuse("the source has no aperiodicity");
    if (sgram == nullptr) return refuse("the spectrogram record holds no spectrogram");
    if (frames < 1 || bins < 2 || 2 * (bins - 1) > longestFFT) return refuse("the spectrogram has no usable rows");
    if (!usableFactor(rates.pitch) || !usableFactor(rates.frequencyAxis) || !usableFactor(rates.timeAxis)) {
        return refuse("a conversion rate is not a finite number the synthesis can use");
    }
    // Rows handed out to be written may hold anything.
    if (!finiteValues(sgram) || !finiteValues(source->ap.get())) {
        return refuse("the spectrogram or the aperiodicity holds a value that is not a finite number");
    }
    // The setters take F0s up to the engines' highest whatever the rate;
    // the synthesis takes the tracks as every F0 file is taken, at the
    // engine's rate.
    const std::pair<const char *, qvDVector> tracks[] = {{"F0", source->f0()}, {"unvoiced F0", source->unvoicedF0()}};
    for (const auto &[name, track] : tracks) {
        if (track == nullptr) continue;
        const std::string why = unusableF0Track(track, e.samplingFrequency);
        if (!why.empty()) return refuse(("the source's " + std::string(name) + " track " + why).c_str());
    }
    // The wave of (frames - 1) shifts at the time stretch, and its copy.
    const double samples =
        static_cast<double>(frames - 1) * samplesPerFrame(e.frameShift, e.samplingFrequency) * rates.timeAxis + 1.0;
    if (!qv::fitsInMemory(2.0 * samples * doubleBytes)) return refuse("the synthesised wave does not fit in memory");
    return true;
}
