// Parameter files through the API's wrappers: written and read by the tool,
// the tool's read back and synthesised, awkward files that every reading
// loop must get through, and the API's F0 against the tool's.
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "api_test_util.h"
#include "tests/support/unusable_vlf.h"
#include "tests/support/vlf_test_util.h"

using namespace apitest;

namespace {

// Runs the tool through the shell and answers its exit code, or -1 when it did not end by itself,
// for example on a signal. The arguments are pasted in as they stand, so callers put each path
// through quoted() first.
int runTool(const std::string &args)
{
    // Both output streams go to /dev/null, so a failing run shows up in the test only as its exit
    // status.
    const std::string command = std::string("\"") + VELMORIN_PROGRAM + "\" -quiet " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps a path with spaces together as one word of the shell's command line. Nothing inside is
// escaped, so the path must not hold characters the shell still reads within double quotes.
std::string quoted(const std::string &path)
{
    return "\"" + path + "\"";
}

// Writes what the records hold, chunk list first, as the applications do.
bool writeThroughWrappers(const std::string &path, Velmorin engine, VelmorinSource source, VelmorinSpecgram specgram)
{
    VelmorinFile *file = velmorinVlfOpen(path.c_str(), "w");
    if (file == nullptr) return false;
    // The list is four-character ids run together, short ones padded with spaces, so "F0  "
    // followed by "UVF0" names two chunks. Optional ids go in under the same conditions that
    // decide the writes below, and in the same order, so what is announced is what gets written.
    std::string list = "F0  ";
    if (velmorinSourceIsUnvoicedF0Supported(source)) list += "UVF0";
    if (velmorinSourceIsPeriodicityLevelSupported(source)) list += "PRLV";
    if (velmorinSourceIsF0CandidatesSupported(source)) list += "F0CN";
    list += "AP  SPEC";
    // From here on each write hangs on the ones before it: after the first failure the && chains
    // call no further writer, and the answer stays false.
    bool written = velmorinVlfSetChunkList(file, list.c_str()) && velmorinVlfWriteHeader(file, engine) &&
                   velmorinVlfWriteF0Chunk(file, source);
    if (velmorinSourceIsUnvoicedF0Supported(source)) written = written && velmorinVlfWriteUnvoicedF0Chunk(file, source);
    if (velmorinSourceIsPeriodicityLevelSupported(source)) {
        written = written && velmorinVlfWritePeriodicityLevelChunk(file, source);
    }
    if (velmorinSourceIsF0CandidatesSupported(source)) {
        written = written && velmorinVlfWriteF0CandidatesChunk(file, source);
    }
    written =
        written && velmorinVlfWriteAperiodicityChunk(file, source) && velmorinVlfWriteSpecgramChunk(file, specgram);
    // Closing comes first in the expression so that it happens even after a failed write. Its own
    // answer counts too, since a file can still be rejected at that point.
    return velmorinVlfClose(file) && written;
}

// The reading loop of the applications: a chunk whose loader answers false
// (or whose id is unknown) is still pending and is skipped. Answers the
// chunks met.
std::vector<std::string> readThroughWrappers(const std::string &path, Velmorin engine, VelmorinSource source,
                                             VelmorinSpecgram specgram)
{
    // An empty list means that the file could not be opened or that no chunk was met.
    std::vector<std::string> met;
    VelmorinFile *file = velmorinVlfOpen(path.c_str(), "r");
    if (file == nullptr) return met;
    // The header's answer is not looked at: the loop is tried even after a refused header, and the
    // callers judge by the records, the chunks met and the printed text.
    velmorinVlfLoadHeader(file, engine);
    // Four characters of the id and the terminating zero that std::string(id) relies on.
    char id[5];
    long size = 0;
    while (velmorinVlfLoadChunkInfo(file, id, &size)) {
        const std::string chunk(id);
        // Recorded before loading, so the list also names chunks that are refused or skipped
        // afterwards.
        met.push_back(chunk);
        vzBool placed = 0;
        if (chunk == "F0  ") {
            placed = velmorinVlfLoadF0(file, source);
        } else if (chunk == "UVF0") {
            placed = velmorinVlfLoadUnvoicedF0(file, source);
        } else if (chunk == "PRLV") {
            placed = velmorinVlfLoadPeriodicityLevel(file, source);
        } else if (chunk == "F0CN") {
            // Both aperiodicity ids go to one loader: the tool's file carries "APSG", the
            // hand-made files below "AP  ".
            placed = velmorinVlfLoadF0Candidates(file, source);
        } else if (chunk == "AP  " || chunk == "APSG") {
            placed = velmorinVlfLoadAperiodicity(file, source);
        } else if (chunk == "SPEC") {
            placed = velmorinVlfLoadSpecgram(file, specgram);
        }
        // velmorinVlfLoadChunkInfo answers the same pending chunk again until it is loaded or
        // skipped. Without this call a refused chunk would come back for ever, and the size passed
        // must be the one just reported.
        if (!placed) velmorinVlfSkipChunk(file, size);
    }
    velmorinVlfClose(file);
    return met;
}

// Each test gets a fixture object of its own, and with it a fresh directory holding in.wav, so
// files of the same name in different tests do not meet.
class ParameterFiles : public ::testing::Test {
protected:
    void SetUp() override { writeWave(dir / "in.wav", vowel(0.5)); }
    ScratchDir dir;
};

// The way out of the API: analysis, parameter file, the tool's synthesis, WAV. The F0 is analysed
// afresh from that WAV, so the check covers what the tool made of the file and not just that it
// accepted it.
TEST_F(ParameterFiles, WrittenThroughTheWrappersTheToolSynthesises)
{
    Engine engine = engineWith(3003, dir / "in.wav");
    Source source = sourceFor(engine.get(), 3003);
    Specgram specgram = specgramFor(engine.get(), 3003);
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
    ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
    ASSERT_TRUE(writeThroughWrappers(dir / "api.vlf", engine.get(), source.get(), specgram.get()));
    ASSERT_EQ(runTool(quoted(dir / "api.vlf") + " " + quoted(dir / "out.wav")), 0);
    double fs = 0.0;
    qv::OwnedDVector out(xdvreadaudio((dir / "out.wav").c_str(), nullptr, &fs, nullptr, nullptr, 1.0));
    ASSERT_NE(out, nullptr);
    // Within 2 percent of the vowel's own F0, as analysis and synthesis do not return it exactly.
    EXPECT_NEAR(analysedF0(out->data, out->length, fs), vowelF0, 0.02 * vowelF0);
}

// The way in: this engine is given no audio, so the rate, the frames and the FFT length checked
// below can only have come from the tool's file.
TEST_F(ParameterFiles, TheToolsFileReadsBackAndSynthesises)
{
    ASSERT_EQ(runTool(quoted(dir / "in.wav") + " " + quoted(dir / "tool.vlf")), 0);
    Engine engine = engineWith(3003, "");
    Source source = sourceFor(engine.get(), 3003);
    Specgram specgram = specgramFor(engine.get(), 3003);
    const std::vector<std::string> met =
        readThroughWrappers(dir / "tool.vlf", engine.get(), source.get(), specgram.get());
    EXPECT_EQ(met, (std::vector<std::string>{"F0  ", "UVF0", "PRLV", "F0CN", "APSG", "SPEC"}));
    EXPECT_EQ(velmorinGetSamplingFrequency(engine.get()), 16000.0);
    const long frames = velmorinSourceGetF0NumFrames(source.get());
    EXPECT_EQ(frames, 500);
    ASSERT_NE(source->vuv, nullptr);
    // The voicing vector follows from the F0 track: a frame at 120 Hz must give 1, a frame at 0
    // must give 0.
    for (long i = 0; i < frames; i++) EXPECT_EQ(source->vuv->data[i], source->f0()->data[i] > 0.0 ? 1.0 : 0.0);
    EXPECT_EQ(source->numF0Candidates, 5);
    EXPECT_EQ(velmorinSourceGetAperiodicityFrequencyLength(source.get()), 2);
    // A spectrum of an FFT of N points has N / 2 + 1 values, so 513 values stand for 2 * 513 - 2 =
    // 1024 points. Loading the spectrogram must bring the engine's FFT length into line with it.
    EXPECT_EQ(engine->config.FFTLength, 2 * velmorinSpecgramGetFrequencyLength(specgram.get()) - 2);

    Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
    ASSERT_TRUE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));
    EXPECT_NEAR(analysedF0(synth->wave->data, synth->wave->length, vowelRate), vowelF0, 0.02 * vowelF0);
}

// The tracking's skip limit comes from the frame shift: the API analyses as
// the tool does.
TEST_F(ParameterFiles, TheApisF0IsTheTools)
{
    // One wave is analysed twice, by the tool into a file and by the API in memory. The tool's
    // result is read into an engine of its own so that loading cannot touch the settings of the
    // engine that analyses.
    ASSERT_EQ(runTool(quoted(dir / "in.wav") + " " + quoted(dir / "tool.vlf")), 0);
    Engine toolEngine = engineWith(3003, "");
    Source tool = sourceFor(toolEngine.get(), 3003);
    Specgram toolSpecgram = specgramFor(toolEngine.get(), 3003);
    readThroughWrappers(dir / "tool.vlf", toolEngine.get(), tool.get(), toolSpecgram.get());

    Engine engine = engineWith(3003, dir / "in.wav");
    Source api = sourceFor(engine.get(), 3003);
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), api.get(), nullptr, 0));
    for (long member = 0; member < 3; member++) {
        SCOPED_TRACE(member);
        const qvDVector a = api->f0info->vector[member];
        const qvDVector t = tool->f0info->vector[member];
        ASSERT_EQ(a->length, t->length);
        for (long i = 0; i < a->length; i++) {
            // The tolerance is relative above 1 and absolute below it: 1.2e-4 for a value of 120,
            // and 1e-6 for a value of 0, where a purely relative bound would leave no room at all.
            ASSERT_NEAR(a->data[i], t->data[i], 1e-6 * std::max(1.0, std::fabs(t->data[i]))) << i;
        }
    }
}

// ---- Awkward files ------------------------------------------------------------------------

struct Piece {
    // Exactly four characters, padded with spaces; writeAwkward chooses the chunk's layout by it.
    std::string id;
    // Not used for "JUNK", whose content is fixed.
    long frames;
    // Frame shift in milliseconds, so 10 frames at 5.0 cover the same 50 ms as 50 frames at 1.0.
    double shift = 1.0;
};

// A file of vector chunks with the frames given (candidates of two members
// of three values; "AP  " of 5 columns; "JUNK" 12 raw bytes).
void writeAwkward(const std::string &path, const std::vector<Piece> &pieces, long truncateBy = 0)
{
    {
        // The inner block ends the FilePtr before the truncation below, which has to read a
        // finished file.
        FilePtr file(vlfOpen(path.c_str(), "w"));
        ASSERT_TRUE(vlfWriteHeader(file.get(), 16000.0));
        for (const Piece &p : pieces) {
            if (p.id == "F0CN") {
                std::vector<qvDVectors> sets(p.frames);
                for (auto &set : sets) {
                    // Each frame owns a set of two vectors holding 100, 101 and 102. The sets must
                    // live until the chunk is written and are freed one by one after it.
                    set = xdvsalloc(2);
                    set->vector[0] = xdvalloc(3);
                    set->vector[1] = xdvalloc(3);
                    for (long j = 0; j < 3; j++) set->vector[0]->data[j] = set->vector[1]->data[j] = 100.0 + j;
                }
                EXPECT_TRUE(vlfWriteF0CandidatesChunk(file.get(), sets.data(), p.frames, p.shift, 64, 1.0));
                for (auto &set : sets) xdvsfree(set);
            } else if (p.id == "AP  ") {
                MatrixPtr ap = makeMatrix(p.frames, 5, [](long, long) { return -3.0; });
                EXPECT_TRUE(dmWriteCustomChunk(file.get(), "AP  ", p.shift, 8, 64, 1.0, ap.get()));
            } else if (p.id == "JUNK") {
                VectorPtr junk = makeVector({1.0, 2.0});
                EXPECT_TRUE(dvWriteCustomChunk(file.get(), "JUNK", 1.0, 1, 64, 1.0, junk.get()));
            } else {
                VectorPtr v = makeVector(Values(p.frames, 150.0));
                EXPECT_TRUE(dvWriteCustomChunk(file.get(), p.id.c_str(), p.shift, 1, 64, 1.0, v.get()));
            }
        }
    }
    if (truncateBy > 0) {
        std::ifstream in(path, std::ios::binary);
        // The whole file is held in memory before it is opened again for writing, because
        // std::ios::trunc empties it at once. The cut falls on the end, so it spoils the last
        // piece and leaves the earlier ones readable.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - truncateBy);
    }
}

// One hand-made file and what the records must hold after the reading loop. Absent parts are -1
// and not 0, to tell a missing track from an empty one.
struct Awkward {
    const char *name;
    std::vector<Piece> pieces;
    // Bytes cut off the file's end; 0 leaves it whole.
    long truncateBy;
    long f0Frames;    // -1: no F0
    long apFrames;    // -1: no aperiodicity
    long candidates;  // numF0Candidates
    long levelFrames; // -1: no periodicity level
};

TEST_F(ParameterFiles, AwkwardFilesEndTheReadingLoopAndKeepWhatWasReadable)
{
    // The F0 decides what fits beside it. With an F0 of 20 frames, tracks of 15, 12 and 30 frames
    // are dropped, and candidates that come before any F0 are not kept either. An aperiodicity may
    // come first: its 10 frames of 5 ms cover the 50 ms of the F0 and end up as 50 frames.
    const Awkward cases[] = {
        {"unknown chunk", {{"F0  ", 20}, {"JUNK", 0}, {"PRLV", 20}}, 0, 20, -1, 0, 20},
        {"candidates before F0", {{"F0CN", 20}, {"F0  ", 20}}, 0, 20, -1, 0, -1},
        {"truncated data", {{"F0  ", 20}, {"PRLV", 20}}, 40, 20, -1, 0, -1},
        {"frames that disagree", {{"F0  ", 20}, {"PRLV", 15}, {"F0CN", 12}, {"UVF0", 30}}, 0, 20, -1, 0, -1},
        {"header only", {}, 0, -1, -1, 0, -1},
        {"aperiodicity first", {{"AP  ", 10, 5.0}, {"F0  ", 50}}, 0, 50, 50, 0, -1},
        {"matching candidates", {{"F0  ", 20}, {"F0CN", 20}}, 0, 20, -1, 3, -1},
    };
    for (const Awkward &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "awkward.vlf";
        writeAwkward(path, c.pieces, c.truncateBy);
        Engine engine = engineWith(3003, "");
        Source source = sourceFor(engine.get(), 3003);
        Specgram specgram = specgramFor(engine.get(), 3003);
        // The loop runs on a thread of its own so that this one can report a case that hangs. The
        // lambda refers to locals of this iteration; the future is declared after them and waits
        // for the thread when destroyed, so they outlive the reading.
        auto done = std::async(std::launch::async,
                               [&] { return readThroughWrappers(path, engine.get(), source.get(), specgram.get()); });
        // A bound only to name the case whose loop never ends: reading these
        // few frames takes milliseconds, however busy the machine.
        ASSERT_EQ(done.wait_for(std::chrono::seconds(300)), std::future_status::ready) << "the loop never ends";
        // Passes on an exception thrown while reading; the records are looked at only after this.
        done.get();
        EXPECT_EQ(velmorinSourceGetF0NumFrames(source.get()), c.f0Frames);
        EXPECT_EQ(velmorinSourceGetAperiodicityNumFrames(source.get()), c.apFrames);
        EXPECT_EQ(source->numF0Candidates, c.candidates);
        EXPECT_EQ(source->level() != nullptr ? source->level()->length : -1, c.levelFrames);
        // An unvoiced track may be absent, but one that is there must have the F0's length: the 30
        // frames of the disagreeing file must not survive beside 20.
        if (source->unvoicedF0() != nullptr) {
            EXPECT_EQ(source->unvoicedF0()->length, c.f0Frames);
        }
    }
}

// A skip of another size than the pending chunk's would land inside a chunk
// or past one: it is refused, and the chunk stays pending for the right
// one, after which every chunk is met.
TEST_F(ParameterFiles, ASkipOfAnotherSizeIsRefusedAndKeepsTheChunkPending)
{
    const std::string path = dir / "skip.vlf";
    writeAwkward(path, {{"F0CN", 20}, {"F0  ", 20}, {"AP  ", 20}, {"PRLV", 20}});
    Engine engine = engineWith(3003, "");
    Source source = sourceFor(engine.get(), 3003);
    VelmorinFile *file = velmorinVlfOpen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(velmorinVlfLoadHeader(file, engine.get()));
    char id[5];
    long size = 0;
    ASSERT_TRUE(velmorinVlfLoadChunkInfo(file, id, &size));
    ASSERT_EQ(std::string(id), "F0CN");
    // Nothing, one byte off either way, a negative size and the largest long, which could not be
    // added to a file position without overflowing.
    for (const long wrong : {0L, size - 1, size + 1, -1L, LONG_MAX}) {
        SCOPED_TRACE(wrong);
        const DebugCapture printed(-1);
        EXPECT_FALSE(velmorinVlfSkipChunk(file, wrong));
        EXPECT_NE(printed.text().find("velmorinVlfSkipChunk: chunk \"F0CN\""), std::string::npos) << printed.text();
        char again[5];
        long againSize = 0;
        // Asking again must give the same id and size, which shows that the refused skip did not
        // move the reader on.
        ASSERT_TRUE(velmorinVlfLoadChunkInfo(file, again, &againSize));
        EXPECT_EQ(std::string(again), "F0CN");
        EXPECT_EQ(againSize, size);
    }
    EXPECT_TRUE(velmorinVlfSkipChunk(file, size));
    std::vector<std::string> met;
    while (velmorinVlfLoadChunkInfo(file, id, &size)) {
        met.emplace_back(id);
        const std::string chunk(id);
        // Only these three chunks follow the skipped one, so the last branch can take anything
        // else as "PRLV".
        const vzBool placed = chunk == "F0  "   ? velmorinVlfLoadF0(file, source.get())
                              : chunk == "AP  " ? velmorinVlfLoadAperiodicity(file, source.get())
                                                : velmorinVlfLoadPeriodicityLevel(file, source.get());
        EXPECT_TRUE(placed) << chunk;
        // Reached only when a check has already failed; it keeps the loop from meeting the same
        // chunk for ever.
        if (!placed) velmorinVlfSkipChunk(file, size);
    }
    EXPECT_TRUE(velmorinVlfClose(file));
    EXPECT_EQ(met, (std::vector<std::string>{"F0  ", "AP  ", "PRLV"}));
    EXPECT_EQ(velmorinSourceGetAperiodicityNumFrames(source.get()), 20);
    ASSERT_NE(source->level(), nullptr);
    EXPECT_EQ(source->level()->length, 20);
    EXPECT_FALSE(velmorinVlfSkipChunk(nullptr, 0));
}

// The source holds only what velmorinSourceCreateF0 made. Writers of parts it lacks must answer
// false, and the file must stay usable for the calls after each refusal.
TEST_F(ParameterFiles, WritersRefuseMissingParts)
{
    Engine engine = engineWith(3003, "");
    Source source = sourceFor(engine.get(), 3000);
    ASSERT_TRUE(velmorinSourceCreateF0(engine.get(), source.get(), 10));
    VelmorinFile *file = velmorinVlfOpen((dir / "w.vlf").c_str(), "w");
    ASSERT_NE(file, nullptr);
    // A refused header leaves the file ready for the proper one on the next line.
    EXPECT_FALSE(velmorinVlfWriteHeader(file, nullptr));
    EXPECT_TRUE(velmorinVlfWriteHeader(file, engine.get()));
    EXPECT_FALSE(velmorinVlfWriteUnvoicedF0Chunk(file, source.get()));
    EXPECT_FALSE(velmorinVlfWriteF0CandidatesChunk(file, source.get()));
    EXPECT_FALSE(velmorinVlfWriteAperiodicityChunk(file, source.get()));
    // Unlike the three tracks above, the periodicity level is expected to be written from this
    // source.
    EXPECT_TRUE(velmorinVlfWritePeriodicityLevelChunk(file, source.get()));
    EXPECT_TRUE(velmorinVlfClose(file));
    EXPECT_EQ(velmorinVlfOpen(nullptr, "w"), nullptr);
}

// The files the tool and the picture refuse: the API's reading loop refuses
// (or drops, after the reader's warning) the spoilt chunk of each, naming it
// in its own words.
TEST(ParameterFileRefusal, FilesEveryProgramRefusesAreRefusedByTheApi)
{
    ScratchDir dir;
    for (const testsupport::UnusableVlf &file : testsupport::writeUnusableVlfs(dir)) {
        SCOPED_TRACE(file.path);
        Engine engine = engineWith(3003, "");
        Source source = sourceFor(engine.get(), 3003);
        Specgram specgram = specgramFor(engine.get(), 3003);
        // Started after the records are set up, so the text checked below comes from the reading
        // alone.
        const DebugCapture printed(-1);
        readThroughWrappers(file.path, engine.get(), source.get(), specgram.get());
        const std::string text = DebugCapture::text();
        EXPECT_FALSE(text.empty());
        // The chunk a reason names ("chunk \"SPEC\" ...").
        if (file.reason.starts_with("chunk ")) {
            // Cuts the reason after the quote that closes the id. In chunk "SPEC" the opening
            // quote is at index 6, the search from 7 finds the closing one at 11, and the first 12
            // characters are kept.
            const std::string chunk = file.reason.substr(0, file.reason.find('"', 7) + 1);
            EXPECT_NE(text.find(chunk), std::string::npos) << text;
        }
    }
}

// The F0 tracks are judged by the rule every program reads them by: an F0
// of half the rate (the most the engines' tracks hold), 0 or a negative one
// (unvoiced) is written and read back; one above half the rate is not
// written, since every reader would refuse the file, and the file is left
// out.
TEST_F(ParameterFiles, F0TracksAreWrittenOnlyAsEveryReaderTakesThem)
{
    Engine engine = engineWith(3003, dir / "in.wav");
    Source source = sourceFor(engine.get(), 3003);
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
    const double half = vowelRate / 2.0;
    // Writes a file of a single chunk. The lambda holds source by reference, so whatever source
    // owns at the time of the call is written, which the swap further down makes use of.
    const auto write = [&](const std::string &path, bool unvoiced) {
        VelmorinFile *file = velmorinVlfOpen(path.c_str(), "w");
        EXPECT_TRUE(velmorinVlfSetChunkList(file, unvoiced ? "UVF0" : "F0  "));
        EXPECT_TRUE(velmorinVlfWriteHeader(file, engine.get()));
        const bool chunk = unvoiced ? velmorinVlfWriteUnvoicedF0Chunk(file, source.get())
                                    : velmorinVlfWriteF0Chunk(file, source.get());
        // The file is closed whether or not the chunk was taken; both answers must be true.
        return velmorinVlfClose(file) && chunk;
    };
    // Three neighbouring frames for the three edges: 8000 Hz, which is just allowed at a rate of
    // 16000, then 0 and -1.
    ASSERT_TRUE(velmorinSourceSetF0(engine.get(), source.get(), 10, half));
    ASSERT_TRUE(velmorinSourceSetF0(engine.get(), source.get(), 11, 0.0));
    ASSERT_TRUE(velmorinSourceSetF0(engine.get(), source.get(), 12, -1.0));
    ASSERT_TRUE(write(dir / "edge.vlf", false));
    Source back = sourceFor(engine.get(), 3003);
    Specgram specgram = specgramFor(engine.get(), 3003);
    EXPECT_EQ(readThroughWrappers(dir / "edge.vlf", engine.get(), back.get(), specgram.get()),
              (std::vector<std::string>{"F0  "}));
    ASSERT_NE(back->f0(), nullptr);
    EXPECT_EQ(back->f0()->data[10], half);
    EXPECT_EQ(back->f0()->data[11], 0.0);
    // The negative value comes back as it was, not turned into 0.
    EXPECT_EQ(back->f0()->data[12], -1.0);

    const struct {
        const char *id;
        double value;
        std::string why;
    } refused[] = {
        {"F0  ", half + 0.5, "holds an F0 above 8000 Hz, half the sampling frequency (frame 10: 8000.5)"},
        {"UVF0", 9000.0, "holds an F0 above 8000 Hz, half the sampling frequency (frame 10: 9000)"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.why);
        // Analysed anew for each case, so the frame spoilt for the F0 does not also spoil the
        // unvoiced case.
        Source spoilt = sourceFor(engine.get(), 3003);
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), spoilt.get(), nullptr, 0));
        const bool unvoiced = std::string(c.id) == "UVF0";
        ASSERT_TRUE(unvoiced ? velmorinSourceSetUnvoicedF0(engine.get(), spoilt.get(), 10, c.value)
                             : velmorinSourceSetF0(engine.get(), spoilt.get(), 10, c.value));
        // Puts the spoilt source where write() reads it; the former one is released at the end of
        // this round.
        source.swap(spoilt);
        const std::string path = dir / "spoilt.vlf";
        const DebugCapture printed(-1);
        EXPECT_FALSE(write(path, unvoiced));
        EXPECT_NE(DebugCapture::text().find("velmorinVlf: chunk \"" + std::string(c.id) + "\" " + c.why +
                                            "; the file is not written\n"),
                  std::string::npos)
            << DebugCapture::text();
        // No partial file may stay behind under the name.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// A file whose F0 track and aperiodicity lie on a frame shift of their own
// (1 ms, beside a spectrogram of 2 ms, as the first generation writes them)
// synthesises sample for sample as the file whose F0 and aperiodicity were
// placed on the spectrogram's frames before it was written: frame k of the
// spectrogram takes the values of 2k ms. Between those instants the fine
// file holds values the synthesis must not read (twice the F0). Each
// synthesiser: the first generation's, and the second generation's with an
// aperiodicity spectrum and with sigmoid parameters.
TEST_F(ParameterFiles, AnF0OnItsOwnShiftIsReadOnTheSpectrogramsFrames)
{
    const struct {
        const char *name;
        unsigned long engineId;
        int sigmoid; // the analysis's sigmoidAperiodicity (second generation)
    } synthesisers[] = {{"first generation", VZ_ENGINE_LX2_B, 0},
                        {"second generation, spectrum", VZ_ENGINE_EXP4TEST, 0},
                        {"second generation, sigmoid", VZ_ENGINE_EXP4TEST, 1}};
    for (const auto &s : synthesisers) {
        SCOPED_TRACE(s.name);
        VelmorinConfig config = vowelConfig(s.engineId, 2.0);
        Engine engine(_velmorinInitialize(&config));
        ASSERT_TRUE(velmorinReadAudioFile(engine.get(), (dir / "in.wav").c_str(), nullptr));
        VelmorinSourceConfigUnion sourceConfig;
        _velmorinSourceInitConfig(&sourceConfig, VZ_CONFIG_VERSION_ID, s.engineId);
        // The configuration is a union, so kolvex is set only for the engine it belongs to; for
        // the other engine the write would land on that engine's own settings.
        if (s.engineId == VZ_ENGINE_EXP4TEST) sourceConfig.kolvex.sigmoidAperiodicity = s.sigmoid;
        Source source(_velmorinSourceInitialize(engine.get(), &sourceConfig));
        Specgram specgram = specgramFor(engine.get(), s.engineId);
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
        ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
        const qvDVector f0 = source->f0();
        const qvDMatrix ap = source->ap.get();
        const long frames = f0->length, columns = ap->col;
        // The index arithmetic below takes one aperiodicity row for each F0 frame.
        ASSERT_EQ(ap->row, frames);
        // The fine track: frame 2k at 2k ms holds frame k's values.
        VectorPtr fineF0(xdvalloc(2 * frames - 1));
        // With f0 = {100, 110, 120} the fine track is {100, 200, 110, 220, 120}: even frames are
        // the true values, odd ones the decoys.
        for (long i = 0; i < fineF0->length; i++) fineF0->data[i] = i % 2 == 0 ? f0->data[i / 2] : 2.0 * f0->data[i / 2];
        const MatrixPtr fineAp = makeMatrix(2 * frames - 1, columns, [&](long i, long j) {
            // Odd frames lie halfway between their neighbours. The last frame, 2 * frames - 2, is
            // even, so i / 2 + 1 reaches frames - 1 at most and stays within the matrix.
            return i % 2 == 0 ? ap->data[i / 2][j] : 0.5 * (ap->data[i / 2][j] + ap->data[i / 2 + 1][j]);
        });
        const auto write = [&](const std::string &path, qvDVector track, qvDMatrix aperiodicity, double shift) {
            FilePtr file(vlfOpen(path.c_str(), "w"));
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(vlfSetChunkList(file.get(), "F0  AP  SPEC"));
            ASSERT_TRUE(vlfWriteHeader(file.get(), vowelRate));
            ASSERT_TRUE(vlfWriteF0Chunk(file.get(), track, shift, 64, 1.0));
            ASSERT_TRUE(vlfWriteAperiodicityChunk(file.get(), aperiodicity, shift, 64, 1.0));
            // The spectrogram keeps its 2 ms in both files; only the shift of the F0 and the
            // aperiodicity differs.
            ASSERT_TRUE(vlfWriteSpecgramChunk(file.get(), specgram->n2sgram.get(), 2.0, 64, 1.0));
            // release() hands the file over to vlfClose, so its answer can be checked and the
            // FilePtr does not close it a second time.
            ASSERT_TRUE(vlfClose(file.release()));
        };
        write(dir / "fine.vlf", fineF0.get(), fineAp.get(), 1.0);
        write(dir / "coarse.vlf", f0, ap, 2.0);
        // Each file synthesised by an engine of its own, seeded alike.
        const auto synthesised = [&](const std::string &path) {
            Engine reader = engineWith(s.engineId, "");
            Source read = sourceFor(reader.get(), s.engineId);
            Specgram readSpecgram = specgramFor(reader.get(), s.engineId);
            EXPECT_EQ(readThroughWrappers(path, reader.get(), read.get(), readSpecgram.get()).size(), 3u);
            Synth synth(_velmorinSynthInitialize(reader.get(), nullptr));
            // Set again right before each synthesis, so both runs draw the same random numbers;
            // otherwise the waves could not be compared sample for sample.
            qvSRand(7);
            const DebugCapture printed(-1);
            EXPECT_TRUE(velmorinSynthCompute(reader.get(), read.get(), readSpecgram.get(), synth.get(), 1.0, 1.0, 1.0))
                << printed.text();
            // A failed synthesis gives an empty result instead of reading through a null wave.
            return synth->wave != nullptr ? valuesOf(synth->wave.get()) : Values{};
        };
        const Values fine = synthesised(dir / "fine.vlf");
        const Values coarse = synthesised(dir / "coarse.vlf");
        // Two failed runs would both be empty and compare equal, so one is checked to hold samples
        // first.
        ASSERT_FALSE(coarse.empty());
        // Compared exactly, without a tolerance: a single value taken from an odd fine frame would
        // show.
        EXPECT_TRUE(fine == coarse) << fine.size() << " samples against " << coarse.size();
    }
}

// A rate just above the highest taken is refused with the digits that tell
// the two apart, not as "1e+06 Hz".
TEST(ParameterFileRefusal, AHeaderRateJustAboveTheHighestIsShownAsItIs)
{
    ScratchDir dir;
    const std::string path = dir / "fast.vlf";
    testsupport::VlfParts parts;
    // One above the limit of 1000000: six significant digits would print both as 1e+06, so the
    // message needs a seventh.
    parts.rate = 1000001.0;
    testsupport::writeVlfParts(path, parts);
    Engine engine = engineWith(3003, "");
    VelmorinFile *file = velmorinVlfOpen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    const DebugCapture printed(-1);
    EXPECT_FALSE(velmorinVlfLoadHeader(file, engine.get()));
    EXPECT_EQ(DebugCapture::text(), "velmorinVlf: sampling frequency 1000001 Hz is outside 1 Hz to 1 MHz\n");
    // A file whose header was refused is still open and has to be closed by the caller.
    EXPECT_TRUE(velmorinVlfClose(file));
}

} // namespace
