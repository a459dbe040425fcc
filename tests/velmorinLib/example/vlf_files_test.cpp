// The parameter-file examples: what the writers' files hold and who reads
// them, awkward files that the reader gets through, and a write cut short.
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "example_test_util.h"
#include "eval/picture/pictureCommand.h"
#include "examplegui/vlfConvert.h"
#include "tests/support/vlf_test_util.h"

using namespace exampletest;

// fontconfig, under the picture program's drawing, keeps its caches for the
// life of the process; nothing of ours allocates through it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// Runs the velmorin tool on a parameter file; answers its status.
int toolSynthesises(const ScratchDir &dir, const std::string &vlf, const std::string &wav)
{
    const std::string command = std::string("cd \"") + dir.path() + "\" && \"" + VELMORIN_PROGRAM + "\" -quiet " + vlf +
                                " " + wav + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ParameterFileExamples : public ::testing::Test {
protected:
    void SetUp() override { testsupport::writeVowel(dir / "in.wav", 120.0, 1.0); }
    ScratchDir dir;
};

TEST_F(ParameterFileExamples, DemowritekWritesWhatEngine3003SupportsForTheToolAndDemoread)
{
    ASSERT_EQ(runDemo(dir, "demowritek", {"in.wav", "k.vlf"}).status, 0);
    const VlfContents k = vlfContents(dir / "k.vlf");
    EXPECT_EQ(k.chunkList, "F0  UVF0PRLVF0CNAP  SPEC");
    EXPECT_EQ(k.ids, (std::vector<std::string>{"F0  ", "UVF0", "PRLV", "F0CN", "APSG", "SPEC"}));
    const double inputF0 = wavF0(dir / "in.wav");
    EXPECT_NEAR(k.f0, inputF0, 0.02 * inputF0);

    ASSERT_EQ(toolSynthesises(dir, "k.vlf", "tool.wav"), 0);
    EXPECT_NEAR(wavF0(dir / "tool.wav"), inputF0, 0.02 * inputF0);
    // Engine 2000 synthesises the two-column aperiodicity second-generation.
    const Outcome read = runDemo(dir, "demoread", {"k.vlf", "read.wav"});
    EXPECT_EQ(read.lines, (std::vector<std::string>{"Input file: k.vlf", "Output file: read.wav"})) << read.err;
    EXPECT_NEAR(wavF0(dir / "read.wav"), inputF0, 0.02 * inputF0);
}

TEST_F(ParameterFileExamples, DemowriteWritesTheFixedListForTheTool)
{
    ASSERT_EQ(runDemo(dir, "demowrite", {"in.wav", "w.vlf"}).status, 0);
    const VlfContents w = vlfContents(dir / "w.vlf");
    EXPECT_EQ(w.chunkList, "F0  AP  SPEC");
    EXPECT_EQ(w.ids, (std::vector<std::string>{"F0  ", "AP  ", "SPEC"}));
    ASSERT_EQ(toolSynthesises(dir, "w.vlf", "tool.wav"), 0);
    const double inputF0 = wavF0(dir / "in.wav");
    EXPECT_NEAR(wavF0(dir / "tool.wav"), inputF0, 0.02 * inputF0);
}

// A parameter file made by one writer of the project: the arguments of the
// tool or of a writing example, or GenerateVLF's writer.
struct FileWriter {
    std::string name;
    std::function<bool(const ScratchDir &dir, const std::string &vlf)> write;
};

bool programWrites(const ScratchDir &dir, const std::string &program, std::vector<std::string> args)
{
    const Outcome run = runProgram(dir, program, args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0;
}

// GenerateVLF's conversion of one file, with an engine of the id whose
// frame shift is shift (GenerateVLF's only shift: F0 and aperiodicity take
// it too).
bool generatorWrites(const ScratchDir &dir, unsigned long engineId, double shift, const std::string &vlf)
{
    VelmorinConfig config;
    _velmorinInitConfig(&config, 1001, engineId);
    config.frameShift = config.f0FrameShift = shift;
    apitest::Engine engine(_velmorinInitialize(&config));
    apitest::Source source = apitest::sourceFor(engine.get(), engineId);
    apitest::Specgram specgram = apitest::specgramFor(engine.get(), engineId);
    const VlfRecords records{engine.get(), source.get(), specgram.get()};
    int warmedUp = 0;
    const VlfConvertStep once{1, &warmedUp, nullptr, nullptr};
    return vlfConvertFile(&records, (dir / "short.wav").c_str(), (dir / vlf).c_str(), &once, nullptr) == vlfConverted;
}

// Every parameter file a writer of the project makes, on every engine and
// pair of frame shifts (the tool's -shift and -f0shift; the first
// generation writes its F0 on -f0shift beside a spectrogram on -shift), is
// read by every reader: the tool and the API's reading examples
// synthesise it, the picture program (here in this process) draws it.
TEST_F(ParameterFileExamples, EveryWritersFileIsReadByEveryReader)
{
    testsupport::writeVowel(dir / "short.wav", 120.0, 0.2);
    std::vector<FileWriter> writers;
    const std::vector<std::vector<std::string>> engines = {{"-legacy"}, {"-lx1"}, {"-kv", "8"}, {"-kv", "9"},
                                                            {"-kv", "1004"}};
    const std::pair<const char *, const char *> shifts[] = {{"1", "1"}, {"2", "1"}, {"5", "5"},
                                                            {"5", "1"}, {"1", "2"}, {"0.5", "1"}};
    for (const auto &engine : engines) {
        // The second generation analyses on -shift whatever -f0shift says:
        // of its pairs of one -shift, the first stands for all.
        const bool secondGeneration = engine[0] == "-kv";
        std::set<std::string> shiftsTaken;
        for (const auto &[shift, f0shift] : shifts) {
            if (secondGeneration && !shiftsTaken.insert(shift).second) continue;
            std::vector<std::string> args = {"-q"};
            args.insert(args.end(), engine.begin(), engine.end());
            args.insert(args.end(), {"-shift", shift, "-f0shift", f0shift, "short.wav"});
            writers.push_back({"velmorin " + testing::PrintToString(args),
                               [args](const ScratchDir &d, const std::string &vlf) {
                                   std::vector<std::string> withOutput = args;
                                   withOutput.push_back(vlf);
                                   return programWrites(d, VELMORIN_PROGRAM, withOutput);
                               }});
        }
    }
    for (const char *demo : {"demowrite", "demowritek"}) {
        writers.push_back({demo, [demo](const ScratchDir &d, const std::string &vlf) {
                               return programWrites(d, std::string(DEMO_DIR) + "/" + demo, {"short.wav", vlf});
                           }});
    }
    // GenerateVLF writes through the API's writers, on one frame shift, for
    // an engine of either generation.
    for (const unsigned long engineId : {VZ_ENGINE_LX2_B, VZ_ENGINE_EXP4TEST}) {
        writers.push_back({"GenerateVLF, engine " + std::to_string(engineId) + " at 2 ms",
                           [engineId](const ScratchDir &d, const std::string &vlf) {
                               return generatorWrites(d, engineId, 2.0, vlf);
                           }});
    }

    for (const FileWriter &writer : writers) {
        SCOPED_TRACE(writer.name);
        const std::string vlf = "file.vlf";
        std::filesystem::remove(dir / vlf);
        ASSERT_TRUE(writer.write(dir, vlf));
        const Outcome tool = runProgram(dir, VELMORIN_PROGRAM, {"-q", vlf, "tool.wav"});
        EXPECT_EQ(tool.status, 0) << tool.err;
        for (const char *reader : {"demoread", "demoreadk"}) {
            const Outcome read = runDemo(dir, reader, {vlf, "read.wav"});
            EXPECT_EQ(read.lines, (std::vector<std::string>{"Input file: " + vlf, "Output file: read.wav"}))
                << reader << "\n" << read.err;
        }
        const std::string input = dir / vlf, png = dir / "picture.png";
        const char *picture[] = {"-o", png.c_str(), input.c_str()};
        EXPECT_EQ(velmorinpicture::runPicture(3, picture), 0);
    }
}

// A file of the chunks named, in that order, from engine 3003's analysis of
// the input ("JUNK": a chunk no reader knows).
void writeChunks(const ScratchDir &dir, const std::string &path, const std::vector<std::string> &ids)
{
    apitest::Engine engine = apitest::engineWith(3003, dir / "in.wav");
    apitest::Source source = apitest::sourceFor(engine.get(), 3003);
    apitest::Specgram specgram = apitest::specgramFor(engine.get(), 3003);
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
    ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
    VectorPtr junk = makeVector({1.0, 2.0, 3.0});
    const std::map<std::string, std::function<vzBool(VelmorinFile *)>> writers = {
        {"F0  ", [&](VelmorinFile *f) { return velmorinVlfWriteF0Chunk(f, source.get()); }},
        {"F0CN", [&](VelmorinFile *f) { return velmorinVlfWriteF0CandidatesChunk(f, source.get()); }},
        {"AP  ", [&](VelmorinFile *f) { return velmorinVlfWriteAperiodicityChunk(f, source.get()); }},
        {"SPEC", [&](VelmorinFile *f) { return velmorinVlfWriteSpecgramChunk(f, specgram.get()); }},
        {"JUNK", [&](VelmorinFile *f) { return vzBool(dvWriteCustomChunk(f, "JUNK", 1.0, 1, 64, 1.0, junk.get())); }},
    };
    VelmorinFile *file = velmorinVlfOpen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::string list;
    for (const std::string &id : ids) list += id;
    if (!list.empty()) {
        EXPECT_TRUE(velmorinVlfSetChunkList(file, list.c_str()));
    }
    EXPECT_TRUE(velmorinVlfWriteHeader(file, engine.get()));
    for (const std::string &id : ids) EXPECT_TRUE(writers.at(id)(file)) << id;
    EXPECT_TRUE(velmorinVlfClose(file));
}

struct Awkward {
    const char *name;
    std::function<void(const ScratchDir &)> make; // writes awkward.vlf
    int status;                                   // 0: an output was written
    std::vector<std::string> lines;               // empty: the program only has to end
};

std::ostream &operator<<(std::ostream &out, const Awkward &a)
{
    return out << a.name;
}

const Awkward awkwardFiles[] = {
    {"NotAVlfFile",
     [](const ScratchDir &dir) { writeBytes(dir / "awkward.vlf", Bytes(64, 'x')); },
     1,
     {"awkward.vlf is a wrong VELMORIN file", "Error: Cannot open file: awkward.vlf"}},
    {"HeaderOnly",
     [](const ScratchDir &dir) { writeChunks(dir, dir / "awkward.vlf", {}); },
     1,
     {"Input file: awkward.vlf", "Error: Cannot load VLF header: awkward.vlf"}},
    {"AnUnknownChunkIsSkipped",
     [](const ScratchDir &dir) {
         writeChunks(dir, dir / "awkward.vlf", {"F0  ", "JUNK", "AP  ", "SPEC"});
     },
     0,
     {"Input file: awkward.vlf", "Output file: out.wav"}},
    {"ATruncatedChunk",
     [](const ScratchDir &dir) {
         writeChunks(dir, dir / "awkward.vlf", {"F0  ", "AP  ", "SPEC"});
         Bytes bytes = readBytes(dir / "awkward.vlf");
         ASSERT_GT(bytes.size(), 1000u);
         bytes.erase(bytes.end() - 1000, bytes.end());
         writeBytes(dir / "awkward.vlf", bytes);
     },
     1,
     {}},
    {"CandidatesBeforeF0",
     [](const ScratchDir &dir) {
         writeChunks(dir, dir / "awkward.vlf", {"F0CN", "F0  ", "AP  ", "SPEC"});
     },
     0,
     {"Input file: awkward.vlf", "Output file: out.wav"}},
};

class AwkwardFiles : public ::testing::TestWithParam<Awkward> {
protected:
    void SetUp() override { testsupport::writeVowel(dir / "in.wav", 120.0, 1.0); }
    ScratchDir dir;
};

TEST_P(AwkwardFiles, DemoreadkEnds)
{
    GetParam().make(dir);
    const Outcome run = runDemo(dir, "demoreadk", {"awkward.vlf", "out.wav"});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    if (!GetParam().lines.empty()) {
        EXPECT_EQ(run.lines, GetParam().lines) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AwkwardFiles, ::testing::ValuesIn(awkwardFiles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ParameterFileExamples, AWriteCutShortIsReported)
{
    const Outcome run = runDemo(dir, "demowritek", {"in.wav", "out.vlf"}, {}, 4096);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 1);
    // The file layer's own warning, with the system's reason, comes before
    // the program's line.
    ASSERT_GE(run.lines.size(), 3u) << run.err;
    EXPECT_EQ(run.lines[0], "Input file: in.wav");
    EXPECT_EQ(run.lines[1], "Output file: out.vlf");
    EXPECT_EQ(run.lines[run.lines.size() - 2], "vlfClose: the parameter file cannot be completed: File too large")
        << run.err;
    EXPECT_EQ(run.lines.back(), "Error: Cannot write file: out.vlf") << run.err;
}

} // namespace
