#ifndef VELMORIN_TOOL_H
#define VELMORIN_TOOL_H

// The velmorin command-line tool: its settings, the set-up of a run, the
// parameter-file loading and saving, progress lines and timing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/qvBase.h"
#include "matrix/matrix.h"
#include "vector/vector.h"
#include "velmorin/aperiodicity/velmorinAperiodicitySettings.h"
#include "velmorin/aperiodicity/velmorinRazaraAperiodicitySettings.h"
#include "velmorin/core/velmorinChunkValues.h"
#include "velmorin/core/velmorinFrameSpans.h"
#include "velmorin/core/velmorinLimits.h"
#include "velmorin/f0/velmorinF0Settings.h"
#include "velmorin/f0/velmorinRazaraF0Settings.h"
#include "velmorin/spectrogram/velmorinRazaraSpectrogramSettings.h"
#include "velmorin/spectrogram/velmorinSpectrogramSettings.h"
#include "velmorin/synthesis/velmorinRazaraSynthSettings.h"
#include "velmorin/velmorinEngine.h"

#define VELMORIN_TOOL_NAME_SIZE 256

// The sampling frequencies the tool accepts, from options and from files,
// the longest frame shift and frame length (ms) and the longest FFT: the
// engine's limits, which the API keeps too.
constexpr double velmorinMinSamplingFrequency = velmorin::limits::lowestRate;
constexpr double velmorinMaxSamplingFrequency = velmorin::limits::highestRate;
constexpr double velmorinLongestFrameMs = velmorin::limits::longestFrameMs;
constexpr long velmorinMaxFFTLength = velmorin::limits::longestFFT;

// The user's options: every analysis and synthesis setting, one field per
// option in the order of the option table. Booleans are 0 or 1; names live in
// fixed buffers. Only the option parser (with -iparam) writes them, so -oparam
// writes back what the user asked for.
struct VelmorinCond {
    double samp_freq;
    int bits_per_sample;
    double frame;
    double shift;
    double f0shift;
    double apshift;
    long fft_length;
    long ap_fft_length;
    double lower_f0;
    double upper_f0;
    double pconv;
    double fconv;
    double tconv;
    double gconv;
    double gd_sd;
    double gd_bw;
    double gd_cornf;
    double gd_delfrac;
    int swap_bin_file;
    char *f0file;
    int bin_f0file_flag;
    char *f0infofile;
    char *apfile;
    int no_fractional;
    int zero_phase;
    int no_random_phase;
    int proportional_gd;
    int src_flag;
    int ana_flag;
    int syn_flag;
    int fast_version;
    int lx1_flag;
    int razara_flag;
    int razara_synth_flag;
    long kolvex_version_id;
    int kolvex_default;
    char *tunedf0file;
    char *vuvfile;
    int dc_removal;
    int serial_processing;
    int use_thread_for_channel;
    double nominal_samp_freq;
    long channels_per_octave;
    long harmonics_extraction;
    long harmonics_refinement;
    double vuv_threshold;
    double correction_blackman_f0;
    double lower_f0_limit;
    double correction_blackman;
    double compensation_coef;
    long f0_candidates;
    double periodicity_shaping;
    int calibration;
    double ap_exponent;
    long ap_sidemargin;
    int no_sigmoid_ap;
    double exponent_control;
    int kevrani_smoothing;
    double kevrani_smoothing_coef;
    char fft_plugin[VELMORIN_TOOL_NAME_SIZE];
    char vector_plugin[VELMORIN_TOOL_NAME_SIZE];
    char input_plugin[VELMORIN_TOOL_NAME_SIZE];
    char output_plugin[VELMORIN_TOOL_NAME_SIZE];
};

// The settings a run applies: the options with what the run derives from
// them, from its input (the rate and sample size of a wave; the rate, shifts,
// FFT lengths and aperiodicity form of a parameter file) and from its engine
// version (and the version's defaults under -kdef), and the record each
// engine family runs with, made from them once they are final. Made before
// the first stage; the stages only read it.
struct VelmorinRunSettings : VelmorinCond {
    velmorin::F0Extraction kolvexF0;
    velmorin::F0TrackingSettings kolvexTracking;
    velmorin::HalvoF0Settings razaraF0;
    velmorin::SpectrogramAnalysis kolvexSpectrogram;
    velmorin::RazaraSpectrogramSettings razaraSpectrogram;
    velmorin::AperiodicitySettings kolvexAperiodicity;   // versions 9 and later
    velmorin::BandAperiodicitySettings bandAperiodicity; // version 8
    velmorin::RazaraAperiodicitySettings razaraAperiodicity;
    // Whether the aperiodicity holds sigmoid parameters is the data's: the
    // second-generation synthesis takes it from there.
    velmorin::SynthesisSettings kolvexSynthesis;
    velmorin::RazaraSynthesisSettings razaraSynthesis;
};

// The settings of a run that are not analysis parameters.
struct VelmorinToolFlags {
    int time_flag;
    int simplified_time_flag;
    int bench;
    char iparam[VELMORIN_TOOL_NAME_SIZE];
    char oparam[VELMORIN_TOOL_NAME_SIZE];
    int debug;
    int quiet;
    int help;
    int vector_unit_index = -1;  // no option: no unit is selected
};

// What the set-up hands to the road of a run.
struct VelmorinToolRun {
    qvOptions options;
    const char *inputFile;
    const char *outputFile;
    qvPlugin vectorPlugin;             // kept for the whole run, or null
    qvVelmorinCallbackFunc callback;   // null under -quiet
};

// The options (bound to the option table) and the run's flags.
extern VelmorinCond cond;
extern VelmorinToolFlags toolFlags;

// The program: set-up, then the road of a run. Returns the exit status.
int velmorinMain(int argc, const char *const *argv);

// The manual page in troff "man" macros, made from the option table, on the
// standard output, then qvExit with status 0.
void velmorinPrintManual(const char *description);
// Parses the options and sets up plug-ins and progress. Ends the process for
// -help, "-fftplugin list", option errors and plug-ins that cannot be loaded.
void velmorinSetUp(int argc, const char *const *argv, VelmorinToolRun *run);
// Ends the run with status 1 when an option that needs a value is last or
// has another option's name as its value, or a numeric option's text is not
// a finite number within the option's range ("velmorin: wrong value for -pc:
// 1000 (from 0.01 to 100)"). Runs before the parsing.
void velmorinCheckCommandLine(int argc, const char *const *argv, const qvOptionRec *table, int count);
// The same ranges for the values of a setup file, as the judge of its reader
// (qvOptionJudgeFunc), which names the file and line of a value it refuses.
int velmorinJudgeSetupValue(const qvOptionRec *option, const char *text, char *accepted, int size);
// How refusals name an option's value: by its flag ("-oplugin"), or, for a
// value a setup file gave, by its key after that file and line ("run.setup:3:
// " and "output_plugin").
struct VelmorinValueName {
    std::string at;
    std::string name;
};
VelmorinValueName velmorinValueName(qvOptions options, const char *flag);
// Where the run writes a wave whose width -b gives (no input wave gives its
// own): -b one of the widths an audio file is written with
// (velmorin::limits::writableSampleBits); the run ends with status 1
// otherwise ("velmorin: wrong value for -b: 12 (8, 16, 24, 32, 33 or 64)",
// or named by its setup file, line and key).
void velmorinCheckSampleWidth(qvOptions options);
// Where a second-generation spectrogram is analysed with Kevrani smoothing
// (not under -kdef, whose version gives its own), -ksc within
// velmorin::limits' range of the coefficient; elsewhere it decides nothing
// and any finite value passes. The run ends with status 1 otherwise
// ("velmorin: wrong value for -ksc: 5 (from -0.3 to 1.4 with Kevrani
// smoothing)", or named by its setup file, line and key).
void velmorinCheckKevraniCoefficient(qvOptions options, const VelmorinCond &settings, const char *inputFile);
// Where the run writes a wave: the output plug-in (-oplugin) that writes it
// is found and writes audio; the run ends with status 1 otherwise, naming it
// (with the folders searched and what the search passed over for trust),
// by its setup file, line and key when a setup file gave it.
void velmorinCheckOutputPlugin(qvOptions options);
// An F0 floor below the F0 ceiling, wherever they came from; a value that a
// setup file gave is refused with its file, line and key.
void velmorinCheckOptionValues(qvOptions options);
// -fftl and -apfftl at most velmorin::limits::longestFFTAt the run's
// sampling frequency. A value given on the command line is refused as a
// wrong value; one the run did not get there (the default, or a setup
// file's) is refused naming the sampling frequency as the reason.
void velmorinCheckFFTLengthOptions(qvOptions options, double rate);
// Before any work: at most one of -src, -ana and -syn, which choose
// different roads; two end the run with status 1 and a line naming them.
// -src analyses a wave: a parameter file as input (named by inputFile)
// would leave it nothing to write, and ends the run the same way.
void velmorinCheckRoadOptions(const VelmorinCond &settings, const char *inputFile);
// Before the first stage: where the run writes a wave, how it is written
// (velmorinCheckOutputPlugin, and velmorinCheckSampleWidth under -syn or
// from a parameter file); every file the run will write can be written (its
// folder exists and takes new files; the name is neither a folder nor a
// write-protected file) and none is a file the run reads, under any name;
// the run ends with status 1 otherwise, with the message of a failed write
// of that file and the reason. Warns when the audio output's name asks for
// another format than the WAV file it gets.
void velmorinCheckOutputs(const VelmorinToolRun &run);
// The road of a run: engine choice, inputs, F0, spectrogram, aperiodicity,
// then the analysis files or the synthesised waveform. Ends the process
// with status 1 on any failure.
void velmorinRunRoad(const VelmorinToolRun &run);
// The closing steps of a run: the output setup file and the vector plug-in.
void velmorinCloseRun(VelmorinToolRun *run);

// The engine's side of a run's settings. Under -kdef the second-generation
// options take the version's defaults. The records are made from the final
// settings, with the samples' full scale and the vector plug-in of the run.
void velmorinApplyVersionDefaults(VelmorinRunSettings &s);
void velmorinMakeEngineRecords(VelmorinRunSettings &s, double fullScale, qvPlugin vectorPlugin);

// A file option that names a file; a name that ends in ".vlf" (case
// ignored), a parameter file.
bool velmorinNamed(const char *file);
bool velmorinIsVLFName(const char *name);

// Inputs: a name that exists must be a regular file ("-" and "stdin" are
// left to their readers), one that is read must open, and the per-frame
// files of a run must have the F0 track's frames; anything else ends the
// run with status 1, a file that is no regular file or does not open with
// "velmorin: can't read <what>: <path>: <the reason>".
void velmorinRequireRegularFile(const char *path, const char *what);
void velmorinRequireReadable(const char *path, const char *what);
void velmorinRequireFrames(const char *what, long frames, long f0Frames, const char *path);
// A wave input names a file: the standard input is not read.
void velmorinRequireWaveName(const char *path);
// A per-frame file of the file road: what messages call it, what its
// values are, and which values the engine takes: an F0 track's by the rule
// of every F0 track (velmorin/core/velmorinF0Values.h), a voicing decision
// 0 or 1, a periodicity level any finite number.
struct VelmorinFrameFile {
    enum class Values { f0, level, voicing };
    const char *what;  // "f0 file"
    const char *value; // "F0"
    Values values;
};
// The values of a per-frame file, a new vector: binary doubles (byte order
// swapped under swap) or text of one number a line (matrix/mnumberlines.h),
// judged at the run's sampling frequency `rate`. A file that is not a
// regular one, does not open, holds no values or (a binary one) no whole
// number of doubles, a line that is not a number, or a value that is not a
// finite number or that the engine does not take ends the run with status 1
// and a line naming the file (and the line of a text file, with its text,
// or the place of a binary file's value), and what the value is
// ("velmorin: x.f0:12: an F0 above 8000 Hz, half the sampling frequency:
// 9000").
qvDVector velmorinReadFrameFile(const char *path, const VelmorinFrameFile &file, bool binary, int swap, double rate);
// A binary file of rows (a spectrogram, an aperiodicity) as the run reads
// it: what messages call it, the row width an analysis makes at the run's
// settings, the F0 track the rows go with and their frame shift, and, where
// the rate is the user's -f, the row width an analysis at another rate makes
// under the run's other settings, 0 at a rate where the run makes none
// (null where the rate is the input's or does not change the width); and
// the other file of rows the run reads beside this one, with how that one
// is given ("with -apfile"), which a file of its rows is taken for (none
// when null); and the option that sets the rows' frame shift apart from the
// track's (the first generation's "-shift", "-apshift"), null where the
// track's shift is theirs too.
struct VelmorinRowFile {
    const char *what; // "analysis file"
    long width;
    velmorin::FrameSpan track;
    double shiftMs;
    std::function<long(double rate)> widthAt;
    const VelmorinRowFile *other = nullptr;
    const char *otherGiven = nullptr;
    // How rows of shiftMs cover the track's time.
    bool (*covers)(velmorin::FrameSpan rows, velmorin::FrameSpan track) = velmorin::sameSpan;
    const char *shiftOption = nullptr;
};
// The file must hold whole doubles in whole rows of the width; otherwise the
// run ends with status 1. A file whose values are the other file's rows,
// covering the track's time where rows of its own would not, is named as
// that file, with how it is given; where the other file's rows are as wide
// as its own, they are as much its own rows made on another frame shift,
// and the shift at which they cover the track's time (the one of fewest
// decimals, a sample or longer at the rate) is named first, with its
// option. One whose values are rows of the width
// an analysis at other rates makes (widthAt), as many as cover the track's
// time, names those rates and says that -f must be the analysis's; any
// other, that the values are no whole number of rows (a cut or foreign
// file).
void velmorinRequireRows(const char *path, const VelmorinRowFile &file, double rate);
// The rows of such a file, a new matrix (byte order swapped under swap),
// once it passed the checks above; a file that is no regular one, does not
// open, holds no whole rows or no values, or holds a value that is not a
// finite number ends the run with status 1 and a line naming the file and
// the reason.
qvDMatrix velmorinReadRowsFile(const char *path, const VelmorinRowFile &file, double rate, int swap);

// Progress lines of the engine (types 1, 4, 16, 64); always goes on.
qvBool mainProgressCallback(int type, void *arg, void *userData);
// "label: seconds [s]" per repetition, with the input length and real-time
// factor when the length is positive; bare numbers without a label.
void printExecutionTime(const char *label, int count, int64_t startMs, double lengthSec);

// Checks of a run's inputs and derived sizes. The check functions end the run
// with status 1 and a message naming the file or the options to change.
// A sampling frequency from 1 Hz to 1 MHz.
void velmorinCheckRate(double rate, const char *file);
// Values read from file (a vector or a matrix), each a finite number.
template <class Values>
void velmorinCheckFinite(Values values, const char *file)
{
    if (!velmorin::finiteValues(values)) qvError(1, "velmorin: %s holds a value that is not a finite number\n", file);
}
// The FFT length of the spectrogram that the analysis makes under these
// settings, and so the row width of a spectrogram file it wrote: the tool's
// own for the first generation, the second generation's rule otherwise.
long velmorinSpectrogramFFTLength(const VelmorinRunSettings &s);
// Before the first stage: a spectrogram FFT length within
// velmorinMaxFFTLength, and for the analysis of a wave a frame shift of at
// least one sample and an F0 analysis of bounded FFT length and work.
void velmorinCheckDerivedSizes(const VelmorinRunSettings &s, bool analysesWave);
// The first of the run's frame shifts (-shift, -f0shift, -apshift) that is
// shorter than one sample at `rate`, which no road of the run takes; none
// when each is a sample or longer.
std::optional<double> velmorinShiftBelowOneSample(const VelmorinRunSettings &s, double rate);
// Whether the aperiodicity of these settings holds sigmoid parameters
// (versions 9 and later unless -nosgap), and the values a frame it holds,
// and so the row width of an aperiodicity file: two parameters, else a
// spectrum of -apfftl / 2 + 1 values.
bool velmorinSigmoidAperiodicity(const VelmorinRunSettings &s);
long velmorinAperiodicityColumns(const VelmorinRunSettings &s);
// About the most memory the analysis of a wave of `samples` samples takes
// at these settings, in bytes (the spectrogram and the aperiodicity on
// their own frame shifts among it); and the refusal, before any work, of an
// analysis that needs more than the process can have, naming -apshift when
// the first generation's aperiodicity frames hold the most.
double velmorinPeakBytes(const VelmorinRunSettings &s, long samples);
void velmorinCheckPeakMemory(const VelmorinRunSettings &s, long samples);
// Before the synthesis from frames at these settings: an output that an
// audio file can hold.
void velmorinCheckSynthesisLength(long frames, const VelmorinRunSettings &s);

// Parameter files. loadVLF gives new objects: an F0 information set (F0
// track, periodicity level, and the unvoiced F0 when the file has one), the
// voicing (F0 > 0, only with an unvoiced F0), candidates (one set per F0
// frame), aperiodicity and spectrogram; false when the file cannot be
// opened or a chunk cannot be read or holds values that are not finite or
// a frame shift or FFT length the engine cannot use; a rate outside 1 Hz to
// 1 MHz ends the run (velmorinCheckRate). writeVLF writes what is given and
// reports any write that fails; a part holding a value that is not a finite
// number is refused by the writing judgement (velmorinWritableChunk.h)
// before the file is opened, so nothing is left behind.
qvBool loadVLF(const char *path, VelmorinCond *settings, qvDVectors *f0info, qvDVector *vuv,
               qvDVectors **f0CandidatesSeq, qvDMatrix *ap, qvDMatrix *n2sgram);
qvBool writeVLF(const char *path, const VelmorinCond *settings, qvDVectors f0info, qvDVectors *f0CandidatesSeq,
                qvDMatrix ap, qvDMatrix n2sgram);

#endif
