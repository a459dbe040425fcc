// The file road's refusals, each before any synthesis and leaving no output:
// options of two roads, parts that cover another time than the F0 track,
// per-frame text files with a line that is not a number, values no engine
// can use; and the files the tool writes, which its own readers take back.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "tests/support/vlf_test_util.h"

namespace {

using namespace tooltest;

// 0.3 s at 16 kHz, every millisecond a frame.
constexpr long frames = 300;

// The parts of an analysis of 0.3 s as the file road leaves them: F0 and
// periodicity level as text, the spectrogram (rows of 513) and the sigmoid
// aperiodicity as binary doubles, each also a third short; the first
// generation's aperiodicity spectra at 5 ms and at 3 ms; and the samples.
void writeParts(const ScratchDir &dir)
{
    writeVowel(dir / "in.wav", 120.0, 0.2, 16000.0, 0.05);
    const long shortFrames = frames * 2 / 3;
    writeLines(dir / "f0.txt", frames, "120");
    writeLines(dir / "f0short.txt", shortFrames, "120");
    writeLines(dir / "lvl.txt", frames, "0.9");
    writeLines(dir / "lvlshort.txt", shortFrames, "0.9");
    writeDoubles(dir / "sg.bin", frames * 513, 1e-4);
    writeDoubles(dir / "sgshort.bin", shortFrames * 513, 1e-4);
    writeDoubles(dir / "sgless.bin", (frames - 1) * 513, 1e-4);
    writeDoubles(dir / "ap.bin", frames * 2, 0.5);
    writeDoubles(dir / "apshort.bin", shortFrames * 2, 0.5);
    writeDoubles(dir / "ap5.bin", (frames / 5) * 513, -30.0);
    writeDoubles(dir / "ap5short.bin", (shortFrames / 5) * 513, -30.0);
    writeDoubles(dir / "ap3.bin", (frames / 3) * 513, -30.0);
    writeDoubles(dir / "ap3short.bin", (shortFrames / 3) * 513, -30.0);
}

// A parameter file of F0 frames and spectrogram and aperiodicity rows, 5 ms
// apart (no spectrogram chunk for no rows).
std::string writeParameterFile(const ScratchDir &dir, const std::string &name, long f0Frames, long specRows,
                               long apRows)
{
    const std::string path = dir / name;
    FilePtr file(vlfOpen(path.c_str(), "w"));
    vlfSetChunkList(file.get(), specRows > 0 ? "F0  AP  SPEC" : "F0  AP  ");
    vlfWriteHeader(file.get(), 16000.0);
    vlfWriteF0Chunk(file.get(), makeVector(Values(static_cast<size_t>(f0Frames), 120.0)).get(), 5.0, 0, 0);
    vlfWriteAperiodicityChunk(file.get(), makeMatrix(apRows, 2, [](long, long) { return 0.5; }).get(), 5.0, 0, 0);
    if (specRows > 0) {
        vlfWriteSpecgramChunk(file.get(), makeMatrix(specRows, 513, [](long, long) { return 1e-4; }).get(), 5.0, 0,
                              0);
    }
    vlfClose(file.release());
    return path;
}

struct Refusal {
    std::vector<std::string> args;
    std::string message;
};

// Each run ends with status 1 and the message, before any synthesis, and
// writes no output.
void expectRefusedBeforeSynthesis(const ScratchDir &dir, const std::vector<Refusal> &cases)
{
    for (const Refusal &c : cases) {
        const Outcome outcome = runTool(dir, c.args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(c.args) << "\n" << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.message))
            << testing::PrintToString(c.args) << "\nwanted: " << c.message << "\ngot: " << outcome.err;
        EXPECT_FALSE(contains(outcome.err, "Synthesis")) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "o.wav")) << testing::PrintToString(c.args);
    }
}

// A per-frame text file named `name` in dir, of `others` on every frame but
// line 150, which holds `line`; answers the name.
std::string frameFileWith(const ScratchDir &dir, const std::string &name, const std::string &line,
                          const std::string &others = "120")
{
    std::vector<std::string> lines(frames, others);
    lines[149] = line;
    writeLines(dir / name, lines);
    return name;
}

// The refusal of line 150 of a file.
std::string refusedLine150(const std::string &file, const std::string &why)
{
    return "velmorin: " + file + ":150: " + why + "\n";
}

std::vector<std::string> syn(std::vector<std::string> args)
{
    args.insert(args.begin(), {"-q", "-syn", "-f", "16000"});
    return args;
}

TEST(ToolRoadOptions, RoadsThatCannotRunAreRefusedBeforeAnyWork)
{
    ScratchDir dir;
    writeParts(dir);
    const std::vector<std::string> before = [&] {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path());
        return names;
    }();
    const struct {
        std::vector<std::string> roads;
        std::string message;
    } cases[] = {
        {{"-src", "-ana"}, "velmorin: -src and -ana exclude each other; give one of them\n"},
        {{"-src", "-syn"}, "velmorin: -src and -syn exclude each other; give one of them\n"},
        {{"-ana", "-syn"}, "velmorin: -ana and -syn exclude each other; give one of them\n"},
        {{"-syn", "-ana", "-src"}, "velmorin: -src and -ana exclude each other; give one of them\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.roads;
        args.insert(args.end(), {"-q", "-f", "16000", "-f0file", "f0.txt", "-apfile", "ap.bin", "sg.bin", "mm.wav"});
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(args);
        // The one line, and nothing before it.
        EXPECT_EQ(outcome.err, c.message) << testing::PrintToString(args);
    }
    std::vector<std::string> after;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename() != "stdout.txt" && entry.path().filename() != "stderr.txt") {
            after.push_back(entry.path());
        }
    }
    EXPECT_EQ(after.size(), before.size()) << testing::PrintToString(after);

    // -src analyses a wave: from a parameter file it had nothing to write,
    // and ended with status 0.
    const std::string vlf = writeParameterFile(dir, "in.vlf", 60, 60, 60);
    const Outcome outcome = runTool(dir, {"-q", "-src", "in.vlf", "out.f0"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "velmorin: -src analyses the F0 of a wave, not of a parameter file: " + vlf + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.f0"));
}

// A parameter file without a spectrogram (-src writes the F0 alone) has
// nothing to synthesise or write on any road; -syn never reads one as a raw
// spectrogram.
TEST(ToolRoadOptions, AParameterFileWithoutASpectrogramIsRefusedOnEveryRoad)
{
    ScratchDir dir;
    const std::string vlf = writeParameterFile(dir, "f0.vlf", 60, 0, 60);
    for (const std::vector<std::string> &road :
         {std::vector<std::string>{"f0.vlf", "o.wav"}, {"-syn", "-f", "16000", "f0.vlf", "o.wav"},
          {"-ana", "f0.vlf", "o.sgram"}}) {
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), road.begin(), road.end());
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(args);
        EXPECT_TRUE(outcome.err.ends_with("velmorin: " + vlf + " holds no spectrogram (\"SPEC\" chunk)\n"))
            << testing::PrintToString(args) << "\n" << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(dir / road.back())) << testing::PrintToString(args);
    }
}

// Every part judged against the F0 track, on its own frame shift, and a
// track given beside a wave against the wave; the periodicity level, read
// on the F0 frames, must have them all.
TEST(ToolFileRoad, PartsThatCoverAnotherTimeAreRefused)
{
    ScratchDir dir;
    writeParts(dir);
    const std::string sg = dir / "sg.bin", sgShort = dir / "sgshort.bin", wave = dir / "in.wav";
    const std::string vlfF0 = writeParameterFile(dir, "f0short.vlf", 40, 60, 60);
    const std::string vlfSpec = writeParameterFile(dir, "specshort.vlf", 60, 40, 60);
    const std::string vlfAp = writeParameterFile(dir, "apshort.vlf", 60, 60, 40);
    const auto across = [](const std::string &a, const std::string &b) {
        return "velmorin: the " + a + " and the " + b + " do not cover the same time\n";
    };
    writeLines(dir / "f0at5.txt", frames / 5, "120");
    expectRefusedBeforeSynthesis(
        dir,
        {
            {syn({"-f0file", "f0short.txt", "-apfile", "ap.bin", "sg.bin", "o.wav"}),
             across("F0 of f0short.txt (200 frames of 1 ms)", "spectrogram of " + sg + " (300 frames of 1 ms)")},
            {syn({"-f0file", "f0.txt", "-apfile", "ap.bin", "sgshort.bin", "o.wav"}),
             across("F0 of f0.txt (300 frames of 1 ms)", "spectrogram of " + sgShort + " (200 frames of 1 ms)")},
            {syn({"-f0file", "f0.txt", "-apfile", "apshort.bin", "sg.bin", "o.wav"}),
             across("aperiodicity of apshort.bin (200 frames of 1 ms)", "F0 of f0.txt (300 frames of 1 ms)")},
            {syn({"-f0file", "f0.txt", "-f0infofile", "lvlshort.txt", "-apfile", "ap.bin", "sg.bin", "o.wav"}),
             "velmorin: periodicity level of 200 frames do not match the F0 track of 300 frames: lvlshort.txt\n"},
            {syn({"-legacy", "-f0file", "f0.txt", "-apfile", "ap5short.bin", "sg.bin", "o.wav"}),
             across("aperiodicity of ap5short.bin (40 frames of 5 ms)", "F0 of f0.txt (300 frames of 1 ms)")},
            {syn({"-legacy", "-apshift", "3", "-f0file", "f0.txt", "-apfile", "ap3short.bin", "sg.bin", "o.wav"}),
             across("aperiodicity of ap3short.bin (66 frames of 3 ms)", "F0 of f0.txt (300 frames of 1 ms)")},
            {syn({"-legacy", "-f0file", "f0short.txt", "-apfile", "ap5.bin", "sgshort.bin", "o.wav"}),
             across("aperiodicity of ap5.bin (60 frames of 5 ms)", "F0 of f0short.txt (200 frames of 1 ms)")},
            // A track of -f0shift 5 read on 1 ms: named against the
            // spectrogram, before the aperiodicity's rows are taken for
            // another kind's.
            {syn({"-legacy", "-f0file", "f0at5.txt", "-apfile", "ap5.bin", "sg.bin", "o.wav"}),
             across("F0 of f0at5.txt (60 frames of 1 ms)", "spectrogram of " + sg + " (300 frames of 1 ms)")},
            {{"-q", "-f0file", "f0short.txt", "in.wav", "o.wav"},
             across("F0 of f0short.txt (200 frames of 1 ms)", "samples of " + wave + " (300 frames of 1 ms)")},
            {{"-q", "-legacy", "-f0file", "f0short.txt", "in.wav", "o.wav"},
             across("F0 of f0short.txt (200 frames of 1 ms)", "samples of " + wave + " (300 frames of 1 ms)")},
            {{"-q", "-apfile", "apshort.bin", "in.wav", "o.wav"},
             "velmorin: the aperiodicity of apshort.bin (200 frames of 1 ms) and the F0 of " + wave + " ("},
            {{"-q", "f0short.vlf", "o.wav"},
             across("F0 of " + vlfF0 + " (40 frames of 5 ms)", "spectrogram of " + vlfF0 + " (60 frames of 5 ms)")},
            {{"-q", "specshort.vlf", "o.wav"},
             across("F0 of " + vlfSpec + " (60 frames of 5 ms)", "spectrogram of " + vlfSpec + " (40 frames of 5 ms)")},
            {{"-q", "apshort.vlf", "o.wav"},
             across("aperiodicity of " + vlfAp + " (40 frames of 5 ms)", "F0 of " + vlfAp + " (60 frames of 5 ms)")},
        });
}

// A synthesis without the F0 track or the aperiodicity it needs names the
// option that gives it and the road that writes it; a parameter file, the
// chunk it lacks.
TEST(ToolFileRoad, ASynthesisWithoutItsTrackOrAperiodicityNamesWhatGivesIt)
{
    ScratchDir dir;
    writeParts(dir);
    const std::string vlf = dir / "noap.vlf";
    {
        FilePtr file(vlfOpen(vlf.c_str(), "w"));
        vlfSetChunkList(file.get(), "F0  SPEC");
        vlfWriteHeader(file.get(), 16000.0);
        vlfWriteF0Chunk(file.get(), makeVector(Values(60, 120.0)).get(), 5.0, 0, 0);
        vlfWriteSpecgramChunk(file.get(), makeMatrix(60, 513, [](long, long) { return 1e-4; }).get(), 5.0, 0, 0);
        vlfClose(file.release());
    }
    const std::string noAperiodicity = "velmorin: can't load aperiodic energy\n";
    expectRefusedBeforeSynthesis(
        dir, {{syn({"-apfile", "ap.bin", "sg.bin", "o.wav"}),
               "velmorin: can't find F0 information file\nvelmorin: -syn needs the F0 file that -src writes: give "
               "-f0file F0FILE\n"},
              {syn({"-f0file", "f0.txt", "sg.bin", "o.wav"}),
               noAperiodicity + "velmorin: -syn needs the aperiodicity file that -ana -apfile writes: give -apfile "
                                "APFILE\n"},
              {{"-q", "noap.vlf", "o.wav"},
               noAperiodicity + "velmorin: " + vlf + " holds no aperiodicity (\"AP  \" or \"APSG\" chunk)\n"}});
}

// Analyses of the same samples end a frame apart at most, and an
// aperiodicity on a frame shift of its own covers the F0 track's time.
TEST(ToolFileRoad, PartsOnTheirOwnShiftOrAFrameApartAreSynthesised)
{
    ScratchDir dir;
    writeParts(dir);
    const std::vector<std::vector<std::string>> runs = {
        syn({"-f0file", "f0.txt", "-apfile", "ap.bin", "sgless.bin", "o.wav"}),
        syn({"-legacy", "-f0file", "f0.txt", "-apfile", "ap5.bin", "sg.bin", "o.wav"}),
        syn({"-legacy", "-apshift", "3", "-f0file", "f0.txt", "-apfile", "ap3.bin", "sg.bin", "o.wav"}),
    };
    for (const auto &args : runs) {
        std::filesystem::remove(dir / "o.wav");
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
        EXPECT_GT(readSamples(dir / "o.wav").size(), 4000u) << testing::PrintToString(args);
    }
}

// A per-frame file's line that is no number, or a number no engine can use
// (not finite; an F0 track's value above half the sampling frequency, -f's under -syn and the wave's under -ana; a voicing decision
// other than 0 or 1), is refused before any work with its place, what it
// is and the limit it passes.
TEST(ToolFileRoad, PerFrameValuesNoEngineCanUseAreRefused)
{
    ScratchDir dir;
    writeParts(dir);
    const std::string above16k = "an F0 above 8000 Hz, half the sampling frequency: ";
    std::vector<Refusal> cases;
    const struct {
        const char *line;
        std::string why;
    } f0Lines[] = {
        {"12O.5", "not a number: 12O.5"},
        {"120 Hz", "not a number: 120 Hz"},
        {"abc", "not a number: abc"},
        {"1e999", "a number out of range: 1e999"},
        {"inf", "not a finite number: inf"},
        {"-inf", "not a finite number: -inf"},
        {"INFINITY", "not a finite number: INFINITY"},
        {"+Inf", "not a finite number: +Inf"},
        {"nan", "not a finite number: nan"},
        {"-NaN", "not a finite number: -NaN"},
        {"8000.000001", above16k + "8000.000001"},
        {"100000", above16k + "100000"},
        {"1e308", above16k + "1e308"},
    };
    for (size_t i = 0; i < std::size(f0Lines); i++) {
        const std::string name = "f0bad" + std::to_string(i) + ".txt";
        cases.push_back(
            {syn({"-f0file", frameFileWith(dir, name, f0Lines[i].line), "-apfile", "ap.bin", "sg.bin", "o.wav"}),
             refusedLine150(name, f0Lines[i].why)});
    }
    writeLines(dir / "abc.txt", frames, "abc");
    cases.push_back({syn({"-f0file", "abc.txt", "-apfile", "ap.bin", "sg.bin", "o.wav"}),
                     "velmorin: abc.txt:1: not a number: abc\n"});
    // The other per-frame files are read the same way, each with what its
    // values cannot be: the tuned F0 is an F0 track too, the voicing is 1
    // or 0, the level any finite number.
    const struct {
        const char *option;
        const char *line;
        const char *others;
        std::string why;
    } otherLines[] = {
        {"-tunedf0file", "9000", "120", "a tuned F0 above 8000 Hz, half the sampling frequency: 9000"},
        {"-vuvfile", "1 0", "1", "not a number: 1 0"},
        {"-vuvfile", "2", "1", "a voicing decision other than 0 or 1: 2"},
        {"-vuvfile", "0.5", "0", "a voicing decision other than 0 or 1: 0.5"},
        {"-vuvfile", "-1", "1", "a voicing decision other than 0 or 1: -1"},
        {"-vuvfile", "1.000001", "1", "a voicing decision other than 0 or 1: 1.000001"},
        {"-vuvfile", "nan", "1", "not a finite number: nan"},
        {"-f0infofile", "x", "0.9", "not a number: x"},
        {"-f0infofile", "-inf", "0.9", "not a finite number: -inf"},
    };
    for (const auto &c : otherLines) {
        const std::string name = "other" + std::to_string(cases.size()) + ".txt";
        cases.push_back({syn({"-f0file", "f0.txt", c.option, frameFileWith(dir, name, c.line, c.others), "-apfile",
                              "ap.bin", "sg.bin", "o.wav"}),
                         refusedLine150(name, c.why)});
    }
    // Under -syn the limit is half of -f; at the highest rates it is the
    // engines' highest F0, 100 kHz.
    cases.push_back({{"-q", "-syn", "-f", "8000", "-f0file", frameFileWith(dir, "f0at8k.txt", "4000.5"), "-apfile",
                      "ap.bin", "sg.bin", "o.wav"},
                     refusedLine150("f0at8k.txt", "an F0 above 4000 Hz, half the sampling frequency: 4000.5")});
    cases.push_back({{"-q", "-syn", "-f", "400000", "-f0file", frameFileWith(dir, "f0at400k.txt", "150000"), "-apfile",
                      "ap.bin", "sg.bin", "o.wav"},
                     refusedLine150("f0at400k.txt", "an F0 above 100000 Hz, the highest the engines take: 150000")});
    // A binary F0 file has no lines: its value is named by its place.
    const struct {
        double value;
        std::string why;
    } binaryValues[] = {
        {std::numeric_limits<double>::infinity(), "not a finite number: inf"},
        {std::numeric_limits<double>::quiet_NaN(), "not a finite number: nan"},
        {1e5, above16k + "100000"},
        {8000.000000001, above16k + "8000.000000001"},
    };
    for (size_t i = 0; i < std::size(binaryValues); i++) {
        std::vector<double> values(frames, 120.0);
        values[149] = binaryValues[i].value;
        const std::string name = "f0bad" + std::to_string(i) + ".bin";
        writeDoubles(dir / name, values);
        cases.push_back({syn({"-binf0", "-f0file", name, "-apfile", "ap.bin", "sg.bin", "o.wav"}),
                         "velmorin: " + name + ": value 150 is " + binaryValues[i].why + "\n"});
    }
    // And -ana reads its F0 file so too, judged at the wave's rate, before
    // any analysis.
    writeVowel(dir / "in.wav", 120.0, 0.1);
    const struct {
        const char *line;
        std::string why;
    } anaLines[] = {
        {"12O.5", "not a number: 12O.5"},
        {"inf", "not a finite number: inf"},
        {"1e308", above16k + "1e308"},
    };
    for (const auto &c : anaLines) {
        const std::string name = "ana" + std::to_string(cases.size()) + ".txt";
        cases.push_back({{"-q", "-ana", "-f0file", frameFileWith(dir, name, c.line), "in.wav", "o.sgram"},
                         refusedLine150(name, c.why)});
    }
    expectRefusedBeforeSynthesis(dir, cases);
    EXPECT_FALSE(std::filesystem::exists(dir / "o.sgram"));
}

// The limit itself is an F0 the engines take: a track that reaches half the
// sampling frequency on some frames is synthesised, as are 0 and negative
// values (unvoiced, as in the files of earlier first-generation analyses,
// which wrote negative ones where the voice sets in), however far below 0.
TEST(ToolFileRoad, F0sUpToHalfTheSamplingFrequencyAreSynthesised)
{
    ScratchDir dir;
    writeParts(dir);
    std::vector<std::string> lines(frames, "120");
    for (long i = 100; i < 110; i++) lines[static_cast<size_t>(i)] = "8000";
    const char *unvoiced[] = {"0", "-0", "-0.268", "-120", "-1e300"};
    for (long i = 200; i < 210; i++) lines[static_cast<size_t>(i)] = unvoiced[i % std::size(unvoiced)];
    writeLines(dir / "edge.txt", lines);
    const std::vector<std::vector<std::string>> runs = {
        syn({"-f0file", "edge.txt", "-apfile", "ap.bin", "sg.bin", "o.wav"}),
        syn({"-legacy", "-f0file", "edge.txt", "-apfile", "ap5.bin", "sg.bin", "o.wav"}),
    };
    for (const auto &args : runs) {
        std::filesystem::remove(dir / "o.wav");
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
        EXPECT_GT(readSamples(dir / "o.wav").size(), 4000u) << testing::PrintToString(args);
    }
}

// A negative F0 is unvoiced as 0 is: the first generation's spectrogram
// shapes its frames and the graded excitation fills them with noise alike,
// so that a track of -120 in place of 0 gives the same files. Neither did:
// the graded excitation left such frames silent.
TEST(ToolFileRoad, NegativeF0sAreUnvoicedAsZeroIs)
{
    ScratchDir dir;
    writeParts(dir);
    for (const char *unvoiced : {"0", "-120"}) {
        std::vector<std::string> lines(frames, "120");
        std::fill(lines.begin() + 100, lines.begin() + 200, unvoiced);
        writeLines(dir / (std::string("f0") + unvoiced + ".txt"), lines);
    }
    const auto files = [&](const char *unvoiced) {
        const std::string f0 = std::string("f0") + unvoiced + ".txt", tag = unvoiced;
        const Outcome outcome = runSeeded(
            dir, {{"-q", "-legacy", "-ana", "-f0file", f0, "-f0infofile", "lvl.txt", "-apfile", "ap" + tag, "in.wav",
                   "sg" + tag},
                  syn({"-legacy", "-ls", "-f0file", f0, "-apfile", "ap5.bin", "sg.bin", "o" + tag + ".wav"})});
        EXPECT_EQ(outcome.status, 0) << unvoiced << "\n" << outcome.err;
        return fileText(dir / ("sg" + tag)) + fileText(dir / ("o" + tag + ".wav"));
    };
    const std::string zero = files("0");
    EXPECT_GT(zero.size(), static_cast<size_t>(frames * 513 * 8));
    EXPECT_TRUE(files("-120") == zero);
}

// An F0 far below any voice that a track edited by hand may hold, beside
// unvoiced frames, is synthesised by both synthesisers, finite and whole.
// A period of such an F0 asked the graded excitation for 10^14 samples of
// noise, and the second generation's noise for 10^13 (the run ended with
// status 255); at the smallest double its pulses fell nowhere (a wave that
// is not finite, status 1).
TEST(ToolFileRoad, F0sFarBelowAnyVoiceAreSynthesised)
{
    ScratchDir dir;
    writeParts(dir);
    const auto track = [&](const std::string &name, const std::vector<std::string> &pattern) {
        std::vector<std::string> lines(frames);
        for (size_t i = 0; i < lines.size(); i++) lines[i] = pattern[i % pattern.size()];
        writeLines(dir / name, lines);
        return name;
    };
    std::vector<std::string> blocks(20, "0");
    std::fill_n(blocks.begin(), 10, "1e-10");
    const std::string tracks[] = {track("alternate.txt", {"1e-9", "0"}), track("smallest.txt", {"4.9e-324", "0"}),
                                  track("blocks.txt", blocks)};
    for (const std::string &f0 : tracks) {
        for (const std::vector<std::string> &synthesiser :
             {std::vector<std::string>{"-apfile", "ap.bin"}, {"-legacy", "-ls", "-apfile", "ap5.bin"}}) {
            std::vector<std::string> args = synthesiser;
            args.insert(args.end(), {"-f0file", f0, "sg.bin", "o.wav"});
            args = syn(args);
            std::filesystem::remove(dir / "o.wav");
            const Outcome outcome = runTool(dir, args);
            EXPECT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
            EXPECT_EQ(static_cast<long>(readSamples(dir / "o.wav").size()), (frames - 1) * 16 + 1)
                << testing::PrintToString(args);
        }
    }
}

// A binary file of the road with bytes past its last whole double was cut or
// given a stray tail: refused with its size, not read short of them.
TEST(ToolFileRoad, BinaryFilesOfNoWholeDoublesAreRefused)
{
    ScratchDir dir;
    writeParts(dir);
    writeDoubles(dir / "f0.bin", frames, 120.0);
    for (const char *name : {"f0.bin", "sg.bin", "ap.bin"}) {
        std::filesystem::copy_file(dir / name, dir / ("tail-" + std::string(name)));
        std::ofstream(dir / ("tail-" + std::string(name)), std::ios::app | std::ios::binary) << "abc";
    }
    const auto refused = [](const std::string &what, const std::string &path, long doubles) {
        return "velmorin: can't read " + what + ": " + path + ": its " + std::to_string(doubles * 8 + 3) +
               " bytes are no whole number of doubles (8 bytes each)\n";
    };
    expectRefusedBeforeSynthesis(
        dir, {{syn({"-binf0", "-f0file", "tail-f0.bin", "-apfile", "ap.bin", "sg.bin", "o.wav"}),
               refused("f0 file", "tail-f0.bin", frames)},
              {syn({"-binf0", "-f0file", "f0.bin", "-apfile", "ap.bin", "tail-sg.bin", "o.wav"}),
               refused("analysis file", dir / "tail-sg.bin", frames * 513)},
              {syn({"-binf0", "-f0file", "f0.bin", "-apfile", "tail-ap.bin", "sg.bin", "o.wav"}),
               refused("aperiodic energy file", "tail-ap.bin", frames * 2)}});
}

// The raw files keep no rate. A spectrogram whose values are the F0 track's
// time in rows of the width an analysis at other rates makes is refused
// naming those rates, which read it, rates at which the run's frame shifts
// are a sample or longer; one whose values make no such rows (cut short,
// or not an analysis of the track) is refused saying so, sending no one
// through rates. An aperiodicity's width no rate changes. An aperiodicity
// given as the spectrogram, or a spectrogram as the aperiodicity, is named
// for what it is; where the two are rows of one width (the first
// generation's), the rows are as much the file's own on the frame shift
// that makes them cover the track's time, named first.
TEST(ToolFileRoad, FilesOfOtherRowsNameTheRatesThatMakeThemOrNone)
{
    ScratchDir dir;
    writeParts(dir);
    // The first generation's spectrogram at -shift 5 and aperiodicity at
    // -apshift 1.
    writeDoubles(dir / "sg5.bin", frames / 5 * 513, 1e-4);
    writeDoubles(dir / "ap1.bin", frames * 513, -30.0);
    // The F0 track's frames in rows of 1025, rows of a 2048-point FFT.
    writeDoubles(dir / "sg2048.bin", frames * 1025, 1e-4);
    // The spectrogram cut at 800000 bytes: 100000 values, rows of 5 would fit.
    writeDoubles(dir / "sgcut.bin", 100000, 1e-4);
    // Rows of 1025 for a third of the track; the track's frames in rows of
    // 700, which no FFT makes.
    writeDoubles(dir / "sgthird.bin", frames / 3 * 1025, 1e-4);
    writeDoubles(dir / "sg700.bin", frames * 700, 1e-4);
    writeDoubles(dir / "apcut.bin", frames * 2 - 1, 0.5);
    // The track's frames in rows of 17 and 33, 32- and 64-point FFTs: the
    // widths of analyses at 241 to 496 Hz and 497 to 1008 Hz, where below
    // 1000 Hz a sample is longer than a 1 ms frame.
    writeDoubles(dir / "sg17.bin", frames * 17, 1e-4);
    writeDoubles(dir / "sg33.bin", frames * 33, 1e-4);
    const auto otherRate = [&](const std::string &rates) {
        return "velmorin: can't read analysis file: " + dir / "sg2048.bin" +
               ": its 307500 values are 300 rows of 1025 for the F0 track's 300 frames, the rows of an analysis at " +
               rates + " Hz, where one at 16000 Hz has rows of 513; -f must be the sampling frequency of the "
                       "analysis\n";
    };
    const auto noRows = [&](const std::string &name, long values) {
        return "velmorin: can't read analysis file: " + dir / name + ": its " + std::to_string(values) +
               " values are no whole number of rows of 513 (a cut or foreign file)\n";
    };
    const auto shifted5 = [&](const std::string &name) {
        return "velmorin: can't read analysis file: " + dir / name +
               ": its 30780 values are 60 rows of 513 for the F0 track's 300 frames, made at -shift 5? give -shift 5; "
               "or the rows of an aperiodic energy file? give it with -apfile\n";
    };
    const std::string apShifted1 =
        "velmorin: can't read aperiodic energy file: ap1.bin: its 153900 values are 300 rows of 513 for the F0 "
        "track's 300 frames, made at -apshift 1? give -apshift 1; or the rows of an analysis file? give it as the "
        "input file of -syn\n";
    const std::vector<std::string> parts = {"-f0file", "f0.txt", "-apfile", "ap.bin"};
    const auto with = [&](std::vector<std::string> engine, const std::string &sgram) {
        engine.insert(engine.end(), parts.begin(), parts.end());
        engine.insert(engine.end(), {sgram, "o.wav"});
        return syn(engine);
    };
    expectRefusedBeforeSynthesis(
        dir, {{with({}, "sg2048.bin"), otherRate("16369 to 32752")},
              // The first generation's FFT follows the frame length (40 ms).
              {with({"-legacy"}, "sg2048.bin"), otherRate("25613 to 51212")},
              {with({}, "sgcut.bin"), noRows("sgcut.bin", 100000)},
              {with({}, "sgthird.bin"), noRows("sgthird.bin", frames / 3 * 1025)},
              {with({}, "sg700.bin"), noRows("sg700.bin", frames * 700)},
              {with({}, "sg17.bin"), noRows("sg17.bin", frames * 17)},
              {with({}, "sg33.bin"),
               "velmorin: can't read analysis file: " + dir / "sg33.bin" +
                   ": its 9900 values are 300 rows of 33 for the F0 track's 300 frames, the rows of an analysis at "
                   "1000 to 1008 Hz, where one at 16000 Hz has rows of 513; -f must be the sampling frequency of the "
                   "analysis\n"},
              {syn({"-f0file", "f0.txt", "-apfile", "apcut.bin", "sg.bin", "o.wav"}),
               "velmorin: can't read aperiodic energy file: apcut.bin: its 599 values are no whole number of rows of "
               "2 (a cut or foreign file)\n"},
              {with({}, "ap.bin"),
               "velmorin: can't read analysis file: " + dir / "ap.bin" +
                   ": its 600 values are 300 rows of 2 for the F0 track's 300 frames, the rows of an aperiodic energy "
                   "file; give it with -apfile\n"},
              {syn({"-legacy", "-f0file", "f0.txt", "-apfile", "ap5.bin", "ap5.bin", "o.wav"}), shifted5("ap5.bin")},
              {syn({"-legacy", "-f0file", "f0.txt", "-apfile", "ap5.bin", "sg5.bin", "o.wav"}), shifted5("sg5.bin")},
              {syn({"-lx1", "-f0file", "f0.txt", "-apfile", "ap5.bin", "sg5.bin", "o.wav"}), shifted5("sg5.bin")},
              {syn({"-legacy", "-f0file", "f0.txt", "-apfile", "ap1.bin", "sg.bin", "o.wav"}), apShifted1},
              {syn({"-lx1", "-f0file", "f0.txt", "-apfile", "ap1.bin", "sg.bin", "o.wav"}), apShifted1},
              // The second generation's parts share the track's shift, and
              // their widths differ: their width names their kind.
              {syn({"-kv", "8", "-f0file", "f0.txt", "-apfile", "ap1.bin", "ap1.bin", "o.wav"}),
               "velmorin: can't read analysis file: " + dir / "ap1.bin" +
                   ": its 153900 values are 300 rows of 513 for the F0 track's 300 frames, the rows of an aperiodic "
                   "energy file; give it with -apfile\n"},
              {syn({"-f0file", "f0.txt", "-apfile", "sg.bin", "sg.bin", "o.wav"}),
               "velmorin: can't read aperiodic energy file: sg.bin: its 153900 values are 300 rows of 513 for the F0 "
               "track's 300 frames, the rows of an analysis file; give it as the input file of -syn\n"}});
    // The right file, and the rates and shifts named, read them.
    const struct {
        std::vector<std::string> engine;
        const char *aperiodicity;
        const char *sgram;
    } read[] = {{{"-f", "16000"}, "ap.bin", "sg.bin"},
                {{"-f", "22050"}, "ap.bin", "sg2048.bin"},
                {{"-f", "32752"}, "ap.bin", "sg2048.bin"},
                {{"-f", "1000"}, "ap.bin", "sg33.bin"},
                {{"-legacy", "-shift", "5"}, "ap5.bin", "sg5.bin"},
                {{"-legacy", "-apshift", "1"}, "ap1.bin", "sg.bin"}};
    for (const auto &r : read) {
        std::filesystem::remove(dir / "o.wav");
        std::vector<std::string> args = {"-q", "-syn"};
        args.insert(args.end(), r.engine.begin(), r.engine.end());
        args.insert(args.end(), {"-f0file", "f0.txt", "-apfile", r.aperiodicity, r.sgram, "o.wav"});
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
        EXPECT_TRUE(std::filesystem::exists(dir / "o.wav")) << testing::PrintToString(args);
    }
}

// What -src and -ana write, -ana and -syn read back: the F0, periodicity
// level, tuned F0 and voicing files as text, and the F0 files as binary
// (beside the spectrogram and aperiodicity that the first pass made).
TEST(ToolFileRoad, FilesTheToolWritesAreReadBack)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 120.0, 0.1);
    const std::vector<std::string> files = {"-f0infofile", "lvl.txt",  "-tunedf0file",
                                            "tuned.txt",   "-vuvfile", "vuv.txt"};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end() - 2, files.begin(), files.end());
        return args;
    };
    const std::vector<std::vector<std::string>> runs = {
        with({"-q", "-src", "in.wav", "f0.txt"}),
        {"-q", "-ana", "-f0file", "f0.txt", "-f0infofile", "lvl.txt", "-apfile", "ap.bin", "in.wav", "sg.bin"},
        with({"-q", "-syn", "-f0file", "f0.txt", "-apfile", "ap.bin", "sg.bin", "o.wav"}),
        with({"-q", "-binf0", "-src", "in.wav", "f0.txt"}),
        with({"-q", "-binf0", "-syn", "-f0file", "f0.txt", "-apfile", "ap.bin", "sg.bin", "o.wav"}),
    };
    for (const auto &args : runs) {
        std::filesystem::remove(dir / "o.wav");
        const Outcome outcome = runTool(dir, args);
        ASSERT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
    }
    EXPECT_EQ(readSamples(dir / "o.wav").size(), readSamples(dir / "in.wav").size() - 15);
}

// The per-frame text files take comments and empty lines as the library's
// text reader does: an annotated file reads as its plain twin, the
// synthesis the same to the byte, while a line beside them that is no
// number is refused by the file's own line, comments and empty lines
// counted.
TEST(ToolFileRoad, PerFrameTextFilesTakeCommentsAndEmptyLines)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 120.0, 0.1);
    const std::vector<std::string> parts = {"-f0infofile", "lvl.txt",  "-tunedf0file",
                                            "tuned.txt",   "-vuvfile", "vuv.txt"};
    const auto synthesis = [&](const std::string &option, const std::string &file) {
        std::vector<std::string> args = {"-q", "-syn", "-f0file", "f0.txt"};
        args.insert(args.end(), parts.begin(), parts.end());
        *(std::find(args.begin(), args.end(), option) + 1) = file;
        args.insert(args.end(), {"-apfile", "ap.bin", "sg.bin", "o.wav"});
        return args;
    };
    std::vector<std::string> analysis = {"-q", "-src", "in.wav", "f0.txt"};
    analysis.insert(analysis.end() - 2, parts.begin(), parts.end());
    ASSERT_EQ(runSeeded(dir, {analysis,
                              {"-q", "-ana", "-f0file", "f0.txt", "-f0infofile", "lvl.txt", "-apfile", "ap.bin",
                               "in.wav", "sg.bin"}})
                  .status,
              0);
    ASSERT_EQ(runSeeded(dir, {synthesis("-f0file", "f0.txt")}).status, 0);
    const std::string plain = fileText(dir / "o.wav");
    ASSERT_FALSE(plain.empty());
    // A file's lines, annotated: a heading, a note after every number, a
    // pause of an empty line and a comment line every 50 frames, Windows
    // line ends, or wide: the pause's lines of 1,023 blanks and more, 1,023
    // blanks after every number; `bad` (when given) replaces the 100th
    // frame's number.
    enum Note { heading = 1, notes = 2, pauses = 4, crlf = 8, wide = 16 };
    const auto annotate = [&](const std::string &from, const std::string &to, int how, const std::string &bad = "") {
        std::istringstream in(fileText(dir / from));
        const std::string end = (how & crlf) != 0 ? "\r\n" : "\n";
        const std::string blanks = (how & wide) != 0 ? std::string(1023, ' ') : "";
        const std::string pause =
            (how & wide) != 0 ? blanks + end + blanks + "\t" + blanks + "# a pause" : "  # a pause";
        std::string text = (how & heading) != 0 ? "# " + from + " of in.wav" + end : "";
        long frame = 0;
        for (std::string line; std::getline(in, line);) {
            if (++frame == 100 && !bad.empty()) line = bad;
            if ((how & pauses) != 0 && frame % 50 == 0) text += end + pause + end;
            text += line + blanks + ((how & notes) != 0 ? "\t# frame " + std::to_string(frame) : "") + end;
        }
        std::ofstream(dir / to, std::ios::binary) << text;
    };
    const struct {
        const char *option, *file;
        int how;
        std::string bad, refusal; // no refusal: read as the plain file
    } cases[] = {
        {"-f0file", "f0.txt", heading, "", ""},
        {"-f0file", "f0.txt", notes | pauses, "", ""},
        {"-f0file", "f0.txt", heading | notes | pauses | crlf, "", ""},
        {"-f0infofile", "lvl.txt", heading | notes, "", ""},
        {"-tunedf0file", "tuned.txt", heading | pauses, "", ""},
        {"-vuvfile", "vuv.txt", heading | notes | pauses, "", ""},
        {"-f0file", "f0.txt", pauses | wide, "", ""},
        {"-f0infofile", "lvl.txt", heading | notes | pauses | wide, "", ""},
        // Frame 100 is line 101 under a heading, 4 lines later after the
        // pauses before frames 50 and 100.
        {"-f0file", "f0.txt", heading | notes, "12O.5", ":101: not a number: 12O.5"},
        {"-f0file", "f0.txt", heading | notes | pauses, "120 Hz", ":105: not a number: 120 Hz"},
        {"-f0infofile", "lvl.txt", notes | pauses, "x", ":104: not a number: x"},
        {"-vuvfile", "vuv.txt", heading | crlf, "yes", ":101: not a number: yes"},
        {"-tunedf0file", "tuned.txt", heading | notes, "-inf", ":101: not a finite number: -inf"},
        // The wide pauses are 3 lines each: frame 100 is line 107.
        {"-f0file", "f0.txt", heading | pauses | wide, "12O.5", ":107: not a number: 12O.5"},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        const auto &c = cases[i];
        const std::string name = "noted" + std::to_string(i) + ".txt";
        annotate(c.file, name, c.how, c.bad);
        std::filesystem::remove(dir / "o.wav");
        const std::vector<std::string> args = synthesis(c.option, name);
        const Outcome outcome = runSeeded(dir, {args});
        if (c.refusal.empty()) {
            ASSERT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
            EXPECT_TRUE(fileText(dir / "o.wav") == plain) << testing::PrintToString(args);
        } else {
            EXPECT_EQ(outcome.status, 1) << testing::PrintToString(args);
            EXPECT_TRUE(contains(outcome.err, "velmorin: " + name + c.refusal + "\n"))
                << testing::PrintToString(args) << "\n"
                << outcome.err;
            EXPECT_FALSE(std::filesystem::exists(dir / "o.wav"));
        }
    }
}

// The first-generation analysis leaves every frame at 0 or within its
// floor and ceiling, where earlier it left small negative F0s as the voice
// sets in. Files that hold such values, an F0 file and a parameter file
// made with it, read back as the files of every engine do.
TEST(ToolFileRoad, FirstGenerationTracksAreReadBack)
{
    ScratchDir dir;
    // A second of 16 kHz: silence, from 0.2 s to 0.8 s eleven harmonics of a
    // 150 Hz voice that wavers by 5% three times a second, silence.
    const double rate = 16000.0;
    std::vector<double> samples(16000, 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); i++) {
        const double f0 = 150.0 * (1.0 + 0.05 * std::sin(2.0 * M_PI * 3.0 * static_cast<double>(i) / rate));
        phase += 2.0 * M_PI * f0 / rate;
        if (i <= 3200 || i >= 12800) continue;
        double v = 0.0;
        for (int k = 1; k < 12 && k * f0 < rate / 2.0; k++) v += 6000.0 / k * std::sin(k * phase);
        samples[i] = std::trunc(v) / 32767.0;
    }
    writeBytes(dir / "in.wav", waveBytes(16000, 1, 16, samples));
    const Outcome source = runTool(dir, {"-q", "-legacy", "-src", "-f0infofile", "lvl.txt", "in.wav", "f0.txt"});
    ASSERT_EQ(source.status, 0) << source.err;
    const std::vector<double> f0 = textValues(dir / "f0.txt");
    EXPECT_GT(voicedFrames(f0), 400);
    for (size_t k = 0; k < f0.size(); k++) {
        if (f0[k] != 0.0) {
            EXPECT_GE(f0[k], 32.0) << "frame " << k;
            EXPECT_LE(f0[k], 650.0) << "frame " << k;
        }
    }
    // The frame before each voiced stretch as the earlier analyses left it.
    std::vector<std::string> lines;
    for (size_t k = 0; k < f0.size(); k++) {
        lines.push_back(f0[k] == 0.0 && k + 1 < f0.size() && f0[k + 1] > 0.0 ? "-0.268" : std::to_string(f0[k]));
    }
    ASSERT_NE(std::find(lines.begin(), lines.end(), "-0.268"), lines.end());
    writeLines(dir / "onsets.txt", lines);
    const std::vector<std::vector<std::string>> runs = {
        {"-q", "-legacy", "-ana", "-f0file", "onsets.txt", "-f0infofile", "lvl.txt", "-apfile", "ap.bin", "in.wav",
         "sg.bin"},
        {"-q", "-legacy", "-syn", "-f0file", "onsets.txt", "-f0infofile", "lvl.txt", "-apfile", "ap.bin", "sg.bin",
         "o.wav"},
        {"-q", "-legacy", "-ana", "-f0file", "onsets.txt", "-f0infofile", "lvl.txt", "-apfile", "vlf-ap.bin", "in.wav",
         "onsets.vlf"},
        {"-q", "-legacy", "-syn", "onsets.vlf", "vlf.wav"},
    };
    for (const auto &args : runs) {
        const Outcome outcome = runTool(dir, args);
        ASSERT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
    }
    EXPECT_FALSE(readSamples(dir / "o.wav").empty());
    EXPECT_FALSE(readSamples(dir / "vlf.wav").empty());
}

} // namespace
