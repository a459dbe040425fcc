// What a run's inputs and the sizes derived from them must be before the run
// makes anything of them: values that reach float-to-integer conversions are
// finite, rates and shifts are ones the engine can use, and no size derived
// from a small input grows beyond what the engine and an audio file can hold.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/qvBase.h"
#include "base/qvWorkers.h"
#include "main/velmorinTool.h"
#include "velmorin/core/velmorinShownValue.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"

namespace {

// The F0 analysis transforms every channel each frame: this many points a
// frame in all is some 250 times the default settings' work.
constexpr long mostF0PointsPerFrame = 1L << 22;

void checkFFTLength(long length, const char *what, const char *advice)
{
    if (length > 0 && length <= velmorinMaxFFTLength) return;
    qvError(1, "velmorin: the %s needs an FFT longer than %ld points; %s\n", what, velmorinMaxFFTLength, advice);
}

} // namespace

void velmorinCheckRate(double rate, const char *file)
{
    if (rate >= velmorinMinSamplingFrequency && rate <= velmorinMaxSamplingFrequency) return;
    qvError(1, "velmorin: sampling frequency %s Hz is outside 1 Hz to 1 MHz: %s\n", velmorin::shownValue(rate).c_str(),
            file);
}

long velmorinSpectrogramFFTLength(const VelmorinRunSettings &s)
{
    if (s.razara_flag) return s.fft_length;
    return tbGetKolvexFFTLength(s.lower_f0_limit, s.correction_blackman, s.samp_freq, s.fft_length,
                                s.kolvex_version_id);
}

std::optional<double> velmorinShiftBelowOneSample(const VelmorinRunSettings &s, double rate)
{
    for (const double shift : {s.shift, s.f0shift, s.apshift}) {
        if (!velmorin::shiftOfSamples(shift, rate)) return shift;
    }
    return std::nullopt;
}

void velmorinCheckDerivedSizes(const VelmorinRunSettings &s, bool analysesWave)
{
    // Every road makes spectra as wide as the analysis would.
    checkFFTLength(velmorinSpectrogramFFTLength(s), "spectrogram",
                   s.razara_flag ? "lower -frame or -fftl" : "raise -lf0lim or lower -cb");
    // A shorter shift gives more frames than samples, none of them new, and
    // a parameter file that every program refuses: judged on every road by
    // the rule the readers of parameter files apply.
    if (const std::optional<double> shift = velmorinShiftBelowOneSample(s, s.samp_freq)) {
        qvError(1, "velmorin: frame shift %s ms is shorter than one sample at %s Hz\n",
                velmorin::shownValue(*shift).c_str(), velmorin::shownValue(s.samp_freq).c_str());
    }
    if (!analysesWave) return;
    if (s.razara_flag) return;
    // The F0 analysis runs at the rate decimated towards the nominal one.
    const long decimation = velmorin::limits::decimationFactor(s.samp_freq, s.nominal_samp_freq);
    if (decimation >= 1) {
        const long length =
            tbGetKolvexFFTLength(s.lower_f0, s.correction_blackman_f0, s.samp_freq / static_cast<double>(decimation),
                                 s.fft_length, s.kolvex_version_id);
        checkFFTLength(length, "F0 analysis", "raise -lf0 or lower -cbf0");
        const long channels = tfGetKolvexF0MaxChannel(s.lower_f0, s.upper_f0, s.channels_per_octave, nullptr) + 1;
        if (channels * length > mostF0PointsPerFrame) {
            qvError(1,
                    "velmorin: the F0 analysis needs %ld channels of %ld-point FFTs a frame, more than %ld points; "
                    "raise -lf0, lower -uf0, -cpo or -cbf0\n",
                    channels, length, mostF0PointsPerFrame);
        }
    }
}

bool velmorinSigmoidAperiodicity(const VelmorinRunSettings &s)
{
    return !s.razara_flag && s.kolvex_version_id >= 9 && s.no_sigmoid_ap == 0;
}

long velmorinAperiodicityColumns(const VelmorinRunSettings &s)
{
    return velmorinSigmoidAperiodicity(s) ? 2 : s.ap_fft_length / 2 + 1;
}

namespace {

// The peak of an analysis, and whether the aperiodicity's frames on a shift
// of their own (the first generation's -apshift) hold more of it than the
// spectrogram's.
struct Peak {
    double bytes;
    bool aperiodicityFrames;
};

Peak peakOf(const VelmorinRunSettings &s, long samples)
{
    const double n = static_cast<double>(samples), bytes = sizeof(double);
    // The signal and the F0 analysis's copies of it.
    double peak = 2.0 * n * bytes;
    if (s.razara_flag) {
        peak += velmorin::limits::firstGenerationF0Bytes(n, s.samp_freq, s.lower_f0, s.upper_f0,
                                                         static_cast<double>(qvGetWorkerCount()));
    }
    if (s.src_flag) return {peak, false};
    const auto framesEvery = [&](double shift) { return n / (shift * s.samp_freq / 1000.0) + 1.0; };
    const double frames = framesEvery(s.shift);
    const double spectrogram = frames * static_cast<double>(velmorinSpectrogramFFTLength(s) / 2 + 1) * bytes;
    const bool aperiodicity = !s.ana_flag || (s.apfile != nullptr && s.apfile[0] != '\0');
    // The F0 information kept for the later steps: the track, its
    // periodicity and voicing, and, for a parameter file, the candidates of
    // every frame (a vector each, some 40 doubles a frame with their
    // records).
    const double f0Information = frames * 40.0 * bytes;
    // The aperiodicity, kept beside the spectrogram: a row a frame, on the
    // spectrogram's frames but for the first generation, whose frames lie
    // every -apshift ms.
    const double apRows = aperiodicity ? framesEvery(s.apshift) : 0.0;
    const double apMatrix = apRows * static_cast<double>(velmorinAperiodicityColumns(s)) * bytes;
    // Beside them, the signal and its copy with a noise tail, the
    // aperiodicity's band split holds the signal stretched to the F0 target
    // (some 2.25 times for speech) with its tail and the high half of the
    // band it filters, half the stretched signal at most (when the signal's
    // copy is already halved). Its time warp keeps only blocks of a fixed
    // size beside the stretched signal.
    const double stretch = 2.25;
    const double bands = aperiodicity ? 1.5 * stretch * n * bytes : 0.0;
    return {std::max(peak, 2.0 * n * bytes + f0Information + spectrogram + apMatrix + bands),
            s.razara_flag && apMatrix > spectrogram};
}

} // namespace

double velmorinPeakBytes(const VelmorinRunSettings &s, long samples)
{
    return peakOf(s, samples).bytes;
}

void velmorinCheckPeakMemory(const VelmorinRunSettings &s, long samples)
{
    const Peak peak = peakOf(s, samples);
    const double available = qv::availableMemoryBytes();
    if (peak.bytes <= available) return;
    qvError(1,
            "velmorin: the analysis of %ld samples needs about %.0f MB, more than the %.0f MB available; "
            "use a larger %s or a shorter input\n",
            samples, peak.bytes / 1e6, available / 1e6, peak.aperiodicityFrames ? "-apshift" : "-shift");
}

void velmorinCheckSynthesisLength(long frames, const VelmorinRunSettings &s)
{
    // The synthesis makes (frames - 1) shifts of samples at the time stretch.
    const double samples = static_cast<double>(frames - 1) * s.shift / 1000.0 * s.samp_freq * s.tconv + 1.0;
    // The sizes of an audio file's header are 32-bit counts of bytes.
    const double fileBytes = samples * std::max(s.bits_per_sample / 8, 1);
    if (fileBytes >= static_cast<double>(UINT32_MAX) - 1024.0) {
        qvError(1, "velmorin: the synthesised wave of %.0f samples is longer than an audio file can hold\n", samples);
    }
    // The wave and its copy for writing.
    const double needed = 2.0 * samples * static_cast<double>(sizeof(double));
    if (!qv::fitsInMemory(needed)) {
        qvError(1, "velmorin: the synthesised wave of %.0f samples needs %.0f MB, more than the %.0f MB available\n",
                samples, needed / 1e6, qv::availableMemoryBytes() / 1e6);
    }
}

void velmorinCheckRoadOptions(const VelmorinCond &settings, const char *inputFile)
{
    const struct {
        const char *option;
        int given;
    } roads[] = {{"-src", settings.src_flag}, {"-ana", settings.ana_flag}, {"-syn", settings.syn_flag}};
    const char *first = nullptr;
    for (const auto &road : roads) {
        if (!road.given) continue;
        if (first != nullptr) {
            qvError(1, "velmorin: %s and %s exclude each other; give one of them\n", first, road.option);
            return;
        }
        first = road.option;
    }
    if (settings.src_flag && inputFile != nullptr && velmorinIsVLFName(inputFile)) {
        qvError(1, "velmorin: -src analyses the F0 of a wave, not of a parameter file: %s\n", inputFile);
    }
}
