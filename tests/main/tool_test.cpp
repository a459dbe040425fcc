// The velmorin program as users run it: usage, option semantics, setup files,
// plug-in selection and the messages of its set-up.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

// The key-value lines of a setup file.
std::map<std::string, std::string> setupValues(const std::string &path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string key;
    std::string value;
    while (in >> key && std::getline(in >> std::ws, value)) values[key] = value;
    return values;
}

// A run whose input is missing ends after its set-up.
const char *const noInput = "velmorin: can't read wave file: ";

TEST(ToolUsage, HelpPrintsTheBannerAndEveryOptionInOrder)
{
    ScratchDir dir;
    const std::vector<std::string> flags = {
        "-f",       "-b",       "-frame",  "-shift",     "-f0shift",    "-apshift", "-fftl",     "-apfftl",
        "-lf0",     "-uf0",     "-pc",     "-fc",        "-tc",         "-gc",      "-sd",       "-bw",
        "-cornf",   "-delfrac", "-swapbin", "-f0file",   "-binf0",      "-f0infofile", "-apfile", "-nf",
        "-zp",      "-nr",      "-df",     "-src",       "-ana",        "-syn",     "-fast",     "-lx1",
        "-legacy",  "-ls",      "-kv",     "-kdef",      "-tunedf0file", "-vuvfile", "-nodcr",   "-serial",
        "-thfc",    "-nfs",     "-cpo",    "-nhe",       "-nhr",        "-uvth",    "-cbf0",     "-lf0lim",
        "-cb",      "-cc",      "-cand",   "-ps",        "-nocal",      "-ae",      "-asm",      "-nosgap",
        "-ec",      "-noks",    "-ksc",    "-fftplugin", "-vecplugin",  "-iplugin", "-oplugin",  "-time",
        "-stime",   "-bench",   "-iparam", "-oparam",    "-debug",      "-quiet",   "-help"};
    ASSERT_EQ(flags.size(), 71u);
    for (const char *help : {"-help", "-h"}) {
        const Outcome outcome = runTool(dir, {help});
        EXPECT_EQ(outcome.status, 1);
        std::istringstream lines(outcome.out);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "velmorin (1)            - speech analysis and synthesis with the VELMORIN vocoder");
        std::getline(lines, line);
        std::getline(lines, line);
        EXPECT_EQ(line, "    version 2.6.3 (Razara-VELMORIN Lx2_b)");
        std::getline(lines, line);
        EXPECT_EQ(line, "usage: velmorin [options...] <input file> <output file>");
        std::vector<std::string> listed;
        while (std::getline(lines, line)) {
            if (line.rfind("    -", 0) == 0) listed.push_back(line.substr(4, line.find(' ', 4) - 4));
        }
        EXPECT_EQ(listed, flags);
        // A few lines in full: a value, a boolean whose default is on, a
        // value without default text, and a flag with its second form.
        EXPECT_TRUE(contains(outcome.out, "    -f samp_freq[16000.0]           : sampling frequency [Hz]\n"));
        EXPECT_TRUE(contains(outcome.out, "    -nf  (no_fractional[True])      : not using fractional pitch\n"));
        EXPECT_TRUE(contains(outcome.out, "    -apfftl ap_fft_length           : fft length for aperiodicity\n"));
        EXPECT_TRUE(contains(outcome.out, "    -iplugin input_plugin[input_wav]: input plugin name\n"));
        EXPECT_TRUE(contains(outcome.out, "    -bench -bc ???[1]               : benchmark counter\n"));
    }
}

TEST(ToolUsage, MessagesOfTheSetUp)
{
    ScratchDir dir;
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message;
    } cases[] = {
        {{}, 1, "velmorin: Not enough files.\n"},
        {{"in.wav"}, 1, "velmorin: Not enough files.\n"},
        {{"in.wav", "out.wav", "third.wav"}, 1, "velmorin: Too many files.\n"},
        {{"-zzz", "in.wav", "out.wav"}, 1, "velmorin: Unknown option -zzz"},
        {{"-bench", "0", "in.wav", "out.wav"}, 1, "velmorin: benchmark counter must be 1 or more: 0\n"},
        {{"-bc", "-3", "in.wav", "out.wav"}, 1, "velmorin: benchmark counter must be 1 or more: -3\n"},
        {{"-vecplugin", "nosuch", "in.wav", "out.wav"}, 1, "velmorin: cannot load default plugin: nosuch\n"},
        {{"-fftplugin", "nosuch", "in.wav", "out.wav"}, 1, "Setting FFT plugin error: nosuch\n"},
        {{"-iparam", "missing.setup", "in.wav", "out.wav"}, 1, "Input Parameter File: missing.setup\n"},
        {{"in.wav", "out.wav"}, 1, noInput},
    };
    for (const auto &c : cases) {
        const Outcome outcome = runTool(dir, c.args);
        EXPECT_EQ(outcome.status, c.status) << testing::PrintToString(c.args);
        EXPECT_TRUE(contains(outcome.err, c.message)) << testing::PrintToString(c.args) << "\n" << outcome.err;
    }
    // An option error shows the usage.
    EXPECT_TRUE(contains(runTool(dir, {"-zzz", "a", "b"}).out, "usage: velmorin [options...]"));
}

TEST(ToolPlugins, FFTPluginListAndSelection)
{
    ScratchDir dir;
    const std::vector<std::pair<std::string, std::string>> env = {{"QV_PLUGIN_PATH", VELMORIN_TEST_PLUGIN_DIR}};
    for (const char *value : {"list", "HELP"}) {
        const Outcome outcome = runTool(dir, {"-fftplugin", value}, env);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(contains(outcome.out, "listfft : an FFT plug-in of the tool tests\n")) << outcome.out;
        EXPECT_FALSE(contains(outcome.out, "default")) << outcome.out;
    }
    const Outcome selected = runTool(dir, {"-fftplugin", "listfft", "in.wav", "out.wav"}, env);
    EXPECT_TRUE(contains(selected.err, "FFT plugin: listfft\n")) << selected.err;
    EXPECT_TRUE(contains(selected.err, noInput));
}

// Plug-in libraries are opened only when their kind is needed: an ordinary
// run, whose files the linked-in WAV plug-ins read and write, opens none of
// the search path's; listing the FFT plug-ins does.
TEST(ToolPlugins, OrdinaryRunOpensNoPluginLibrary)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 125.0, 0.3);
    const std::string marker = dir / "loaded.txt";
    const std::vector<std::pair<std::string, std::string>> env = {{"QV_PLUGIN_PATH", VELMORIN_TEST_PLUGIN_DIR},
                                                                  {"QV_TEST_LOADED_MARKER", marker}};
    const Outcome ordinary = runTool(dir, {"-q", "in.wav", "out.wav"}, env);
    EXPECT_EQ(ordinary.status, 0) << ordinary.err;
    EXPECT_EQ(fileText(marker), "");
    const Outcome listed = runTool(dir, {"-fftplugin", "list"}, env);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(fileText(marker), "listfft loaded\n");
}

#ifdef VELMORIN_FFTW_PLUGIN_DIR
TEST(ToolPlugins, FFTWIsListedAndSelected)
{
    ScratchDir dir;
    const std::vector<std::pair<std::string, std::string>> env = {{"QV_PLUGIN_PATH", VELMORIN_FFTW_PLUGIN_DIR}};
    const Outcome listed = runTool(dir, {"-fftplugin", "list"}, env);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out.rfind("fftw : Complex and real transforms", 0), 0u) << listed.out;
    const Outcome selected = runTool(dir, {"-fftplugin", "fftw", "in.wav", "out.wav"}, env);
    EXPECT_TRUE(contains(selected.err, "FFT plugin: fftw\n")) << selected.err;
}
#endif

TEST(ToolSetupFiles, BooleanFlagsFlipTheirDefaults)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 150.0, 0.2);
    const Outcome outcome = runTool(dir, {"-nf", "-noks", "-nocal", "-nodcr", "-zp", "+nr", "-src", "-shift", "5",
                                          "-oparam", "out.setup", "in.wav", "f0.txt"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "Output Parameter File: out.setup\n")) << outcome.err;
    auto values = setupValues(dir / "out.setup");
    EXPECT_EQ(values["no_fractional"], "False");
    EXPECT_EQ(values["kevrani_smoothing"], "False");
    EXPECT_EQ(values["calibration"], "False");
    EXPECT_EQ(values["dc_removal"], "False");
    EXPECT_EQ(values["zero_phase"], "True");
    EXPECT_EQ(values["no_random_phase"], "True");
    EXPECT_EQ(values["proportional_gd"], "False");
    // Options without a setup key stay out of the file.
    EXPECT_EQ(values.count("bench"), 0u);
    EXPECT_EQ(values.count("iparam"), 0u);
}

TEST(ToolSetupFiles, OutputSetupFileKeepsWhatTheUserAsked)
{
    // The run derives from these a frame-long FFT, the frame shift for F0,
    // one candidate and the version's defaults, and the wave's rate: none of
    // which goes back into the file.
    ScratchDir dir;
    writeVowel(dir / "in.wav", 150.0, 0.2);
    const Outcome outcome = runTool(dir, {"-f", "8000", "-fftl", "256", "-f0shift", "2", "-kv", "8", "-kdef", "-src",
                                          "-shift", "4", "-oparam", "out.setup", "in.wav", "f0.txt"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "  Number of Candidates: 1\n")) << outcome.err;
    auto values = setupValues(dir / "out.setup");
    EXPECT_DOUBLE_EQ(std::stod(values["samp_freq"]), 8000.0);
    EXPECT_EQ(values["fft_length"], "256");
    EXPECT_DOUBLE_EQ(std::stod(values["f0shift"]), 2.0);
    EXPECT_DOUBLE_EQ(std::stod(values["shift"]), 4.0);
    EXPECT_DOUBLE_EQ(std::stod(values["apshift"]), 5.0);
    EXPECT_EQ(values["f0_candidates"], "5");
    EXPECT_DOUBLE_EQ(std::stod(values["vuv_threshold"]), 0.9);
    EXPECT_DOUBLE_EQ(std::stod(values["lower_f0_limit"]), 40.0);
    EXPECT_EQ(values["kolvex_default"], "True");
}

TEST(ToolSetupFiles, CommandLineWinsOverTheInputSetupFile)
{
    ScratchDir dir;
    writeVowel(dir / "a.wav", 150.0, 0.2);
    std::ofstream(dir / "in.setup") << "shift 5.0\nfft_length 2048\nzero_phase True\nvector_plugin\nsrc_flag True\n";
    const Outcome outcome =
        runTool(dir, {"-iparam", "in.setup", "-shift", "2.0", "-oparam", "out.setup", "a.wav", "b.txt"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "Input Parameter File: in.setup\n")) << outcome.err;
    auto values = setupValues(dir / "out.setup");
    EXPECT_DOUBLE_EQ(std::stod(values["shift"]), 2.0);
    EXPECT_EQ(values["fft_length"], "2048");
    EXPECT_EQ(values["zero_phase"], "True");

    // What one run writes, the next reads back unchanged.
    runTool(dir, {"-iparam", "out.setup", "-oparam", "again.setup", "a.wav", "b.txt"});
    EXPECT_EQ(fileText(dir / "again.setup"), fileText(dir / "out.setup"));
}

} // namespace
