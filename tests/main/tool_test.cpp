// The velmorin program as users run it: usage, option semantics, setup files,
// plug-in selection and the messages of its set-up.
#include <filesystem>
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

// The key-value lines of a setup file; an empty text (a text option's
// empty value) as "".
std::map<std::string, std::string> setupValues(const std::string &path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key;
        std::string value;
        fields >> key >> std::ws;
        std::getline(fields, value);
        values[key] = value;
    }
    return values;
}

// The lines of a program's output, without their ends.
std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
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
        // The run goes on, and says with which FFT.
        {{"-fftplugin", "nosuch", "in.wav", "out.wav"},
         1,
         "Setting FFT plugin error: nosuch\nvelmorin: the internal FFT is used (-fftplugin list lists the FFT "
         "plug-ins found)\n"},
        {{"-iparam", "missing.setup", "in.wav", "out.wav"},
         1,
         "velmorin: can't read setup file: missing.setup: No such file or directory\n"},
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
// Without a plug-in in reach, the list says where it looked and how to
// point the tool elsewhere.
TEST(ToolPlugins, EmptyFFTPluginListSaysWhereItLooked)
{
    ScratchDir dir;
    const Outcome outcome = runTool(dir, {"-fftplugin", "list"}, {{"QV_PLUGIN_PATH", dir.path()}});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("velmorin: no FFT plug-in found in ", 0), 0u) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, ", " + dir.path() + "; set QV_PLUGIN_PATH to the folder that holds them\n"))
        << outcome.err;
}

// A plug-in folder in a home folder its group can write to (umask 002), and
// a plug-in file its group can write to, are passed over for trust: the
// listing names each with why, and what would let them load.
TEST(ToolPlugins, ListingNamesWhatItSkippedAndWhy)
{
    ScratchDir dir;
    const std::string home = dir / "home", plugins = dir / "home/qv_plugins", safe = dir / "safe";
    for (const std::string &folder : {home, plugins, safe}) std::filesystem::create_directory(folder);
    std::ofstream(plugins + "/fft.so") << "never opened";
    std::ofstream(safe + "/writable.so") << "never opened";
    std::filesystem::permissions(home, std::filesystem::perms::group_write, std::filesystem::perm_options::add);
    std::filesystem::permissions(safe + "/writable.so", std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::add);
    const Outcome outcome =
        runTool(dir, {"-fftplugin", "list"}, {{"HOME", home}, {"QV_PLUGIN_PATH", "~/qv_plugins;" + safe + ";/none"}});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    const std::vector<std::string> lines = splitLines(outcome.err);
    ASSERT_EQ(lines.size(), 4u) << outcome.err;
    EXPECT_EQ(lines[0], "velmorin: plug-in folder skipped: " + plugins + " is inside " + home +
                            ", which is writable by group or others");
    EXPECT_EQ(lines[1], "velmorin: plug-in file skipped: " + safe + "/writable.so is writable by group or others");
    EXPECT_EQ(lines[2], "velmorin: a plug-in is loaded only when you or root own its file and every folder above it, "
                        "and no one else can write to them (a sticky folder such as /tmp aside)");
    EXPECT_TRUE(lines[3].starts_with("velmorin: no FFT plug-in found in ")) << lines[3];
}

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
    // Switches in the words a hand-made file may hold.
    std::ofstream(dir / "in.setup") << "shift 5.0\nfft_length 2048\nzero_phase True\nvector_plugin\nsrc_flag True\n"
                                       "swap_bin_file false\nproportional_gd YES\nno_fractional Off\ndc_removal no\n"
                                       "use_thread_for_channel on\n";
    const Outcome outcome =
        runTool(dir, {"-iparam", "in.setup", "-shift", "2.0", "-oparam", "out.setup", "a.wav", "b.txt"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "Input Parameter File: in.setup\n")) << outcome.err;
    auto values = setupValues(dir / "out.setup");
    EXPECT_DOUBLE_EQ(std::stod(values["shift"]), 2.0);
    EXPECT_EQ(values["fft_length"], "2048");
    EXPECT_EQ(values["zero_phase"], "True");
    const std::pair<const char *, const char *> switches[] = {{"swap_bin_file", "False"},  {"proportional_gd", "True"},
                                                              {"no_fractional", "False"},  {"dc_removal", "False"},
                                                              {"use_thread_for_channel", "True"}};
    for (const auto &[key, value] : switches) EXPECT_EQ(values[key], value) << key;

    // What one run writes, the next reads back unchanged.
    runTool(dir, {"-iparam", "out.setup", "-oparam", "again.setup", "a.wav", "b.txt"});
    EXPECT_EQ(fileText(dir / "again.setup"), fileText(dir / "out.setup"));
}

// Every value -oparam writes is one that -iparam and the command line take:
// given again on the command line (each valued option by its flag, as
// -help pairs them), the run writes the same file.
TEST(ToolSetupFiles, WhatOparamWritesTheCommandLineTakes)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 150.0, 0.2);
    const Outcome written = runTool(dir, {"-q", "-src", "-oparam", "a.setup", "in.wav", "f0.txt"});
    ASSERT_EQ(written.status, 0) << written.err;
    const auto values = setupValues(dir / "a.setup");
    // No length of its own: -fftl's.
    EXPECT_EQ(values.at("ap_fft_length"), "-1");

    std::vector<std::string> args = {"-q", "-src", "-oparam", "b.setup"};
    std::istringstream usage(runTool(dir, {"-help"}).out);
    size_t given = 0;
    for (std::string line; std::getline(usage, line);) {
        std::istringstream fields(line);
        std::string flag;
        std::string keyAndDefault;
        if (!(fields >> flag >> keyAndDefault) || flag[0] != '-') continue;
        const std::string key = keyAndDefault.substr(0, keyAndDefault.find('['));
        const auto value = values.find(key);
        if (value == values.end() || value->second.empty() || value->second == "True" || value->second == "False")
            continue;
        args.insert(args.end(), {flag, value->second});
        given++;
    }
    // The valued options with a key and a value: numbers and plug-in names.
    EXPECT_GT(given, 30u);
    args.insert(args.end(), {"in.wav", "f0.txt"});
    const Outcome again = runTool(dir, args);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(fileText(dir / "b.setup"), fileText(dir / "a.setup"));

    // And read back as a setup file, it writes itself.
    ASSERT_EQ(runTool(dir, {"-q", "-src", "-iparam", "a.setup", "-oparam", "c.setup", "in.wav", "f0.txt"}).status, 0);
    EXPECT_EQ(fileText(dir / "c.setup"), fileText(dir / "a.setup"));
}

// An aperiodicity length of 0 or less, from the command line or a setup
// file, is -fftl's (raised as the run raises it), and -oparam writes it back
// as it was given.
TEST(ToolSetupFiles, AnAperiodicityLengthOfZeroOrLessIsTheFFTLength)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 150.0, 0.1);
    const struct {
        std::vector<std::string> args;
        const char *setup;
        const char *written;
        const char *length;
    } cases[] = {
        {{}, "", "-1", "1024"},
        {{"-apfftl", "0"}, "", "0", "1024"},
        {{"-apfftl", "-1"}, "", "-1", "1024"},
        {{"-apfftl", "-1024", "-fftl", "2048"}, "", "-1024", "2048"},
        {{}, "ap_fft_length -1\n", "-1", "1024"},
        {{}, "ap_fft_length -2\nfft_length 2048\n", "-2", "2048"},
        {{}, "ap_fft_length -1024\n", "-1024", "1024"},
        {{"-apfftl", "512"}, "ap_fft_length -2\n", "512", "512"},
        {{}, "ap_fft_length 256\n", "256", "256"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " " + c.setup);
        std::ofstream(dir / "in.setup") << "shift 5\n" << c.setup;
        std::vector<std::string> args = {"-ana", "-apfile", "ap.bin", "-iparam", "in.setup", "-oparam", "out.setup"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"in.wav", "sg.bin"});
        const Outcome outcome = runTool(dir, args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, std::string("  FFT Length for Aperiodicity: ") + c.length + "\n"))
            << outcome.err;
        EXPECT_EQ(setupValues(dir / "out.setup").at("ap_fft_length"), c.written);
    }
}

// A setup file the user names is read whole before any work: one that does
// not open or holds a value that cannot be taken ends the run with the file,
// the line and the text; a line of an unknown key is a warning.
TEST(ToolSetupFiles, MistakesNameTheFileTheLineAndTheText)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 150.0, 0.2);
    const struct {
        const char *text;
        int status;
        const char *message;
    } cases[] = {
        {"shift 5\nframe_shift 5\n", 0, "velmorin: in.setup:2: unknown key frame_shift; the line is ignored\n"},
        {"# rate\nsamp_freq abc\n", 1, "velmorin: in.setup:2: wrong value for samp_freq: abc (from 1 to 1000000)\n"},
        {"fft_length 1024x\n", 1,
         "velmorin: in.setup:1: wrong value for fft_length: 1024x (a whole number from 1 to 1048576)\n"},
        {"swap_bin_file false\nzero_phase maybe\n", 1,
         "velmorin: in.setup:2: wrong value for zero_phase: maybe (true, t, yes, on, 1, false, f, no, off or 0, in any "
         "case)\n"},
    };
    for (const auto &c : cases) {
        std::ofstream(dir / "in.setup") << c.text;
        const Outcome outcome = runTool(dir, {"-q", "-iparam", "in.setup", "-src", "in.wav", "f0.txt"});
        EXPECT_EQ(outcome.status, c.status) << c.text << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.message)) << c.text << outcome.err;
        // A refused file ends the run before the input is read.
        EXPECT_EQ(contains(outcome.err, "read wave"), c.status == 0) << c.text << outcome.err;
    }
    for (const char *name : {"nothere.setup", "."}) {
        const Outcome outcome = runTool(dir, {"-q", "-iparam", name, "in.wav", "out.wav"});
        EXPECT_EQ(outcome.status, 1) << name;
        EXPECT_EQ(outcome.err.find("read wave"), std::string::npos) << outcome.err;
    }
}

// A run refused at its set-up, before it takes its files or after, frees
// the file names it collected (under the leak sanitizer a leak would end it
// with another status and a report).
TEST(ToolSetupFiles, RefusedRunsFreeTheFileNamesTheyCollected)
{
    ScratchDir dir;
    std::ofstream(dir / "bad.setup") << "pconv 1000\n";
    const std::vector<std::vector<std::string>> refused = {
        {"-iparam", "bad.setup", "in.wav", "out.wav"},
        {"-lf0", "700", "in.wav", "out.wav"},
        {"-bench", "0", "in.wav", "out.wav"},
        {"in.wav", "out.wav", "third.wav"},
        {"in.wav"},
        {"in.wav", "-zz", "out.wav"},
        {"in.wav", "out.wav", "-help"},
        {"-oplugin", "nothere", "in.wav", "out.wav"},
        {"in.wav", "out.wav"},
    };
    for (const auto &args : refused) {
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(args) << "\n" << outcome.err;
        EXPECT_FALSE(contains(outcome.err, "LeakSanitizer")) << testing::PrintToString(args) << "\n" << outcome.err;
    }
}

// An input that cannot be read ends the run with one line that names the
// file and the reason.
TEST(ToolInputs, UnreadableInputsNameTheFileAndTheReason)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 150.0, 0.2);
    ASSERT_EQ(runTool(dir, {"-q", "-ana", "-shift", "5", "-apfile", "ap.raw", "in.wav", "s.sgram"}).status, 0);
    ASSERT_EQ(runTool(dir, {"-q", "-src", "-shift", "5", "in.wav", "f0.txt"}).status, 0);
    std::ofstream(dir / "short.wav") << fileText(dir / "in.wav").substr(0, 30);
    std::ofstream(dir / "empty.bin").flush();
    const std::vector<std::string> syn = {"-q", "-syn", "-shift", "5", "-f0file", "f0.txt"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), syn.begin(), syn.end());
        return args;
    };
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-q", "-ana", "-f0file", "nothere.f0", "in.wav", "s2.sgram"},
         "velmorin: can't read f0 file: nothere.f0: No such file or directory\n"},
        {with({"-apfile", "nothere.ap", "s.sgram", "o.wav"}),
         "velmorin: can't read aperiodic energy file: nothere.ap: No such file or directory\n"},
        {with({"-apfile", "ap.raw", "nothere.sgram", "o.wav"}),
         "velmorin: can't read analysis file: " + dir / "nothere.sgram" + ": No such file or directory\n"},
        {with({"-apfile", "ap.raw", "empty.bin", "o.wav"}),
         "velmorin: can't read analysis file: " + dir / "empty.bin" + ": it holds no values\n"},
        {with({"-apfile", "empty.bin", "s.sgram", "o.wav"}),
         "velmorin: can't read aperiodic energy file: empty.bin: it holds no values\n"},
        {with({"-f", "44100", "-apfile", "ap.raw", "s.sgram", "o.wav"}),
         "the rows of an analysis at 8177 to 16368 Hz, where one at 44100 Hz has rows of 2049; -f must be the "
         "sampling frequency of the analysis\n"},
        {{"-q", "short.wav", "o.wav"}, "input_wav: " + dir / "short.wav" + ": no format chunk\n"},
        {{"-q", "-", "o.wav"}, "velmorin: can't read wave file: -: the standard input is not read; name the file\n"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = runTool(dir, c.args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(c.args);
        const size_t at = outcome.err.find(c.message);
        EXPECT_NE(at, std::string::npos) << testing::PrintToString(c.args) << "\n" << outcome.err;
        // Said once, and by no lower reader before.
        EXPECT_EQ(outcome.err.find(c.message, at + 1), std::string::npos) << outcome.err;
        EXPECT_FALSE(contains(outcome.err, "Can't open file")) << outcome.err;
        EXPECT_FALSE(contains(outcome.err, "Wrong data format")) << outcome.err;
    }
    EXPECT_EQ(runTool(dir, with({"-apfile", "ap.raw", "s.sgram", "o.wav"})).status, 0);
}

} // namespace
