// The tool's parameter-file loading and saving.
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/velmorinTool.h"
#include "tests/support/unusable_vlf.h"
#include "tests/support/vlf_test_util.h"

namespace {

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The objects loadVLF hands out, freed at the end of the scope.
struct Loaded {
    // The pointers start null, so the destructor can free whatever loadVLF left in them: a file
    // without some chunk leaves the matching member null.
    qvDVectors f0info = nullptr;
    qvDVector vuv = nullptr;
    qvDVectors *candidates = nullptr;
    qvDMatrix ap = nullptr;
    qvDMatrix n2sgram = nullptr;
    qvBool result = QV_FALSE;

    Loaded(const std::string &path, VelmorinCond *settings)
    {
        // loadVLF gets the addresses of the members and also fills settings. The tests therefore
        // read shifts, rate and lengths from the VelmorinCond they passed in, and the data from
        // this object.
        result = loadVLF(path.c_str(), settings, &f0info, &vuv, &candidates, &ap, &n2sgram);
    }
    ~Loaded()
    {
        // The candidates array carries no length of its own, so its frame count comes from the F0
        // track and must be read before f0info is freed. The track itself can be null: a file with
        // only a header gives an f0info whose first vector is null.
        const long frames = f0info != nullptr && f0info->vector[0] != nullptr ? f0info->vector[0]->length : 0;
        // The object lives just for this if statement, so the array is dealt with before the frees
        // below.
        if (candidates != nullptr) Candidates owned(candidates, frames);
        xdvsfree(f0info);
        xdvfree(vuv);
        xdmfree(ap);
        xdmfree(n2sgram);
    }
    // A copy would hold the same pointers and free them a second time.
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
};

// Settings for writing. The three shifts differ (2.5, 5.0 and 1.0), so a shift stored with the
// wrong chunk shows up when the file is loaded again. Fields not named here are zero.
VelmorinCond settings()
{
    VelmorinCond c{};
    c.samp_freq = 22050;
    c.f0shift = 2.5;
    c.apshift = 5.0;
    c.shift = 1.0;
    return c;
}

// An F0 information set of vectors with the given values.
qvDVectors f0Info(const std::vector<Values> &members)
{
    qvDVectors set = xdvsalloc(static_cast<long>(members.size()));
    // release() gives each vector up to the set, so freeing the set is what frees them. The
    // members' order is F0, periodicity level, unvoiced F0, and a shorter list simply lacks the
    // later ones.
    for (size_t i = 0; i < members.size(); i++) set->vector[i] = makeVector(members[i]).release();
    return set;
}

// Frees the whole set with xdvsfree, also when an ASSERT leaves the test early.
struct SetFree {
    void operator()(qvDVectors set) const { xdvsfree(set); }
};
using SetPtr = std::unique_ptr<_qvDVectors, SetFree>;

// Walks the file chunk by chunk with the reader's own calls, independently of loadVLF, and gives
// the ids in file order. The answer is empty when the file cannot be opened or its header is
// refused.
std::vector<std::string> chunkIds(const std::string &path)
{
    std::vector<std::string> ids;
    FilePtr file(vlfOpen(path.c_str(), "r"));
    if (!file || !vlfLoadHeader(file.get(), nullptr)) return ids;
    // Four characters of id and the ending null, which emplace_back needs to read it as a C
    // string.
    char id[5];
    long size = 0;
    while (vlfLoadChunkInfo(file.get(), id, &size)) {
        ids.emplace_back(id);
        // Reading the chunk's info leaves its data still to come. Without the skip the next round
        // would take that data for a chunk header.
        vlfSkipChunk(file.get(), size);
    }
    return ids;
}

// Gives the list the header yields, to set beside the ids chunkIds finds by walking. The two may
// differ: sigmoid aperiodicity is listed as "AP  " while its chunk is "APSG".
std::string chunkList(const std::string &path)
{
    FilePtr file(vlfOpen(path.c_str(), "r"));
    vlfLoadHeader(file.get(), nullptr);
    return orNull(vlfGetChunkList(file.get()));
}

using Ids = std::vector<std::string>;

TEST(ToolVlf, SecondGenerationAnalysisRoundTrip)
{
    ScratchDir dir;
    const std::string path = dir / "out.vlf";
    // Zero marks an unvoiced frame, so frames 0 and 3 must come back as 0 in the voicing vector.
    const Values f0 = {0, 120, 121.5, 0, 130};
    SetPtr info(f0Info({f0, {0.1, 0.9, 0.95, 0.2, 0.99}, {118, 120, 121.5, 125, 130}}));
    // Five frames, each holding the same three rows of three values; the check on frame 4 below
    // reads the second row.
    Candidates candidates(5, {{120, 240, 60}, {0.9, 0.5, 0.1}, {-3, -6, -9}});
    // The first column rises with the frame, so a row can be told apart: row 3 holds 2.0 + 3 =
    // 5.0, the value checked after loading.
    const auto sigmoid = makeMatrix(5, 2, [](long i, long j) { return j == 0 ? 2.0 + i : -10.0; });
    // Four frames against the F0 track's five are accepted here. The 513 columns stand for an FFT
    // length of (513 - 1) * 2 = 1024.
    const auto spec = makeMatrix(4, 513, [](long i, long j) { return 0.001 * (i + 1) * (j + 1); });

    VelmorinCond out = settings();
    ASSERT_TRUE(writeVLF(path.c_str(), &out, info.get(), candidates.data(), sigmoid.get(), spec.get()));
    EXPECT_EQ(chunkList(path), "F0  UVF0PRLVF0CNAP  SPEC");
    EXPECT_EQ(chunkIds(path), (Ids{"F0  ", "UVF0", "PRLV", "F0CN", "APSG", "SPEC"}));

    VelmorinCond in{};
    // Set to the opposite of what the file implies, so the 0 expected below proves that loading
    // the sigmoid chunk cleared it.
    in.no_sigmoid_ap = 1;
    Loaded loaded(path, &in);
    ASSERT_TRUE(loaded.result);
    EXPECT_EQ(in.samp_freq, 22050.0);
    EXPECT_EQ(in.f0shift, 2.5);
    EXPECT_EQ(in.apshift, 5.0);
    // For sigmoid aperiodicity this is the plain column count, 2, not a length worked out from
    // spectrum bins.
    EXPECT_EQ(in.ap_fft_length, 2);
    EXPECT_EQ(in.no_sigmoid_ap, 0);
    EXPECT_EQ(in.shift, 1.0);
    EXPECT_EQ(in.fft_length, 1024);
    ASSERT_EQ(loaded.f0info->num_vector, 3);
    for (long i = 0; i < 3; i++) {
        EXPECT_EQ(valuesOf(loaded.f0info->vector[i]), valuesOf(info->vector[i])) << i;
    }
    ASSERT_NE(loaded.vuv, nullptr);
    // No chunk of its own holds the voicing; the values follow the F0 track, 1 where it is above
    // zero.
    EXPECT_EQ(valuesOf(loaded.vuv), (Values{0, 1, 1, 0, 1}));
    ASSERT_NE(loaded.candidates, nullptr);
    EXPECT_EQ(valuesOf(loaded.candidates[4]->vector[1]), (Values{0.9, 0.5, 0.1}));
    ASSERT_NE(loaded.ap, nullptr);
    EXPECT_EQ(loaded.ap->col, 2);
    EXPECT_EQ(loaded.ap->data[3][0], 5.0);
    ASSERT_NE(loaded.n2sgram, nullptr);
    EXPECT_EQ(loaded.n2sgram->data[3][512], spec->data[3][512]);
}

TEST(ToolVlf, FirstGenerationResultKeepsOnlyItsChunks)
{
    ScratchDir dir;
    const std::string path = dir / "first.vlf";
    SetPtr info(f0Info({{100, 0, 110}, {0.5, 0.5, 0.5}, {100, 105, 110}}));
    Candidates candidates(3, {{100, 200}});
    const auto ap = makeMatrix(3, 513, [](long, long j) { return -0.01 * j; });
    const auto spec = makeMatrix(3, 513, [](long, long) { return 1.0; });
    VelmorinCond out = settings();
    // With this flag writeVLF leaves out the level, the unvoiced F0 and the candidates although
    // they are passed in, and writes the aperiodicity as "AP  " instead of "APSG".
    out.razara_flag = 1;
    ASSERT_TRUE(writeVLF(path.c_str(), &out, info.get(), candidates.data(), ap.get(), spec.get()));
    EXPECT_EQ(chunkList(path), "F0  AP  SPEC");
    EXPECT_EQ(chunkIds(path), (Ids{"F0  ", "AP  ", "SPEC"}));

    VelmorinCond in{};
    Loaded loaded(path, &in);
    ASSERT_TRUE(loaded.result);
    // The set keeps two places even when the file has no level chunk; the second is then null, so
    // callers must test it before use.
    EXPECT_EQ(loaded.f0info->num_vector, 2);
    EXPECT_EQ(loaded.f0info->vector[1], nullptr);
    EXPECT_EQ(loaded.vuv, nullptr);
    EXPECT_EQ(loaded.candidates, nullptr);
    EXPECT_EQ(in.no_sigmoid_ap, 1);
    // Here the columns are spectrum bins, so 513 of them give (513 - 1) * 2 = 1024.
    EXPECT_EQ(in.ap_fft_length, 1024);
}

TEST(ToolVlf, LevelAndSpectrogramWithoutUnvoicedF0)
{
    ScratchDir dir;
    const std::string path = dir / "partial.vlf";
    // An unknown chunk between the F0 and the spectrogram is skipped.
    {
        // The inner block closes the file at its end, before loading starts, so that buffered data
        // has reached it.
        FilePtr file(vlfOpen(path.c_str(), "w"));
        vlfWriteHeader(file.get(), 16000);
        vlfWriteF0Chunk(file.get(), makeVector({100, 0}).get(), 1.5, 0, 0);
        vlfWritePeriodicityLevelChunk(file.get(), makeVector({0.9, 0.1}).get(), 1.5, 0, 0);
        dvWriteCustomChunk(file.get(), "XTRA", 1, 0, 64, 1, makeVector({7, 7, 7}).get());
        // 257 columns give the FFT length 512 expected below, and 4.0 returns as the shift, apart
        // from the F0 chunk's 1.5.
        vlfWriteSpecgramChunk(file.get(), makeMatrix(2, 257, [](long, long) { return 2.0; }).get(), 4.0, 0, 0);
    }
    VelmorinCond in{};
    Loaded loaded(path, &in);
    ASSERT_TRUE(loaded.result);
    ASSERT_EQ(loaded.f0info->num_vector, 2);
    EXPECT_EQ(valuesOf(loaded.f0info->vector[1]), (Values{0.9, 0.1}));
    // The F0 track has an unvoiced frame, yet without a "UVF0" chunk no voicing vector is handed
    // out.
    EXPECT_EQ(loaded.vuv, nullptr);
    EXPECT_EQ(loaded.candidates, nullptr);
    EXPECT_EQ(loaded.ap, nullptr);
    EXPECT_EQ(in.f0shift, 1.5);
    EXPECT_EQ(in.shift, 4.0);
    EXPECT_EQ(in.fft_length, 512);
    EXPECT_EQ(in.samp_freq, 16000.0);
}

TEST(ToolVlf, SavingFailuresAreReported)
{
    ScratchDir dir;
    SetPtr info(f0Info({Values(20000, 100.0)}));
    SetPtr emptyTrack(f0Info({Values{}}));
    const auto spec = makeMatrix(1, 3, [](long, long) { return 1.0; });
    VelmorinCond out = settings();
    // Must exist before the calls whose messages are checked through DebugCapture::text().
    DebugCapture capture(-1);
    // Without F0 information the save is refused and no file is created, even though a spectrogram
    // is given.
    EXPECT_FALSE(writeVLF((dir / "none.vlf").c_str(), &out, nullptr, nullptr, nullptr, spec.get()));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.vlf"));
    EXPECT_FALSE(writeVLF((dir / "no/such/dir.vlf").c_str(), &out, info.get(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(contains(DebugCapture::text(), "velmorin: cannot open VLF file: "));
    // A disk that is full, and a track that no chunk can hold.
    EXPECT_FALSE(writeVLF("/dev/full", &out, info.get(), nullptr, nullptr, spec.get()));
    // The Linux device /dev/full opens normally but fails writes for lack of space, so this
    // reaches the writing message and not the opening one.
    EXPECT_TRUE(contains(DebugCapture::text(), "velmorin: cannot write VLF file: /dev/full\n"));
    EXPECT_FALSE(writeVLF((dir / "empty.vlf").c_str(), &out, emptyTrack.get(), nullptr, nullptr, spec.get()));
    // A file that could not be written whole is not left behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.vlf"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

// A part holding a value that is not a finite number is refused by the
// judgement the engine API's writers use, before the file is opened: every
// program would refuse the file, and nothing is left behind.
TEST(ToolVlf, NonFiniteValuesAreNotWritten)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // One bad value in otherwise good parts; id is the chunk that the message must name.
    struct Case {
        const char *id;
        Values f0, level, uvf0;
        double candidate, ap, spec;
    };
    const Values track = {100, 0, 110};
    const Case cases[] = {
        {"F0  ", {100, nan, 110}, track, track, 100, -1, 1},  {"PRLV", track, {0.5, inf, 0.5}, track, 100, -1, 1},
        {"UVF0", track, track, {100, 105, -inf}, 100, -1, 1}, {"F0CN", track, track, track, nan, -1, 1},
        {"APSG", track, track, track, 100, inf, 1},           {"SPEC", track, track, track, 100, -1, nan},
    };
    ScratchDir dir;
    const std::string path = dir / "out.vlf";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        SetPtr info(f0Info({c.f0, c.level, c.uvf0}));
        Candidates candidates(3, {{100, 200}});
        // The bad values sit away from the first element: here the middle frame's second
        // candidate, below the last aperiodicity value and bin 7 of the middle spectrum. A check
        // of first elements alone would miss them.
        candidates[1]->vector[0]->data[1] = c.candidate;
        const auto ap = makeMatrix(3, 2, [&](long i, long j) { return i == 2 && j == 1 ? c.ap : -1.0; });
        const auto spec = makeMatrix(3, 257, [&](long i, long j) { return i == 1 && j == 7 ? c.spec : 1.0; });
        VelmorinCond out = settings();
        // A new capture for each case, because the whole text is compared and an earlier case's
        // messages would spoil it.
        DebugCapture capture(-1);
        EXPECT_FALSE(writeVLF(path.c_str(), &out, info.get(), candidates.data(), ap.get(), spec.get()));
        EXPECT_EQ(DebugCapture::text(), std::string("velmorin: chunk \"") + c.id +
                                            "\" holds a value that is not a finite number; the file is not "
                                            "written\nvelmorin: cannot write VLF file: " +
                                            path + "\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
    }
}

TEST(ToolVlf, LoadingFailures)
{
    ScratchDir dir;
    DebugCapture capture(-1);
    VelmorinCond in{};
    {
        Loaded missing(dir / "missing.vlf", &in);
        EXPECT_FALSE(missing.result);
        EXPECT_TRUE(contains(DebugCapture::text(), "velmorin: cannot open VLF file: "));
    }
    {
        // A header without data: a warning, then two empty F0 members.
        FilePtr file(vlfOpen((dir / "header.vlf").c_str(), "w"));
        vlfWriteHeader(file.get(), 16000);
        // Closes the file so that the header is on disk before it is loaded.
        file.reset();
        Loaded header(dir / "header.vlf", &in);
        // A header without data still counts as loaded, so success alone does not promise an F0
        // track.
        EXPECT_TRUE(header.result);
        ASSERT_NE(header.f0info, nullptr);
        EXPECT_EQ(header.f0info->num_vector, 2);
        EXPECT_EQ(header.f0info->vector[0], nullptr);
        EXPECT_TRUE(contains(DebugCapture::text(), "velmorin: cannot load VLF header: "));
    }
    // Parts that do not cover the F0 track's frames, and a broken chunk.
    auto writeFile = [&](const std::string &name, auto &&body) {
        FilePtr file(vlfOpen((dir / name).c_str(), "w"));
        vlfWriteHeader(file.get(), 16000);
        vlfWriteF0Chunk(file.get(), makeVector({100, 110, 120}).get(), 1, 0, 0);
        // The body adds its chunk after an F0 track of three frames, the count the later parts are
        // measured against. The file closes when the lambda returns.
        body(file.get());
        return dir / name;
    };
    const std::string shortLevel = writeFile("level.vlf", [](VelmorinFile *f) {
        vlfWritePeriodicityLevelChunk(f, makeVector({0.5, 0.5}).get(), 1, 0, 0);
    });
    const std::string moreCandidates = writeFile("cand.vlf", [](VelmorinFile *f) {
        // Four frames of candidates, one more than the track; the level above has one fewer. Both
        // directions must be refused.
        Candidates candidates(4, {{100, 200}});
        vlfWriteF0CandidatesChunk(f, candidates.data(), 4, 1, 0, 0);
    });
    const std::string brokenSpec = writeFile("broken.vlf", [](VelmorinFile *f) {
        vlfWriteSpecgramChunk(f, makeMatrix(1, 3, [](long, long) { return 1.0; }).get(), 1, 0, 0);
    });
    Bytes bytes = readBytes(brokenSpec);
    // The chunk was written whole, so cutting the last four bytes leaves its announced size larger
    // than what remains.
    bytes.resize(bytes.size() - 4);
    writeBytes(brokenSpec, bytes);
    for (const std::string &path : {shortLevel, moreCandidates, brokenSpec}) {
        Loaded loaded(path, &in);
        EXPECT_FALSE(loaded.result) << path;
        // The F0 chunk in these files is readable, but a failed load hands out nothing, not even
        // the parts read before the failure.
        EXPECT_EQ(loaded.f0info, nullptr);
        EXPECT_EQ(loaded.candidates, nullptr);
    }
    EXPECT_TRUE(contains(DebugCapture::text(),
                         "velmorin: periodicity level of 2 frames do not match the F0 track of 3 frames"));
}

// The F0 tracks may reach half the file's rate, the most the engines' own
// tracks hold, and hold 0 or below where unvoiced (files of earlier
// first-generation analyses hold small negative F0s): every program takes
// them.
TEST(ToolVlf, F0TracksUpToHalfTheRateAreTaken)
{
    ScratchDir dir;
    testsupport::VlfParts parts;
    // The limit itself must be accepted, in the F0 and the unvoiced F0 track alike.
    parts.f0[5] = parts.uvf0[5] = 8000.0;
    parts.f0[6] = 0.0;
    parts.f0[7] = -0.0;
    parts.f0[8] = parts.uvf0[8] = -0.268;
    // Negative in the F0 track alone, and it must come back unchanged rather than be set to zero.
    parts.f0[9] = -120.0;
    const std::string path = dir / "edge.vlf";
    testsupport::writeVlfParts(path, parts);
    VelmorinCond in{};
    Loaded loaded(path, &in);
    ASSERT_TRUE(loaded.result);
    EXPECT_EQ(loaded.f0info->vector[0]->data[5], 8000.0);
    EXPECT_EQ(loaded.f0info->vector[2]->data[5], 8000.0);
    EXPECT_EQ(loaded.f0info->vector[0]->data[9], -120.0);
}

// The files every program refuses; the picture's tests refuse the same.
TEST(ToolVlf, FilesEveryProgramRefusesAreRefusedByName)
{
    ScratchDir dir;
    for (const testsupport::UnusableVlf &file : testsupport::writeUnusableVlfs(dir)) {
        SCOPED_TRACE(file.path);
        DebugCapture capture(-1);
        VelmorinCond in{};
        Loaded loaded(file.path, &in);
        EXPECT_FALSE(loaded.result);
        // Reasons found by the reader are matched as they stand; the tool's own carry its name in
        // front and the path behind.
        const std::string expected = file.byReader ? file.reason : "velmorin: " + file.reason + ": " + file.path;
        EXPECT_TRUE(contains(DebugCapture::text(), expected)) << DebugCapture::text();
    }
}

} // namespace
