// The parameter file: exact bytes, round trips of every chunk type at every
// depth in both byte orders, and the writers' rules.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/vlf_test_util.h"

namespace {

// Writes parameter files into a scratch directory and checks them from both sides: byte for byte
// against images built by hand, and through the loaders after a reopen. The usual path is open,
// byte order, optional chunk list and next file, header, data chunks, close; the file is then
// compared as raw bytes or read with the header first and the chunks in written order. A
// parameterised fixture runs one file of all chunk types through four depths and both byte orders.
// The remaining tests cover rounding, derived FFT lengths, padding, skipped chunks, refused
// arguments, failing writes and null handles.
FilePtr openForWriting(const std::string &path, bool bigEndian = false)
{
    FilePtr file(vlfOpen(path.c_str(), "w"));
    // A non-fatal check, because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a pointer. A caller may therefore still get a null pointer back.
    EXPECT_NE(file, nullptr);
    // The byte order has to be chosen before the header is written, since the header carries the
    // byte-order mark and its own numbers are already stored in that order.
    if (file) vlfSetEndian(file.get(), bigEndian ? 1 : 0);
    return file;
}

TEST(VlfGolden, HeaderOnlyFileInBothByteOrders)
{
    ScratchDir dir;
    // Eighteen bytes: the magic, the two-byte mark, a 32-bit 8, the 16-bit values 0 and 1, and the
    // 32-bit sampling frequency. 16000 is 0x3E80, so it ends the little-endian image as 80 3E 00
    // 00 and the big-endian one as 00 00 3E 80.
    const Bytes little = {'V', 'L', 'M', 'N', 0xFF, 0xFE, 8, 0, 0, 0, 0, 0, 1, 0, 0x80, 0x3E, 0, 0};
    const Bytes big = {'V', 'L', 'M', 'N', 0xFE, 0xFF, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0x3E, 0x80};
    for (const bool bigEndian : {false, true}) {
        const std::string path = dir / "header.vlf";
        FilePtr file = openForWriting(path, bigEndian);
        // 16000.4 Hz is stored rounded.
        EXPECT_TRUE(vlfWriteHeader(file.get(), 16000.4));
        EXPECT_EQ(file->samplingFrequency, 16000);
        // release() hands the handle to vlfClose, so that FilePtr does not close it a second time.
        // The close has to come before the bytes are read back, because the stream may still hold
        // them in its buffer.
        EXPECT_TRUE(vlfClose(file.release()));
        EXPECT_EQ(readBytes(path), bigEndian ? big : little);

        // A header alone is no parameter file: loading it fails.
        FilePtr in(vlfOpen(path.c_str(), "r"));
        ASSERT_NE(in, nullptr);
        int flag = -1;
        // The byte order is known as soon as the file is open, before any header load, because
        // opening already reads the magic and the mark.
        EXPECT_TRUE(vlfGetEndian(in.get(), &flag));
        EXPECT_EQ(flag, bigEndian ? 1 : 0);
        double fs = 0;
        // The load fails for want of a data chunk, yet the sampling frequency it had read by then
        // is still delivered. A caller has to go by the return value and not by whether fs was
        // filled in.
        EXPECT_FALSE(vlfLoadHeader(in.get(), &fs));
        EXPECT_EQ(fs, 16000.0);
        EXPECT_FALSE(vlfLoadChunkInfo(in.get(), nullptr, nullptr));
    }
}

TEST(VlfGolden, ChunkListAddsItsStringChunk)
{
    ScratchDir dir;
    const std::string path = dir / "list.vlf";
    FilePtr file = openForWriting(path);
    vlfSetChunkList(file.get(), "F0  SPEC");
    // An empty name is refused and leaves no trace: the size checked below has room for the header
    // and the chunk list alone.
    EXPECT_FALSE(vlfSetNextFile(file.get(), ""));
    EXPECT_TRUE(vlfWriteHeader(file.get(), 22050));
    vlfClose(file.release());
    const Bytes bytes = readBytes(path);
    // The 18-byte header, 8 bytes of chunk head (a four-letter id and a 32-bit size) and the 8
    // characters of the list. The size field counts the characters without a terminating zero.
    ASSERT_EQ(bytes.size(), 18u + 8u + 8u);
    EXPECT_EQ(Bytes(bytes.begin() + 18, bytes.end()),
              ByteWriter(false).text("CHKL").i32(8).text("F0  SPEC").bytes());
}

TEST(VlfGolden, SmallF0FileInBothByteOrders)
{
    ScratchDir dir;
    const auto f0 = makeVector({100.0, 0.0, 150.5});
    for (const bool bigEndian : {false, true}) {
        const std::string path = dir / "f0.vlf";
        FilePtr file = openForWriting(path, bigEndian);
        vlfSetChunkList(file.get(), "F0  ");
        ASSERT_TRUE(vlfWriteHeader(file.get(), 16000));
        // Shift, bits and weight of 0 take the defaults 1.0, 64 and 1.0.
        ASSERT_TRUE(vlfWriteF0Chunk(file.get(), f0.get(), 0.0, 0, 0.0));
        ASSERT_TRUE(vlfClose(file.release()));

        ByteWriter expected(bigEndian);
        // The mark is given as raw bytes in file order, while the numbers that follow go through
        // the writer's own byte order.
        expected.text("VLMN").raw(bigEndian ? std::initializer_list<uint8_t>{0xFE, 0xFF}
                                            : std::initializer_list<uint8_t>{0xFF, 0xFE});
        expected.i32(8).i16(0).i16(1).i32(16000);
        expected.text("CHKL").i32(4).text("F0  ");
        // A chunk size covers the 30-byte data header and the values but not the 8-byte chunk
        // head: three doubles make 24 bytes, so 54 in all. The data header ends with the 24 once
        // more as the size of the values alone.
        expected.text("F0  ").i32(30 + 24);
        expected.f64(1.0).i32(3).i32(1).i16(64).f64(1.0).i32(24);
        expected.f64(100.0).f64(0.0).f64(150.5);
        EXPECT_EQ(readBytes(path), expected.bytes()) << (bigEndian ? "big-endian" : "little-endian");

        FilePtr in(vlfOpen(path.c_str(), "r"));
        ASSERT_NE(in, nullptr);
        ASSERT_TRUE(vlfLoadHeader(in.get(), nullptr));
        EXPECT_STREQ(vlfGetChunkList(in.get()), "F0  ");
        // The loader is called without vlfLoadChunkInfo before it, so it has to read the chunk
        // head itself. The round-trip test below takes the other way and asks for the head first;
        // both must work.
        VectorPtr back(xvlfLoadF0(in.get(), nullptr, nullptr, nullptr));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(valuesOf(back.get()), valuesOf(f0.get()));
    }
}

TEST(VlfGolden, HundredFrameF0ChunkWithTheDefaults)
{
    ScratchDir dir;
    const std::string path = dir / "f0.vlf";
    FilePtr file = openForWriting(path);
    vlfWriteHeader(file.get(), 16000);
    const auto f0 = makeVector(Values(100, 120.0));
    ASSERT_TRUE(vlfWriteF0Chunk(file.get(), f0.get(), 0.0, 0, 0.0));
    vlfClose(file.release());
    const Bytes bytes = readBytes(path);
    // 100 values of 8 bytes make 800, and with the header, the chunk head and the data header the
    // file has 856 bytes. The 38 bytes compared next are the chunk head and data header together.
    ASSERT_EQ(bytes.size(), 18u + 8u + 30u + 800u);
    EXPECT_EQ(Bytes(bytes.begin() + 18, bytes.begin() + 18 + 38),
              ByteWriter(false).text("F0  ").i32(830).f64(1.0).i32(100).i32(1).i16(64).f64(1.0).i32(800).bytes());
}

// One file of every chunk type, written at a depth in a byte order and read
// back.
struct Depth {
    int bits;
    double weight;
};

void PrintTo(const Depth &depth, std::ostream *out)
{
    *out << depth.bits << " bits, weight " << depth.weight;
}

// The parameter is a depth and a flag for big-endian. The helpers predict what a reader should
// return, so the written values can be kept as they were and compared after the same rounding.
class VlfRoundTrip : public testing::TestWithParam<std::tuple<Depth, bool>> {
protected:
    // What a value becomes after storing: integer depths round weight × v.
    double stored(double v) const
    {
        const Depth depth = std::get<0>(GetParam());
        if (depth.bits == 64) return v;
        // Multiplying by the reciprocal instead of dividing can differ in the last bits, hence the
        // comparison with EXPECT_DOUBLE_EQ, which allows four units in the last place. With weight
        // 100, 133.3 is stored as 13330 and returns as 13330 × 0.01.
        return std::floor(v * depth.weight + 0.5) * (1.0 / depth.weight);
    }
    void expectStored(const Values &written, const Values &read, const std::string &what) const
    {
        // The fatal check leaves this helper at once when the lengths differ, which keeps the loop
        // from indexing past the end of the shorter vector.
        ASSERT_EQ(read.size(), written.size()) << what;
        for (size_t i = 0; i < written.size(); i++) EXPECT_DOUBLE_EQ(read[i], stored(written[i])) << what << " " << i;
    }
};

TEST_P(VlfRoundTrip, EveryChunkTypeReadsBack)
{
    const Depth depth = std::get<0>(GetParam());
    const bool bigEndian = std::get<1>(GetParam());
    ScratchDir dir;
    const std::string path = dir / "all.vlf";

    const auto f0 = makeVector({0.0, 120.25, 133.3, 0.0, 251.7});
    const auto uvf0 = makeVector({118.4, 120.25, 133.3, 140.01, 251.7});
    const auto level = makeVector({0.1, 0.92, 0.955, 0.3, 0.99});
    Candidates candidates(4, {{120.0, 240.5, 60.25, 0.0, 300.0}, {0.9, 0.5, 0.25, 0.0, 0.1}, {-20.5, -30.0, -3.3, 0, 1}});
    const auto ap = makeMatrix(3, 5, [](long i, long j) { return -0.5 * static_cast<double>(i * 5 + j) - 0.33; });
    // Two columns make the aperiodicity writer name the chunk \"APSG\", where the five columns of
    // the matrix above give \"AP  \"; the reads below check both ids.
    const auto sigmoid = makeMatrix(3, 2, [](long i, long j) { return j == 0 ? 2.5 + i : -11.75 - i; });
    const auto spec = makeMatrix(3, 9, [](long i, long j) { return 0.01 * static_cast<double>((i + 1) * (j + 3)); });

    {
        FilePtr file = openForWriting(path, bigEndian);
        vlfSetChunkList(file.get(), "F0  UVF0PRLVF0CNAP  AP  SPEC");
        vlfSetNextFile(file.get(), "next.vlf");
        ASSERT_TRUE(vlfWriteHeader(file.get(), 44100));
        const int bits = depth.bits;
        const double w = depth.weight;
        ASSERT_TRUE(vlfWriteF0Chunk(file.get(), f0.get(), 5.0, bits, w));
        ASSERT_TRUE(vlfWriteUnvoicedF0Chunk(file.get(), uvf0.get(), 5.0, bits, w));
        ASSERT_TRUE(vlfWritePeriodicityLevelChunk(file.get(), level.get(), 5.0, bits, w));
        ASSERT_TRUE(vlfWriteF0CandidatesChunk(file.get(), candidates.data(), candidates.frames(), 5.0, bits, w));
        ASSERT_TRUE(vlfWriteAperiodicityChunk(file.get(), ap.get(), 2.5, bits, w));
        ASSERT_TRUE(vlfWriteAperiodicityChunk(file.get(), sigmoid.get(), 2.5, bits, w));
        ASSERT_TRUE(vlfWriteSpecgramChunk(file.get(), spec.get(), 1.0, bits, w));
        // Closed inside its own block, so that nothing is left in the stream's buffer when the
        // same path is opened for reading.
        ASSERT_TRUE(vlfClose(file.release()));
    }

    FilePtr in(vlfOpen(path.c_str(), "r"));
    ASSERT_NE(in, nullptr);
    int flag = -1;
    vlfGetEndian(in.get(), &flag);
    EXPECT_EQ(flag, bigEndian ? 1 : 0);
    double fs = 0;
    ASSERT_TRUE(vlfLoadHeader(in.get(), &fs));
    EXPECT_EQ(fs, 44100.0);
    EXPECT_STREQ(vlfGetChunkList(in.get()), "F0  UVF0PRLVF0CNAP  AP  SPEC");
    EXPECT_STREQ(vlfGetNextFile(in.get()), "next.vlf");

    char id[5];
    long size = 0;
    double shift = 0;
    int bits = 0;
    double weight = 0;
    long fftl = 0;
    // Reads the chunk head and leaves the chunk pending, so the loader called next takes this same
    // chunk. A failed ASSERT inside a lambda leaves the lambda alone: the failure is recorded and
    // the test goes on.
    auto expectChunk = [&](const char *expectedId) {
        ASSERT_TRUE(vlfLoadChunkInfo(in.get(), id, &size));
        EXPECT_STREQ(id, expectedId);
    };
    // Compares the variables the last loader filled. Loaders given null for these outputs leave
    // them untouched, so it is called just after loads that pass them.
    auto expectScale = [&](double expectedShift) {
        EXPECT_EQ(shift, expectedShift);
        EXPECT_EQ(bits, depth.bits);
        EXPECT_EQ(weight, depth.weight);
    };

    expectChunk("F0  ");
    VectorPtr f0Back(xvlfLoadF0(in.get(), &shift, &bits, &weight));
    ASSERT_NE(f0Back, nullptr);
    expectStored(valuesOf(f0.get()), valuesOf(f0Back.get()), "F0");
    expectScale(5.0);

    expectChunk("UVF0");
    VectorPtr uvf0Back(xvlfLoadUnvoicedF0(in.get(), nullptr, nullptr, nullptr));
    ASSERT_NE(uvf0Back, nullptr);
    expectStored(valuesOf(uvf0.get()), valuesOf(uvf0Back.get()), "UVF0");

    expectChunk("PRLV");
    VectorPtr levelBack(xvlfLoadPeriodicityLevel(in.get(), nullptr, nullptr, nullptr));
    ASSERT_NE(levelBack, nullptr);
    expectStored(valuesOf(level.get()), valuesOf(levelBack.get()), "PRLV");

    expectChunk("F0CN");
    long frames = 0;
    // The frame count comes back through a pointer because the result is a bare array of vector
    // sets that does not carry its own length.
    qvDVectors *seq = xvlfLoadF0Candidates(in.get(), &frames, &shift, &bits, &weight);
    ASSERT_NE(seq, nullptr);
    Candidates candidatesBack(seq, frames);
    ASSERT_EQ(frames, 4);
    expectScale(5.0);
    for (long i = 0; i < frames; i++) {
        ASSERT_EQ(candidatesBack[i]->num_vector, 3);
        for (long j = 0; j < 3; j++) {
            expectStored(valuesOf(candidates[i]->vector[j]), valuesOf(candidatesBack[i]->vector[j]), "F0CN");
        }
    }

    // One loader serves all three matrices, the spectrogram included, since they share one layout
    // and the id was already checked. The FFT lengths follow from the columns: 5 give 8, 2 give 2
    // and 9 give 16.
    auto expectMatrix = [&](const char *expectedId, const MatrixPtr &written, long expectedFftl, double shiftMs) {
        expectChunk(expectedId);
        MatrixPtr back(xvlfLoadAperiodicity(in.get(), &shift, &fftl, &bits, &weight));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->row, written->row);
        ASSERT_EQ(back->col, written->col);
        for (long i = 0; i < back->row; i++) {
            expectStored(Values(written->data[i], written->data[i] + written->col),
                         Values(back->data[i], back->data[i] + back->col), expectedId);
        }
        EXPECT_EQ(fftl, expectedFftl);
        expectScale(shiftMs);
    };
    expectMatrix("AP  ", ap, 8, 2.5);
    expectMatrix("APSG", sigmoid, 2, 2.5);
    expectMatrix("SPEC", spec, 16, 1.0);
    // Behind the last chunk the call returns false, which is how a reading loop learns that the
    // file has ended.
    EXPECT_FALSE(vlfLoadChunkInfo(in.get(), id, &size));
}

// Weights have to keep the largest value within its integer: the 300.0 among the candidates
// becomes 30000 at 16 bits and weight 100, below the limit of 32767, and 300000 at 24 bits and
// weight 1000, below 8388607. A larger test value or weight needs the same check.
INSTANTIATE_TEST_SUITE_P(DepthsAndByteOrders, VlfRoundTrip,
                         testing::Combine(testing::Values(Depth{64, 0.5}, Depth{32, 1000.0}, Depth{24, 1000.0},
                                                          Depth{16, 100.0}),
                                          testing::Bool()),
                         [](const auto &info) {
                             // Test names may hold letters, digits and underscores and must be
                             // unique. The name uses the bits but not the weight, so a second
                             // depth of the same bits would clash with the first.
                             return std::to_string(std::get<0>(info.param).bits) +
                                    (std::get<1>(info.param) ? "bitBig" : "bitLittle");
                         });

TEST(VlfValues, IntegerDepthsRoundHalvesUp)
{
    ScratchDir dir;
    const std::string path = dir / "round.vlf";
    FilePtr file = openForWriting(path);
    vlfWriteHeader(file.get(), 16000);
    // 100 × v lands on halves, which go up: 12.5 to 13, -12.5 to -12, -37.5 to -37.
    const auto level = makeVector({0.125, -0.125, 0.3349, -0.375});
    ASSERT_TRUE(vlfWritePeriodicityLevelChunk(file.get(), level.get(), 1.0, 16, 100.0));
    vlfClose(file.release());

    FilePtr in(vlfOpen(path.c_str(), "r"));
    ASSERT_TRUE(vlfLoadHeader(in.get(), nullptr));
    VectorPtr back(xvlfLoadPeriodicityLevel(in.get(), nullptr, nullptr, nullptr));
    ASSERT_NE(back, nullptr);
    // 0.3349 gives 33.49, short of a half, and goes down to 33. The other inputs are exact binary
    // fractions, so their products lie exactly on a half. The factor 0.01 is the reciprocal of the
    // weight.
    const Values expected = {13 * 0.01, -12 * 0.01, 33 * 0.01, -37 * 0.01};
    for (size_t i = 0; i < expected.size(); i++) EXPECT_DOUBLE_EQ(back->data[i], expected[i]) << i;
}

TEST(VlfValues, MatrixChunksDeriveTheirFftLength)
{
    ScratchDir dir;
    const std::string path = dir / "fftl.vlf";
    FilePtr file = openForWriting(path);
    vlfWriteHeader(file.get(), 16000);
    // The derived length is the smallest power of two, at least 2, that holds 2 × (columns - 1).
    // For 513 columns that is exactly 1024; 514 need 1026 and so move up to 2048, and a single
    // column gives the minimum of 2.
    const std::vector<std::pair<long, long>> columnsToFftl = {{1, 2}, {2, 2}, {3, 4}, {5, 8}, {513, 1024}, {514, 2048}};
    for (const auto &[cols, fftl] : columnsToFftl) {
        const auto m = makeMatrix(1, cols, [](long, long j) { return static_cast<double>(j); });
        // The 0 after the shift is the FFT length and asks the writer to derive it from the
        // columns.
        ASSERT_TRUE(dmWriteCustomChunk(file.get(), "SPEC", 1.0, 0, 64, 1.0, m.get()));
    }
    // A given FFT length is kept; the aperiodicity writer names 513 columns "AP  ".
    const auto ap = makeMatrix(2, 513, [](long, long) { return -1.0; });
    ASSERT_TRUE(vlfWriteAperiodicityChunk(file.get(), ap.get(), 0, 0, 0));
    const auto m = makeMatrix(1, 3, [](long, long) { return 0.0; });
    ASSERT_TRUE(dmWriteCustomChunk(file.get(), "XTRA", 1.0, 777, 64, 1.0, m.get()));
    vlfClose(file.release());

    FilePtr in(vlfOpen(path.c_str(), "r"));
    ASSERT_TRUE(vlfLoadHeader(in.get(), nullptr));
    long fftl = 0;
    for (const auto &[cols, expected] : columnsToFftl) {
        MatrixPtr back(xdmReadCustomData(in.get(), nullptr, &fftl, nullptr, nullptr));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->col, cols);
        EXPECT_EQ(fftl, expected) << cols << " columns";
    }
    char id[5];
    ASSERT_TRUE(vlfLoadChunkInfo(in.get(), id, nullptr));
    EXPECT_STREQ(id, "AP  ");
    MatrixPtr back(xvlfLoadAperiodicity(in.get(), nullptr, &fftl, nullptr, nullptr));
    EXPECT_EQ(fftl, 1024);
    // No chunk head is asked for here, and the id \"XTRA\" does not matter to the generic reader.
    // The 777 is no power of two, so it can have come from the file alone.
    back.reset(xdmReadCustomData(in.get(), nullptr, &fftl, nullptr, nullptr));
    EXPECT_EQ(fftl, 777);
}

TEST(VlfValues, CandidateChunkShapeAndGenericArrayReader)
{
    ScratchDir dir;
    const std::string path = dir / "cand.vlf";
    FilePtr file = openForWriting(path);
    vlfWriteHeader(file.get(), 16000);
    Candidates candidates(10, {Values(5, 100.0), Values(5, 0.5), Values(5, -10.0)});
    ASSERT_TRUE(vlfWriteF0CandidatesChunk(file.get(), candidates.data(), 10, 1.0, 0, 0));
    vlfClose(file.release());

    FilePtr in(vlfOpen(path.c_str(), "r"));
    ASSERT_TRUE(vlfLoadHeader(in.get(), nullptr));
    long size = 0;
    ASSERT_TRUE(vlfLoadChunkInfo(in.get(), nullptr, &size));
    // Ten frames of three vectors with five values each are 150 doubles, or 1200 bytes, after the
    // 30 bytes of the data header.
    EXPECT_EQ(size, 30 + 1200);
    long frames = 0, fftl = 0, order = 0;
    int bits = 0;
    double **rows = xvlfReadCustomData(in.get(), nullptr, &frames, &fftl, &order, &bits, nullptr);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(frames, 10);
    // The FFT length field of a candidate chunk holds the candidates per frame, and the order is
    // the full row of 3 × 5 values. In a row the first vector takes columns 0 to 4, the second 5
    // to 9 and the third 10 to 14.
    EXPECT_EQ(fftl, 5);
    EXPECT_EQ(order, 15);
    EXPECT_EQ(bits, 64);
    EXPECT_EQ(rows[9][0], 100.0);
    EXPECT_EQ(rows[9][5], 0.5);
    EXPECT_EQ(rows[9][14], -10.0);
    // The rows were allocated one by one for the caller, so the free needs the number of frames.
    xqvDMatFree(rows, static_cast<int>(frames));
}

TEST(VlfValues, CandidateWriterPadsShortScoreAndPowerVectors)
{
    ScratchDir dir;
    const std::string path = dir / "pad.vlf";
    // Frame 0 found five peaks; frame 1 only two, and frame 2 lost its power
    // vector.
    Candidates candidates(3, {{100, 200, 300, 400, 500}, {0.9, 0.8, 0.7, 0.6, 0.5}, {1, 2, 3, 4, 5}});
    // The old vector is freed before its slot is overwritten, as nothing else would point to it
    // afterwards. release() gives the new one up to the candidate set.
    xdvfree(candidates[1]->vector[1]);
    candidates[1]->vector[1] = makeVector({0.4, 0.3}).release();
    xdvfree(candidates[2]->vector[2]);
    // The slot must be cleared after the free, or the writer would read through a dangling
    // pointer; null is what marks the vector as missing.
    candidates[2]->vector[2] = nullptr;
    FilePtr file = openForWriting(path);
    vlfWriteHeader(file.get(), 16000);
    ASSERT_TRUE(vlfWriteF0CandidatesChunk(file.get(), candidates.data(), 3, 1.0, 64, 1.0));
    vlfClose(file.release());

    FilePtr in(vlfOpen(path.c_str(), "r"));
    ASSERT_TRUE(vlfLoadHeader(in.get(), nullptr));
    long frames = 0;
    Candidates back(xvlfLoadF0Candidates(in.get(), &frames, nullptr, nullptr, nullptr), 3);
    // The two scores keep their places and zeros fill the row up to five, the length of that
    // frame's first vector. The missing power vector comes back as five zeros and not as null.
    EXPECT_EQ(valuesOf(back[1]->vector[1]), (Values{0.4, 0.3, 0, 0, 0}));
    EXPECT_EQ(valuesOf(back[2]->vector[2]), Values(5, 0.0));
    EXPECT_EQ(valuesOf(back[2]->vector[0]), (Values{100, 200, 300, 400, 500}));
}

TEST(VlfChunks, UnknownChunkBetweenKnownOnesIsSkipped)
{
    ScratchDir dir;
    const std::string path = dir / "skip.vlf";
    FilePtr file = openForWriting(path, true);
    vlfWriteHeader(file.get(), 16000);
    const auto f0 = makeVector({100, 110});
    const auto extra = makeVector({1, 2, 3, 4, 5, 6, 7});
    const auto spec = makeMatrix(2, 3, [](long i, long j) { return static_cast<double>(i + j); });
    vlfWriteF0Chunk(file.get(), f0.get(), 1.0, 64, 1.0);
    // Seven values at 32 bits take 28 bytes, so this chunk spans 8 + 30 + 28 = 66 bytes. \"SPEC\"
    // loads below only if the reader moves on by exactly that much, with the size read in
    // big-endian order.
    ASSERT_TRUE(dvWriteCustomChunk(file.get(), "XTRA", 1.0, 0, 32, 1.0, extra.get()));
    vlfWriteSpecgramChunk(file.get(), spec.get(), 1.0, 64, 1.0);
    vlfClose(file.release());

    const ReadOutcome outcome = readAll(path);
    EXPECT_TRUE(outcome.header);
    EXPECT_EQ(outcome.loaded, (std::vector<std::string>{"F0  ", "XTRA", "SPEC"}));
    EXPECT_TRUE(outcome.refused.empty());
}

TEST(VlfWriters, RefuseWhatNoReaderCouldUse)
{
    ScratchDir dir;
    const std::string path = dir / "refuse.vlf";
    FilePtr file = openForWriting(path);
    vlfWriteHeader(file.get(), 16000);
    const auto good = makeVector({1, 2});
    const auto empty = makeVector({});
    MatrixPtr noRows(xdmalloc(0, 3));
    const auto m = makeMatrix(2, 2, [](long, long) { return 1.0; });
    Candidates candidates(2, {{100, 200}});
    Candidates noCandidates(2, {{}});

    EXPECT_FALSE(vlfWriteF0Chunk(file.get(), nullptr, 1, 64, 1));
    EXPECT_FALSE(vlfWriteF0Chunk(file.get(), empty.get(), 1, 64, 1));
    EXPECT_FALSE(vlfWriteSpecgramChunk(file.get(), noRows.get(), 1, 64, 1));
    EXPECT_FALSE(vlfWriteAperiodicityChunk(file.get(), nullptr, 1, 64, 1));
    EXPECT_FALSE(vlfWriteF0CandidatesChunk(file.get(), nullptr, 2, 1, 64, 1));
    EXPECT_FALSE(vlfWriteF0CandidatesChunk(file.get(), candidates.data(), 0, 1, 64, 1));
    EXPECT_FALSE(vlfWriteF0CandidatesChunk(file.get(), noCandidates.data(), 2, 1, 64, 1));
    // Depths whose size fields would not match their stored width.
    for (const int bits : {8, 15, 40, 63, 72, -16}) {
        EXPECT_FALSE(vlfWriteF0Chunk(file.get(), good.get(), 1, bits, 1)) << bits;
        EXPECT_FALSE(vlfWriteSpecgramChunk(file.get(), m.get(), 1, bits, 1)) << bits;
    }
    // The generic writers store what they are given, but never a weight a
    // reader cannot divide out.
    EXPECT_FALSE(dvWriteCustomChunk(file.get(), "XTRA", 1, 0, 64, 0.0, good.get()));
    EXPECT_FALSE(dmWriteCustomChunk(file.get(), "XTRA", 1, 0, 64, NAN, m.get()));
    // A refused chunk spoils the file: the close leaves none.
    EXPECT_FALSE(vlfClose(file.release()));
    EXPECT_FALSE(std::filesystem::exists(path));

    // The same path can be written again after the failed close, and the new file holds nothing
    // but its header.
    FilePtr header = openForWriting(path);
    EXPECT_TRUE(vlfWriteHeader(header.get(), 16000));
    EXPECT_TRUE(vlfClose(header.release()));
    EXPECT_EQ(readBytes(path).size(), 18u);
    FilePtr reader(vlfOpen(path.c_str(), "r"));
    EXPECT_FALSE(vlfWriteHeader(reader.get(), 16000));
    EXPECT_FALSE(vlfWriteF0Chunk(reader.get(), good.get(), 1, 64, 1));
    FilePtr writer = openForWriting(dir / "fs.vlf");
    // The frequency is stored rounded in a signed 32-bit field and must be positive there: 0.4
    // rounds to 0, and 3e9 exceeds the limit of 2147483647.
    for (const double fs : {0.0, -8000.0, 0.4, 3e9, double(NAN)}) EXPECT_FALSE(vlfWriteHeader(writer.get(), fs)) << fs;
}

TEST(VlfWriters, FailedWritesAreReported)
{
    // Every write to /dev/full fails once the stream's buffer is flushed.
    FilePtr file(vlfOpen("/dev/full", "w"));
    ASSERT_NE(file, nullptr);
    vlfWriteHeader(file.get(), 16000);
    // 800000 bytes are far more than a stream buffers, so the failure shows during the chunk write
    // itself.
    const auto big = makeVector(Values(100000, 1.0));
    EXPECT_FALSE(vlfWriteF0Chunk(file.get(), big.get(), 1, 64, 1));
    FilePtr small(vlfOpen("/dev/full", "w"));
    // The 18 bytes of the header still fit into the buffer, so this write succeeds. The error
    // appears when the close flushes them, which is why the result of vlfClose has to be checked.
    EXPECT_TRUE(vlfWriteHeader(small.get(), 16000));
    EXPECT_FALSE(vlfClose(small.release()));
}

TEST(VlfObject, MissingFileObjectAndArguments)
{
    EXPECT_EQ(vlfOpen(nullptr, "r"), nullptr);
    EXPECT_EQ(vlfOpen("", "r"), nullptr);
    EXPECT_EQ(vlfOpen("x.vlf", "a"), nullptr);
    EXPECT_EQ(vlfOpen("/nonexistent/dir/x.vlf", "r"), nullptr);
    EXPECT_FALSE(vlfClose(nullptr));
    EXPECT_FALSE(vlfLoadHeader(nullptr, nullptr));
    EXPECT_FALSE(vlfLoadChunkInfo(nullptr, nullptr, nullptr));
    EXPECT_FALSE(vlfSkipChunk(nullptr, 0));
    EXPECT_FALSE(vlfSetChunkList(nullptr, "F0  "));
    EXPECT_EQ(vlfGetNextFile(nullptr), nullptr);
    EXPECT_EQ(xvlfLoadF0(nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(xvlfLoadSpecgram(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(xvlfLoadF0Candidates(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);

    ScratchDir dir;
    FilePtr file = openForWriting(dir / "strings.vlf");
    EXPECT_TRUE(vlfSetChunkList(file.get(), "F0  "));
    // The two setters treat null differently: a null chunk list clears the stored one and
    // succeeds, whereas a null next file is refused and the name set before stays.
    EXPECT_TRUE(vlfSetChunkList(file.get(), nullptr));
    EXPECT_EQ(vlfGetChunkList(file.get()), nullptr);
    EXPECT_TRUE(vlfSetNextFile(file.get(), "b.vlf"));
    EXPECT_STREQ(vlfGetNextFile(file.get()), "b.vlf");
    EXPECT_FALSE(vlfSetNextFile(file.get(), nullptr));
    EXPECT_STREQ(vlfGetNextFile(file.get()), "b.vlf");
}

} // namespace
