// The analysis and synthesis road of the velmorin program: a vowel of known
// F0 analysed and resynthesised by every second-generation engine, the
// conversion factors, the parameter-file and separate-file routes, and the
// failures that end a run.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

constexpr double fs = 16000.0;
constexpr double vowelF0 = 125.0;

struct Wave {
    std::vector<double> samples;
    double rate = 0.0;
};

Wave readWave(const std::string &path)
{
    Wave w;
    long bits = 0, channels = 0;
    qvDVector x = xdvreadaudio(path.c_str(), "input_wav", &w.rate, &bits, &channels, 1.0);
    if (x == nullptr) return w;
    w.samples.assign(x->data, x->data + x->length);
    xdvfree(x);
    return w;
}

// The median of the voiced frames of the middle half of a text F0 file.
double medianF0(const std::string &path)
{
    std::istringstream in(fileText(path));
    std::vector<double> f0;
    for (double v; in >> v;) f0.push_back(v);
    std::vector<double> voiced;
    for (size_t i = f0.size() / 4; i < 3 * f0.size() / 4; i++) {
        if (f0[i] > 0.0) voiced.push_back(f0[i]);
    }
    if (voiced.empty()) return 0.0;
    std::nth_element(voiced.begin(), voiced.begin() + static_cast<long>(voiced.size() / 2), voiced.end());
    return voiced[voiced.size() / 2];
}

// The F0 the program itself finds in a wave.
double reanalysedF0(const ScratchDir &dir, const std::string &wave)
{
    const Outcome outcome = runTool(dir, {"-q", "-shift", "5", "-src", wave, wave + ".f0"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return medianF0(dir / (wave + ".f0"));
}

class Road : public testing::Test {
protected:
    void SetUp() override { writeVowel(dir / "in.wav", vowelF0, 0.5); }
    Outcome run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"-shift", "5"});
        return runTool(dir, args);
    }
    ScratchDir dir;
};

TEST_F(Road, DefaultEngineResynthesisesAtTheInputF0AndLength)
{
    const Outcome outcome = run({"in.wav", "out.wav"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The console lines of each stage, in order.
    size_t at = 0;
    for (const char *line :
         {"in.wav\n", "--- using Kolvex-VELMORIN Exp4Test engine ---\n", "=== KolvexVELMORIN-F0 ===\n",
          "  Number of Candidates: 5\n", "  Total Number of Channels: ", "=== Kolvex Auto F0 Tracking ===\n",
          "=== Kolvex Refine V/UV Decision ===\n", "Kolvex F0 done\n", "=== KolvexVELMORIN-Analysis ===\n",
          "Kolvex VELMORIN body done\n", "--- MBE type analysis ---\n",
          "=== KolvexVELMORIN-Aperiodicity (Gen9x+) ===\n", "  Sigmoid Modeling Flag: 1\n",
          "relative aperiodic energy done\n", "Pitch conversion: 1.00, Freqeuncy conversion: 1.00\n",
          "=== KolvexVELMORIN-Synthesis ===\n", "VELMORIN synthesis done\n", "write wave: ", "done\n"}) {
        const size_t found = outcome.err.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << outcome.err;
        at = found;
    }
    const Wave in = readWave(dir / "in.wav"), out = readWave(dir / "out.wav");
    EXPECT_EQ(out.rate, fs);
    // int((frames - 1) shift fs) + 1 with the frames of 0.6 s every 5 ms.
    const long frames = static_cast<long>(in.samples.size() / 80) + 1;
    EXPECT_NEAR(static_cast<double>(out.samples.size()), static_cast<double>((frames - 1) * 80 + 1), 80.0);
    EXPECT_NEAR(reanalysedF0(dir, "out.wav"), vowelF0, 0.01 * vowelF0);
}

TEST_F(Road, ConversionFactorsChangeF0AndLength)
{
    ASSERT_EQ(run({"-q", "in.wav", "plain.wav"}).status, 0);
    const Outcome gender = run({"-gc", "2", "in.wav", "gc.wav"});
    ASSERT_EQ(gender.status, 0) << gender.err;
    EXPECT_TRUE(contains(gender.err, "Gender conversion: 2.00\n"));
    EXPECT_TRUE(contains(gender.err, "Pitch conversion: 2.00, Freqeuncy conversion: 1.26\n"));
    EXPECT_NEAR(reanalysedF0(dir, "gc.wav"), 2.0 * vowelF0, 0.02 * vowelF0);

    ASSERT_EQ(run({"-q", "-tc", "2", "in.wav", "tc.wav"}).status, 0);
    const double plain = static_cast<double>(readWave(dir / "plain.wav").samples.size());
    const double stretched = static_cast<double>(readWave(dir / "tc.wav").samples.size());
    EXPECT_NEAR(stretched, 2.0 * plain, 2.0);
    EXPECT_NEAR(reanalysedF0(dir, "tc.wav"), vowelF0, 0.01 * vowelF0);
}

TEST_F(Road, EveryEngineResynthesisesTheVowel)
{
    struct Case {
        const char *version;
        const char *engine;
        const char *aperiodicity;
    };
    for (const Case &c : {Case{"8", "Gen8x", "=== KolvexVELMORIN-Aperiodicity (Gen8x) ===\n"},
                          Case{"9", "Gen9x", "  Sigmoid Modeling Flag: 1\n"},
                          Case{"1002", "Exp2Test", "=== Kolvex Refine V/UV Decision ===\n"}}) {
        const std::string out = std::string("kv") + c.version + ".wav";
        const Outcome outcome = run({"-kv", c.version, "in.wav", out});
        ASSERT_EQ(outcome.status, 0) << c.version << "\n" << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.engine)) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.aperiodicity)) << outcome.err;
        EXPECT_NEAR(reanalysedF0(dir, out), vowelF0, 0.01 * vowelF0) << c.version;
    }
    // Version 8 works with one candidate and resamples its aperiodicity.
    const Outcome gen8 = run({"-kv", "8", "in.wav", "again.wav"});
    EXPECT_TRUE(contains(gen8.err, "  Number of Candidates: 1\n"));
    EXPECT_TRUE(contains(gen8.err, "=== Compute Aperiodicity from dapv ===\n"));
}

TEST_F(Road, ParameterFileRouteSynthesisesTheSameVowel)
{
    const Outcome analysis = run({"in.wav", "a.vlf"});
    ASSERT_EQ(analysis.status, 0) << analysis.err;
    EXPECT_FALSE(contains(analysis.err, "=== KolvexVELMORIN-Synthesis ===\n"));
    // The file keeps the F0 candidates, which a run to a wave lets go of.
    EXPECT_TRUE(contains(fileText(dir / "a.vlf"), "F0CN"));
    const Outcome synthesis = run({"a.vlf", "b.wav"});
    ASSERT_EQ(synthesis.status, 0) << synthesis.err;
    EXPECT_FALSE(contains(synthesis.err, "=== KolvexVELMORIN-F0 ===\n"));
    ASSERT_EQ(run({"-q", "in.wav", "direct.wav"}).status, 0);
    EXPECT_EQ(readWave(dir / "b.wav").samples.size(), readWave(dir / "direct.wav").samples.size());
    EXPECT_NEAR(reanalysedF0(dir, "b.wav"), vowelF0, 0.01 * vowelF0);

    const Outcome both = run({"a.vlf", "c.vlf"});
    EXPECT_EQ(both.status, 1);
    EXPECT_TRUE(contains(both.err, "velmorin: specifying VLF files to both of input and ouput arguments is invalid.\n"));
}

TEST_F(Road, SeparateFilesCarryTheAnalysisToSynthesis)
{
    const Outcome source = run({"-src", "-f0infofile", "level.txt", "-tunedf0file", "tuned.txt", "-vuvfile",
                                "vuv.txt", "in.wav", "f0.txt"});
    ASSERT_EQ(source.status, 0) << source.err;
    for (const char *line : {"write F0 file: ", "write F0 information file: level.txt\n",
                             "write Tuned-F0 file: tuned.txt\n", "write V/UV file: vuv.txt\n"}) {
        EXPECT_TRUE(contains(source.err, line)) << line << source.err;
    }
    EXPECT_FALSE(contains(source.err, "=== KolvexVELMORIN-Analysis ===\n"));

    const Outcome analysis = run({"-ana", "-apfile", "ap.bin", "in.wav", "sgram.bin"});
    ASSERT_EQ(analysis.status, 0) << analysis.err;
    EXPECT_TRUE(contains(analysis.err, "write spectrogram (hfftl = 513): ")) << analysis.err;
    EXPECT_TRUE(contains(analysis.err, "write aperiodic energy (hfftl = 2): ap.bin\n")) << analysis.err;

    const Outcome synthesis = run({"-syn", "-f0file", "f0.txt", "-tunedf0file", "tuned.txt", "-vuvfile", "vuv.txt",
                                   "-apfile", "ap.bin", "sgram.bin", "syn.wav"});
    ASSERT_EQ(synthesis.status, 0) << synthesis.err;
    EXPECT_TRUE(contains(synthesis.err, "read spectrogram: "));
    EXPECT_TRUE(contains(synthesis.err, "read aperiodic energy: ap.bin\n"));
    EXPECT_NEAR(reanalysedF0(dir, "syn.wav"), vowelF0, 0.01 * vowelF0);
}

// The separate-file road synthesises what the direct road does at every
// rate, with a lower F0 limit that lengthens the analysis's FFT, and with the
// first engine's FFT rule and aperiodicity spectra: the synthesis reads the
// spectrogram as wide as the analysis made it. The file road's three runs
// share one process seeded as the direct road's is, so its synthesis draws
// the noise that the direct road's draws after the same analysis.
TEST_F(Road, SeparateFilesSynthesiseTheDirectRoadsWaveAtEveryRate)
{
    const struct {
        double rate;
        std::vector<std::string> options;
        const char *name;
    } cases[] = {
        {8000.0, {}, "v8000"},
        {16000.0, {}, "v16000"},
        {22050.0, {}, "v22050"},
        {44100.0, {}, "v44100"},
        {48000.0, {}, "v48000"},
        {16000.0, {"-lf0lim", "30"}, "v16000lim"},
        {44100.0, {"-kv", "8"}, "v44100kv8"},
    };
    for (const auto &c : cases) {
        const std::string rate = std::to_string(std::lround(c.rate)), name = c.name;
        const std::string in = name + ".wav", f0 = name + ".f0", ap = name + ".ap", sgram = name + ".sg";
        writeVowel(dir / in, vowelF0, 0.2, c.rate);
        // Every run names the tuned F0 and voicing files that -syn needs;
        // naming them switches F0 tracking on for version 8 too, so that all
        // runs track alike.
        const auto args = [&](std::vector<std::string> list) {
            list.insert(list.begin(), c.options.begin(), c.options.end());
            list.insert(list.begin(),
                        {"-q", "-shift", "5", "-tunedf0file", name + ".tuned", "-vuvfile", name + ".vuv"});
            return list;
        };
        const Outcome direct = runSeeded(dir, {args({in, name + "-direct.wav"})});
        ASSERT_EQ(direct.status, 0) << name << "\n" << direct.err;
        const Outcome files = runSeeded(
            dir, {args({"-src", in, f0}), args({"-ana", "-apfile", ap, in, sgram}),
                  args({"-syn", "-f", rate, "-f0file", f0, "-apfile", ap, sgram, name + "-files.wav"})});
        ASSERT_EQ(files.status, 0) << name << "\n" << files.err;

        const Wave a = readWave(dir / (name + "-direct.wav")), b = readWave(dir / (name + "-files.wav"));
        EXPECT_EQ(b.rate, c.rate) << name;
        ASSERT_EQ(b.samples.size(), a.samples.size()) << name;
        double peak = 0.0, difference = 0.0;
        for (size_t i = 0; i < a.samples.size(); i++) {
            peak = std::max(peak, std::abs(a.samples[i]));
            difference = std::max(difference, std::abs(b.samples[i] - a.samples[i]));
        }
        EXPECT_GT(peak, 0.1) << name;
        // At most one step of the 16-bit output (the F0 files are text).
        EXPECT_LE(difference, 1.0 / 32768.0) << name;
    }
}

// "-" and "stdout" are the standard output: the wave goes there whole, its
// header sizes known before the samples, and no file of that name appears.
TEST_F(Road, DashAndStdoutWriteTheWaveToStandardOutput)
{
    for (const char *name : {"-", "stdout"}) {
        const Outcome outcome = run({"-q", "in.wav", name});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(dir / name));
        ASSERT_TRUE(outcome.out.starts_with("RIFF")) << name;
        std::ofstream(dir / "piped.wav") << outcome.out;
        const Wave piped = readWave(dir / "piped.wav");
        EXPECT_EQ(piped.rate, fs);
        EXPECT_NEAR(static_cast<double>(piped.samples.size()), 0.7 * fs, 0.01 * fs) << name;
        // Header sizes that agree with the data that followed them.
        EXPECT_EQ(outcome.out.size(), 44 + 2 * piped.samples.size());
    }
}

TEST_F(Road, FailuresEndWithStatusOne)
{
    // The message, and how the run's output ends (file names are printed
    // with their directory).
    const struct {
        std::vector<std::string> args;
        const char *message;
        const char *ending;
    } cases[] = {
        {{"-kv", "7", "in.wav", "out.wav"}, "velmorin: unknown Kolvex version ID: 7\n", "7\n"},
        {{"missing.wav", "out.wav"}, "velmorin: can't read wave file: ", "/missing.wav: No such file or directory\n"},
        {{"-syn", "in.wav", "out.wav"}, "velmorin: can't find F0 information file\n", "give -f0file F0FILE\n"},
        // Outputs are checked before the work, with the system's reason.
        {{"in.wav", "nodir/out.wav"},
         "velmorin: can't write wave file: ",
         "/nodir/out.wav: No such file or directory\n"},
        {{"in.wav", "nodir/out.vlf"},
         "velmorin: cannot open VLF file: ",
         "/nodir/out.vlf: No such file or directory\n"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(c.args);
        EXPECT_TRUE(contains(outcome.err, c.message)) << testing::PrintToString(c.args) << "\n" << outcome.err;
        // The error is the last line: the run never reached its end.
        EXPECT_TRUE(outcome.err.ends_with(c.ending)) << testing::PrintToString(c.args) << "\n" << outcome.err;
    }
}

// A spectrogram of finite values so large that the synthesis overflows
// them: a wave that is not finite is a failed synthesis, with the reason,
// not a file of silence with status 0.
TEST_F(Road, ASynthesisThatIsNotFiniteFails)
{
    ASSERT_EQ(run({"-q", "-src", "in.wav", "f0.txt"}).status, 0);
    ASSERT_EQ(run({"-q", "-ana", "-apfile", "ap.bin", "in.wav", "sgram.bin"}).status, 0);
    writeDoubles(dir / "sgram.bin", static_cast<long>(std::filesystem::file_size(dir / "sgram.bin") / sizeof(double)),
                 1e300);
    const Outcome outcome = run({"-q", "-syn", "-f0file", "f0.txt", "-apfile", "ap.bin", "sgram.bin", "out.wav"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.ends_with("velmorin: the synthesised wave holds a value that is not a finite number\n"
                                      "velmorin: VELMORIN synth failed\n"))
        << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

TEST_F(Road, TimingReportsEveryStep)
{
    const Outcome outcome = run({"-q", "-time", "in.wav", "out.wav"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    for (const char *label : {"F0 execution time", "Spectrogram execution time", "Aperiodicity execution time",
                              "Synthesis execution time"}) {
        EXPECT_TRUE(contains(outcome.out, label)) << label << "\n" << outcome.out;
    }
}

} // namespace
