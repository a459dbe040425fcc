// The first-generation roads of the velmorin program: Lx2_b and Lx1_r
// analysis with either synthesiser, graded excitation after a
// second-generation analysis, a time map, the parameter-file and
// separate-file routes, and the inputs these engines refuse.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "tests/support/sineSweep.h"

namespace {

using namespace tooltest;

constexpr double fs = 16000.0;
constexpr double vowelF0 = 125.0;
// The tool's default shifts: F0 and spectrogram every 1 ms, aperiodicity
// every 5 ms (the first generation keeps -f0shift and -apshift as given, so
// a -shift of its own would put the spectrogram on another grid than F0).
constexpr long samplesPerShift = 16;

long waveLength(const std::string &path)
{
    double rate = 0.0;
    long bits = 0, channels = 0;
    qvDVector x = xdvreadaudio(path.c_str(), "input_wav", &rate, &bits, &channels, 1.0);
    if (x == nullptr) return -1;
    const long n = x->length;
    xdvfree(x);
    return n;
}

// Lines of the run's console output, in this order.
void expectInOrder(const std::string &text, const std::vector<std::string> &lines, const std::string &what)
{
    size_t at = 0;
    for (const std::string &line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << what << ": " << line << "\n" << text;
        at = found + line.size();
    }
}

class RazaraRoad : public testing::Test {
protected:
    void SetUp() override { writeVowel(dir / "in.wav", vowelF0, 0.5); }
    Outcome run(const std::vector<std::string> &args) { return runTool(dir, args); }
    // The F0 that the second generation finds in a wave (voiced frames).
    double reanalysedF0(const std::string &wave)
    {
        const Outcome outcome = runTool(dir, {"-q", "-shift", "5", "-src", wave, wave + ".f0"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return medianVoicedF0(textValues(dir / (wave + ".f0")));
    }
    ScratchDir dir;
};

const std::vector<std::string> lx2Analysis = {
    "--- using Razara-VELMORIN Lx2_b engine ---\n", "=== VELMORIN-HALVO ===\n", "VELMORIN F0: ",
    "source information done\n", "=== VELMORIN-Analysis ===\n", "  Sampling Frequency: ", "  Frame Shift: ",
    "  Fast Flag: 0\n", "  Lx1 Flag: 0\n", "VELMORIN body done\n", "--- MBE type analysis ---\n",
    "relative aperiodic energy done\n", "=== Compute Aperiodicity from dapv ===\n", "  AP Frame Shift: ",
    "  F0 Frame Shift: ", "  F0 Length: "};

TEST_F(RazaraRoad, EveryCombinationResynthesisesTheVowel)
{
    std::vector<std::string> lx1Analysis = lx2Analysis;
    lx1Analysis[0] = "--- using Razara-VELMORIN Lx1_r engine ---\n";
    lx1Analysis[8] = "  Lx1 Flag: 1\n";
    const std::vector<std::string> kolvexAnalysis = {
        "--- using Kolvex-VELMORIN Exp4Test engine ---\n", "=== KolvexVELMORIN-F0 ===\n", "Kolvex F0 done\n",
        "=== KolvexVELMORIN-Analysis ===\n", "Kolvex VELMORIN body done\n", "relative aperiodic energy done\n",
        "=== Convert Sigmoid Parameter To Aperiodicity ===\n", "=== Compute Aperiodicity from dapv ===\n"};
    const std::string kolvexSynthesis = "=== KolvexVELMORIN-Synthesis ===\n";
    const std::string graded = "=== VELMORIN Synthesis (graded excitation) ===\n";
    const struct {
        std::vector<std::string> options;
        const std::vector<std::string> &analysis;
        std::string synthesis;
        double stretch;
    } cases[] = {
        {{"-legacy"}, lx2Analysis, kolvexSynthesis, 1.0},
        {{"-lx1"}, lx1Analysis, kolvexSynthesis, 1.0},
        {{"-legacy", "-ls"}, lx2Analysis, graded, 1.0},
        {{"-ls"}, kolvexAnalysis, graded, 1.0},
        {{"-lx1", "-ls", "-tc", "1.5"}, lx1Analysis, graded, 1.5},
    };
    for (const auto &c : cases) {
        const std::string what = testing::PrintToString(c.options);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"in.wav", "out.wav"});
        const Outcome outcome = run(args);
        ASSERT_EQ(outcome.status, 0) << what << "\n" << outcome.err;
        std::vector<std::string> lines = c.analysis;
        lines.insert(lines.end(), {c.synthesis, "VELMORIN synthesis done\n", "write wave: ", "done\n"});
        expectInOrder(outcome.err, lines, what);
        // The spectrogram's frames every 1 ms over 0.7 s, stretched.
        const double frames = std::floor(0.7 * fs / samplesPerShift) + 1.0;
        EXPECT_NEAR(static_cast<double>(waveLength(dir / "out.wav")), (frames - 1.0) * samplesPerShift * c.stretch,
                    samplesPerShift * c.stretch)
            << what;
        EXPECT_NEAR(reanalysedF0("out.wav"), vowelF0, 0.02 * vowelF0) << what;
    }
}

TEST_F(RazaraRoad, ParameterFileHoldsF0ApertiodicityAndSpectrogramOnly)
{
    const Outcome analysis = run({"-legacy", "in.wav", "a.vlf"});
    ASSERT_EQ(analysis.status, 0) << analysis.err;
    const std::string file = fileText(dir / "a.vlf");
    for (const char *chunk : {"F0  ", "AP  ", "SPEC"}) EXPECT_NE(file.find(chunk), std::string::npos) << chunk;
    for (const char *chunk : {"UVF0", "PRLV", "F0CN", "VUV "}) EXPECT_EQ(file.find(chunk), std::string::npos) << chunk;
    const Outcome synthesis = run({"a.vlf", "b.wav"});
    ASSERT_EQ(synthesis.status, 0) << synthesis.err;
    EXPECT_NEAR(reanalysedF0("b.wav"), vowelF0, 0.02 * vowelF0);
}

TEST_F(RazaraRoad, SeparateFilesCarryTheFirstGenerationAnalysis)
{
    const Outcome source = run({"-legacy", "-src", "in.wav", "f0.txt"});
    ASSERT_EQ(source.status, 0) << source.err;
    EXPECT_TRUE(contains(source.err, "=== VELMORIN-HALVO ===\n"));
    EXPECT_FALSE(contains(source.err, "=== VELMORIN-Analysis ===\n"));
    EXPECT_NEAR(medianVoicedF0(textValues(dir / "f0.txt")), vowelF0, 0.02 * vowelF0);

    const Outcome analysis = run({"-legacy", "-ana", "-apfile", "ap.bin", "in.wav", "sg.bin"});
    ASSERT_EQ(analysis.status, 0) << analysis.err;
    // Spectra, not sigmoid parameters, as wide as the spectrogram.
    EXPECT_TRUE(contains(analysis.err, "write spectrogram (hfftl = 513): ")) << analysis.err;
    EXPECT_TRUE(contains(analysis.err, "write aperiodic energy (hfftl = 513): ap.bin\n")) << analysis.err;

    const Outcome synthesis =
        run({"-legacy", "-ls", "-syn", "-f0file", "f0.txt", "-apfile", "ap.bin", "sg.bin", "out.wav"});
    ASSERT_EQ(synthesis.status, 0) << synthesis.err;
    expectInOrder(synthesis.err, {"read spectrogram: ", "read aperiodic energy: ap.bin\n",
                                  "=== VELMORIN Synthesis (graded excitation) ===\n", "done\n"},
                  "-syn");
    EXPECT_NEAR(reanalysedF0("out.wav"), vowelF0, 0.02 * vowelF0);
}

// With an F0 frame shift coarser than -apshift the first generation's
// aperiodicity stops at the F0 track's frame count: the files that hold it
// (a parameter file, an aperiodicity file beside the F0 file) are read as
// the run that made them used it, and resynthesise the vowel.
TEST_F(RazaraRoad, AnAperiodicityStoppedAtTheTracksFramesIsReadBack)
{
    for (const char *engine : {"-legacy", "-lx1"}) {
        SCOPED_TRACE(engine);
        const std::vector<std::string> coarse = {engine, "-q", "-f0shift", "6"};
        const auto with = [&](std::vector<std::string> args) {
            args.insert(args.begin(), coarse.begin(), coarse.end());
            return args;
        };
        ASSERT_EQ(run(with({"in.wav", "in.vlf"})).status, 0);
        const Outcome fromFile = run({"-q", "in.vlf", "vlf.wav"});
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        EXPECT_NEAR(reanalysedF0("vlf.wav"), vowelF0, 0.02 * vowelF0);

        ASSERT_EQ(run(with({"-src", "-f0infofile", "info.txt", "in.wav", "f0.txt"})).status, 0);
        const Outcome analysis =
            run(with({"-ana", "-f0file", "f0.txt", "-f0infofile", "info.txt", "-apfile", "ap.bin", "in.wav", "sg.bin"}));
        ASSERT_EQ(analysis.status, 0) << analysis.err;
        const Outcome synthesis = run(with({"-syn", "-f0file", "f0.txt", "-apfile", "ap.bin", "sg.bin", "syn.wav"}));
        ASSERT_EQ(synthesis.status, 0) << synthesis.err;
        EXPECT_NEAR(reanalysedF0("syn.wav"), vowelF0, 0.02 * vowelF0);
    }
}

// A sine sweeping linearly from 50 Hz to 4 kHz in 3 s at 0.3 of full
// scale, the first test signal of an audio path: its F0 track keeps within
// the floor and the ceiling (32 to 650 Hz), and the wave road and the file
// road write it whole. The F0 refinement voiced 25 frames below the floor,
// down to 2.5 Hz, and the oldest aperiodicity ran the envelopes of such a
// frame on along their last span to some 5000 dB, which the synthesis
// raised to a power that is not finite (status 1, nothing written).
TEST_F(RazaraRoad, ASineSweepKeepsItsF0WithinTheRangeAndIsSynthesised)
{
    kolvextest::Vector sweep(
        kolvextest::vectorOf(qvtest::sineSweep(qvtest::Sweep::linear, 50.0, 4000.0, 3.0, fs, 0.3)));
    ASSERT_EQ(dvwriteaudio(sweep.get(), (dir / "sweep.wav").c_str(), "output_wav", fs, 16, 1, 1.0), sweep->length);
    const std::vector<std::string> parts = {"-f0file", "f0.txt", "-f0infofile", "lvl.txt", "-apfile", "ap.bin"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end() - 2, parts.begin(), parts.end());
        return args;
    };
    const Outcome outcome = runSeeded(dir, {{"-q", "-lx1", "sweep.wav", "wave.wav"},
                                            {"-q", "-lx1", "-src", "-f0infofile", "lvl.txt", "sweep.wav", "f0.txt"},
                                            with({"-q", "-lx1", "-ana", "sweep.wav", "sg.bin"}),
                                            with({"-q", "-lx1", "-syn", "-f", "16000", "sg.bin", "file.wav"})});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<double> f0 = textValues(dir / "f0.txt");
    EXPECT_GT(voicedFrames(f0), 300);
    for (size_t k = 0; k < f0.size(); k++) {
        if (f0[k] > 0.0) {
            EXPECT_GE(f0[k], 32.0) << "frame " << k;
            EXPECT_LE(f0[k], 650.0) << "frame " << k;
        }
    }
    for (const char *output : {"wave.wav", "file.wav"}) {
        EXPECT_NEAR(static_cast<double>(waveLength(dir / output)), static_cast<double>(sweep->length), samplesPerShift)
            << output;
    }
}

TEST_F(RazaraRoad, RefusedInputsEndWithStatusOne)
{
    writeVowel(dir / "low.wav", vowelF0, 0.3, 3000.0);
    const struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        // The refinement cannot decimate a rate below six times the F0
        // ceiling.
        {{"-legacy", "low.wav", "out.wav"}, "velmorin: pitch extraction failed\n"},
        {{"-ls", "-pc", "-1", "in.wav", "out.wav"}, "-pc"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(c.args);
        EXPECT_TRUE(contains(outcome.err, c.message)) << testing::PrintToString(c.args) << "\n" << outcome.err;
    }
}

} // namespace
