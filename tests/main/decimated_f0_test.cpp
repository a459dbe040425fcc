// The second generation's F0 analysis decimates its input towards a nominal
// rate (6 kHz, engine 8's own 4 kHz) by floor(rate / nominal rate). Where
// that factor has a prime factor above 60, one of its low-passes swells the
// signal: the analysis takes the nearest smaller factor that decimates
// intact, and finds the voice it finds at 16 kHz.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

struct Track {
    long voiced = 0;
    double median = 0.0;
};

// Each rate asks for 101, a prime: at 606 kHz the default engine found no
// voiced frame, and at 404 kHz engine 8 at its own settings a handful at
// some 400 Hz, both with status 0.
TEST(DecimatedF0, RatesWhoseFactorIsAPrimeAboveSixtyFindTheVoice)
{
    ScratchDir dir;
    const auto trackOf = [&](const std::vector<std::string> &engine, double rate) {
        const std::string input = "in" + std::to_string(static_cast<long>(rate)) + ".wav";
        writeVowel(dir / input, 125.0, 0.2, rate, 0.05);
        std::vector<std::string> args = {"-q", "-src"};
        args.insert(args.end(), engine.begin(), engine.end());
        args.insert(args.end(), {input, "out.f0"});
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
        const std::vector<double> f0 = textValues(dir / "out.f0");
        return Track{voicedFrames(f0), medianVoicedF0(f0)};
    };
    const struct {
        std::vector<std::string> engine;
        double rate;
    } cases[] = {{{}, 606000.0}, {{"-kv", "8", "-kdef"}, 404000.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.engine) + " at " + std::to_string(c.rate));
        const Track reference = trackOf(c.engine, 16000.0);
        ASSERT_GT(reference.voiced, 150);
        const Track track = trackOf(c.engine, c.rate);
        EXPECT_NEAR(static_cast<double>(track.voiced), static_cast<double>(reference.voiced),
                    0.1 * static_cast<double>(reference.voiced));
        EXPECT_NEAR(track.median, reference.median, 0.02 * reference.median);
    }
}

// Below the rate an F0 analysis needs, the engine says so and the run ends
// with the failure and a line naming the option that lets the analysis
// run, which then finds the voice. The second generation decimates towards
// its nominal rate, from below which there is nothing to decimate; the
// first refines the F0 at up to a sixth of the rate.
TEST(DecimatedF0, AnInputBelowTheAnalysisRateNamesTheOption)
{
    ScratchDir dir;
    writeVowel(dir / "in4k.wav", 125.0, 0.3, 4000.0, 0.05);
    writeVowel(dir / "in3k.wav", 125.0, 0.3, 3000.0, 0.05);
    writeVowel(dir / "in2k.wav", 125.0, 0.3, 2000.0, 0.05);
    // Rates so low that the ceiling -uf0 needs lies at or below -lf0, or
    // below the lowest value either takes: frames of 20 ms, and a short FFT.
    writeVowel(dir / "in150.wav", 125.0, 0.3, 150.0, 0.05);
    writeVowel(dir / "in63.wav", 125.0, 0.3, 63.0, 0.05);
    const std::vector<std::string> lowRate = {"-legacy", "-shift", "20", "-f0shift", "20", "-apshift", "20", "-fftl", "64"};
    const auto withLowRate = [&](std::vector<std::string> args) {
        args.insert(args.begin(), lowRate.begin(), lowRate.end());
        return args;
    };
    const std::string failed = "velmorin: pitch extraction failed\n";
    const struct {
        std::vector<std::string> args;
        std::string engineLine;
        std::string toolLines;
        std::vector<std::string> mended; // none: only another input serves
        double f0 = 125.0;               // of the mended run; 0: above the input's band
    } cases[] = {
        {{"in4k.wav"},
         "velmorin kolvex F0: sampling frequency 4000.000000 Hz is below the nominal 6000.000000 Hz.\n",
         failed + "velmorin: the sampling frequency 4000 Hz is below the nominal one of -nfs, 6000 Hz; give -nfs "
                  "4000 or lower\n",
         {"-nfs", "4000", "in4k.wav"}},
        {{"-kv", "8", "-kdef", "in3k.wav"},
         "velmorin kolvex F0: sampling frequency 3000.000000 Hz is below the nominal 4000.000000 Hz.\n",
         failed + "velmorin: the sampling frequency 3000 Hz is below the nominal one of -nfs, 4000 Hz; give -nfs "
                  "3000 or lower, without -kdef (which sets it)\n",
         {"-kv", "8", "-nfs", "3000", "in3k.wav"}},
        {{"-legacy", "in2k.wav"},
         "velmorin halvo F0: sampling frequency 2000.000000 Hz is below six times the F0 ceiling 650.000000 Hz.\n",
         failed + "velmorin: the sampling frequency 2000 Hz is below six times the F0 ceiling of -uf0, 650 Hz; give "
                  "-uf0 333 or lower\n",
         {"-legacy", "-uf0", "333", "in2k.wav"}},
        {{"-lx1", "-uf0", "333.5", "in2k.wav"},
         "velmorin halvo F0: sampling frequency 2000.000000 Hz is below six times the F0 ceiling 333.500000 Hz.\n",
         failed + "velmorin: the sampling frequency 2000 Hz is below six times the F0 ceiling of -uf0, 333.5 Hz; "
                  "give -uf0 333 or lower\n",
         {"-lx1", "-uf0", "333", "in2k.wav"}},
        {withLowRate({"in150.wav"}),
         "velmorin halvo F0: sampling frequency 150.000000 Hz is below six times the F0 ceiling 650.000000 Hz.\n",
         failed + "velmorin: the sampling frequency 150 Hz is below six times the F0 ceiling of -uf0, 650 Hz; give "
                  "-uf0 25 or lower, with -lf0 below it\n",
         withLowRate({"-uf0", "25", "-lf0", "10", "in150.wav"}), 0.0},
        {withLowRate({"in63.wav"}),
         "velmorin halvo F0: sampling frequency 63.000000 Hz is below six times the F0 ceiling 650.000000 Hz.\n",
         failed + "velmorin: the sampling frequency 63 Hz is below six times the F0 ceiling of -uf0, 650 Hz; -uf0 "
                  "lies above -lf0, which takes no value under 10 Hz: resample the input to 66 Hz or more\n",
         {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-q", "-src"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("out.f0");
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(args);
        const size_t engine = outcome.err.find(c.engineLine);
        EXPECT_NE(engine, std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with(c.toolLines)) << outcome.err;
        if (c.mended.empty()) continue;
        std::vector<std::string> mended = {"-q", "-src"};
        mended.insert(mended.end(), c.mended.begin(), c.mended.end());
        mended.push_back("out.f0");
        const Outcome lowered = runTool(dir, mended);
        ASSERT_EQ(lowered.status, 0) << testing::PrintToString(mended) << "\n" << lowered.err;
        if (c.f0 > 0.0) {
            EXPECT_NEAR(medianVoicedF0(textValues(dir / "out.f0")), c.f0, 0.02 * c.f0) << testing::PrintToString(mended);
        }
    }
}

} // namespace
