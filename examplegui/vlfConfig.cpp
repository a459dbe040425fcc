/*
 * Keeps the one process-wide configuration and the option table whose records point straight into
 * it, so a parsed option lands in the field that the engine code later reads. Start-up fills the
 * engine configurations with the library's defaults first and lets the option values replace them
 * afterwards; the other order would lose the user's settings. Version strings become engine ids in
 * a single function, which both start-up and the later window set-up go through. The record and
 * the table are static and shared by all callers, and nothing here locks them.
 */
#include "examplegui/vlfConfig.h"

#include <cstdlib>
#include <string>

#include "base/qvDebug.h"
#include "base/qvMemory.h"

namespace {

// As a static object it starts zeroed, so its strings and the options pointer are null before the
// first start.
VlfConfig config;
// The table gives this option no default string and no setup name, so the -1 set here is the
// starting value and only the command line offers a way to change it.
int debugLevel = -1;
int helpFlag = 0;

// These bits are or-ed with a QV_TYPE value in one field of a record, so they must not overlap
// with the type numbers or with each other.
constexpr int panel = 0x1000; // description as tool tip
constexpr int choice = 0x400; // choice field
constexpr int editable = 0x100; // an editable field

// Both macros yield an address inside config rather than a value, because the option code stores
// its results through the pointer.
#define KOLVEX_SOURCE(field) (&config.source.kolvex.field)
#define KOLVEX_SPECGRAM(field) (&config.specgram.kolvex.field)

// The position of a record matters, because the panel constants in the header index this table: 0
// to 7 are Basic, 8 to 16 Source and 17 to 22 Spectrogram, with the FFT plug-in at 6. Adding or
// moving a record means adjusting those constants and VLF_NUM_OPTIONS; a count that is too large
// would leave zeroed records at the end. Records that point into the engine configurations carry
// no default string, since those defaults come from vlfInitEngineConfigs.
qvOptionRec optionTable[VLF_NUM_OPTIONS] = {
    {"-kvs", nullptr, "Kolvex-VELMORIN version string (Gen8x/Gen9x/Exp2Test/Exp4Test)",
     "velmorin_version_string|Kolvex Version|120|0||0", panel | choice | QV_TYPE_STRING, &config.versionString,
     "Gen8x|Gen9x|Exp2Test|@Exp4Test"},
    {"-frame", nullptr, "frame length [ms]", "frame|Frame Length|120|0|ms|0", panel | editable | QV_TYPE_DOUBLE,
     &config.engine.frameLength, nullptr},
    {"-shift", nullptr, "frame shift [ms]", "shift|Shift Length|120|0|ms|0", panel | editable | QV_TYPE_DOUBLE,
     &config.engine.frameShift, nullptr},
    {"-lf0", nullptr, "f0 lower limit [Hz]", "lower_f0|F0 Lower Limit|120|0|Hz|0", panel | editable | QV_TYPE_DOUBLE,
     &config.engine.f0Floor, nullptr},
    {"-uf0", nullptr, "f0 upper limit [Hz]", "upper_f0|F0 Upper Limit|120|0|Hz|0", panel | editable | QV_TYPE_DOUBLE,
     &config.engine.f0Ceil, nullptr},
    {"-fftl", nullptr, "default FFT length", "fft_length|FFT Length|120|0||0", panel | editable | QV_TYPE_LONG,
     &config.engine.FFTLength, nullptr},
    {"-fftplugin", nullptr, "FFT plugin name", "fft_plugin|FFT Plug-in|120|0||0", panel | choice | QV_TYPE_STRING,
     &config.fftPlugin, ""},
    {"-serial", nullptr, "enable serial processing", "serial_processing|Enable Serial Processing|120|0||0",
     panel | editable | QV_TYPE_BOOLEAN, &config.serialProcessing, "0"},
    {"-cpo", nullptr, "channels per octave", "channels_per_octave|Channels/Octave|160|0||0",
     panel | editable | QV_TYPE_LONG, KOLVEX_SOURCE(channelsPerOctave), nullptr},
    {"-nhe", nullptr, "number of harmonics for extraction", "harmonics_extraction|Harmonics for Extraction|160|0||0",
     panel | editable | QV_TYPE_LONG, KOLVEX_SOURCE(numberOfHarmonicsForExtraction), nullptr},
    {"-nhr", nullptr, "number of harmonics for refinement", "harmonics_refinement|Harmonics for Refinement|160|0||0",
     panel | editable | QV_TYPE_LONG, KOLVEX_SOURCE(numberOfHarmonicsForRefinement), nullptr},
    {"-uvth", nullptr, "voiced/unvoiced threshold for Kolvex F0", "vuv_threshold|V/UV Threshold|160|0||0",
     panel | editable | QV_TYPE_DOUBLE, KOLVEX_SOURCE(vuvThreshold), nullptr},
    {"-cand", nullptr, "number of F0 candidates for Gen9x+ engine", "f0_candidates|F0 Candidates Count|160|0||0",
     panel | editable | QV_TYPE_LONG, KOLVEX_SOURCE(numberOfF0Candidates), nullptr},
    {"-ps", nullptr, "periodicity shaping parameter for Gen9x+ engine",
     "periodicity_shaping|Periodicity Shaping|160|0||0", panel | editable | QV_TYPE_DOUBLE,
     KOLVEX_SOURCE(periodicityShaping), nullptr},
    {"-ae", nullptr, "aperiodicity exponent for Gen9x+ engine", "ap_exponent|Aperiodicity Exponent|160|0||0",
     panel | editable | QV_TYPE_DOUBLE, KOLVEX_SOURCE(aperiodicityExponent), nullptr},
    {"-asm", nullptr, "aperiodicity side margin for Gen9x+ engine", "ap_sidemargin|Aperiodicity Side Margin|160|0||0",
     panel | editable | QV_TYPE_LONG, KOLVEX_SOURCE(aperiodicitySideMargin), nullptr},
    {nullptr, nullptr, "extraction of sigmoid parameters of aperiodicity for Gen9x+ engine",
     "sigmoid_ap|Sigmoid Aperiodicity|160|0||0", panel | editable | QV_TYPE_BOOLEAN, KOLVEX_SOURCE(sigmoidAperiodicity),
     nullptr},
    {nullptr, nullptr, "execute DC removal", "dc_removal|DC Removal|160|0||0", panel | editable | QV_TYPE_BOOLEAN,
     KOLVEX_SPECGRAM(dcRemoval), nullptr},
    {"-cb", nullptr, "correction for Blackman of spectrogram", "correction_blackman|Correction for Blackman|160|0||0",
     panel | editable | QV_TYPE_DOUBLE, KOLVEX_SPECGRAM(correctionForBlackman), nullptr},
    {"-cc", nullptr, "compensation coefficient (Gen8x: -0.2, Gen9x: -0.3)",
     "compensation_coef|Compensation Coef.|160|0||0", panel | editable | QV_TYPE_DOUBLE,
     KOLVEX_SPECGRAM(compensationCoefficient), nullptr},
    {"-ec", nullptr, "exponent control for Gen9x+ engine", "exponent_control|Exponent Control|160|0||0",
     panel | editable | QV_TYPE_DOUBLE, KOLVEX_SPECGRAM(exponentControl), nullptr},
    {nullptr, nullptr, "turn on Kevrani smoothing for Gen9x+ engine",
     "kevrani_smoothing|Turn on Kevrani Smoothing|160|0||0", panel | editable | QV_TYPE_BOOLEAN,
     KOLVEX_SPECGRAM(kevraniSmoothing), nullptr},
    {"-ksc", nullptr, "Kevrani smoothing coefficient for Gen9x+ engine",
     "kevrani_smoothing_coef|Kevrani Smoothing Coef.|160|0||0", panel | editable | QV_TYPE_DOUBLE,
     KOLVEX_SPECGRAM(kevraniSmoothingCoefficient), nullptr},
    {"-bc", "-bench", "benchmark count", "bench_count", QV_TYPE_INT, &config.benchCount, "5"},
    {nullptr, nullptr, "write benchmark result to a file", "write_bench_result", QV_TYPE_BOOLEAN,
     &config.writeBenchResult, "0"},
    {nullptr, nullptr, "display benchmark result as a function of total channels", "bench_for_total_channels",
     QV_TYPE_BOOLEAN, &config.benchForTotalChannels, "0"},
    {nullptr, nullptr, "benchmark channels/octave range", "bench_cpo_range", QV_TYPE_STRING, &config.benchCpoRange,
     "1-12"},
    {"-useod", nullptr, "use output directory", "use_output_dir", QV_TYPE_BOOLEAN, &config.useOutputDir, "0"},
    {"-odir", nullptr, "output directory", "output_dir", QV_TYPE_STRING, &config.outputDir, nullptr},
    {"-debug", nullptr, "debug level", nullptr, QV_TYPE_INT, &debugLevel, nullptr},
    {"-help", "-h", "display this message", nullptr, QV_TYPE_BOOLEAN, &helpFlag, "0"},
};

#undef KOLVEX_SOURCE
#undef KOLVEX_SPECGRAM

} // namespace

// Returns the shared record itself and not a copy, so a change through this pointer is seen by
// every user of the configuration, and callers must not free it.
VlfConfig *vlfAppConfig(void)
{
    return &config;
}

qvOptionRec *vlfOptionTable(void)
{
    return optionTable;
}

// Other strings go to the library unchanged, and whatever id it returns is passed on. Start-up and
// vlfInitWindowConfig both call this, so they agree on what an unset version means.
unsigned long vlfEngineIdOfVersion(const char *versionString)
{
    const bool empty = versionString == nullptr || versionString[0] == '\0';
    return velmorinGetEngineVersionIdFromString(empty ? VLF_DEFAULT_VERSION : versionString);
}

// Uses one id for all three configurations, so they cannot describe different engines. Values set
// in them earlier are replaced, which is why this has to run before the options are read.
void vlfInitEngineConfigs(VlfConfig *c)
{
    const unsigned long id = vlfEngineIdOfVersion(c->versionString);
    _velmorinInitConfig(&c->engine, 1001, id);
    // Set after the library's initialisation, which would otherwise overwrite it. Both shifts
    // start at 1 ms, but only frameShift has an option record, so -shift leaves f0FrameShift
    // alone.
    c->engine.frameShift = 1.0;
    c->engine.f0FrameShift = 1.0;
    _velmorinSourceInitConfig(&c->source, 1001, id);
    _velmorinSpecgramInitConfig(&c->specgram, 1001, id);
    qvDebug(10, "vlfInitEngineConfigs", "version_id = %ld, version_string = %s, version_only = %d\n",
            static_cast<long>(id), c->versionString != nullptr ? c->versionString : "", 0);
}

VlfConfig *vlfStartUp(int argc, const char *const *argv)
{
    // The defaults do not free what an earlier start left (tests start more
    // than once).
    for (char **text : {&config.versionString, &config.outputDir, &config.fftPlugin, &config.benchCpoRange}) {
        xqvFree(*text);
    }
    qvFreeOptions(config.options);
    vlfInitEngineConfigs(&config);

    const char *home = getenv("HOME");
    // A missing HOME counts as empty, because a std::string must not be built from a null pointer.
    // A HOME of /home/user gives /home/user/.GenerateVLF, and an empty one gives /.GenerateVLF.
    const std::string setup = std::string(home != nullptr ? home : "") + "/" VLF_SETUP_FILE_NAME;
    qvSetSetup(setup.c_str());
    // This is the same flag that the -help record points to, which ties the usage text to the
    // option. It is registered before the arguments are handled.
    qvSetHelpMessage(&helpFlag, "GenerateVLF  Version %s (Library Version %s, Engine Version %s)", "0.1.0", "1.1.4",
                     "3.3.0 (Kolvex-VELMORIN Exp4Test)");
    config.options = _qvGetOptions(argc, argv, VLF_NUM_OPTIONS, optionTable, 0, nullptr);
    // The program's end frees the object with its string values, and first
    // the file arguments it collected, which the program never takes.
    qvAddExitCallback(
        [](void *) {
            qvFreeUntakenFiles(config.options);
            // Cleared because the object is freed as the program ends, so the static record does
            // not keep a pointer to freed memory.
            config.options = nullptr;
        },
        nullptr);
    // Comes after vlfInitEngineConfigs, so a value such as -shift 5 replaces the default of 1.0
    // instead of being reset by it.
    qvGetOptionsValue(argc, argv, config.options);
    // Only now does debugLevel hold the value of -debug; the debug line in vlfInitEngineConfigs
    // was still judged by the earlier level.
    qvSetDebugLevel(debugLevel);
    return &config;
}
