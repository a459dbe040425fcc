// Malformed parameter files: each is refused with a warning, in bounded time
// and memory, and the reading loop always ends.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/vlf_test_util.h"

namespace {

using Ids = std::vector<std::string>;

// Offsets in the fixtures: the first data chunk's id at 18, its size at 22,
// its data header at 26 (frames 34, fftl 38, bits 42, weight 44, dataSize
// 52) and its values from 56.
enum Fixture { F0ThenSpec, CandidatesThenSpec, ChunkListOnly };

// Builds a well-formed file with the real writers and returns its bytes for patching. F0ThenSpec
// puts the F0 chunk at 18; its 8 + 30 + 24 bytes end at 80, where \"SPEC\" begins. Changing the
// values or their number moves the offsets that the cases rely on.
Bytes fixture(Fixture which, const ScratchDir &dir)
{
    const std::string path = dir / "fixture.vlf";
    FilePtr file(vlfOpen(path.c_str(), "w"));
    if (which == ChunkListOnly) vlfSetChunkList(file.get(), "F0  SPEC");
    vlfWriteHeader(file.get(), 16000);
    if (which == F0ThenSpec) {
        vlfWriteF0Chunk(file.get(), makeVector({100, 0, 120}).get(), 1, 64, 1);
    } else if (which == CandidatesThenSpec) {
        Candidates candidates(2, {{100, 200, 300}, {0.9, 0.5, 0.1}});
        vlfWriteF0CandidatesChunk(file.get(), candidates.data(), 2, 1, 64, 1);
    }
    if (which != ChunkListOnly) {
        vlfWriteSpecgramChunk(file.get(), makeMatrix(2, 3, [](long i, long j) { return 1.0 + i + j; }).get(), 1, 64,
                              1);
    }
    // The file must be closed before it is read, or bytes still buffered would be missing from the
    // image.
    vlfClose(file.release());
    return readBytes(path);
}

// Writes the lowest byte first whatever the host's order, to match the little-endian fixtures:
// 0x1234 at offset 4 becomes 34 12. at() throws if an offset lies outside the file.
void put(Bytes &b, size_t offset, uint64_t value, int width)
{
    for (int i = 0; i < width; i++) b.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}
auto set16(size_t offset, int v)
{
    // The value is captured by copy, as the patch runs long after this call has returned. The cast
    // turns a negative number into its two's complement, so -64 becomes 0xFFC0.
    return [=](Bytes &b) { put(b, offset, static_cast<uint16_t>(v), 2); };
}
auto set32(size_t offset, long v)
{
    return [=](Bytes &b) { put(b, offset, static_cast<uint32_t>(v), 4); };
}
auto setDouble(size_t offset, double v)
{
    return [=](Bytes &b) {
        uint64_t bits;
        // Copies the bit pattern unchanged, so NaN and the infinities reach the file as they are.
        memcpy(&bits, &v, sizeof bits);
        put(b, offset, bits, 8);
    };
}
auto cutTo(size_t size)
{
    return [=](Bytes &b) { b.resize(size); };
}
auto setBytes(size_t offset, const char *text)
{
    // Overwrites in place without the terminating zero. Unlike put(), this does not check the
    // bounds, so the text has to fit inside the file.
    return [=](Bytes &b) { std::copy(text, text + strlen(text), b.begin() + static_cast<long>(offset)); };
}

// One patch and the outcome expected of it. When opening or the header fails, no chunk is reached,
// and both id lists stay empty.
struct Case {
    const char *name;
    Fixture fixture;
    std::function<void(Bytes &)> patch;
    bool opens;
    bool header;
    Ids loaded;
    Ids refused;
    bool quiet = false;  // no warning: the caller reports a file without data
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// These constants have to stand above the table, because objects of one source file are
// initialised from top to bottom and the table copies them.
const Ids none;
const Ids spec = {"SPEC"};
const Ids f0 = {"F0  "};
const Ids cand = {"F0CN"};
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// What is loaded after the fault depends on where it lies. A bad chunk size leaves no way to find
// the next chunk, so reading ends there. A bad field inside the data header leaves the chunk size
// usable, so the reader refuses that chunk and still loads \"SPEC\". Four frames, for instance,
// need 32 bytes where the chunk holds 24. The zeroed id at 80 belongs to the second chunk, so F0
// has been loaded by then.
const std::vector<Case> cases = {
    {"wrong magic", F0ThenSpec, setBytes(0, "VLMX"), false, false, none, none},
    {"wrong byte-order mark", F0ThenSpec, set16(4, 0x1234), false, false, none, none},
    {"cut inside the file head", F0ThenSpec, cutTo(8), false, false, none, none},
    {"cut before the sampling frequency", F0ThenSpec, cutTo(15), true, false, none, none},
    {"sampling frequency 0", F0ThenSpec, set32(14, 0), true, false, none, none},
    {"negative sampling frequency", F0ThenSpec, set32(14, -16000), true, false, none, none},
    {"string chunk of negative size", ChunkListOnly, set32(22, -8), true, false, none, none},
    {"string chunk larger than the file", ChunkListOnly, set32(22, 1L << 30), true, false, none, none},
    {"no data chunk", ChunkListOnly, [](Bytes &) {}, true, false, none, none, true},
    // A skip of -8 bytes lands on the same chunk head again.
    {"unknown chunk of size -8", F0ThenSpec, [](Bytes &b) { setBytes(18, "XTRA")(b), set32(22, -8)(b); }, true,
     true, none, {"XTRA"}},
    {"data chunk of size -8", F0ThenSpec, set32(22, -8), true, true, none, f0},
    {"chunk beyond the end of the file", F0ThenSpec, set32(22, 0x7FFFFFFF), true, true, none, f0},
    {"file cut inside the values", F0ThenSpec, cutTo(70), true, true, none, f0},
    {"chunk too small for a data header", F0ThenSpec, set32(22, 20), true, true, none, f0},
    {"negative data size", F0ThenSpec, set32(52, -24), true, true, spec, f0},
    {"data size beyond its chunk", F0ThenSpec, set32(52, 25), true, true, spec, f0},
    {"2 GB of data in a small chunk", F0ThenSpec, set32(52, 0x7FFFFFF0), true, true, spec, f0},
    {"frames x values beyond the data", F0ThenSpec, set32(34, 0x7FFFFFFF), true, true, spec, f0},
    {"more frames than values", F0ThenSpec, set32(34, 4), true, true, spec, f0},
    {"no frames", F0ThenSpec, set32(34, 0), true, true, spec, f0},
    {"negative frames", F0ThenSpec, set32(34, -3), true, true, spec, f0},
    {"8 bits", F0ThenSpec, set16(42, 8), true, true, spec, f0},
    {"0 bits", F0ThenSpec, set16(42, 0), true, true, spec, f0},
    {"negative bits", F0ThenSpec, set16(42, -64), true, true, spec, f0},
    {"40 bits", F0ThenSpec, set16(42, 40), true, true, spec, f0},
    {"72 bits", F0ThenSpec, set16(42, 72), true, true, spec, f0},
    {"weight 0", F0ThenSpec, setDouble(44, 0.0), true, true, spec, f0},
    {"weight NaN", F0ThenSpec, setDouble(44, nan), true, true, spec, f0},
    {"weight infinite", F0ThenSpec, setDouble(44, -inf), true, true, spec, f0},
    {"no candidates", CandidatesThenSpec, set32(38, 0), true, true, spec, cand},
    {"negative candidates", CandidatesThenSpec, set32(38, -1), true, true, spec, cand},
    {"more candidates than values", CandidatesThenSpec, set32(38, 7), true, true, spec, cand},
    {"candidates not dividing the values", CandidatesThenSpec, set32(38, 4), true, true, spec, cand},
    {"half a chunk head at the end", F0ThenSpec, [](Bytes &b) { b.insert(b.end(), {'A', 'B', 'C'}); }, true, true,
     {"F0  ", "SPEC"}, none},
    {"zero byte in a chunk id", F0ThenSpec, set16(80, 0), true, true, f0, none},
};

class VlfMalformed : public testing::TestWithParam<Case> {};

TEST_P(VlfMalformed, IsRefusedWithAWarning)
{
    const Case &c = GetParam();
    ScratchDir dir;
    Bytes bytes = fixture(c.fixture, dir);
    // The smallest fixture, the chunk list alone, has 18 + 8 + 8 = 34 bytes. A shorter one would
    // mean that the writers failed and the patches had nothing to work on.
    ASSERT_GE(bytes.size(), 34u);
    c.patch(bytes);
    const std::string path = dir / "bad.vlf";
    writeBytes(path, bytes);

    // The capture must exist before the file is read, since the check for a warning looks at the
    // text collected during that read.
    DebugCapture capture(-1);
    const ReadOutcome outcome = readAll(path);
    EXPECT_EQ(outcome.opened, c.opens);
    EXPECT_EQ(outcome.header, c.header);
    EXPECT_EQ(outcome.loaded, c.loaded);
    EXPECT_EQ(outcome.refused, c.refused);
    // The fixtures hold at most two data chunks, so a sound loop ends after a few rounds. A chunk
    // of size -8 that led back to its own head would drive the count up.
    EXPECT_LT(outcome.rounds, 10);
    if (!c.quiet) {
        EXPECT_NE(DebugCapture::text(), "") << "no warning";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VlfMalformed, testing::ValuesIn(cases), [](const auto &info) {
    std::string name;
    // Replaces what a test name may not contain, so \"8 bits\" becomes \"8_bits\". Names that
    // differ in punctuation alone would collide.
    for (const char *p = info.param.name; *p != '\0'; p++) name += std::isalnum(*p) ? *p : '_';
    return name;
});

// After a refused chunk the file stands at the next one, so a second reader
// call never meets the same broken chunk.
TEST(VlfMalformedFollowUp, RefusedChunkIsNotPendingAgain)
{
    ScratchDir dir;
    Bytes bytes = fixture(F0ThenSpec, dir);
    // set16 returns the patch, and the second pair of parentheses applies it at once, changing the
    // bit depth from 64 to 8.
    set16(42, 8)(bytes);
    const std::string path = dir / "bad.vlf";
    writeBytes(path, bytes);
    DebugCapture capture(-1);
    FilePtr file(vlfOpen(path.c_str(), "r"));
    ASSERT_TRUE(vlfLoadHeader(file.get(), nullptr));
    EXPECT_EQ(xvlfLoadF0(file.get(), nullptr, nullptr, nullptr), nullptr);
    EXPECT_NE(DebugCapture::text().find("bit depth 8 is not supported"), std::string::npos) << DebugCapture::text();
    char id[5];
    ASSERT_TRUE(vlfLoadChunkInfo(file.get(), id, nullptr));
    EXPECT_STREQ(id, "SPEC");
    // Refusing a chunk while reading does not mark the file as failed, unlike a refused write,
    // which spoils the file being written.
    EXPECT_FALSE(file->failed);
}

} // namespace
