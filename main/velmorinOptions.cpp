// The tool's options and the set-up of a run.
#include <cstdlib>
#include <iterator>
#include <string>

#include "base/qvBase.h"
#include "base/qvWorkers.h"
#include "main/velmorinTool.h"
#include "signal/fft.h"
#include "vector/vector.h"

// Turns the command line and an optional setup file into two process-wide settings objects,
// prepares a run from them and closes it again. A static table ties each option to the address of
// a variable in cond or toolFlags, so parsing writes straight into those globals and the later
// steps read them from there. The set-up goes in a fixed order: check and parse the arguments,
// read the setup file, check the values, take the file names, then load the plug-ins. Most
// failures end the run on the spot instead of being handed back to the caller.
VelmorinCond cond;
// Holds what concerns the tool itself, such as timing, setup files, debug level and quiet mode,
// while cond holds the settings of the vocoder. The table writes into both.
VelmorinToolFlags toolFlags;

namespace {

// The second field is a second spelling of the flag. The macro leaves it null, so rows that have
// one, such as -bench with -bc, are written out in full.
#define BOOL(flag, key, value, def, desc) {flag, nullptr, desc, key, QV_TYPE_BOOLEAN, &(value), def}
// The type must match the variable behind the address, since the row keeps only the address:
// QV_TYPE_DOUBLE for a double, QV_TYPE_LONG for a long. The compiler can't be relied on to catch a
// mismatch.
#define OPTION(flag, key, type, value, def, desc) {flag, nullptr, desc, key, type, &(value), def}

// The order is the order of the usage and of the setup file.
qvOptionRec optionTable[] = {
    OPTION("-f", "samp_freq", QV_TYPE_DOUBLE, cond.samp_freq, "16000.0", "sampling frequency [Hz]"),
    OPTION("-b", "bits_per_sample", QV_TYPE_INT, cond.bits_per_sample, "16", "bits per sample"),
    OPTION("-frame", "frame", QV_TYPE_DOUBLE, cond.frame, "40.0", "frame length [ms]"),
    OPTION("-shift", "shift", QV_TYPE_DOUBLE, cond.shift, "1.0", "frame shift [ms]"),
    OPTION("-f0shift", "f0shift", QV_TYPE_DOUBLE, cond.f0shift, "1.0",
           "f0 frame shift (ignored for Kolvex-VELMORIN) [ms]"),
    OPTION("-apshift", "apshift", QV_TYPE_DOUBLE, cond.apshift, "5.0", "aperiodicity frame shift [ms]"),
    OPTION("-fftl", "fft_length", QV_TYPE_LONG, cond.fft_length, "1024", "fft length"),
    OPTION("-apfftl", "ap_fft_length", QV_TYPE_LONG, cond.ap_fft_length, nullptr, "fft length for aperiodicity"),
    OPTION("-lf0", "lower_f0", QV_TYPE_DOUBLE, cond.lower_f0, "32.0", "f0 lower limit [Hz]"),
    OPTION("-uf0", "upper_f0", QV_TYPE_DOUBLE, cond.upper_f0, "650.0", "f0 upper limit [Hz]"),
    OPTION("-pc", "pconv", QV_TYPE_DOUBLE, cond.pconv, "1.0", "pitch conversion factor"),
    OPTION("-fc", "fconv", QV_TYPE_DOUBLE, cond.fconv, "1.0", "frequency stretch factor"),
    OPTION("-tc", "tconv", QV_TYPE_DOUBLE, cond.tconv, "1.0", "time stretch factor"),
    OPTION("-gc", "gconv", QV_TYPE_DOUBLE, cond.gconv, "1.0", "gender conversion factor (-pc and -fc will be ignored)"),
    OPTION("-sd", "gd_sd", QV_TYPE_DOUBLE, cond.gd_sd, "0.5", "standard deviation of group delay"),
    OPTION("-bw", "gd_bw", QV_TYPE_DOUBLE, cond.gd_bw, "70.0", "band width of group delay "),
    OPTION("-cornf", "gd_cornf", QV_TYPE_DOUBLE, cond.gd_cornf, "4000.0", "corner frequency for random phase"),
    OPTION("-delfrac", "gd_delfrac", QV_TYPE_DOUBLE, cond.gd_delfrac, "0.2", "ratio of stand. dev. of group delay"),
    BOOL("-swapbin", "swap_bin_file", cond.swap_bin_file, "False", "swap binary data file (except for input signal)"),
    OPTION("-f0file", "f0file", QV_TYPE_STRING, cond.f0file, "", "f0 filename"),
    BOOL("-binf0", "bin_f0file_flag", cond.bin_f0file_flag, "False", "using binary f0 file (except for V/UV file)"),
    OPTION("-f0infofile", "f0infofile", QV_TYPE_STRING, cond.f0infofile, "", "f0 related information filename"),
    OPTION("-apfile", "apfile", QV_TYPE_STRING, cond.apfile, "", "aperiodic energy filename"),
    BOOL("-nf", "no_fractional", cond.no_fractional, "True", "not using fractional pitch"),
    BOOL("-zp", "zero_phase", cond.zero_phase, "False", "using zero phase"),
    BOOL("-nr", "no_random_phase", cond.no_random_phase, "True", "not using random phase"),
    BOOL("-df", "proportional_gd", cond.proportional_gd, "False", "using proportional group delay"),
    BOOL("-src", "src_flag", cond.src_flag, "False", "only source information"),
    BOOL("-ana", "ana_flag", cond.ana_flag, "False", "only analysis"),
    BOOL("-syn", "syn_flag", cond.syn_flag, "False", "only synthesis"),
    BOOL("-fast", "fast_version", cond.fast_version, "False", "using fast analysis version"),
    BOOL("-lx1", "lx1_flag", cond.lx1_flag, "False", "using Razara-VELMORIN Lx1r as the base engine"),
    BOOL("-legacy", "razara_flag", cond.razara_flag, "False", "using Razara-VELMORIN engine"),
    BOOL("-ls", "razara_synth_flag", cond.razara_synth_flag, "False", "using Razara-VELMORIN synthesis"),
    OPTION("-kv", "kolvex_version_id", QV_TYPE_LONG, cond.kolvex_version_id, "1004",
           "Kolvex-VELMORIN version ID (Gen8x: 8, Gen9x: 9, Exp4Test: 1004)"),
    BOOL("-kdef", "kolvex_default", cond.kolvex_default, "False", "using Kolvex default parameters"),
    OPTION("-tunedf0file", "tunedf0file", QV_TYPE_STRING, cond.tunedf0file, "", "tuned-f0 filename"),
    OPTION("-vuvfile", "vuvfile", QV_TYPE_STRING, cond.vuvfile, "", "V/UV decision text filename"),
    BOOL("-nodcr", "dc_removal", cond.dc_removal, "True", "cancel DC removal"),
    BOOL("-serial", "serial_processing", cond.serial_processing, "False",
         "turn on serial processing (no batch or no thread)"),
    BOOL("-thfc", "use_thread_for_channel", cond.use_thread_for_channel, "False", "use thread for channel"),
    OPTION("-nfs", "nominal_samp_freq", QV_TYPE_DOUBLE, cond.nominal_samp_freq, "6000.0",
           "nominal sampling frequency [Hz] (Gen8x default: 4000, Gen9x+ default: 6000)"),
    OPTION("-cpo", "channels_per_octave", QV_TYPE_LONG, cond.channels_per_octave, "3", "channels per octave"),
    OPTION("-nhe", "harmonics_extraction", QV_TYPE_LONG, cond.harmonics_extraction, "4",
           "number of harmonics for extraction"),
    OPTION("-nhr", "harmonics_refinement", QV_TYPE_LONG, cond.harmonics_refinement, "3",
           "number of harmonics for refinement"),
    OPTION("-uvth", "vuv_threshold", QV_TYPE_DOUBLE, cond.vuv_threshold, "0.9",
           "voiced/unvoiced threshold for Kolvex F0"),
    OPTION("-cbf0", "correction_blackman_f0", QV_TYPE_DOUBLE, cond.correction_blackman_f0, "4.0",
           "correction for Blackman of F0 extraction"),
    OPTION("-lf0lim", "lower_f0_limit", QV_TYPE_DOUBLE, cond.lower_f0_limit, "40.0",
           "lower F0 limit for Kolvex spectrogram [Hz] (Gen8x default: 70, Gen9x+ default: 40)"),
    OPTION("-cb", "correction_blackman", QV_TYPE_DOUBLE, cond.correction_blackman, "2.5",
           "correction for Blackman of spectrogram"),
    OPTION("-cc", "compensation_coef", QV_TYPE_DOUBLE, cond.compensation_coef, "-0.3",
           "compensation coefficient (Gen8x: -0.2, Gen9x: -0.3)"),
    OPTION("-cand", "f0_candidates", QV_TYPE_LONG, cond.f0_candidates, "5",
           "number of F0 candidates for Gen9x+ engine"),
    OPTION("-ps", "periodicity_shaping", QV_TYPE_DOUBLE, cond.periodicity_shaping, "2.5",
           "periodicity shaping parameter for Gen9x+ engine"),
    BOOL("-nocal", "calibration", cond.calibration, "True", "no calibration in F0 extraction for Gen9x+ engine"),
    OPTION("-ae", "ap_exponent", QV_TYPE_DOUBLE, cond.ap_exponent, "2.0", "aperiodicity exponent for Gen9x+ engine"),
    OPTION("-asm", "ap_sidemargin", QV_TYPE_LONG, cond.ap_sidemargin, "1", "aperiodicity side margin for Gen9x+ engine"),
    BOOL("-nosgap", "no_sigmoid_ap", cond.no_sigmoid_ap, "False",
         "invalidate extraction of sigmoid parameters of aperiodicity for Gen9x+ engine"),
    OPTION("-ec", "exponent_control", QV_TYPE_DOUBLE, cond.exponent_control, "0.166",
           "exponent control for Gen9x+ engine"),
    BOOL("-noks", "kevrani_smoothing", cond.kevrani_smoothing, "True", "invalidate Kevrani smoothing for Gen9x+ engine"),
    OPTION("-ksc", "kevrani_smoothing_coef", QV_TYPE_DOUBLE, cond.kevrani_smoothing_coef, "-0.09",
           "Kevrani smoothing coefficient for Gen9x+ engine"),
    OPTION("-fftplugin", "fft_plugin", QV_TYPE_STRING_A, cond.fft_plugin, "", "FFT plugin name"),
    OPTION("-vecplugin", "vector_plugin", QV_TYPE_STRING_A, cond.vector_plugin, "", "vector plugin name"),
    OPTION("-iplugin", "input_plugin", QV_TYPE_STRING_A, cond.input_plugin, "input_wav", "input plugin name"),
    OPTION("-oplugin", "output_plugin", QV_TYPE_STRING_A, cond.output_plugin, "output_wav", "output plugin name"),
    BOOL("-time", "time_flag", toolFlags.time_flag, "False", "get execution time"),
    BOOL("-stime", "simplified_time_flag", toolFlags.simplified_time_flag, "False", "get simplified execution time"),
    {"-bench", "-bc", "benchmark counter", nullptr, QV_TYPE_INT, &toolFlags.bench, "1"},
    OPTION("-iparam", nullptr, QV_TYPE_STRING_A, toolFlags.iparam, "", "input parameter file"),
    OPTION("-oparam", nullptr, QV_TYPE_STRING_A, toolFlags.oparam, "", "output parameter file"),
    OPTION("-debug", nullptr, QV_TYPE_INT, toolFlags.debug, "-1", "debug level"),
    {"-quiet", "-q", "turn on quiet mode", nullptr, QV_TYPE_BOOLEAN, &toolFlags.quiet, "False"},
    {"-help", "-h", "display this message", nullptr, QV_TYPE_BOOLEAN, &toolFlags.help, "False"},
};

#undef BOOL
#undef OPTION

// Stops the build when a row is added or dropped until the number here is changed too, so the
// table can't change size by accident.
static_assert(std::size(optionTable) == 71);

// The order matches the two qvGetFile calls in velmorinSetUp, which take the input name first and
// the output name second.
const char *const fileLabels[] = {"<input file>", "<output file>"};

// The folders the plug-in search looks in, as a list.
std::string searchedFolders()
{
    std::string folders;
    // The loop has no upper bound of its own; the search ends it by giving null for the first
    // index past its last folder.
    for (int index = 0;; index++) {
        char *folder = xqvGetPluginSearchDir(index);
        if (folder == nullptr) break;
        // The separator goes in front of every folder but the first, so /a and /b give "/a, /b"
        // with nothing to trim at the end.
        folders += std::string(folders.empty() ? "" : ", ") + folder;
        // Each call hands over a string that the caller must free; its text has been copied into
        // folders by now.
        _xqvFree(folder);
    }
    // With no folder to search this is an empty string, and the messages built from it then name
    // none.
    return folders;
}

// Says that no FFT plug-in was found, where the search looked and how to
// point it at another folder.
void reportNoFFTPlugin()
{
    // The temporary string lives until the call is over, so its c_str() stays valid while the
    // message is printed.
    qvWarning("velmorin: no FFT plug-in found in %s; set QV_PLUGIN_PATH to the folder that holds them\n",
              searchedFolders().c_str());
}

// The folders and plug-in files the search passed over for trust, each with
// why, and what would let it load them.
void reportSkippedPlugins()
{
    int skipped = 0;
    // A null reason ends the loop. As the counter goes up only after a printed reason, it ends as
    // the number of messages: two reasons at indexes 0 and 1 leave skipped at 2.
    for (; char *why = xqvGetPluginSkipReason(skipped); skipped++) {
        qvWarning("velmorin: %s\n", why);
        _xqvFree(why);
    }
    // The rule is explained once, after all the reasons, and not at all when nothing was passed
    // over.
    if (skipped > 0) {
        qvWarning("velmorin: a plug-in is loaded only when you or root own its file and every folder above it, "
                  "and no one else can write to them (a sticky folder such as /tmp aside)\n");
    }
}

// "-fftplugin list": one line per FFT plug-in that loads, what the search
// passed over, then the end of the run.
[[noreturn]] void listFFTPlugins()
{
    char **list = xvelmorinGetFFTPluginList();
    int listed = 0;
    // The list ends with a null entry, and the list itself may be null, so both are tested before
    // a name is used.
    for (int i = 0; list != nullptr && list[i] != nullptr; i++) {
        qvDebug(10, "main", "fft_plugin_list[%d] = %s\n", i, list[i]);
        // Being in the list isn't enough: each plug-in is really loaded, and one that fails gets
        // no line and isn't counted.
        qvPlugin plugin = qvLoadFFTPlugin(list[i]);
        if (plugin != nullptr) {
            const char *description = qvGetPluginDescription(plugin);
            // A plug-in may have no description, and null must not reach %s, so an empty text
            // stands in for it.
            fprintf(qvGetStdout(), "%s : %s\n", qvGetPluginName(plugin), description != nullptr ? description : "");
            // Freed only after the line is printed, because the name and description were obtained
            // from the plug-in.
            qvFreeFFTPlugin(plugin);
            listed++;
        }
    }
    xvelmorinFreeFFTPluginList(list);
    reportSkippedPlugins();
    // Tests the plug-ins that loaded, not the names found: three names that all fail to load still
    // bring this warning.
    if (listed == 0) reportNoFFTPlugin();
    qvExit(0);
    // Keeps the [[noreturn]] promise even if qvExit were to come back, since returning from such a
    // function is undefined behaviour.
    exit(0);
}

// The setup file the user named must be read whole: one that does not open,
// or holds a value its option does not take (by its kind or its range),
// ends the run before any work (the reader has named the file, the line,
// the text and what the option takes).
void readInputSetup(qvOptions options)
{
    // Both checks come before the file is announced and opened, so an unsuitable path is refused
    // under the words "setup file".
    velmorinRequireRegularFile(toolFlags.iparam, "setup file");
    velmorinRequireReadable(toolFlags.iparam, "setup file");
    qvMessage("Input Parameter File: %s\n", toolFlags.iparam);
    // The judge has to be in place before qvReadSetup runs, because it is what tests the values as
    // they are read.
    qvSetOptionJudge(options, velmorinJudgeSetupValue);
    const int read = qvReadSetup(toolFlags.iparam, options);
    // The reader's result has three cases: 0 means the file could not be read and gets its message
    // here, 1 means it was read whole, and anything else means a refused value.
    if (read == 0) qvError(1, "velmorin: can't read setup file: %s\n", toolFlags.iparam);
    if (read != 1) {
        // No message is added here, as the reader has already given the details; only the failing
        // exit status is left to set.
        qvExit(1);
        exit(1);
    }
}

// Loads the vector plug-in (-vecplugin, else the engine's default) as the
// process-wide default and reports its computation units and fast mode.
qvPlugin loadVectorPlugin()
{
    // An empty name means that -vecplugin was not given, in the arguments or the setup file, so
    // the engine's default is asked for.
    const char *name = cond.vector_plugin[0] != '\0' ? cond.vector_plugin : velmorinGetDefaultVectorPluginName();
    // Having no default either is not an error: the run goes on without a vector plug-in, and
    // velmorinCloseRun skips the release when it finds null.
    if (name == nullptr || name[0] == '\0') return nullptr;
    qvPlugin plugin = velmorinLoadVectorPlugin(name, 1);
    // Unlike a missing FFT plug-in, a vector plug-in that was chosen but can't be loaded ends the
    // run.
    if (plugin == nullptr) qvError(1, "velmorin: cannot load default plugin: %s\n", name);
    qvMessage("Vector Plugin: %s\n", name);
    const int numUnit = velmorinGetNumVectorUnit(plugin);
    // A plug-in that reports no units skips the whole unit selection but is still used and still
    // gets its fast mode.
    if (numUnit >= 1) {
        qvDebug(20, "main", "num_unit = %d\n", numUnit);
        for (int i = 0; i < numUnit; i++) {
            const char *name = velmorinGetVectorUnitName(plugin, i);
            qvMessage("Unit %d: %s\n", i, name != nullptr ? name : "");
        }
        qvDebug(10, "main", "vector_unit_index = %d\n", toolFlags.vector_unit_index);
        // The current unit is announced only when the plug-in accepts the index; otherwise the run
        // goes on without that line.
        if (velmorinSetVectorUnit(plugin, toolFlags.vector_unit_index)) {
            const char *name = velmorinGetVectorUnitName(plugin, toolFlags.vector_unit_index);
            qvMessage("  Current Vector Computation Unit: %s\n", name != nullptr ? name : "");
        }
    }
    qvMessage("  Fast Flag: %d\n", cond.fast_version);
    // The -fast option serves twice: it selects the fast analysis and also sets the mode of the
    // vector plug-in.
    velmorinSetVectorFastMode(plugin, cond.fast_version);
    return plugin;
}

// The options object over the table, its variables at their defaults
// (-apfftl has no default text: without it the run takes -fftl's length),
// with the help text that heads the usage and the manual page.
qvOptions makeOptions(int argc, const char *const *argv)
{
    // Must be set before the options are made, because the table row has no default that would
    // fill it in; -1 marks the length as not given.
    cond.ap_fft_length = -1;
    qvSetHelpMessage(&toolFlags.help,
                     "speech analysis and synthesis with the VELMORIN vocoder\n"
                     "    Kolvex-VELMORIN and Razara-VELMORIN engines\n"
                     "    version %s (%s)",
                     VELMORIN_VERSION, "Razara-VELMORIN Lx2_b");
    // The object is built over the static table, so the sizes passed here must be those of the
    // arrays; std::size keeps them in step.
    return _qvGetOptions(argc, argv, static_cast<int>(std::size(optionTable)), optionTable,
                         static_cast<int>(std::size(fileLabels)), fileLabels);
}

} // namespace

// Fills run step by step, and the order matters, because later steps read what earlier ones stored
// in cond, toolFlags and run. It returns only when the run may go ahead.
void velmorinSetUp(int argc, const char *const *argv, VelmorinToolRun *run)
{
    // Works on the bare table, so a bad command line is refused before any options object exists.
    velmorinCheckCommandLine(argc, argv, optionTable, static_cast<int>(std::size(optionTable)));
    run->options = makeOptions(argc, argv);
    // The names a refused run never takes (a refusal before they are taken,
    // a name too many) are the tool's to free, before the object goes.
    qvAddExitCallback([](void *options) { qvFreeUntakenFiles(static_cast<qvOptions>(options)); }, run->options);
    // From here on cond and toolFlags hold the user's values; before this call they must not be
    // relied on.
    qvGetOptionsValue(argc, argv, run->options);
    qvSetDebugLevel(toolFlags.debug);
    // Every step is repeated this many times and its time divided by it: a
    // run without one repetition would have nothing to time or hand on.
    if (toolFlags.bench < 1) qvError(1, "velmorin: benchmark counter must be 1 or more: %d\n", toolFlags.bench);

    // The comparison ignores case, so LIST works as well. It comes before the file names are
    // checked, so listing needs no input or output file.
    if (qvStrCaseCmp(cond.fft_plugin, "help") == 0 || qvStrCaseCmp(cond.fft_plugin, "list") == 0) listFFTPlugins();

    // Read before the values are checked, so that velmorinCheckOptionValues judges the settings
    // the run will really use, whichever source they came from.
    if (toolFlags.iparam[0] != '\0') readInputSetup(run->options);
    velmorinCheckOptionValues(run->options);

    // The count is checked before the names are taken, as the two calls below rely on both being
    // there.
    qvCheckNumFile(run->options);
    // Each call takes the next name, so swapping these two lines would swap input and output.
    run->inputFile = qvGetFile(run->options);
    run->outputFile = qvGetFile(run->options);
    velmorinCheckKevraniCoefficient(run->options, cond, run->inputFile);

    // Has to wait for the setup file, which may name the vector plug-in and switch the fast mode.
    run->vectorPlugin = loadVectorPlugin();

    if (cond.fft_plugin[0] != '\0') {
        if (qvSetDefaultFFTPlugin(cond.fft_plugin)) {
            qvMessage("FFT plugin: %s\n", cond.fft_plugin);
        } else {
            qvMessage("Setting FFT plugin error: %s\n", cond.fft_plugin);
            // No default was in force before: the run goes on with the internal FFT.
            qvMessage("velmorin: the internal FFT is used (-fftplugin list lists the FFT plug-ins found)\n");
        }
    }

    // The serial road keeps every step on one thread; otherwise the
    // analysis shares its frames out on the worker pool.
    if (cond.serial_processing) qvSetWorkerCount(1);

    // In quiet mode the callback is null, so whoever uses run->callback must allow for that.
    run->callback = toolFlags.quiet ? nullptr : mainProgressCallback;
}

// Tries the output plug-in before any work is done, so that a long synthesis does not end with no
// way to write its wave. velmorinCheckOutputs calls it only for runs that write one.
void velmorinCheckOutputPlugin(qvOptions options)
{
    const char *name = cond.output_plugin;
    qvPlugin plugin = qvLoadPlugin(name);
    // The test for null comes first, so qvIsOutputPlugin never gets a null plug-in. Both answers
    // are kept in variables because the plug-in is freed on the next line.
    const bool found = plugin != nullptr, writesAudio = found && qvIsOutputPlugin(plugin);
    if (found) qvFreePlugin(plugin);
    if (writesAudio) return;
    // Looked up only on failure, to tell the user where the refused name was set; named.at is
    // printed directly in front of the name, so it must bring its own separator.
    const VelmorinValueName named = velmorinValueName(options, "-oplugin");
    if (found) qvError(1, "velmorin: %s%s (%s) is not an output plug-in\n", named.at.c_str(), name, named.name.c_str());
    // Printed ahead of the error, which ends the run: a plug-in passed over for trust would
    // otherwise just look missing.
    reportSkippedPlugins();
    qvError(1, "velmorin: %soutput plug-in %s (%s) not found in %s; set QV_PLUGIN_PATH to the folder that holds it\n",
            named.at.c_str(), name, named.name.c_str(), searchedFolders().c_str());
}

// To be called after the road is done, since the setup file is written from the options as they
// stand then and the vector plug-in is released.
void velmorinCloseRun(VelmorinToolRun *run)
{
    if (toolFlags.oparam[0] != '\0') {
        qvMessage("Output Parameter File: %s\n", toolFlags.oparam);
        if (!qvWriteSetup(toolFlags.oparam, run->options)) {
            qvError(1, "velmorin: can't write setup file: %s\n", toolFlags.oparam);
        }
    }
    if (run->vectorPlugin != nullptr) {
        // Released through the default, not the pointer, because loadVectorPlugin installed it as
        // the process-wide default. Clearing the pointer keeps a second call from releasing it
        // again.
        qvFreeDefaultVectorPlugin();
        run->vectorPlugin = nullptr;
    }
}

// Builds the options from a command line that holds just the program name, so the manual shows the
// same table and help text as the usage without setting up a run.
void velmorinPrintManual(const char *description)
{
    const char *const argv[] = {"velmorin"};
    qvPrintManual(makeOptions(static_cast<int>(std::size(argv)), argv), description, nullptr);
}

int velmorinMain(int argc, const char *const *argv)
{
    // The empty braces set the pointers in run to null, which velmorinCloseRun depends on when no
    // vector plug-in is loaded.
    VelmorinToolRun run = {};
    velmorinSetUp(argc, argv, &run);
    velmorinRunRoad(run);
    velmorinCloseRun(&run);
    qvMessage("done\n");
    // Reached only by a run that got through all three stages; refusals leave earlier with their
    // own exit status.
    return 0;
}
