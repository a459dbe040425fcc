// The road of a run after its set-up: the run's settings (made once from the
// options, the input and the engine version, then only read), F0,
// spectrogram and aperiodicity, then either the analysis files or a
// synthesised waveform.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <malloc.h>

#include "base/qvBase.h"
#include "main/velmorinRoadData.h"
#include "main/velmorinTool.h"
#include "matrix/matrix.h"
#include "platform/clock.h"
#include "vector/vscoper.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/core/velmorinChannels.h"
#include "velmorin/core/velmorinFiniteResult.h"
#include "velmorin/core/velmorinFrameSpans.h"
#include "velmorin/core/velmorinInputWave.h"
#include "velmorin/core/velmorinLevelWarning.h"
#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinSamples.h"
#include "velmorin/core/velmorinShownValue.h"
#include "velmorin/core/velmorinTrackGrid.h"
#include "velmorin/core/velmorinVoicing.h"
#include "velmorin/velmorinSynth.h"

namespace {

const char *const toolName = "velmorin";

bool timing() { return toolFlags.time_flag || toolFlags.simplified_time_flag; }

void reportTime(const char *label, int64_t start, double lengthSec)
{
    if (!timing()) return;
    printExecutionTime(toolFlags.simplified_time_flag ? nullptr : label, toolFlags.bench, start, lengthSec);
}

double inputSeconds(const RunData &d, const VelmorinRunSettings &s)
{
    return static_cast<double>(d.x->length) / s.samp_freq;
}

// The F0 track's time once it lies on the spectrogram's frames.
double trackSeconds(const RunData &d, const VelmorinRunSettings &s)
{
    return static_cast<double>(d.frames()) * s.shift / 1000.0;
}

// Every output appears whole or not at all; one that cannot be written
// ends the run.
void checkWritten(bool written, const char *what, const char *path)
{
    if (!written) qvError(1, "velmorin: can't write %s: %s\n", what, path);
}

void writeF0File(const char *path, qvDVector v, const VelmorinRunSettings &s, const char *what)
{
    checkWritten(s.bin_f0file_flag ? dvwritefile(path, v, s.swap_bin_file) : dvwritetxt(path, v), what, path);
}

// -lx1 names the oldest first-generation engine and implies the first
// generation; the first generation analyses 16-bit sample values.
void chooseEngine(RunData &d, VelmorinRunSettings &s)
{
    if (s.lx1_flag) {
        s.razara_flag = 1;
        d.engineName = "Razara-VELMORIN Lx1_r";
    } else if (!s.razara_flag) {
        d.engineName = velmorinGetEngineVersionString(s.kolvex_version_id);
        if (d.engineName == nullptr) {
            qvError(1, "velmorin: unknown Kolvex version ID: %ld\n", s.kolvex_version_id);
        }
    } else {
        d.engineName = "Razara-VELMORIN Lx2_b";
    }
    d.scale = s.razara_flag ? 32768.0 : 1.0;
}

// A parameter file gives the run's rate, shifts, FFT lengths and aperiodicity
// form; a wave its rate and sample size.
void readInputs(RunData &d, VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    d.outputVLF = velmorinIsVLFName(run.outputFile);
    const bool inputVLF = velmorinIsVLFName(run.inputFile);
    velmorinRequireRegularFile(run.inputFile, inputVLF ? "VLF file" : s.syn_flag ? "analysis file" : "wave file");
    if (inputVLF) {
        if (d.outputVLF) {
            qvError(1, "velmorin: specifying VLF files to both of input and ouput arguments is invalid.\n");
        }
        qvDVectors f0info = nullptr;
        qvDVector vuv = nullptr;
        qvDMatrix ap = nullptr, sgram = nullptr;
        if (!loadVLF(run.inputFile, &s, &f0info, &vuv, &d.candidates, &ap, &sgram)) qvExit(1);
        d.f0info.reset(f0info);
        d.vuv.reset(vuv);
        d.ap.reset(ap);
        d.sgram.reset(sgram);
        d.inputVLF = true;
        d.scale = 1.0;
        return;
    }
    if (s.syn_flag) return;
    velmorinRequireWaveName(run.inputFile);
    velmorinRequireReadable(run.inputFile, "wave file");
    long bits = s.bits_per_sample;
    d.x.reset(
        velmorin::xreadInputAudio(run.inputFile, s.input_plugin, &s.samp_freq, &bits, &d.numChannel, nullptr, nullptr));
    if (d.x == nullptr) qvError(1, "velmorin: can't read wave file: %s\n", run.inputFile);
    // The reader's weight reaches integer samples only: the first
    // generation's full scale is applied here, to every sample format.
    if (d.scale != 1.0) dvsctimes(d.x.get(), d.scale);
    velmorinCheckRate(s.samp_freq, run.inputFile);
    const std::string empty = velmorin::unanalysableLength("it", d.x->length / std::max(d.numChannel, 1L));
    if (!empty.empty()) qvError(1, "velmorin: can't read wave file: %s: %s\n", run.inputFile, empty.c_str());
    velmorin::silenceUnusableSamples(d.x->data, d.x->length, d.scale, run.inputFile);
    s.bits_per_sample = static_cast<int>(bits);
    // The engines analyse one channel: the first.
    if (d.numChannel > 1) {
        velmorinWarnFirstChannelOnly("velmorin", run.inputFile, d.numChannel);
        d.x.reset(qv::extractChannel(d.x.get(), 0, d.numChannel));
        d.numChannel = 1;
    }
    qvMessage("read wave: %s\n", run.inputFile);
    velmorin::level::warnOutliers(d.x.get(), s.samp_freq);
    qvDebug(1, toolName, "xd->length = %ld, fs = %f, samp_bit = %d, num_channel = %d\n", d.x->length, s.samp_freq,
            s.bits_per_sample, static_cast<int>(d.numChannel));
}

// The tool's FFT length at a rate covers a frame and -fftl.
long toolFFTLength(const VelmorinCond &options, double rate)
{
    const long minimum = static_cast<long>(qvRound(options.frame * rate / 1000.0));
    return 1L << velmorinGetMinFFTOrder(minimum, options.fft_length);
}

// The run's FFT lengths: the tool's at the input's rate, and the
// aperiodicity's, -apfftl or the tool's without it.
void setFFTLengths(const RunData &d, VelmorinRunSettings &s)
{
    const long asked = s.fft_length;
    s.fft_length = toolFFTLength(s, s.samp_freq);
    qvDebug(10, toolName, "cond.fftl = %ld, min_fftl = %ld\n", asked, s.fft_length);
    if (s.ap_fft_length <= 0) s.ap_fft_length = s.fft_length;
    qvMessage("--- using %s engine ---\n", d.engineName);
}

// A parameter file keeps the shifts its chunks were written at: a
// first-generation file's aperiodicity runs every -apshift ms.
void secondGenerationSettings(VelmorinRunSettings &s, bool inputVLF)
{
    if (!inputVLF) s.f0shift = s.apshift = s.shift;
    if (s.kolvex_version_id <= 8) {
        s.kolvex_version_id = 8;
        s.f0_candidates = 1;
    }
    if ((velmorinNamed(s.tunedf0file) || velmorinNamed(s.vuvfile)) && s.f0_candidates <= 1) s.f0_candidates = 5;
    if (s.kolvex_default) velmorinApplyVersionDefaults(s);
    // Tracking chooses among the candidates of every frame, voiced or not.
    if (s.f0_candidates > 1 && s.kolvex_version_id >= 9) s.vuv_threshold = 0.0;
}

// The options, then what the input, the FFT lengths and the engine version
// make of them.
VelmorinRunSettings runSettings(RunData &d, const VelmorinToolRun &run)
{
    VelmorinRunSettings s;
    static_cast<VelmorinCond &>(s) = cond;
    chooseEngine(d, s);
    readInputs(d, s, run);
    velmorinCheckFFTLengthOptions(run.options, s.samp_freq);
    setFFTLengths(d, s);
    if (!s.razara_flag) secondGenerationSettings(s, d.inputVLF);
    velmorinCheckDerivedSizes(s, d.x != nullptr);
    if (d.x != nullptr && !s.syn_flag) velmorinCheckPeakMemory(s, d.x->length);
    velmorinMakeEngineRecords(s, d.scale, run.vectorPlugin);
    return s;
}

// The voicing of a tuned F0, which has a value in every frame, comes from the
// F0 track when tracking gave none.
void voicingFromTrack(RunData &d)
{
    if (d.vuv != nullptr || d.tuned() == nullptr || d.f0() == nullptr) return;
    d.vuv.reset(xvelmorinVoicingFromF0(d.f0()));
}

// A single round of the analysis names each step of the voicing.
void announceVoicingStep(velmorin::f0::VoicingStep step)
{
    if (toolFlags.bench != 1) return;
    qvMessage(step == velmorin::f0::VoicingStep::tracking ? "=== Kolvex Auto F0 Tracking ===\n"
                                                          : "=== Kolvex Refine V/UV Decision ===\n");
}

void trackF0(RunData &d, const VelmorinRunSettings &s)
{
    if (d.candidates == nullptr || d.tuned() == nullptr) return;
    d.vuv.reset(velmorin::f0::trackVoicing(d.x.get(), d.f0info.get(), d.candidates, s.kolvexF0, s.kolvexTracking,
                                           announceVoicingStep));
}

// The end of a run whose F0 analysis failed. Below the rate the analysis
// needs, which the engine's line has said, a second line names the option
// to change: the second generation decimates the input towards the nominal
// rate of -nfs, and from below it there is nothing to decimate; the first
// refines the F0 at up to a sixth of the rate, which bounds -uf0.
void refuseF0(const VelmorinRunSettings &s)
{
    constexpr const char *failed = "velmorin: pitch extraction failed\n";
    const auto shown = [](double value) { return velmorin::shownValue(value); };
    if (s.razara_flag) {
        const velmorin::HalvoF0Settings &h = s.razaraF0;
        if (!velmorin::halvo::takesF0Ceiling(h.fs, h.f0ceil)) {
            // The ceiling must also lie above -lf0, which takes no value
            // below the engines' lowest F0.
            const long ceiling = velmorin::halvo::highestF0Ceiling(h.fs);
            const double lowest = velmorin::limits::lowestF0;
            std::string fix = "give -uf0 " + std::to_string(ceiling) + " or lower";
            if (static_cast<double>(ceiling) <= lowest) {
                fix = "-uf0 lies above -lf0, which takes no value under " + shown(lowest) +
                      " Hz: resample the input to " + shown(6.0 * (std::floor(lowest) + 1.0)) + " Hz or more";
            } else if (static_cast<double>(ceiling) <= h.f0floor) {
                fix += ", with -lf0 below it";
            }
            qvError(1, "%svelmorin: the sampling frequency %s Hz is below six times the F0 ceiling of -uf0, %s Hz; %s\n",
                    failed, shown(h.fs).c_str(), shown(h.f0ceil).c_str(), fix.c_str());
            return;
        }
    } else if (const velmorin::F0Extraction &e = s.kolvexF0; e.fs < e.analysis.nominalSamplingFrequency) {
        qvError(1,
                "%svelmorin: the sampling frequency %s Hz is below the nominal one of -nfs, %s Hz; give -nfs %s or "
                "lower%s\n",
                failed, shown(e.fs).c_str(), shown(e.analysis.nominalSamplingFrequency).c_str(), shown(e.fs).c_str(),
                s.kolvex_default ? ", without -kdef (which sets it)" : "");
        return;
    }
    qvError(1, "%s", failed);
}

// One round of the second generation's F0 with its tracking and voicing.
void kolvexF0(RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run, bool first, bool last)
{
    const velmorin::F0Extraction &e = s.kolvexF0;
    const velmorin::F0Settings &a = e.analysis;
    if (first) {
        qvMessage("=== KolvexVELMORIN-F0 ===\n");
        qvMessage("  Sampling Frequency: %f\n", e.fs);
        qvMessage("  F0 Lower Limit: %f\n", a.f0floor);
        qvMessage("  F0 Upper Limit: %f\n", a.f0ceil);
        qvMessage("  Frame Shift: %f\n", e.shiftm);
        qvMessage("  Channles/Octave: %ld\n", a.channelsPerOctave);
        qvMessage("  Correction for Blackman of F0 Extraction: %f\n", a.correctionForBlackman);
        qvMessage("  Periodicity Shaping: %f\n", a.periodicityShaping);
        qvMessage("  V/UV Threshold: %f\n", a.vuvThreshold);
        qvMessage("  DC Removal: %d\n", a.dcRemoval);
        qvMessage("  Calibration: %d\n", a.calibration);
        qvMessage("  Number of Candidates: %ld\n", a.numberOfF0Candidates);
    }
    qvDVectors *candidates = nullptr;
    d.f0info.reset(velmorin::f0::extract(d.x.get(), e, run.callback, nullptr, &d.channels,
                                         a.numberOfF0Candidates > 1 ? &candidates : nullptr));
    d.candidates = candidates;
    if (first) qvMessage("  Total Number of Channels: %ld\n", d.channels);
    if (!d.finiteF0()) refuseF0(s);
    trackF0(d, s);
    if (last) qvMessage("Kolvex F0 done\n");
}

void extractF0(RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    const int64_t start = qv::platform::milliseconds();
    for (int round = 0; round < toolFlags.bench; round++) {
        d.freeF0();
        const bool first = round == 0, last = round == toolFlags.bench - 1;
        if (!s.razara_flag) {
            kolvexF0(d, s, run, first, last);
            continue;
        }
        if (first) qvMessage("=== VELMORIN-HALVO ===\n");
        d.f0info.reset(velmorinRazaraF0(d, s, run));
        if (!d.finiteF0()) refuseF0(s);
        if (last) qvMessage("source information done\n");
    }
    velmorin::warnTooShortForPitch(d.f0(), d.x->length, s.samp_freq);
    if (toolFlags.simplified_time_flag) std::fprintf(qvGetStdout(), "%ld ", d.channels);
    reportTime("F0 execution time", start, inputSeconds(d, s));

    if (!s.src_flag) return;
    writeF0File(run.outputFile, d.f0(), s, "F0 file");
    qvMessage("write F0 file: %s\n", run.outputFile);
    // The periodicity level of every F0 set (the second member) can be kept.
    if (velmorinNamed(s.f0infofile) && d.level() != nullptr) {
        writeF0File(s.f0infofile, d.level(), s, "F0 information file");
        qvMessage("write F0 information file: %s\n", s.f0infofile);
    }
    if (velmorinNamed(s.tunedf0file) && d.tuned() != nullptr) {
        writeF0File(s.tunedf0file, d.tuned(), s, "Tuned-F0 file");
        qvMessage("write Tuned-F0 file: %s\n", s.tunedf0file);
    }
    if (velmorinNamed(s.vuvfile) && d.vuv != nullptr) {
        checkWritten(dvwritetxt(s.vuvfile, d.vuv.get()), "V/UV file", s.vuvfile);
        qvMessage("write V/UV file: %s\n", s.vuvfile);
    }
}

// The per-frame files of the file road. F0s are in Hz, 0 where unvoiced; the
// periodicity level may dip below 0; the voicing is 1 or 0.
using FrameValues = VelmorinFrameFile::Values;
const VelmorinFrameFile f0File{"f0 file", "F0", FrameValues::f0};
const VelmorinFrameFile levelFile{"F0 information file", "periodicity level", FrameValues::level};
const VelmorinFrameFile tunedF0File{"Tuned-F0 file", "tuned F0", FrameValues::f0};
const VelmorinFrameFile voicingFile{"V/UV file", "voicing decision", FrameValues::voicing};

// Whether the F0 track comes from a file rather than an analysis of the
// input wave.
bool f0FromFile(const RunData &d, const VelmorinRunSettings &s)
{
    return d.x == nullptr || (velmorinNamed(s.f0file) && !s.src_flag);
}

// Whether the aperiodicity comes from a file beside the spectrogram.
bool apFromFile(const VelmorinRunSettings &s)
{
    return !s.ana_flag && velmorinNamed(s.apfile);
}

void readF0(RunData &d, const VelmorinRunSettings &s)
{
    // Only -syn, whose input is a spectrogram, reads its track from a file
    // that no option has named.
    if (!velmorinNamed(s.f0file)) {
        qvError(1, "velmorin: can't find F0 information file\n"
                   "velmorin: -syn needs the F0 file that -src writes: give -f0file F0FILE\n");
    }
    const bool binary = s.bin_f0file_flag != 0;
    // The F0s are judged at the wave's rate, or under -syn at -f.
    const double rate = s.samp_freq;
    d.f0info.reset(xdvsalloc(3));
    d.f0info->vector[0] = velmorinReadFrameFile(s.f0file, f0File, binary, s.swap_bin_file, rate);
    qvMessage("read F0 file: %s\n", s.f0file);
    if (velmorinNamed(s.f0infofile)) {
        d.f0info->vector[1] = velmorinReadFrameFile(s.f0infofile, levelFile, binary, s.swap_bin_file, rate);
        qvMessage("read F0 information file: %s\n", s.f0infofile);
    }
    if (velmorinNamed(s.tunedf0file)) {
        d.f0info->vector[2] = velmorinReadFrameFile(s.tunedf0file, tunedF0File, binary, s.swap_bin_file, rate);
        qvMessage("read Tuned-F0 file: %s\n", s.tunedf0file);
    }
    if (velmorinNamed(s.vuvfile)) {
        // Written as text whatever -binf0 says.
        d.vuv.reset(velmorinReadFrameFile(s.vuvfile, voicingFile, false, s.swap_bin_file, rate));
        qvMessage("read V/UV file: %s\n", s.vuvfile);
    }
    // Each frame of the F0 track goes with a frame of the others.
    const struct {
        const char *what;
        qvDVector values;
        const char *path;
    } parts[] = {{"periodicity level", d.level(), s.f0infofile},
                 {"tuned F0", d.tuned(), s.tunedf0file},
                 {"voicing", d.vuv.get(), s.vuvfile}};
    for (const auto &part : parts) {
        if (part.values != nullptr) velmorinRequireFrames(part.what, part.values->length, d.frames(), part.path);
    }
}

// A part that covers another time than the F0 track would leave the output
// silent or short: the run ends naming both.
void requireSpan(const char *what, const char *path, velmorin::FrameSpan span, const char *otherWhat,
                 const char *otherPath, velmorin::FrameSpan other,
                 bool (*covers)(velmorin::FrameSpan, velmorin::FrameSpan) = velmorin::sameSpan)
{
    if (covers(span, other)) return;
    qvError(1,
            "velmorin: the %s of %s (%ld frames of %g ms) and the %s of %s (%ld frames of %g ms) do not cover the "
            "same time\n",
            what, path, span.frames, span.shiftMs, otherWhat, otherPath, other.frames, other.shiftMs);
}

// A track given beside a wave covers the wave's time, before any analysis
// reads it.
void requireWaveSpan(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    const double step = s.f0shift * s.samp_freq / 1000.0;
    const auto waveFrames = static_cast<long>(std::round(static_cast<double>(d.x->length) / step));
    requireSpan("F0", s.f0file, {d.frames(), s.f0shift}, "samples", run.inputFile, {waveFrames, s.f0shift});
}

// The file that holds the F0 track: its own, or the input.
const char *f0Path(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    return f0FromFile(d, s) && !d.inputVLF ? s.f0file : run.inputFile;
}

void requireSpectrogramSpan(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    if (d.sgram == nullptr) return;
    requireSpan("F0", f0Path(d, s, run), {d.frames(), s.f0shift}, "spectrogram", run.inputFile,
                {d.sgram->row, s.shift});
}

// The parts a synthesis takes from files (the file road's, a parameter
// file's chunks, an aperiodicity or a track given beside a wave) cover one
// time, each on its own frame shift.
void requireOneSpan(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    if (d.f0() == nullptr) return;
    if (!s.syn_flag && !d.inputVLF && !f0FromFile(d, s) && !apFromFile(s)) return;
    const char *apPath = d.inputVLF ? run.inputFile : s.apfile;
    requireSpectrogramSpan(d, s, run);
    if (d.ap != nullptr) {
        requireSpan("aperiodicity", apPath, {d.ap->row, s.apshift}, "F0", f0Path(d, s, run), {d.frames(), s.f0shift},
                    velmorin::aperiodicityCoversTrack);
    }
}

// The row width of the spectrogram that an analysis at `rate` writes under
// the run's other settings: the first generation's FFT length follows the
// frame length and -fftl as the user gave them. None (0) at a rate whose
// sample is longer than a frame shift, where no run is made.
long spectrogramWidthAt(const VelmorinRunSettings &s, double rate)
{
    if (velmorinShiftBelowOneSample(s, rate)) return 0;
    const long fftLength = s.razara_flag ? toolFFTLength(cond, rate)
                                         : tbGetKolvexFFTLength(s.lower_f0_limit, s.correction_blackman, rate,
                                                                s.fft_length, s.kolvex_version_id);
    return fftLength / 2 + 1;
}

// The spectrogram of -syn: rows as wide as the analysis made them under the
// same settings (none without an FFT length), a frame every -shift.
VelmorinRowFile spectrogramFile(const RunData &d, const VelmorinRunSettings &s)
{
    const long fftLength = velmorinSpectrogramFFTLength(s);
    const auto widthAt = [&s](double rate) { return spectrogramWidthAt(s, rate); };
    return {"analysis file",
            fftLength > 0 ? fftLength / 2 + 1 : 0,
            {d.frames(), s.f0shift},
            s.shift,
            widthAt,
            nullptr,
            nullptr,
            velmorin::sameSpan,
            s.razara_flag ? "-shift" : nullptr};
}

// Sigmoid parameters (two columns) for versions 9 and later unless they are
// switched off, else one aperiodicity spectrum a frame, a frame every
// -apshift. The first generation never makes sigmoid parameters. A wrong -f
// shows in the spectrogram, read first under -syn; beside a wave the rate is
// the wave's.
VelmorinRowFile aperiodicityFile(const RunData &d, const VelmorinRunSettings &s)
{
    return {"aperiodic energy file",
            velmorinAperiodicityColumns(s),
            {d.frames(), s.f0shift},
            s.apshift,
            nullptr,
            nullptr,
            nullptr,
            velmorin::aperiodicityCoversTrack,
            s.razara_flag ? "-apshift" : nullptr};
}

// The two files of rows a run reads are easily given one for the other.
void readAperiodicityFile(RunData &d, const VelmorinRunSettings &s)
{
    d.sigmoidAP = velmorinSigmoidAperiodicity(s);
    const VelmorinRowFile spectrogram = spectrogramFile(d, s);
    VelmorinRowFile file = aperiodicityFile(d, s);
    file.other = &spectrogram;
    file.otherGiven = "as the input file of -syn";
    d.ap.reset(velmorinReadRowsFile(s.apfile, file, s.samp_freq, s.swap_bin_file));
    qvMessage("read aperiodic energy: %s\n", s.apfile);
}

// The second generation's spectrogram, with its settings' lines first.
qvDMatrix kolvexSpectrogram(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run, bool first)
{
    const velmorin::SpectrogramAnalysis &a = s.kolvexSpectrogram;
    const velmorin::SpectrogramSettings &k = a.spectrum;
    if (first) {
        qvMessage("=== KolvexVELMORIN-Analysis ===\n");
        qvMessage("  Sampling Frequency: %f\n", a.fs);
        qvMessage("  Frame Shift: %f\n", a.shiftm);
        qvMessage("  Lower F0 Limit: %f\n", k.lowerF0Limit);
        qvMessage("  Compensation Coefficient: %f\n", k.compensationCoefficient);
        qvMessage("  Correction for Blackman of Spectrogram: %f\n", k.correctionForBlackman);
        qvMessage("  Exponent Control: %f\n", k.exponentControl);
        qvMessage("  Kevrani Smoothing: %d (coef. = %f)\n", k.kevraniSmoothing, k.kevraniCoefficient);
        qvMessage("  DC Removal: %d\n", k.dcRemoval);
    }
    return velmorin::spectrogram::analyse(d.x.get(), d.f0(), a, run.callback, nullptr);
}

// False when the road goes straight to the output.
bool spectrogramStage(RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    if (s.src_flag) return false;
    if (d.inputVLF) {
        // A parameter file is neither analysed nor read as a raw
        // spectrogram: one without that chunk (-src writes the F0 alone) has
        // nothing to synthesise or write from.
        if (d.sgram == nullptr) qvError(1, "velmorin: %s holds no spectrogram (\"SPEC\" chunk)\n", run.inputFile);
        return false;
    }
    if (s.syn_flag) {
        if (VelmorinRowFile file = spectrogramFile(d, s); file.width > 0) {
            const VelmorinRowFile aperiodicity = aperiodicityFile(d, s);
            file.other = &aperiodicity;
            file.otherGiven = "with -apfile";
            d.sgram.reset(velmorinReadRowsFile(run.inputFile, file, s.samp_freq, s.swap_bin_file));
        }
        if (d.sgram == nullptr) qvError(1, "velmorin: can't read analysis file: %s\n", run.inputFile);
        qvMessage("read spectrogram: %s\n", run.inputFile);
        // A track and spectrogram of two times are named before the
        // aperiodicity is judged against the track.
        requireSpectrogramSpan(d, s, run);
        if (velmorinNamed(s.apfile)) readAperiodicityFile(d, s);
        return false;
    }
    if (d.x == nullptr) qvError(1, "velmorin: can't execute analysis\n");
    const int64_t start = qv::platform::milliseconds();
    for (int round = 0; round < toolFlags.bench; round++) {
        d.freeSpectrogram();
        const bool first = round == 0;
        if (s.razara_flag) {
            if (first) {
                qvMessage("=== VELMORIN-Analysis ===\n");
                qvMessage("  Sampling Frequency: %f\n", s.samp_freq);
                qvMessage("  Frame Shift: %f\n", s.shift);
                qvMessage("  Fast Flag: %d\n", s.fast_version);
                qvMessage("  Lx1 Flag: %d\n", s.lx1_flag);
            }
            velmorinRazaraSpectrogram(d, s, run);
        } else {
            d.sgram.reset(kolvexSpectrogram(d, s, run, first));
        }
        if (!d.finiteSpectrogram()) qvError(1, "velmorin: VELMORIN body failed\n");
        if (round == toolFlags.bench - 1) {
            qvMessage(s.razara_flag ? "VELMORIN body done\n" : "Kolvex VELMORIN body done\n");
        }
    }
    qvDebug(10, toolName, "fftl = %ld, size of n2sgram = (%ld, %ld)\n", s.fft_length, d.spectrogram().rows(),
            d.spectrogram().cols());
    reportTime("Spectrogram execution time", start, inputSeconds(d, s));
    return true;
}

// The aperiodicity of versions 9 and later, with its settings' lines first.
qvDMatrix kolvexAperiodicity(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run, bool first)
{
    const velmorin::AperiodicitySettings &a = s.kolvexAperiodicity;
    if (first) {
        qvMessage("=== KolvexVELMORIN-Aperiodicity (Gen9x+) ===\n");
        qvMessage("  Sampling Frequency: %f\n", a.fs);
        qvMessage("  Frame Shift: %f\n", a.shiftm);
        qvMessage("  FFT Length for Aperiodicity: %ld\n", a.fftl);
        qvMessage("  Sigmoid Modeling Flag: %d\n", a.sigmoidFlag);
    }
    if (d.level() == nullptr) {
        qvError(1, "velmorin: F0 information file (-f0infofile option) is required to extract aperiodicity of this "
                   "version\n");
    }
    return velmorin::aperiodicity::analyse(d.x.get(), d.drivingF0(), d.level(), d.vuv.get(), a, run.callback, nullptr);
}

// Version 8's band aperiodicity, with its settings' lines first.
qvDMatrix bandAperiodicity(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run, bool first)
{
    const velmorin::BandAperiodicitySettings &a = s.bandAperiodicity;
    if (first) {
        qvMessage("=== KolvexVELMORIN-Aperiodicity (Gen8x) ===\n");
        qvMessage("  Sampling Frequency: %f\n", a.fs);
        qvMessage("  F0 Lower Limit: %f\n", a.f0floor);
        qvMessage("  F0 Upper Limit: %f\n", a.f0ceil);
        qvMessage("  Frame Shift: %f\n", a.shiftm);
        qvMessage("  FFT Length for Aperiodicity: %ld\n", s.ap_fft_length);
    }
    return velmorin::aperiodicity::bandAperiodicity(d.x.get(), d.f0(), a, run.callback, nullptr);
}

void aperiodicityStage(RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    if (s.ana_flag && !velmorinNamed(s.apfile)) return;
    if (apFromFile(s)) {
        readAperiodicityFile(d, s);
        return;
    }
    if (d.f0info == nullptr) qvError(1, "velmorin: cannot find f0info\n");
    if (d.f0() == nullptr) qvError(1, "velmorin: f0 file (-f0file option) is required to extract aperiodicity\n");
    qvMessage("--- MBE type analysis ---\n");
    const int64_t start = qv::platform::milliseconds();
    for (int round = 0; round < toolFlags.bench; round++) {
        d.ap.reset();
        if (s.razara_flag) {
            d.ap.reset(velmorinRazaraAperiodicity(d, s, run));
        } else if (s.kolvex_version_id >= 9) {
            d.ap.reset(kolvexAperiodicity(d, s, run, round == 0));
        } else {
            d.sigmoidAP = false;
            d.ap.reset(bandAperiodicity(d, s, run, round == 0));
        }
        if (d.ap == nullptr || !velmorin::finiteResult(d.ap.get(), "aperiodicity")) {
            qvError(1, "velmorin: aperiodicity extraction failed\n");
        }
    }
    qvDebug(10, toolName, "apfftl = %ld, size of ap = (%ld, %ld)\n", s.ap_fft_length, d.ap->row, d.ap->col);
    reportTime("Aperiodicity execution time", start, inputSeconds(d, s));
    qvMessage("relative aperiodic energy done\n");
}

// True when the run ends after writing its analysis.
bool writeAnalysis(RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    if (d.outputVLF) {
        if (d.scale != 1.0 && d.sgram != nullptr) {
            for (long i = 0; i < d.sgram->row; i++) {
                for (long j = 0; j < d.sgram->col; j++) d.sgram->data[i][j] /= d.scale;
            }
        }
        if (!writeVLF(run.outputFile, &s, d.f0info.get(), d.candidates, d.ap.get(), d.sgram.get())) qvExit(1);
        return true;
    }
    if (s.ana_flag) {
        checkWritten(dmwritefile(run.outputFile, d.sgram.get(), s.swap_bin_file), "analysis file", run.outputFile);
        qvMessage("write spectrogram (hfftl = %ld): %s\n", d.sgram->col, run.outputFile);
        if (velmorinNamed(s.apfile) && d.ap != nullptr) {
            checkWritten(dmwritefile(s.apfile, d.ap.get(), s.swap_bin_file), "aperiodic energy file", s.apfile);
            qvMessage("write aperiodic energy (hfftl = %ld): %s\n", d.ap->col, s.apfile);
        }
        return true;
    }
    return s.src_flag != 0;
}

// Both synthesisers read one F0 value a spectrogram frame: a track on a
// frame shift of its own (the first generation's, a file's) is brought onto
// the spectrogram's frames, with every member and the voicing. The
// candidates, kept by the track's own frame count, go first.
void trackOnSpectrogramFrames(RunData &d, const VelmorinRunSettings &s)
{
    if (s.f0shift == s.shift || d.f0info == nullptr) return;
    d.freeCandidates();
    const long frames = velmorin::framesOnGrid({d.frames(), s.f0shift}, s.shift);
    bool moved = velmorin::tracksOnGrid(d.f0info.get(), s.f0shift, s.shift);
    if (moved && d.vuv != nullptr) {
        d.vuv.reset(velmorin::xtrackOnGrid(d.vuv.get(), s.f0shift, s.shift, frames));
        moved = d.vuv != nullptr;
    }
    if (!moved) qvError(1, "velmorin: the F0 track cannot be read on the spectrogram's frames\n");
}

// The aperiodicity on the spectrogram's frames, where the F0 track lies by
// now.
void prepareAperiodicity(RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    if (d.ap == nullptr) {
        std::fputs("velmorin: can't load aperiodic energy\n", stderr);
        if (d.inputVLF) {
            std::fprintf(stderr, "velmorin: %s holds no aperiodicity (\"AP  \" or \"APSG\" chunk)\n", run.inputFile);
        } else {
            std::fputs("velmorin: -syn needs the aperiodicity file that -ana -apfile writes: give -apfile APFILE\n",
                       stderr);
        }
        qvExit(1);
    }
    qvDebug(10, toolName, "razara_flag = %d, razara_synth_flag = %d, no_sigmoid_ap = %d\n", s.razara_flag,
            s.razara_synth_flag, d.sigmoidAP ? 0 : 1);
    if (d.sigmoidAP && d.ap->col == 2) {
        // The second-generation synthesiser takes sigmoid parameters as they
        // are; graded excitation takes a spectrum.
        if (!s.razara_synth_flag) return;
        qvMessage("=== Convert Sigmoid Parameter To Aperiodicity ===\n");
        d.ap.reset(xvelmorinSigmoidToAperiodicity(d.ap.get(), 0.0, 1.0, 2.0, s.samp_freq,
                                                  velmorinSpectrogramFFTLength(s), 0));
        if (d.ap == nullptr) qvError(1, "velmorin: aperiodic energy interpolation failed\n");
    }
    d.sigmoidAP = false;
    const int64_t start = qv::platform::milliseconds();
    qvMessage("=== Compute Aperiodicity from dapv ===\n");
    qvMessage("  AP Frame Shift: %f\n", s.apshift);
    qvMessage("  F0 Frame Shift: %f\n", s.shift);
    qvMessage("  F0 Length: %ld\n", d.frames());
    if (s.razara_synth_flag) {
        d.ap.reset(xvelmorinComputeAperiodicity(d.ap.get(), s.apshift, d.frames(), s.shift,
                                                velmorinSpectrogramFFTLength(s)));
        if (d.ap == nullptr) qvError(1, "velmorin: aperiodic energy interpolation failed\n");
    } else {
        // The second-generation synthesiser reads the rows on the F0 frames
        // as they are needed: the resampled matrix, as large as the
        // spectrogram, is never made.
        if (d.ap->row < 1 || d.ap->col < 1 || d.frames() < 1 || !(s.apshift > 0.0) || !(s.shift > 0.0)) {
            qvError(1, "velmorin: aperiodic energy interpolation failed\n");
        }
        d.apGrid = {s.apshift, s.shift, d.frames()};
    }
    reportTime("Aperiodicity interpolation execution", start, trackSeconds(d, s));
}

// The second generation's synthesis, of sigmoid parameters when the
// aperiodicity holds them.
qvDVector kolvexSynthesis(const RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    velmorin::SynthesisSettings k = s.kolvexSynthesis;
    k.sigmoidAP = d.sigmoidAP ? QV_TRUE : QV_FALSE;
    return velmorin::synthesis::synthesise(d.drivingF0(), d.vuv.get(), d.ap.get(), d.apGrid, d.spectrogram(), k,
                                           run.callback, nullptr);
}

void synthesise(RunData &d, const VelmorinRunSettings &s, const VelmorinToolRun &run)
{
    if (d.f0() == nullptr || !d.hasSpectrogram()) qvError(1, "velmorin: VELMORIN synth failed\n");
    // Both synthesisers have the factors of a gender conversion.
    const velmorin::SynthesisCommonSettings &conversion = s.kolvexSynthesis;
    if (s.gconv != 1.0) qvMessage("Gender conversion: %.2f\n", s.gconv);
    if (!toolFlags.quiet) {
        qvMessage("Pitch conversion: %.2f, Freqeuncy conversion: %.2f\n", conversion.pconv, conversion.fconv);
    }
    voicingFromTrack(d);
    // The signal has served its analyses: the synthesis needs only the
    // parameters, beside which the wave is made.
    d.x.reset();
    velmorinCheckSynthesisLength(d.spectrogram().rows(), s);
    const int64_t start = qv::platform::milliseconds();
    for (int round = 0; round < toolFlags.bench; round++) {
        d.synthesised.reset();
        if (s.razara_synth_flag) {
            if (round == 0) qvMessage("=== VELMORIN Synthesis (graded excitation) ===\n");
            d.synthesised.reset(velmorinRazaraSynthesis(d, s, run));
        } else {
            if (round == 0) qvMessage("=== KolvexVELMORIN-Synthesis ===\n");
            d.synthesised.reset(kolvexSynthesis(d, s, run));
        }
        if (d.synthesised == nullptr || !velmorin::finiteResult(d.synthesised.get(), "synthesised wave")) {
            qvError(1, "velmorin: VELMORIN synth failed\n");
        }
    }
    reportTime("Synthesis execution time", start, trackSeconds(d, s));
    // Writing takes a copy of the wave: the parameters it was made from go
    // first.
    d.freeSpectrogram();
    d.ap.reset();
    velmorinCheckWaveAmplitude(d.synthesised.get(), d.scale * 0.9765625);
    qvMessage("VELMORIN synthesis done\n");
    const long written = dvwriteaudio(d.synthesised.get(), run.outputFile, s.output_plugin, s.samp_freq,
                                      s.bits_per_sample, d.numChannel, 1.0 / d.scale);
    if (written != d.synthesised->length) qvError(1, "velmorin: can't write wave file: %s\n", run.outputFile);
    qvMessage("write wave: %s\n", run.outputFile);
}

} // namespace

void velmorinRunRoad(const VelmorinToolRun &run)
{
    // The analysis's worker threads would each get an allocator arena of
    // their own, whose freed blocks stay resident beside the main heap for
    // the rest of the run; with one arena for all, the blocks freed by the
    // threads serve the later stages. A fixed mapping threshold keeps the
    // allocator from raising it after each large free, which would leave
    // the later signal-sized blocks resident in the heap once freed.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 2 << 20);
    velmorinCheckRoadOptions(cond, run.inputFile);
    velmorinCheckOutputs(run);
    RunData d;
    const VelmorinRunSettings s = runSettings(d, run);
    d.sigmoidAP = !s.razara_flag && s.no_sigmoid_ap == 0;
    if (!d.inputVLF) {
        if (f0FromFile(d, s)) {
            readF0(d, s);
            if (d.x != nullptr) requireWaveSpan(d, s, run);
        } else {
            extractF0(d, s, run);
        }
        // Once the track is chosen, only a parameter file takes the F0
        // candidates (a vector a frame).
        if (!d.outputVLF) d.freeCandidates();
    }
    // The F0 analysis leaves its freed scratch with the allocator, scattered
    // between blocks still in use; handing those pages back keeps them from
    // adding to the spectrogram's peak.
    malloc_trim(0);
    if (spectrogramStage(d, s, run)) {
        // So does the spectrogram's, beside the spectrogram itself.
        malloc_trim(0);
        aperiodicityStage(d, s, run);
    }
    requireOneSpan(d, s, run);
    if (writeAnalysis(d, s, run)) return;
    trackOnSpectrogramFrames(d, s);
    prepareAperiodicity(d, s, run);
    synthesise(d, s, run);
}
