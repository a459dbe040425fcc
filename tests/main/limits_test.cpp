// The tool refuses, before any work, option values outside their meaning,
// files whose values are not finite or whose rates and shifts would derive
// sizes the engine cannot hold; each such run ends within seconds with
// status 1 and a message that names the option, the file or the chunk.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "base/qvWorkers.h"
#include "tests/main/tool_test_util.h"
#include "tests/support/spectrogramValues.h"
#include "tests/support/vlf_test_util.h"
#include "velmorin/core/velmorinShownValue.h"

namespace {

using namespace tooltest;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// A run whose options pass ends at its missing input.
const char *const noInput = "velmorin: can't read wave file: ";

struct Case {
    std::vector<std::string> args;
    std::string message;
};

void expectRefused(const ScratchDir &dir, const std::vector<Case> &cases, int status = 1)
{
    for (const Case &c : cases) {
        const Outcome outcome = runTool(dir, c.args);
        EXPECT_EQ(outcome.status, status) << testing::PrintToString(c.args) << "\n" << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.message))
            << testing::PrintToString(c.args) << "\nwanted: " << c.message << "\ngot: " << outcome.err;
    }
}

std::vector<std::string> withFiles(std::vector<std::string> args)
{
    args.insert(args.end(), {"in.wav", "out.wav"});
    return args;
}

TEST(ToolLimits, OptionValuesOutsideTheirMeaningAreRefused)
{
    ScratchDir dir;
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"-shift", "0"}, "-shift: 0 (above 0, up to 1000)"},
        {{"-shift", "-1"}, "-shift: -1 (above 0, up to 1000)"},
        {{"-shift", "nan"}, "-shift: nan (above 0, up to 1000)"},
        {{"-shift", "inf"}, "-shift: inf (above 0, up to 1000)"},
        {{"-shift", "2e6"}, "-shift: 2e6 (above 0, up to 1000)"},
        {{"-shift", "5ms"}, "-shift: 5ms (above 0, up to 1000)"},
        {{"-shift", ""}, "-shift:  (above 0, up to 1000)"},
        {{"-frame", "0"}, "-frame: 0 (above 0, up to 1000)"},
        {{"-apshift", "-5"}, "-apshift: -5 (above 0, up to 1000)"},
        {{"-f", "0"}, "-f: 0 (from 1 to 1000000)"},
        {{"-f", "4294967295"}, "-f: 4294967295 (from 1 to 1000000)"},
        {{"-b", "16.5"}, "-b: 16.5 (a whole number)"},
        {{"-fftl", "0"}, "-fftl: 0 (a whole number from 1 to 1048576)"},
        {{"-fftl", "-q"}, "-fftl: -q (a whole number from 1 to 1048576)"},
        {{"-fftl", "1.5"}, "-fftl: 1.5 (a whole number from 1 to 1048576)"},
        {{"-fftl", "99999999999999999999"}, "-fftl: 99999999999999999999 (a whole number from 1 to 1048576)"},
        {{"-apfftl", "4194304"}, "-apfftl: 4194304 (0 or less, or a whole number from 2 to 1048576)"},
        {{"-lf0", "0"}, "-lf0: 0 (from 10 to 100000)"},
        {{"-lf0", "5"}, "-lf0: 5 (from 10 to 100000)"},
        {{"-uf0", "nan"}, "-uf0: nan (from 10 to 100000)"},
        {{"-pc", "0"}, "-pc: 0 (from 0.01 to 100)"},
        {{"-tc", "-2"}, "-tc: -2 (from 0.01 to 100)"},
        {{"-gc", "1e300"}, "-gc: 1e300 (from 0.01 to 100)"},
        {{"-bw", "0"}, "-bw: 0 (above 0, up to 1000000)"},
        {{"-sd", "-0.5"}, "-sd: -0.5 (from 0 to 1000)"},
        {{"-nfs", "0"}, "-nfs: 0 (from 100 to 1000000)"},
        {{"-cpo", "1000"}, "-cpo: 1000 (a whole number from 1 to 48)"},
        {{"-cpo", "0"}, "-cpo: 0 (a whole number from 1 to 48)"},
        {{"-nhe", "0"}, "-nhe: 0 (a whole number from 1 to 100)"},
        {{"-cand", "1000000"}, "-cand: 1000000 (a whole number from 1 to 100)"},
        {{"-cbf0", "inf"}, "-cbf0: inf (above 0, up to 20)"},
        {{"-lf0lim", "0.5"}, "-lf0lim: 0.5 (from 10 to 100000)"},
        {{"-asm", "-1"}, "-asm: -1 (a whole number from 0 to 10)"},
        {{"-asm", "1000"}, "-asm: 1000 (a whole number from 0 to 10)"},
        // 0 or less stands for no length of its own; one of its own is a
        // whole spectrum.
        {{"-apfftl", "1"}, "-apfftl: 1 (0 or less, or a whole number from 2 to 1048576)"},
        // Values without a range are still finite numbers.
        {{"-uvth", "nan"}, "-uvth: nan (a finite number)"},
        {{"-bench", "2x"}, "-bench: 2x (a whole number)"},
        // A name is not a value, of a string option either.
        {{"-f0file", "-q"}, "-f0file: -q"},
        {{"-oplugin", "+nr"}, "-oplugin: +nr"},
        // The F0 floor lies below the ceiling; the ceiling given is blamed.
        {{"-lf0", "700"}, "-lf0: 700 (below the F0 ceiling of 650)"},
        {{"-uf0", "20"}, "-uf0: 20 (above the F0 floor of 32)"},
    };
    std::vector<Case> cases;
    for (const auto &[args, message] : refused) {
        cases.push_back({withFiles(args), "velmorin: wrong value for " + message + "\n"});
    }
    cases.push_back({{"in.wav", "out.wav", "-shift"}, "velmorin: missing value for -shift\n"});
    expectRefused(dir, cases);
}

TEST(ToolLimits, SensibleEdgeValuesPass)
{
    ScratchDir dir;
    std::vector<Case> cases;
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"-shift", "1000"},
             {"-shift", "0.05"},
             {"-f", "1"},
             {"-f", "1e6"},
             {"-b", "8"},
             {"-b", "24"},
             {"-b", "33"},
             {"-b", "64"},
             {"-apfftl", "0"},
             {"-apfftl", "-1"},
             {"-fftl", "1048576"},
             {"-kv", "29999"},
             {"-ksc", "-0.3"},
             {"-ksc", "1.4"},
             {"-cb", "0.5"},
             {"-cc", "-0.3"},
             {"-ksc", "-0.09"},
             {"-tc", "0.5"},
             {"-sd", "0"},
             {"-cand", "1"},
             {"-asm", "0"},
             {"-asm", "10"},
             {"-cpo", "48"},
             {"-kv", "8"},
             {"-debug", "-1"},
             {"-f0file", "-"},
             {"-lf0", "10", "-uf0", "100000"},
             {"-cbf0", "20", "-cb", "20", "-lf0lim", "10"},
         }) {
        cases.push_back({withFiles(args), noInput});
    }
    expectRefused(dir, cases);
}

TEST(ToolLimits, SetupFileValuesMeetTheSameRanges)
{
    ScratchDir dir;
    // Every line the file cannot give is named, with the key, the file and
    // the line and what the key takes, before the run ends.
    // Keys without a value among them are no mistake.
    std::ofstream(dir / "bad.setup") << "pconv 1000\n# ranges\nshift 0\nchannels_per_octave 1000\n"
                                        "kolvex_version_id 8.5\nsamp_freq 16kHz\nap_fft_length 1\n"
                                        "bits_per_sample 12.5\nshift\nzero_phase\nsamp_freq  # none\n";
    const Outcome bad = runTool(dir, withFiles({"-iparam", "bad.setup"}));
    EXPECT_EQ(bad.status, 1);
    const std::string refusals =
        "Input Parameter File: bad.setup\n"
        "velmorin: bad.setup:1: wrong value for pconv: 1000 (from 0.01 to 100)\n"
        "velmorin: bad.setup:3: wrong value for shift: 0 (above 0, up to 1000)\n"
        "velmorin: bad.setup:4: wrong value for channels_per_octave: 1000 (a whole number from 1 to 48)\n"
        "velmorin: bad.setup:5: wrong value for kolvex_version_id: 8.5 (a whole number)\n"
        "velmorin: bad.setup:6: wrong value for samp_freq: 16kHz (from 1 to 1000000)\n"
        "velmorin: bad.setup:7: wrong value for ap_fft_length: 1 (0 or less, or a whole number from 2 to 1048576)\n"
        "velmorin: bad.setup:8: wrong value for bits_per_sample: 12.5 (a whole number)\n";
    EXPECT_EQ(bad.err, refusals);

    // The F0 floor and ceiling: the one set last, in the order default, setup
    // file, command line, is blamed (the ceiling of two set alike).
    std::ofstream(dir / "floor.setup") << "lower_f0 800\n";
    std::ofstream(dir / "ceiling.setup") << "frame 30\nupper_f0 20\n";
    std::ofstream(dir / "both.setup") << "lower_f0 300\nupper_f0 200.5\n";
    // What -oparam writes for an -apfftl not given, a key without a value,
    // and values the command line overrides.
    std::ofstream(dir / "passing.setup") << "ap_fft_length -1\nshift 0\nframe\n";
    expectRefused(dir, {
                           {withFiles({"-iparam", "floor.setup"}),
                            "velmorin: floor.setup:1: wrong value for lower_f0: 800 (below the F0 ceiling of 650)\n"},
                           {withFiles({"-iparam", "ceiling.setup"}),
                            "velmorin: ceiling.setup:2: wrong value for upper_f0: 20 (above the F0 floor of 32)\n"},
                           {withFiles({"-iparam", "both.setup"}),
                            "velmorin: both.setup:2: wrong value for upper_f0: 200.5 (above the F0 floor of 300)\n"},
                           {withFiles({"-iparam", "floor.setup", "-uf0", "700"}),
                            "velmorin: wrong value for -uf0: 700 (above the F0 floor of 800)\n"},
                           {withFiles({"-iparam", "passing.setup", "-shift", "5", "-frame", "30"}), noInput},
                       });
}

// -cb and -ksc take one range, on the command line and in a setup file as
// on GenerateVLF's and the engine API's roads (their tests share the
// table); -ksc only where Kevrani smoothing is on (-noks, or
// "kevrani_smoothing False", switch it off). -kv takes any whole number: an
// id that names no engine ends the run at the engine choice, and ids of the
// first generation's names run the second generation under those names.
TEST(ToolLimits, SpectrogramValuesAndEngineIdsAreJudgedAlikeOnBothRoads)
{
    ScratchDir dir;
    struct Value {
        std::string flag, key, text;
        std::string accepted; // empty: taken
        bool namesNoEngine = false;
        bool smoothing = true;
        std::string shown = text; // the value as the refusal shows it
    };
    std::vector<Value> values;
    for (const qvtest::SpectrogramValue &s : qvtest::spectrogramValues) {
        // The coefficient is judged once every option is read: shown as
        // its number reads back.
        const bool judgedLater = &s.setting == &qvtest::kevraniCoefficient;
        values.push_back({s.setting.flag, s.setting.key, s.text, s.taken ? "" : s.setting.accepted, false,
                          s.smoothing, judgedLater ? velmorin::shownValue(s.value()) : s.text});
    }
    // Values only the tool's texts can hold: no finite number is taken
    // whatever the smoothing.
    for (const bool smoothing : {true, false}) {
        values.push_back({"-ksc", "kevrani_smoothing_coef", "-inf", "a finite number", false, smoothing});
    }
    values.push_back({"-cb", "correction_blackman", "nan", "from 0.01 to 20"});
    for (const char *id : {"29999", "30018", "40005", "2147483648"}) {
        values.push_back({"-kv", "kolvex_version_id", id, ""});
    }
    for (const char *id : {"-5", "30000", "30017"}) {
        values.push_back({"-kv", "kolvex_version_id", id, "", true});
    }
    for (const char *text : {"x", "99999999999999999999"}) {
        values.push_back({"-kv", "kolvex_version_id", text, "a whole number"});
    }
    std::vector<Case> runs;
    int n = 0;
    for (const Value &v : values) {
        // Appended: GCC 12 at -O3 takes "v" + a temporary string for an
        // overlapping copy (-Wrestrict).
        std::string setup = "v";
        setup += std::to_string(n++) + ".setup";
        std::ofstream(dir / setup) << v.key << " " << v.text << "\n" << (v.smoothing ? "" : "kevrani_smoothing False\n");
        std::string commandLine = noInput, setupFile = noInput;
        if (v.namesNoEngine) {
            commandLine = setupFile = "velmorin: unknown Kolvex version ID: " + v.text + "\n";
        } else if (!v.accepted.empty()) {
            const std::string tail = ": " + v.shown + " (" + v.accepted + ")\n";
            commandLine = "velmorin: wrong value for " + v.flag + tail;
            setupFile = "velmorin: " + setup + ":1: wrong value for " + v.key + tail;
        }
        std::vector<std::string> given = {v.flag, v.text};
        if (!v.smoothing) given.push_back("-noks");
        runs.push_back({withFiles(given), commandLine});
        runs.push_back({withFiles({"-iparam", setup}), setupFile});
    }
    // Nor does the coefficient decide anything where no second-generation
    // spectrogram is analysed with it: under the first generation, under
    // -kdef (the version's own coefficient), on the -src and -syn roads and
    // from a parameter file.
    for (const std::vector<std::string> &road : std::vector<std::vector<std::string>>{
             {"-legacy"}, {"-lx1"}, {"-kdef"}, {"-kv", "9", "-kdef"}, {"-src"}}) {
        std::vector<std::string> args = road;
        args.insert(args.end(), {"-ksc", "5"});
        runs.push_back({withFiles(args), noInput});
    }
    runs.push_back({{"-syn", "-ksc", "5", "in.sgram", "out.wav"}, "velmorin: -syn needs the F0 file"});
    runs.push_back({{"-ksc", "5", "in.vlf", "out.wav"}, "velmorin: cannot open VLF file"});
    expectRefused(dir, runs);

    // A run of the tool's whole road under a first-generation name.
    writeVowel(dir / "in.wav", 125.0, 0.3);
    const Outcome named = runTool(dir, {"-kv", "40000", "in.wav", "out.wav"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(contains(named.err, "--- using Razara-VELMORIN Lx1_r engine ---\n")) << named.err;
    EXPECT_TRUE(contains(named.err, "=== KolvexVELMORIN-Synthesis ===\n")) << named.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "out.wav"));
}

std::vector<double> tone(long n)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (long i = 0; i < n; i++) v[static_cast<size_t>(i)] = 0.3 * std::sin(0.07 * static_cast<double>(i));
    return v;
}

TEST(ToolLimits, WaveRatesAndSizesDerivedFromThemAreChecked)
{
    ScratchDir dir;
    writeBytes(dir / "huge.wav", waveBytes(4294967295u, 1, 16, tone(4000)));
    writeBytes(dir / "zero.wav", waveBytes(0, 1, 16, tone(4000)));
    writeBytes(dir / "toofast.wav", waveBytes(2000000, 1, 16, tone(4000)));
    writeBytes(dir / "justfast.wav", waveBytes(1000001, 1, 16, tone(4000)));
    writeBytes(dir / "mega.wav", waveBytes(1000000, 1, 16, tone(60000)));
    writeVowel(dir / "vowel.wav", 150.0, 0.2);
    writeLines(dir / "f0.txt", 300, "120");
    writeDoubles(dir / "sg.bin", 300 * 513, 1e-4);
    expectRefused(dir, {
                           {{"huge.wav", "out.wav"},
                            "velmorin: sampling frequency 4294967295 Hz is outside 1 Hz to 1 MHz: " +
                                dir / "huge.wav"},
                           {{"zero.wav", "out.wav"}, "sampling rate of 0"},
                           {{"toofast.wav", "out.wav"},
                            "velmorin: sampling frequency 2000000 Hz is outside 1 Hz to 1 MHz: " + dir / "toofast.wav"},
                           // Not "1e+06 Hz": the rate is shown with the digits that
                           // tell it from the highest one taken.
                           {{"justfast.wav", "out.wav"},
                            "velmorin: sampling frequency 1000001 Hz is outside 1 Hz to 1 MHz: " + dir / "justfast.wav"},
                           {{"-shift", "0.05", "vowel.wav", "out.wav"},
                            "velmorin: frame shift 0.05 ms is shorter than one sample at 16000 Hz\n"},
                           // Without a wave too: a parameter file of such frames
                           // is refused by every program that reads it.
                           {{"-syn", "-f", "16000", "-shift", "0.05", "-f0file", "f0.txt", "sg.bin", "out.vlf"},
                            "velmorin: frame shift 0.05 ms is shorter than one sample at 16000 Hz\n"},
                           {{"-lf0lim", "10", "-cb", "20", "mega.wav", "out.wav"},
                            "velmorin: the spectrogram needs an FFT longer than 1048576 points; raise -lf0lim or "
                            "lower -cb\n"},
                           // An FFT longer than a second at the input's rate only pads
                           // each frame with zeros; one of 2^20 points took minutes or
                           // gigabytes on 0.3 s of audio.
                           {{"-legacy", "-fftl", "1048576", "vowel.wav", "out.wav"},
                            "velmorin: wrong value for -fftl: 1048576 (at most 16384 at 16000 Hz)\n"},
                           {{"-lx1", "-apfftl", "32768", "vowel.wav", "out.wav"},
                            "velmorin: wrong value for -apfftl: 32768 (at most 16384 at 16000 Hz)\n"},
                           {{"-lf0", "10", "-cbf0", "20", "-cpo", "48", "vowel.wav", "out.wav"},
                            "velmorin: the F0 analysis needs 291 channels of 16384-point FFTs a frame, more than "
                            "4194304 points; raise -lf0, lower -uf0, -cpo or -cbf0\n"},
                       });
}

TEST(ToolLimits, SamplesThatAreNotFiniteAreWarnedAboutAndSilenced)
{
    ScratchDir dir;
    std::vector<double> samples = tone(3200);
    for (size_t i = 0; i < samples.size(); i += 3) samples[i] = i % 2 == 0 ? nan : inf;
    // Finite, but beyond what the analysis can square: 1e30 is a float's.
    samples[1] = 1e30;
    samples[2] = -3e38;
    writeBytes(dir / "nan.wav", waveBytes(16000, 3, 32, samples));
    const Outcome outcome = runTool(dir, {"-q", "-shift", "5", "-src", "nan.wav", "f0.txt"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "velmorin: 1067 samples of " + dir / "nan.wav" +
                                          " are not finite numbers; they are taken as silence\n"))
        << outcome.err;
    // The float's largest values are within what the analysis takes.
    EXPECT_FALSE(contains(outcome.err, "full scale")) << outcome.err;
}

// 64-bit samples near 1e300 made a silent output without a word.
TEST(ToolLimits, SamplesTooLargeToAnalyseAreWarnedAboutAndSilenced)
{
    ScratchDir dir;
    std::vector<double> samples = tone(3200);
    for (size_t i = 0; i < 100; i++) samples[i] *= 1e300;
    samples[100] = 1e100; // the largest taken
    const auto dataSize = static_cast<uint32_t>(samples.size() * sizeof(double));
    ByteWriter w(false);
    w.text("RIFF").i32(36 + dataSize).text("WAVEfmt ").i32(16).i16(3).i16(1);
    w.i32(16000).i32(16000 * 8).i16(8).i16(64).text("data").i32(dataSize);
    Bytes bytes = w.bytes();
    const auto *raw = reinterpret_cast<const unsigned char *>(samples.data());
    bytes.insert(bytes.end(), raw, raw + dataSize);
    writeBytes(dir / "huge.wav", bytes);
    for (const char *engine : {"-kv", "-legacy"}) {
        std::vector<std::string> args = {"-q", "-shift", "5", "-src", engine};
        if (std::string(engine) == "-kv") args.push_back("1004");
        args.insert(args.end(), {"huge.wav", "f0.txt"});
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, "velmorin: 99 samples of " + dir / "huge.wav" +
                                              " are beyond 1e+100 times full scale; they are taken as silence\n"))
            << engine << "\n" << outcome.err;
    }
}

// A parameter file of the rate with an F0 track and a spectrogram of the
// frames and shift given; change() may alter any value before writing.
struct Params {
    double rate = 16000.0;
    double f0Shift = 5.0, specShift = 5.0, apShift = 5.0;
    Values f0 = Values(20, 120.0);
    Values uvf0 = Values(20, 120.0);
    Values level = Values(20, 0.9);
    long specRows = 20;
    long apColumns = 2; // sigmoid parameters ("APSG"), else a spectrum ("AP  ")
    double specValue = 1.0, apValue = -10.0;
};

std::string writeParams(const ScratchDir &dir, const std::string &name, const Params &p)
{
    const std::string path = dir / name;
    FilePtr file(vlfOpen(path.c_str(), "w"));
    vlfSetChunkList(file.get(), "F0  UVF0PRLVAP  SPEC");
    vlfWriteHeader(file.get(), p.rate);
    vlfWriteF0Chunk(file.get(), makeVector(p.f0).get(), p.f0Shift, 0, 0);
    vlfWriteUnvoicedF0Chunk(file.get(), makeVector(p.uvf0).get(), p.f0Shift, 0, 0);
    vlfWritePeriodicityLevelChunk(file.get(), makeVector(p.level).get(), p.f0Shift, 0, 0);
    vlfWriteAperiodicityChunk(file.get(), makeMatrix(p.specRows, p.apColumns, [&](long, long j) {
                                  return j == 0 ? 3000.0 : p.apValue;
                              }).get(), p.apShift, 0, 0);
    vlfWriteSpecgramChunk(file.get(), makeMatrix(p.specRows, 513, [&](long i, long) {
                              return i == p.specRows / 2 ? p.specValue : 1.0;
                          }).get(), p.specShift, 0, 0);
    return name;
}

// Values that only the writing of the output or a later stage would
// otherwise meet are judged before any work, on the roads that use them and
// only there: the output plug-in where the run writes a wave, -b where it
// sets that wave's width (no input wave gives its own). A setup file's key
// without a value, and an aperiodicity length of 0 or less, are taken on
// every road. Each case runs on every road, a wave's, its analyses' and a
// parameter file's and -syn's: refused before any work where it is marked,
// else the run ends well.
TEST(ToolLimits, ValuesAreJudgedBeforeAnyWorkOnEveryRoad)
{
    ScratchDir dir;
    writeVowel(dir / "vowel.wav", 150.0, 0.1);
    writeParams(dir, "in.vlf", Params{});
    // -syn's parts: 20 frames, with sigmoid aperiodicity parameters.
    writeLines(dir / "f0.txt", 20, "120");
    writeDoubles(dir / "sg.bin", 20 * 513, 1e-4);
    std::vector<double> sigmoid;
    for (int i = 0; i < 20; i++) sigmoid.insert(sigmoid.end(), {3000.0, -10.0});
    writeDoubles(dir / "ap.bin", sigmoid);
    // Every run analyses at a 5 ms shift, to be short: given on the command
    // line, or by the setup file of its case.
    std::ofstream(dir / "alone.setup") << "shift 5\nfft_length\nswap_bin_file\nshift   # default\nzero_phase \t\n";
    std::ofstream(dir / "bits.setup") << "shift 5\nbits_per_sample 20\n";
    std::ofstream(dir / "plugin.setup") << "shift 5\noutput_plugin nothere\n";
    std::ofstream(dir / "apfftl.setup") << "shift 5\nap_fft_length -2\n";
    std::ofstream(dir / "apfftl1.setup") << "shift 5\nap_fft_length 1\n";

    enum Roads : unsigned { wave = 1, analysis = 2, source = 4, toVLF = 8, fromVLF = 16, synthesis = 32, every = 63 };
    const struct {
        Roads road;
        std::vector<std::string> args;
    } roads[] = {
        {wave, {"vowel.wav", "o.wav"}},
        {analysis, {"-ana", "vowel.wav", "o.bin"}},
        {source, {"-src", "vowel.wav", "o.f0"}},
        {toVLF, {"vowel.wav", "o.vlf"}},
        {fromVLF, {"in.vlf", "o.wav"}},
        {synthesis, {"-syn", "-f0file", "f0.txt", "-apfile", "ap.bin", "sg.bin", "o.wav"}},
    };
    const unsigned writesWave = wave | fromVLF | synthesis;
    const std::string widths = " (8, 16, 24, 32, 33 or 64)\n";
    const std::string apLengths = " (0 or less, or a whole number from 2 to 1048576)\n";
    const struct {
        std::vector<std::string> options;
        unsigned refusedOn;
        std::string message;
    } cases[] = {
        // The width of the wave written, where no input wave gives its own.
        {{"-b", "20"}, fromVLF | synthesis, "velmorin: wrong value for -b: 20" + widths},
        {{"-iparam", "bits.setup"}, fromVLF | synthesis,
         "velmorin: bits.setup:2: wrong value for bits_per_sample: 20" + widths},
        // The plug-in that writes the wave.
        {{"-oplugin", "nothere"}, writesWave, "velmorin: output plug-in nothere (-oplugin) not found in "},
        {{"-oplugin", "input_wav"}, writesWave, "velmorin: input_wav (-oplugin) is not an output plug-in\n"},
        {{"-iparam", "plugin.setup"}, writesWave,
         "velmorin: plugin.setup:2: output plug-in nothere (output_plugin) not found in "},
        // Keys alone keep their values.
        {{"-iparam", "alone.setup"}, 0, ""},
        // An aperiodicity length of 0 or less is the FFT length; one of its
        // own is a whole spectrum.
        {{"-apfftl", "-1"}, 0, ""},
        {{"-iparam", "apfftl.setup"}, 0, ""},
        {{"-iparam", "apfftl1.setup"}, every, "velmorin: apfftl1.setup:2: wrong value for ap_fft_length: 1" + apLengths},
    };
    for (const auto &c : cases) {
        for (const auto &road : roads) {
            std::vector<std::string> args = {"-q"};
            if (c.options[0] != "-iparam") args.insert(args.end(), {"-shift", "5"});
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.insert(args.end(), road.args.begin(), road.args.end());
            SCOPED_TRACE(testing::PrintToString(args));
            const std::string output = road.args.back();
            std::filesystem::remove(dir / output);
            const Outcome outcome = runTool(dir, args);
            if ((c.refusedOn & road.road) == 0) {
                EXPECT_EQ(outcome.status, 0) << outcome.err;
                EXPECT_TRUE(std::ifstream(dir / output).good());
                continue;
            }
            EXPECT_EQ(outcome.status, 1) << outcome.err;
            EXPECT_TRUE(contains(outcome.err, c.message)) << "wanted: " << c.message << "\ngot: " << outcome.err;
            // Before the input is read, and so before any stage.
            for (const char *work : {"read wave", "Input VLF File", "read F0", "read spectrogram", "=== "}) {
                EXPECT_FALSE(contains(outcome.err, work)) << outcome.err;
            }
            EXPECT_FALSE(std::ifstream(dir / output).good());
        }
    }
    // The plug-in is judged once the files are counted.
    expectRefused(dir, {{{"-oplugin", "nothere", "vowel.wav"}, "velmorin: Not enough files.\n"}});
}

// Below some 1 kHz a second holds fewer samples than the default FFT length:
// the rate is the reason, not an -fftl that was never given. One that was
// given is still a wrong value.
TEST(ToolLimits, RatesTooLowForTheFFTLengthAreNamed)
{
    ScratchDir dir;
    writeBytes(dir / "one.wav", waveBytes(1, 1, 16, tone(40)));
    writeBytes(dir / "hundred.wav", waveBytes(100, 1, 16, tone(400)));
    // Frames of one sample, the shortest shift at that rate, unvoiced (an
    // F0 is at most half the rate).
    Params slow;
    slow.rate = 1.0;
    slow.f0Shift = slow.specShift = slow.apShift = 1000.0;
    slow.f0.assign(slow.f0.size(), 0.0);
    slow.uvf0.assign(slow.uvf0.size(), 0.5);
    writeParams(dir, "one.vlf", slow);
    std::ofstream(dir / "fft.setup") << "shift 1\nfft_length 1024\n";
    const auto tooLow = [](const char *rate, const char *longest) {
        return std::string("velmorin: sampling frequency ") + rate + " Hz is too low for -fftl 1024; at this rate -fftl "
               "is at most " + longest + "\n";
    };
    expectRefused(dir, {
                           {{"one.wav", "out.wav"}, tooLow("1", "2")},
                           {{"-legacy", "hundred.wav", "out.wav"}, tooLow("100", "128")},
                           {{"-kv", "1004", "hundred.wav", "out.wav"}, tooLow("100", "128")},
                           {{"one.vlf", "out.wav"}, tooLow("1", "2")},
                           {{"-iparam", "fft.setup", "hundred.wav", "out.wav"},
                            "velmorin: sampling frequency 100 Hz is too low for fft_length 1024 (fft.setup:2); at "
                            "this rate fft_length is at most 128\n"},
                           {{"-fftl", "1024", "hundred.wav", "out.wav"},
                            "velmorin: wrong value for -fftl: 1024 (at most 128 at 100 Hz)\n"},
                           {{"-fftl", "128", "-apfftl", "256", "hundred.wav", "out.wav"},
                            "velmorin: wrong value for -apfftl: 256 (at most 128 at 100 Hz)\n"},
                       });
}

TEST(ToolLimits, ParameterFilesWithUnusableValuesAreRefused)
{
    ScratchDir dir;
    const auto vlf = [&](const std::string &name, auto change) {
        Params p;
        change(p);
        writeParams(dir, name, p);
        return name;
    };
    const auto chunk = [&](const char *id, const char *problem, const std::string &file) {
        return std::string("velmorin: chunk \"") + id + "\" " + problem + ": " + file;
    };
    const char *notFinite = "holds a value that is not a finite number";
    const char *badShift = "has a frame shift the engine cannot use";
    // The reader itself refuses shifts that are not positive numbers; the tool
    // refuses the ones beyond what the engine can use.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {vlf("rate.vlf", [](Params &p) { p.rate = 2147483647.0; }),
         "velmorin: sampling frequency 2147483647 Hz is outside 1 Hz to 1 MHz: " + dir / "rate.vlf"},
        {vlf("justfast.vlf", [](Params &p) { p.rate = 1000001.0; }),
         "velmorin: sampling frequency 1000001 Hz is outside 1 Hz to 1 MHz: " + dir / "justfast.vlf"},
        {vlf("hugeshift.vlf", [](Params &p) { p.specShift = 2e6; }), chunk("SPEC", badShift, dir / "hugeshift.vlf")},
        {vlf("nanshift.vlf", [](Params &p) { p.specShift = nan; }),
         "chunk \"SPEC\": frame shift nan ms is not a positive number"},
        {vlf("negshift.vlf", [](Params &p) { p.apShift = -5.0; }),
         "chunk \"APSG\": frame shift -5 ms is not a positive number"},
        {vlf("f0shift.vlf", [](Params &p) { p.f0Shift = inf; }),
         "chunk \"F0  \": frame shift inf ms is not a positive number"},
        {vlf("f0.vlf", [](Params &p) { p.f0[3] = inf; }), chunk("F0  ", notFinite, dir / "f0.vlf")},
        {vlf("uvf0.vlf", [](Params &p) { p.uvf0[7] = nan; }), chunk("UVF0", notFinite, dir / "uvf0.vlf")},
        {vlf("level.vlf", [](Params &p) { p.level[0] = -inf; }), chunk("PRLV", notFinite, dir / "level.vlf")},
        {vlf("spec.vlf", [](Params &p) { p.specValue = nan; }), chunk("SPEC", notFinite, dir / "spec.vlf")},
        {vlf("ap.vlf", [](Params &p) {
             p.apColumns = 513;
             p.apValue = inf;
         }),
         chunk("AP  ", notFinite, dir / "ap.vlf")},
        {vlf("counts.vlf", [](Params &p) { p.level.resize(7); }),
         "velmorin: periodicity level of 7 frames do not match the F0 track of 20 frames: " + dir / "counts.vlf"},
    };
    std::vector<Case> runs;
    for (const auto &[file, message] : cases) runs.push_back({{"-q", file, "out.wav"}, message});
    expectRefused(dir, runs);
}

TEST(ToolLimits, SynthesisLongerThanAnAudioFileIsRefusedBeforeItStarts)
{
    ScratchDir dir;
    Params p;
    p.rate = 1e6;
    p.f0Shift = p.specShift = p.apShift = 1000.0;
    const std::string file = writeParams(dir, "long.vlf", p);
    // Twenty frames of a second at 1 MHz, stretched a hundredfold: 3.8 GB
    // of 16-bit samples, more than 4 GB when they are 24-bit.
    expectRefused(dir, {{{"-q", "-tc", "100", "-b", "24", file, "out.wav"},
                         "velmorin: the synthesised wave of 1900000001 samples is longer than an audio file can "
                         "hold\n"}});
    EXPECT_FALSE(std::ifstream(dir / "out.wav").good());
#ifndef __SANITIZE_ADDRESS__
    // As 16-bit samples it fits a file, but not an address space of 4 GB
    // (which the address sanitizer's own reservations exceed).
    const Outcome limited = runInChild(dir, {}, [&] {
        const rlimit limit{4L << 30, 4L << 30};
        setrlimit(RLIMIT_AS, &limit);
        execv(VELMORIN_PROGRAM, programArguments({"-q", "-tc", "100", file, "out.wav"}).data());
        return 127;
    });
    EXPECT_EQ(limited.status, 1);
    EXPECT_TRUE(contains(limited.err, "velmorin: the synthesised wave of 1900000001 samples needs 30400 MB, more than "
                                      "the 4295 MB available\n"))
        << limited.err;
#endif
}

// An analysis whose spectrogram and working copies cannot fit is refused
// before any work, however long the input.
TEST(ToolLimits, AnalysisThatCannotFitIsRefusedBeforeItStarts)
{
    ScratchDir dir;
    // A second at 1 MHz analysed every sample: a million frames of 32769
    // bins, some 262 GB.
    writeBytes(dir / "mega.wav", waveBytes(1000000, 1, 16, tone(1000000)));
    // The first generation's aperiodicity has frames of its own: a frame
    // every sample holds a million rows of 32769 values beside the
    // spectrogram's thousand.
    expectRefused(dir, {{{"-q", "-shift", "0.001", "mega.wav", "out.wav"},
                         "velmorin: the analysis of 1000000 samples needs about "},
                        {{"-q", "-legacy", "-apshift", "0.001", "mega.wav", "out.wav"},
                         "use a larger -apshift or a shorter input\n"}});
    EXPECT_FALSE(std::ifstream(dir / "out.wav").good());
#ifndef __SANITIZE_ADDRESS__
    // Under an address-space limit (which the address sanitizer's own
    // reservations exceed) a short input at a fine shift is refused too.
    writeVowel(dir / "vowel.wav", 150.0, 0.8, 48000.0);
    const Outcome limited = runInChild(dir, {}, [&] {
        const rlimit limit{256L << 20, 256L << 20};
        setrlimit(RLIMIT_AS, &limit);
        execv(VELMORIN_PROGRAM, programArguments({"-q", "-shift", "0.025", "vowel.wav", "out.wav"}).data());
        return 127;
    });
    EXPECT_EQ(limited.status, 1);
    EXPECT_TRUE(contains(limited.err, "more than the 268 MB available; use a larger -shift or a shorter input\n"))
        << limited.err;
    // An aperiodicity frame every sample: 38096 rows of 1025 values.
    const Outcome apLimited = runInChild(dir, {}, [&] {
        const rlimit limit{256L << 20, 256L << 20};
        setrlimit(RLIMIT_AS, &limit);
        execv(VELMORIN_PROGRAM,
              programArguments({"-q", "-legacy", "-apshift", "0.021", "vowel.wav", "out.wav"}).data());
        return 127;
    });
    EXPECT_EQ(apLimited.status, 1);
    EXPECT_TRUE(contains(apLimited.err, "more than the 268 MB available; use a larger -apshift or a shorter input\n"))
        << apLimited.err;
#endif
}

// The estimate covers what a run of the default road takes, and grows with
// the input and the frame rate.
TEST(ToolLimits, PeakEstimateFollowsTheInputAndShift)
{
    VelmorinRunSettings s;
    static_cast<VelmorinCond &>(s) = VelmorinCond{};
    s.samp_freq = 16000.0;
    s.shift = s.f0shift = s.apshift = 1.0;
    s.fft_length = 1024;
    s.lower_f0 = 32.0;
    s.upper_f0 = 650.0;
    s.lower_f0_limit = 40.0;
    s.correction_blackman = 2.5;
    s.kolvex_version_id = 1004;
    const double perSecond = velmorinPeakBytes(s, 16000) / 1e6;
    // Measured on the speech-like signal: some 4.8 MB a second of heap and
    // 5.1 of resident memory, 4.1 of it the spectrogram.
    EXPECT_GT(perSecond, 5.0);
    EXPECT_LT(perSecond, 7.0);
    EXPECT_NEAR(velmorinPeakBytes(s, 160000), 10.0 * velmorinPeakBytes(s, 16000), 0.01 * velmorinPeakBytes(s, 160000));
    s.shift = 5.0;
    EXPECT_LT(velmorinPeakBytes(s, 16000), 0.6 * perSecond * 1e6);

    // The first generation's aperiodicity keeps a row of -apfftl / 2 + 1
    // values every -apshift ms: a frame a sample (16001 rows) rather than
    // every 5 ms (201 rows).
    // (On one worker, whose F0 analysis holds less than the spectrogram.)
    VelmorinRunSettings first = s;
    first.razara_flag = 1;
    first.shift = 1.0;
    first.ap_fft_length = 1024;
    first.apshift = 5.0;
    qvSetWorkerCount(1);
    const double everyFive = velmorinPeakBytes(first, 16000);
    first.apshift = 0.0625;
    EXPECT_NEAR(velmorinPeakBytes(first, 16000) - everyFive, (16001.0 - 201.0) * 513.0 * 8.0, 1.0);
    qvSetWorkerCount(0);

    s.src_flag = 1;
    EXPECT_LT(velmorinPeakBytes(s, 16000), 0.1 * perSecond * 1e6);
}

TEST(ToolLimits, SynthesisFilesWithUnusableValuesAreRefused)
{
    ScratchDir dir;
    std::ofstream(dir / "f0.txt") << "120\n120\nnan\n120\n";
    std::ofstream(dir / "f0inf.txt") << "120\ninf\n";
    std::ofstream(dir / "good.txt") << "120\n120\n120\n120\n";
    std::ofstream(dir / "vuv.txt") << "1\n1\n-nan\n1\n";
    // Four rows of the default spectrogram's 513 values, and sigmoid
    // aperiodicity parameters, as binary files; NaN at `bad` unless it is -1.
    const auto writeValues = [&](const std::string &name, long count, long bad) {
        std::vector<double> values(static_cast<size_t>(count), 1.0);
        if (bad >= 0) values[static_cast<size_t>(bad)] = nan;
        writeDoubles(dir / name, values);
    };
    writeValues("spec.bin", 4 * 513, 700);
    writeValues("goodspec.bin", 4 * 513, -1);
    writeValues("ap.bin", 4 * 2, 5);
    expectRefused(dir, {
                           {{"-syn", "-f0file", "f0.txt", "spec.bin", "out.wav"},
                            "velmorin: f0.txt:3: not a finite number: nan\n"},
                           {{"-syn", "-f0file", "f0inf.txt", "spec.bin", "out.wav"},
                            "velmorin: f0inf.txt:2: not a finite number: inf\n"},
                           {{"-syn", "-f0file", "good.txt", "-vuvfile", "vuv.txt", "spec.bin", "out.wav"},
                            "velmorin: vuv.txt:3: not a finite number: -nan\n"},
                           {{"-syn", "-f0file", "good.txt", "spec.bin", "out.wav"},
                            "velmorin: " + dir / "spec.bin" + " holds a value that is not a finite number\n"},
                           {{"-syn", "-f0file", "good.txt", "-apfile", "ap.bin", "goodspec.bin", "out.wav"},
                            "velmorin: ap.bin holds a value that is not a finite number\n"},
                       });
}

} // namespace
