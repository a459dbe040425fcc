// The road of a run after its set-up: engine choice, inputs, F0,
// spectrogram and aperiodicity, then either the analysis files or a
// synthesised waveform.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/qvBase.h"
#include "main/velmorinTool.h"
#include "matrix/matrix.h"
#include "platform/clock.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinSynth.h"

using velmorin::OwnedMatrix;
using velmorin::OwnedVector;
using velmorin::OwnedVectors;

namespace {

const char *const toolName = "velmorin";

// Everything a run makes; freed at its end, candidates by the F0 track's
// frame count.
struct RunData {
    OwnedVector x;
    OwnedVectors f0info;
    OwnedVector vuv;
    qvDVectors *candidates = nullptr;
    OwnedMatrix sgram;
    OwnedMatrix ap;
    OwnedVector synthesised;

    double scale = 1.0;
    bool inputVLF = false;
    bool outputVLF = false;
    double bias = 0.0;
    long channels = 0;
    long numChannel = 1;
    const char *engineName = "";

    RunData() = default;
    RunData(const RunData &) = delete;
    RunData &operator=(const RunData &) = delete;
    ~RunData() { freeCandidates(); }

    qvDVector member(long i) const
    {
        return f0info != nullptr && f0info->num_vector > i ? f0info->vector[i] : nullptr;
    }
    qvDVector f0() const { return member(0); }
    qvDVector level() const { return member(1); }
    qvDVector tuned() const { return member(2); }
    // The F0 that drives aperiodicity and synthesis: the tuned F0 of every
    // frame when there is one.
    qvDVector drivingF0() const { return tuned() != nullptr ? tuned() : f0(); }
    long frames() const { return f0() != nullptr ? f0()->length : 0; }

    void freeCandidates()
    {
        if (candidates == nullptr) return;
        for (long i = 0; i < frames(); i++) xdvsfree(candidates[i]);
        xqvFree(candidates);
        candidates = nullptr;
    }
    void freeF0()
    {
        freeCandidates();
        f0info.reset();
        vuv.reset();
    }
};

bool endsWithVLF(const char *name)
{
    const size_t n = std::strlen(name);
    return n >= 4 && qvStrCaseCmp(name + n - 4, ".vlf") == 0;
}

bool named(const char *file) { return file != nullptr && file[0] != '\0'; }

bool timing() { return toolFlags.time_flag || toolFlags.simplified_time_flag; }

void reportTime(const char *label, int64_t start, double lengthSec)
{
    if (!timing()) return;
    printExecutionTime(toolFlags.simplified_time_flag ? nullptr : label, toolFlags.bench, start, lengthSec);
}

double inputSeconds(const RunData &d) { return static_cast<double>(d.x->length) / cond.samp_freq; }

double trackSeconds(const RunData &d) { return static_cast<double>(d.frames()) * cond.f0shift / 1000.0; }

// A vector from a binary (under -binf0) or text file; null when it cannot
// be read.
qvDVector readF0File(const char *path, bool binary)
{
    return binary ? xdvreadfile(path, 0, cond.swap_bin_file) : xdvreadtxt(path, 0);
}

void writeF0File(const char *path, qvDVector v, bool binary)
{
    if (binary) {
        dvwritefile(path, v, cond.swap_bin_file);
    } else {
        dvwritetxt(path, v);
    }
}

void chooseEngine(RunData &d)
{
    if (cond.lx1_flag || cond.razara_flag || cond.razara_synth_flag) {
        qvError(1, "velmorin: the first-generation engines are not available in this version\n");
    }
    d.scale = 1.0;
    d.engineName = velmorinGetEngineVersionString(cond.kolvex_version_id);
    if (d.engineName == nullptr) {
        qvError(1, "velmorin: unknown Kolvex version ID: %d\n", static_cast<int>(cond.kolvex_version_id));
    }
}

void readInputs(RunData &d, const VelmorinToolRun &run)
{
    d.outputVLF = endsWithVLF(run.outputFile);
    if (endsWithVLF(run.inputFile)) {
        if (d.outputVLF) {
            qvError(1, "velmorin: specifying VLF files to both of input and ouput arguments is invalid.\n");
        }
        qvDVectors f0info = nullptr;
        qvDVector vuv = nullptr;
        qvDMatrix ap = nullptr, sgram = nullptr;
        if (!loadVLF(run.inputFile, &cond, &f0info, &vuv, &d.candidates, &ap, &sgram)) qvExit(1);
        d.f0info.reset(f0info);
        d.vuv.reset(vuv);
        d.ap.reset(ap);
        d.sgram.reset(sgram);
        d.inputVLF = true;
        d.scale = 1.0;
        return;
    }
    if (cond.syn_flag) return;
    long bits = cond.bits_per_sample;
    d.x.reset(xdvreadaudio(run.inputFile, cond.input_plugin, &cond.samp_freq, &bits, &d.numChannel, d.scale));
    if (d.x == nullptr) qvError(1, "velmorin: can't read wave file: %s\n", run.inputFile);
    cond.bits_per_sample = static_cast<int>(bits);
    // The engines analyse one channel: the first.
    if (d.numChannel > 1) {
        d.x.reset(qv::extractChannel(d.x.get(), 0, d.numChannel));
        d.numChannel = 1;
    }
    qvMessage("read wave: %s\n", run.inputFile);
    qvDebug(1, toolName, "xd->length = %ld, fs = %f, samp_bit = %d, num_channel = %d\n", d.x->length, cond.samp_freq,
            cond.bits_per_sample, static_cast<int>(d.numChannel));
}

void setFFTLengths(const RunData &d)
{
    const long minimum = static_cast<long>(qvRound(cond.frame * cond.samp_freq / 1000.0));
    const long old = cond.fft_length;
    cond.fft_length = 1L << velmorinGetMinFFTOrder(minimum, cond.fft_length);
    qvDebug(10, toolName, "cond.fftl = %ld, min_fftl = %ld\n", old, cond.fft_length);
    if (cond.ap_fft_length <= 0) cond.ap_fft_length = cond.fft_length;
    qvMessage("--- using %s engine ---\n", d.engineName);
}

void secondGenerationSettings(RunData &d)
{
    cond.f0shift = cond.apshift = cond.shift;
    const long version = cond.kolvex_version_id;
    if (version <= 8) {
        cond.kolvex_version_id = 8;
        cond.f0_candidates = 1;
    } else {
        d.bias = 0.07;
    }
    if ((named(cond.tunedf0file) || named(cond.vuvfile)) && cond.f0_candidates <= 1) cond.f0_candidates = 5;
    if (!cond.kolvex_default) return;
    const long v = cond.kolvex_version_id;
    qvBool calibration = cond.calibration;
    tfGetKolvexDefaultParamsGen9(&cond.lower_f0, &cond.upper_f0, &cond.nominal_samp_freq, &cond.channels_per_octave,
                                 &cond.harmonics_extraction, &cond.harmonics_refinement, nullptr, &cond.vuv_threshold,
                                 nullptr, &cond.periodicity_shaping, nullptr, nullptr, &cond.correction_blackman_f0,
                                 &d.bias, &calibration, v);
    cond.calibration = calibration;
    qvBool sigmoid = 0;
    taRSGetKolvexDefaultParams(&cond.ap_exponent, &cond.ap_sidemargin, &sigmoid, v);
    cond.no_sigmoid_ap = sigmoid ? 0 : 1;
    qvBool dcRemoval = cond.dc_removal, kevrani = cond.kevrani_smoothing;
    tbGetKolvexDefaultParamsGen9(&cond.lower_f0_limit, &cond.compensation_coef, &cond.kevrani_smoothing_coef,
                                 &cond.exponent_control, &cond.correction_blackman, &dcRemoval, &kevrani, v);
    cond.dc_removal = dcRemoval;
    cond.kevrani_smoothing = kevrani;
}

// The voicing of a tuned F0, which has a value in every frame, comes from the
// F0 track when tracking gave none.
void voicingFromTrack(RunData &d)
{
    if (d.vuv != nullptr || d.tuned() == nullptr || d.f0() == nullptr) return;
    d.vuv.reset(xdvalloc(d.frames()));
    for (long i = 0; i < d.frames(); i++) d.vuv->data[i] = d.f0()->data[i] > 0.0 ? 1.0 : 0.0;
}

void trackF0(RunData &d)
{
    qvDVector tuned = d.tuned();
    if (d.candidates == nullptr || tuned == nullptr) return;
    const long version = cond.kolvex_version_id;
    if (toolFlags.bench == 1) qvMessage("=== Kolvex Auto F0 Tracking ===\n");
    const double skip = tfCalcF0SkipLimit(cond.shift, 0.0, version);
    qvDVector vuv = nullptr;
    tfAutoF0Tracking(d.x.get(), tuned, d.level(), d.candidates, cond.shift, cond.samp_freq, 0.019, 30.0, 0.65, skip,
                     0.2, 0.5, 0.8, 0.7, 0.75, 0.7, 0.4, 40.0, 0, d.f0(), nullptr, &vuv);
    d.vuv.reset(vuv);
    if (d.vuv == nullptr || version < 1002) return;
    if (toolFlags.bench == 1) qvMessage("=== Kolvex Refine V/UV Decision ===\n");
    if (tfRefineVoicingDecision(d.x.get(), tuned, d.vuv.get(), d.level(), cond.shift, cond.samp_freq, 0.021, 0.019,
                                -14.0, -24.0, 0.3)) {
        for (long i = 0; i < d.frames(); i++) d.f0()->data[i] = tuned->data[i] * d.vuv->data[i];
    }
}

void extractF0(RunData &d, const VelmorinToolRun &run)
{
    const long version = cond.kolvex_version_id;
    const int64_t start = qv::platform::milliseconds();
    for (int round = 0; round < toolFlags.bench; round++) {
        d.freeF0();
        const bool wantCandidates = cond.f0_candidates > 1;
        if (wantCandidates && version >= 9) cond.vuv_threshold = 0.0;
        const qvBool dcRemoval = version <= 8 ? 1 : cond.dc_removal;
        const qvBool windowNormalization = version <= 8 ? 0 : 1;
        if (round == 0) {
            qvMessage("=== KolvexVELMORIN-F0 ===\n");
            qvMessage("  Sampling Frequency: %f\n", cond.samp_freq);
            qvMessage("  F0 Lower Limit: %f\n", cond.lower_f0);
            qvMessage("  F0 Upper Limit: %f\n", cond.upper_f0);
            qvMessage("  Frame Shift: %f\n", cond.shift);
            qvMessage("  Channles/Octave: %ld\n", cond.channels_per_octave);
            qvMessage("  Correction for Blackman of F0 Extraction: %f\n", cond.correction_blackman_f0);
            qvMessage("  Periodicity Shaping: %f\n", cond.periodicity_shaping);
            qvMessage("  V/UV Threshold: %f\n", cond.vuv_threshold);
            qvMessage("  DC Removal: %d\n", dcRemoval);
            qvMessage("  Calibration: %d\n", cond.calibration);
            qvMessage("  Number of Candidates: %ld\n", cond.f0_candidates);
        }
        qvDVectors *candidates = nullptr;
        qvDVectors **candidatesOut = wantCandidates ? &candidates : nullptr;
        qvDVectors f0info =
            cond.serial_processing
                ? xvelmorinKolvexF0Gen9(nullptr, run.vectorPlugin, d.x.get(), cond.lower_f0, cond.upper_f0, cond.shift,
                                        cond.samp_freq, cond.nominal_samp_freq, 512, cond.channels_per_octave,
                                        cond.harmonics_extraction, cond.harmonics_refinement, cond.f0_candidates,
                                        cond.vuv_threshold, 0.0, cond.periodicity_shaping, 0.0, 1.0,
                                        cond.correction_blackman_f0, d.bias, dcRemoval, windowNormalization, 0,
                                        cond.calibration, version, run.callback, nullptr, &d.channels, candidatesOut)
                : xvelmorinKolvexF0BatchedGen9(
                      nullptr, run.vectorPlugin, d.x.get(), cond.lower_f0, cond.upper_f0, cond.shift, cond.samp_freq,
                      cond.nominal_samp_freq, 512, cond.channels_per_octave, cond.harmonics_extraction,
                      cond.harmonics_refinement, cond.f0_candidates, cond.vuv_threshold, 0.0,
                      cond.periodicity_shaping, 0.0, 1.0, cond.correction_blackman_f0, d.bias, dcRemoval,
                      windowNormalization, 0, cond.calibration, cond.use_thread_for_channel, version, run.callback,
                      nullptr, &d.channels, candidatesOut);
        d.f0info.reset(f0info);
        d.candidates = candidates;
        if (round == 0) qvMessage("  Total Number of Channels: %ld\n", d.channels);
        if (d.f0info == nullptr) qvError(1, "velmorin: pitch extraction failed\n");
        trackF0(d);
        if (round == toolFlags.bench - 1) qvMessage("Kolvex F0 done\n");
    }
    if (toolFlags.simplified_time_flag) std::fprintf(qvGetStdout(), "%ld ", d.channels);
    reportTime("F0 execution time", start, inputSeconds(d));

    if (!cond.src_flag) return;
    const bool binary = cond.bin_f0file_flag != 0;
    writeF0File(run.outputFile, d.f0(), binary);
    qvMessage("write F0 file: %s\n", run.outputFile);
    // The periodicity level of every F0 set (the second member) can be kept.
    if (named(cond.f0infofile) && d.level() != nullptr) {
        writeF0File(cond.f0infofile, d.level(), binary);
        qvMessage("write F0 information file: %s\n", cond.f0infofile);
    }
    if (named(cond.tunedf0file) && d.tuned() != nullptr) {
        writeF0File(cond.tunedf0file, d.tuned(), binary);
        qvMessage("write Tuned-F0 file: %s\n", cond.tunedf0file);
    }
    if (named(cond.vuvfile) && d.vuv != nullptr) {
        dvwritetxt(cond.vuvfile, d.vuv.get());
        qvMessage("write V/UV file: %s\n", cond.vuvfile);
    }
}

void readF0(RunData &d)
{
    if (!named(cond.f0file)) qvError(1, "velmorin: can't find F0 information file\n");
    const bool binary = cond.bin_f0file_flag != 0;
    d.f0info.reset(xdvsalloc(3));
    d.f0info->vector[0] = readF0File(cond.f0file, binary);
    if (d.f0() == nullptr) qvError(1, "velmorin: can't read f0 file\n");
    qvMessage("read F0 file: %s\n", cond.f0file);
    if (named(cond.f0infofile)) {
        d.f0info->vector[1] = readF0File(cond.f0infofile, binary);
        if (d.level() == nullptr) qvError(1, "velmorin: can't read F0 information file\n");
        qvMessage("read F0 information file: %s\n", cond.f0infofile);
    }
    if (named(cond.tunedf0file)) {
        d.f0info->vector[2] = readF0File(cond.tunedf0file, binary);
        if (d.tuned() == nullptr) qvError(1, "velmorin: can't read Tuned-F0 file\n");
        qvMessage("read Tuned-F0 file: %s\n", cond.tunedf0file);
    }
    if (named(cond.vuvfile)) {
        d.vuv.reset(xdvreadtxt(cond.vuvfile, 0));
        if (d.vuv == nullptr) qvError(1, "velmorin: can't read V/UV file\n");
        qvMessage("read V/UV file: %s\n", cond.vuvfile);
    }
}

// Sigmoid parameters (two columns) for versions 9 and later unless they are
// switched off, else one aperiodicity spectrum a frame.
void readAperiodicityFile(RunData &d)
{
    long columns = 2;
    if (!(cond.kolvex_version_id >= 9 && cond.no_sigmoid_ap == 0)) {
        cond.no_sigmoid_ap = 1;
        columns = cond.ap_fft_length / 2 + 1;
    }
    d.ap.reset(xdmreadfile(cond.apfile, columns, cond.swap_bin_file));
    if (d.ap == nullptr) {
        std::fputs("velmorin: can't read aperiodic energy file\n", stderr);
        qvExit(1);
    }
    qvMessage("read aperiodic energy: %s\n", cond.apfile);
}

// False when the road goes straight to the output.
bool spectrogramStage(RunData &d, const VelmorinToolRun &run)
{
    if (cond.src_flag) return false;
    if (d.inputVLF && d.sgram != nullptr) return false;
    if (cond.syn_flag) {
        d.sgram.reset(xdmreadfile(run.inputFile, cond.fft_length / 2 + 1, cond.swap_bin_file));
        if (d.sgram == nullptr) qvError(1, "velmorin: can't read analysis file\n");
        qvMessage("read spectrogram: %s\n", run.inputFile);
        if (named(cond.apfile)) readAperiodicityFile(d);
        return false;
    }
    if (d.x == nullptr) qvError(1, "velmorin: can't execute analysis\n");
    const long version = cond.kolvex_version_id;
    const int64_t start = qv::platform::milliseconds();
    for (int round = 0; round < toolFlags.bench; round++) {
        d.sgram.reset();
        if (round == 0) {
            qvMessage("=== KolvexVELMORIN-Analysis ===\n");
            qvMessage("  Sampling Frequency: %f\n", cond.samp_freq);
            qvMessage("  Frame Shift: %f\n", cond.shift);
            qvMessage("  Lower F0 Limit: %f\n", cond.lower_f0_limit);
            qvMessage("  Compensation Coefficient: %f\n", cond.compensation_coef);
            qvMessage("  Correction for Blackman of Spectrogram: %f\n", cond.correction_blackman);
            qvMessage("  Exponent Control: %f\n", cond.exponent_control);
            qvMessage("  Kevrani Smoothing: %d (coef. = %f)\n", cond.kevrani_smoothing, cond.kevrani_smoothing_coef);
            qvMessage("  DC Removal: %d\n", cond.dc_removal);
        }
        d.sgram.reset(xvelmorinKolvexBodyGen9Ex(nullptr, run.vectorPlugin, d.x.get(), d.f0(), cond.lower_f0_limit,
                                                cond.compensation_coef, cond.kevrani_smoothing_coef,
                                                cond.exponent_control, cond.correction_blackman, cond.shift,
                                                cond.samp_freq, cond.fft_length, cond.dc_removal, version >= 9 ? 1 : 0,
                                                cond.kevrani_smoothing, 0, version, run.callback, nullptr));
        if (d.sgram == nullptr) qvError(1, "velmorin: VELMORIN body failed\n");
        if (round == toolFlags.bench - 1) qvMessage("Kolvex VELMORIN body done\n");
    }
    qvDebug(10, toolName, "fftl = %ld, size of n2sgram = (%ld, %ld)\n", cond.fft_length, d.sgram->row, d.sgram->col);
    reportTime("Spectrogram execution time", start, inputSeconds(d));
    return true;
}

void aperiodicityStage(RunData &d, const VelmorinToolRun &run)
{
    if (cond.ana_flag && !named(cond.apfile)) return;
    if (!cond.ana_flag && named(cond.apfile)) {
        readAperiodicityFile(d);
        return;
    }
    if (d.f0info == nullptr) qvError(1, "velmorin: cannot find f0info\n");
    if (d.f0() == nullptr) qvError(1, "velmorin: f0 file (-f0file option) is required to extract aperiodicity\n");
    qvMessage("--- MBE type analysis ---\n");
    const long version = cond.kolvex_version_id;
    const int64_t start = qv::platform::milliseconds();
    for (int round = 0; round < toolFlags.bench; round++) {
        d.ap.reset();
        if (version >= 9) {
            if (round == 0) {
                qvMessage("=== KolvexVELMORIN-Aperiodicity (Gen9x+) ===\n");
                qvMessage("  Sampling Frequency: %f\n", cond.samp_freq);
                qvMessage("  Frame Shift: %f\n", cond.f0shift);
                qvMessage("  FFT Length for Aperiodicity: %ld\n", cond.ap_fft_length);
                qvMessage("  Sigmoid Modeling Flag: %d\n", cond.no_sigmoid_ap == 0 ? 1 : 0);
            }
            if (d.level() == nullptr) {
                qvError(1, "velmorin: F0 information file (-f0infofile option) is required to extract aperiodicity "
                           "of this version\n");
            }
            d.ap.reset(xvelmorinKolvexAperiodicityRatioSigmoid(
                d.x.get(), d.drivingF0(), d.level(), d.vuv.get(), cond.f0shift, cond.samp_freq, cond.ap_fft_length,
                cond.ap_exponent, cond.ap_sidemargin, cond.no_sigmoid_ap == 0 ? 1 : 0, 0, version, run.callback,
                nullptr, nullptr, nullptr, nullptr));
        } else {
            cond.no_sigmoid_ap = 1;
            if (round == 0) {
                qvMessage("=== KolvexVELMORIN-Aperiodicity (Gen8x) ===\n");
                qvMessage("  Sampling Frequency: %f\n", cond.samp_freq);
                qvMessage("  F0 Lower Limit: %f\n", cond.lower_f0);
                qvMessage("  F0 Upper Limit: %f\n", cond.upper_f0);
                qvMessage("  Frame Shift: %f\n", cond.apshift);
                qvMessage("  FFT Length for Aperiodicity: %ld\n", cond.ap_fft_length);
            }
            d.ap.reset(xvelmorinKolvexAperiodicPart(d.x.get(), d.f0(), cond.lower_f0, cond.upper_f0, cond.apshift,
                                                    cond.samp_freq, cond.ap_fft_length / 2 + 1, 0, run.callback,
                                                    nullptr));
        }
        if (d.ap == nullptr) qvError(1, "velmorin: aperiodicity extraction failed\n");
    }
    qvDebug(10, toolName, "apfftl = %ld, size of ap = (%ld, %ld)\n", cond.ap_fft_length, d.ap->row, d.ap->col);
    reportTime("Aperiodicity execution time", start, inputSeconds(d));
    qvMessage("relative aperiodic energy done\n");
}

// True when the run ends after writing its analysis.
bool writeAnalysis(RunData &d, const VelmorinToolRun &run)
{
    if (d.outputVLF) {
        if (d.scale != 1.0 && d.sgram != nullptr) {
            for (long i = 0; i < d.sgram->row; i++) {
                for (long j = 0; j < d.sgram->col; j++) d.sgram->data[i][j] /= d.scale;
            }
        }
        if (!writeVLF(run.outputFile, &cond, d.f0info.get(), d.candidates, d.ap.get(), d.sgram.get())) qvExit(1);
        return true;
    }
    if (cond.ana_flag) {
        dmwritefile(run.outputFile, d.sgram.get(), cond.swap_bin_file);
        qvMessage("write spectrogram (hfftl = %ld): %s\n", d.sgram->col, run.outputFile);
        if (named(cond.apfile) && d.ap != nullptr) {
            dmwritefile(cond.apfile, d.ap.get(), cond.swap_bin_file);
            qvMessage("write aperiodic energy (hfftl = %ld): %s\n", d.ap->col, cond.apfile);
        }
        return true;
    }
    return cond.src_flag != 0;
}

void prepareAperiodicity(RunData &d)
{
    if (d.ap == nullptr) {
        std::fputs("velmorin: can't load aperiodic energy\n", stderr);
        qvExit(1);
    }
    qvDebug(10, toolName, "razara_flag = %d, razara_synth_flag = %d, no_sigmoid_ap = %d\n", cond.razara_flag,
            cond.razara_synth_flag, cond.no_sigmoid_ap);
    if (cond.no_sigmoid_ap == 0 && d.ap->col == 2) return;
    cond.no_sigmoid_ap = 1;
    const int64_t start = qv::platform::milliseconds();
    qvMessage("=== Compute Aperiodicity from dapv ===\n");
    qvMessage("  AP Frame Shift: %f\n", cond.apshift);
    qvMessage("  F0 Frame Shift: %f\n", cond.f0shift);
    qvMessage("  F0 Length: %ld\n", d.frames());
    d.ap.reset(xvelmorinComputeAperiodicity(d.ap.get(), cond.apshift, d.frames(), cond.f0shift, cond.fft_length));
    if (d.ap == nullptr) qvError(1, "velmorin: aperiodic energy interpolation failed\n");
    reportTime("Aperiodicity interpolation execution", start, trackSeconds(d));
}

void synthesise(RunData &d, const VelmorinToolRun &run)
{
    if (d.f0() == nullptr || d.sgram == nullptr) qvError(1, "velmorin: VELMORIN synth failed\n");
    if (cond.gconv != 1.0) {
        qvMessage("Gender conversion: %.2f\n", cond.gconv);
        cond.pconv = cond.gconv;
        cond.fconv = std::pow(cond.gconv, 1.0 / 3.0);
    }
    if (!toolFlags.quiet) qvMessage("Pitch conversion: %.2f, Freqeuncy conversion: %.2f\n", cond.pconv, cond.fconv);
    voicingFromTrack(d);
    const int64_t start = qv::platform::milliseconds();
    for (int round = 0; round < toolFlags.bench; round++) {
        d.synthesised.reset();
        if (round == 0) qvMessage("=== KolvexVELMORIN-Synthesis ===\n");
        d.synthesised.reset(xvelmorinKolvexSynthNx(
            nullptr, run.vectorPlugin, d.drivingF0(), d.vuv.get(), d.ap.get(), 0.0, d.sgram.get(), 0.0, cond.pconv,
            cond.fconv, cond.tconv, cond.gd_bw, cond.gd_sd, cond.gd_cornf, cond.gd_delfrac, cond.shift,
            cond.samp_freq, 500.0, cond.no_sigmoid_ap == 0 ? 1 : 0, 0, 0, cond.no_fractional, cond.zero_phase,
            cond.no_random_phase, cond.proportional_gd, run.callback, nullptr));
        if (d.synthesised == nullptr) qvError(1, "velmorin: VELMORIN synth failed\n");
    }
    reportTime("Synthesis execution time", start, trackSeconds(d));
    velmorinCheckWaveAmplitude(d.synthesised.get(), d.scale * 0.9765625);
    qvMessage("VELMORIN synthesis done\n");
    const long written = dvwriteaudio(d.synthesised.get(), run.outputFile, cond.output_plugin, cond.samp_freq,
                                      cond.bits_per_sample, d.numChannel, 1.0 / d.scale);
    qvMessage("write wave: %s\n", run.outputFile);
    if (written != d.synthesised->length) qvError(1, "velmorin: can't write wave file: %s\n", run.outputFile);
}

} // namespace

void velmorinRunRoad(const VelmorinToolRun &run)
{
    RunData d;
    chooseEngine(d);
    readInputs(d, run);
    setFFTLengths(d);
    secondGenerationSettings(d);
    if (!d.inputVLF) {
        if (d.x == nullptr || (named(cond.f0file) && !cond.src_flag)) {
            readF0(d);
        } else {
            extractF0(d, run);
        }
    }
    if (spectrogramStage(d, run)) aperiodicityStage(d, run);
    if (writeAnalysis(d, run)) return;
    prepareAperiodicity(d);
    synthesise(d, run);
}
