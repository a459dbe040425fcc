// The fourteen example programs run as users run them, on generated vowels:
// what each prints and what its output holds, then the usage lines, inputs
// that cannot be read, outputs that cannot be written and long file names.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "example_test_util.h"

using namespace exampletest;

namespace {

// The plug-in path that democb finds its FFT plug-in on, when the build has one.
Env fftEnv()
{
#ifdef FFT_PLUGIN_DIR
    return {{"QV_PLUGIN_PATH", FFT_PLUGIN_DIR}};
#else
    return {{"QV_PLUGIN_PATH", ""}};
#endif
}

// The lines of democb before its input.
std::vector<std::string> fftLines(const Program &p, bool pluginFound)
{
    if (std::string(p.name) != "democb") return {};
    if (pluginFound) return {"FFT engine: fftw"};
    return {"FFT engine: fftw", "velmorinSetFFTEngine to fftw failed", "The internal FFT is used"};
}

bool fftPluginBuilt()
{
#ifdef FFT_PLUGIN_DIR
    return true;
#else
    return false;
#endif
}

// The arguments of a program: input(s), then the output.
std::vector<std::string> argsOf(const Program &p, const std::string &output)
{
    switch (p.kind) {
    case Kind::Morph: return {"a.wav", "b.wav", output};
    case Kind::Read: return {"in.vlf", output};
    default: return {"in.wav", output};
    }
}

std::string outputOf(const Program &p)
{
    return p.kind == Kind::Write ? "out.vlf" : "out.wav";
}

class Examples : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override
    {
        testsupport::writeVowel(dir / "in.wav", 120.0, 1.0);
        testsupport::writeVowel(dir / "a.wav", 120.0, 1.0);
        testsupport::writeVowel(dir / "b.wav", 270.0, 0.8);
    }
    // The readers' input: the file demowritek writes.
    void writeVlf()
    {
        const Outcome written = runDemo(dir, "demowritek", {"in.wav", "in.vlf"});
        ASSERT_EQ(written.status, 0) << written.err;
    }
    ScratchDir dir;
};

TEST_P(Examples, RunToTheirOutput)
{
    const Program &p = GetParam();
    // The readers synthesise what demowritek wrote, which engine 2000 reads
    // as second-generation parameters.
    if (p.kind == Kind::Read) writeVlf();
    const Outcome run = runDemo(dir, p.name, argsOf(p, outputOf(p)), fftEnv());
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");

    std::vector<std::string> want = fftLines(p, fftPluginBuilt());
    switch (p.kind) {
    case Kind::Sync:
    case Kind::Write: want.insert(want.end(), {"Input file: in.wav"}); break;
    case Kind::Read: want.insert(want.end(), {"Input file: in.vlf"}); break;
    case Kind::Async:
    case Kind::AsyncSynth:
        want.insert(want.end(), {"Input file: in.wav", "VELMORIN source: F0 computed", "VELMORIN source: AP computed",
                                 "VELMORIN specgram: computed"});
        if (p.kind == Kind::AsyncSynth) want.push_back("VELMORIN synth: computed");
        break;
    case Kind::Morph: want.insert(want.end(), {"Input file A: a.wav", "Input file B: b.wav", "<nframes>"}); break;
    }
    want.push_back("Output file: " + outputOf(p));

    // A progress line only when its kind's whole percentage changes: the
    // engines report many times a percent.
    const std::vector<Progress> progress = progressOf(run.err);
    const bool showsProgress = p.kind == Kind::Async || p.kind == Kind::AsyncSynth || p.kind == Kind::Morph ||
                               (p.kind == Kind::Sync && std::string(p.name) != "demok");
    EXPECT_EQ(!progress.empty(), showsProgress);
    std::map<std::string, long> shown;
    for (const Progress &line : progress) {
        const auto last = shown.find(line.kind);
        EXPECT_TRUE(last == shown.end() || last->second != line.percent) << line.kind << " " << line.percent;
        shown[line.kind] = line.percent;
    }
    // On a terminal no line is written over another.
    for (const std::string &line : screenLines(run.err)) EXPECT_TRUE(wholeLine(line)) << line;

    std::vector<std::string> got = run.lines;
    ASSERT_EQ(got.size(), want.size()) << run.err;
    if (p.kind == Kind::Async || p.kind == Kind::AsyncSynth) {
        // The aperiodicity and spectrogram jobs run side by side.
        std::sort(got.begin() + 2, got.begin() + 4);
        std::sort(want.begin() + 2, want.begin() + 4);
    }
    if (p.kind == Kind::Morph) {
        long nA = 0, nB = 0, n = 0;
        ASSERT_EQ(std::sscanf(got[2].c_str(), "nframesA = %ld, nframesB = %ld, nframes = %ld", &nA, &nB, &n), 3)
            << got[2];
        EXPECT_GT(nA, nB);
        EXPECT_EQ(n, nB);
        // The morph is as long as its frames (one a millisecond).
        EXPECT_NEAR(static_cast<double>(wavLength(dir / "out.wav")), 16.0 * static_cast<double>(n), 16.0 * 10);
        got[2] = "<nframes>";
    }
    EXPECT_EQ(got, want);

    const double inputF0 = wavF0(dir / "in.wav");
    ASSERT_NEAR(inputF0, 120.0, 2.4);
    if (p.kind == Kind::Write) {
        EXPECT_NEAR(vlfContents(dir / "out.vlf").f0, inputF0, 0.02 * inputF0);
    } else if (p.kind == Kind::Morph) {
        EXPECT_NEAR(wavF0(dir / "out.wav"), 180.0, 0.02 * 180.0);
    } else {
        EXPECT_NEAR(wavF0(dir / "out.wav"), inputF0, 0.02 * inputF0);
    }
}

INSTANTIATE_TEST_SUITE_P(All, Examples, ::testing::ValuesIn(programs), programName);

TEST_P(Examples, TooFewArgumentsGiveTheUsageLine)
{
    const Program &p = GetParam();
    std::vector<std::string> args = argsOf(p, outputOf(p));
    args.pop_back();
    const Outcome run = runDemo(dir, p.name, args);
    EXPECT_EQ(run.status, 1);
    const char *usage = p.kind == Kind::Morph   ? "simple <input file A> <input file B> <output file>\n"
                        : p.kind == Kind::Write ? "demowrite <input file> <output VLF file>\n"
                        : p.kind == Kind::Read  ? "demoread <input VLF file> <output file>\n"
                                                : "simple <input file> <output file>\n";
    EXPECT_EQ(run.err, usage);
    EXPECT_EQ(run.out, "");
}

TEST_P(Examples, AnUnreadableInputIsNamed)
{
    const Program &p = GetParam();
    std::vector<std::string> args = argsOf(p, outputOf(p));
    const std::string missing = p.kind == Kind::Read ? "missing.vlf" : "missing.wav";
    args[p.kind == Kind::Morph ? 1 : 0] = missing;
    // democb with an empty plug-in path: the internal FFT.
    const Outcome run = runDemo(dir, p.name, args, Env{{"QV_PLUGIN_PATH", ""}});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 1);
    // democb's lines first; the library's own warnings may come before the
    // program's error line.
    const std::vector<std::string> fft = fftLines(p, false);
    ASSERT_GT(run.lines.size(), fft.size()) << run.err;
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + long(fft.size())), fft);
    EXPECT_EQ(run.lines.back(), "Error: Cannot open file: " + missing) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / outputOf(p)));
}

TEST_P(Examples, AnUnwritableOutputIsNamed)
{
    const Program &p = GetParam();
    if (p.kind == Kind::Read) writeVlf();
    const std::string output = "no-such-folder/" + outputOf(p);
    const Outcome run = runDemo(dir, p.name, argsOf(p, output), fftEnv());
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 1);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "Error: Cannot open file: " + output) << run.err;
}

// File names are used as given, of any length: one program of each source.
TEST(ExampleNames, PathsOfMoreThan300CharactersWork)
{
    ScratchDir dir;
    const std::string folder =
        dir / (std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c'));
    std::filesystem::create_directories(folder);
    const std::string in = folder + "/in.wav", vlf = folder + "/in.vlf", out = folder + "/out.wav";
    ASSERT_GT(out.size(), 300u);
    testsupport::writeVowel(in, 120.0, 1.0);
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"demowritek", {in, vlf}},  {"demoreadk", {vlf, out}}, {"demokcb", {in, out}},
        {"demoasync2k", {in, out}}, {"demoasynck", {in, out}}, {"demomorphk", {in, in, out}},
    };
    for (const auto &[program, args] : runs) {
        std::filesystem::remove(out);
        const Outcome run = runDemo(dir, program, args);
        EXPECT_EQ(run.status, 0) << program << run.err;
        ASSERT_FALSE(run.lines.empty()) << program;
        EXPECT_EQ(run.lines.back(), "Output file: " + args.back()) << program;
        EXPECT_TRUE(std::filesystem::exists(args.back())) << program;
    }
}

// Both voices are analysed at the engine's one rate: inputs of two rates are
// refused.
TEST(ExampleMorph, InputsOfDifferentRatesAreRefused)
{
    ScratchDir dir;
    testsupport::writeVowel(dir / "a.wav", 120.0, 0.5);
    testsupport::writeVowel(dir / "b.wav", 270.0, 0.5, 8000.0);
    for (const char *program : {"demomorph", "demomorphk"}) {
        const Outcome run = runDemo(dir, program, {"a.wav", "b.wav", "out.wav"});
        EXPECT_EQ(run.status, 1) << program;
        EXPECT_EQ(run.lines, std::vector<std::string>{"Error: The sampling frequencies of a.wav and b.wav differ"})
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
    }
}

} // namespace
