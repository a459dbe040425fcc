/*
 * Sends ramps and single samples through the audio writer and reader, with two fake plug-ins
 * standing in for real file formats. The plug-ins keep their state in static settings, which the
 * fixture renews before each test because the registrations and settings outlive a single test.
 * Written bytes stay in the output plug-in's settings until writtenBecomesReadable hands them to
 * the input plug-in, so a round trip has to write, hand over and then read. A recording callback
 * notes the progress calls and can refuse one of them, which is how the cancel paths are reached.
 */
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "base/qvPlugin.h"
#include "tests/support/base_test_util.h"
#include "tests/support/fakeAudioPlugin.h"
#include "tests/matrix/matrix_test_util.h"

namespace {

using Out = fake_audio::Plugin<0>;
using In = fake_audio::Plugin<1>;
using Trace = std::vector<std::pair<unsigned long, long>>;

// Index 0 is the first call. The default SIZE_MAX is an index no run reaches, so such a recorder
// sees the run to its end.
struct Recorder {
    Trace trace;
    size_t cancelAt = SIZE_MAX;  // the call that answers false
};

// The call is stored before the comparison, so size() - 1 is its own index and a refused call is
// in the trace too. With cancelAt = 2 the third call answers false and the trace holds three
// entries.
qvBool record(qvDVector, unsigned long type, intptr_t count, void *data)
{
    auto *recorder = static_cast<Recorder *>(data);
    recorder->trace.emplace_back(type, static_cast<long>(count));
    return recorder->trace.size() - 1 == recorder->cancelAt ? QV_FALSE : QV_TRUE;
}

// An output and an input plug-in over one file held in memory, both taking
// names ending in ".fk"; the host finds no other plug-in.
class AudioFile : public testing::Test {
  protected:
    // Old registrations go first, so that the two records made here are the ones the test works
    // with. The input plug-in keeps the default type; only the output one has to set it.
    void SetUp() override
    {
        reset();
        qvSetPluginSearchPath(dir_.path().c_str());
        Out::settings = FakeAudioSettings{};
        Out::settings.type = QV_OUTPUT_PLUGIN_TYPE;
        Out::settings.name = "fakeOut";
        Out::registerRecord();
        In::settings = FakeAudioSettings{};
        In::settings.name = "fakeIn";
        In::registerRecord();
    }
    // Google Test runs this before the fixture's members are destroyed, so the search path is
    // replaced while dir_ still exists.
    void TearDown() override
    {
        reset();
        qvSetPluginSearchPath(nullptr);
    }
    static void reset()
    {
        qvFreeAllPluginRecList();
        freePluginFileTypeList(nullptr);
    }
    // What the output plug-in wrote becomes the input plug-in's file.
    void writtenBecomesReadable(int64_t frames, int channels)
    {
        // The length is given in frames, not samples: 20000 samples in two channels are 10000
        // frames. The position goes back to 0 because an earlier read may have moved it. The
        // sampling rate is not carried over, so a test that checks it sets it itself.
        In::settings.file = Out::settings.file;
        In::settings.length = frames;
        In::settings.numChannel = channels;
        In::settings.readPosition = 0;
    }

    ScratchDir dir_;
};

// Runs from -10000 to 9999 and then repeats. Each value is a whole number over 32768, which a
// 16-bit sample holds exactly at weight 1.0, so a round trip can be compared with == instead of a
// tolerance.
qvDVector interleavedRamp(long samples)
{
    qvDVector x = xdvalloc(samples);
    for (long k = 0; k < samples; k++) x->data[k] = double(k % 20000 - 10000) / 32768.0;
    return x;
}

} // namespace

TEST_F(AudioFile, StereoRoundTripWithTheCallbackTrace)
{
    V x(interleavedRamp(20000));
    Recorder writing;
    EXPECT_EQ(dvwriteaudiocb(x, "tone.fk", nullptr, 22050, 16, 2, 1.0, record, &writing), 20000);
    // Counts are running totals in samples over both channels. The data goes out in chunks of
    // 8192, so 20000 samples give 8192, 16384 and a last chunk of 3616, framed by a start call
    // with 0 and an end call with the total.
    EXPECT_EQ(writing.trace, (Trace{{8, 0}, {16, 8192}, {16, 16384}, {16, 20000}, {32, 20000}}));
    // The plug-in is told frames, 20000 / 2, although the writer returned samples.
    EXPECT_EQ(Out::settings.lengthSent, 10000);
    EXPECT_EQ(Out::settings.numChannel, 2);
    EXPECT_EQ(Out::settings.sampRate, 22050);
    EXPECT_EQ(Out::settings.closes, 1);

    writtenBecomesReadable(10000, 2);
    In::settings.sampRate = 22050;
    Recorder reading;
    double rate = 0;
    long bits = 0, channels = 0;
    V y(xdvreadaudiocb("tone.fk", nullptr, &rate, &bits, &channels, 1.0, record, &reading));
    ASSERT_NE(y.p, nullptr);
    // Reading uses the same chunks but its own type values, so one callback can tell the two
    // directions apart.
    EXPECT_EQ(reading.trace, (Trace{{1, 0}, {2, 8192}, {2, 16384}, {2, 20000}, {4, 20000}}));
    EXPECT_EQ(realOf(y), realOf(x));
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(In::settings.closes, 1);

    // Channels count from 0: channel 1 of 2 takes x[1], x[3] and so on up to x[19999].
    V right(xdvextractchannel(y, 1, 2));
    ASSERT_EQ(right->length, 10000);
    EXPECT_EQ(right->data[0], x->data[1]);
    EXPECT_EQ(right->data[9999], x->data[19999]);
    // A channel number beyond the count falls back to channel 0: element 1 is x[2], where 5 modulo
    // 2 would have given x[3].
    V outside(xdvextractchannel(y, 5, 2));
    EXPECT_EQ(outside->data[1], x->data[2]);
    EXPECT_EQ(xdvextractchannel(y, 0, 0), nullptr);
}

TEST_F(AudioFile, WeightSetsFullScale)
{
    // The low byte comes first, so the two bytes are 0x4000. The weight is the value of full
    // scale: 16384 / 32768 * 1.0 is 0.5, and a weight of 32768 gives back the raw integer.
    In::settings.file = {0x00, 0x40};  // one 16-bit sample: 16384
    In::settings.length = 1;
    V half(xdvreadaudio("one.fk", nullptr, nullptr, nullptr, nullptr, 1.0));
    EXPECT_EQ(realOf(half), (Values{0.5}));
    // The first read used up the sample, so the same bytes are read again from the start.
    In::settings.readPosition = 0;
    V raw(xdvreadaudio("one.fk", nullptr, nullptr, nullptr, nullptr, 32768.0));
    EXPECT_EQ(realOf(raw), (Values{16384}));
}

TEST_F(AudioFile, ReadingCancelsAtTheStartOrAfterAChunk)
{
    V x(interleavedRamp(20000));
    ASSERT_EQ(dvwriteaudio(x, "tone.fk", nullptr, 8000, 16, 1, 1.0), 20000);
    // Refusing call 0 stops before data is read and gives an empty vector, not null. Refusing call
    // 2, made after the second chunk, keeps what has been read by then: 2 * 8192 = 16384 samples.
    for (size_t cancelAt : {0u, 2u}) {
        writtenBecomesReadable(20000, 1);
        Recorder reading;
        reading.cancelAt = cancelAt;
        double rate = -1;
        V y(xdvreadaudiocb("tone.fk", nullptr, &rate, nullptr, nullptr, 1.0, record, &reading));
        ASSERT_NE(y.p, nullptr);
        // Nothing follows the refused call, not even the end call.
        EXPECT_EQ(reading.trace.size(), cancelAt + 1);
        EXPECT_EQ(y->length, cancelAt == 0 ? 0 : 16384);
        EXPECT_EQ(rate, -1);  // not stored after a cancel
    }
    // A cancelled read still closes the plug-in, once for each of the two passes.
    EXPECT_EQ(In::settings.closes, 2);
}

TEST_F(AudioFile, WritingCancelsAndWritesWholeFramesOnly)
{
    V x(interleavedRamp(20000));
    Recorder start, chunk;
    start.cancelAt = 0;
    chunk.cancelAt = 1;
    // A cancelled write returns the samples written so far: 0 when the start call is refused, 8192
    // when the first chunk's call is. Neither is the -1 of a failure.
    EXPECT_EQ(dvwriteaudiocb(x, "a.fk", nullptr, 8000, 16, 1, 1.0, record, &start), 0);
    EXPECT_EQ(start.trace, (Trace{{8, 0}}));
    EXPECT_EQ(dvwriteaudiocb(x, "b.fk", nullptr, 8000, 16, 1, 1.0, record, &chunk), 8192);
    EXPECT_EQ(chunk.trace, (Trace{{8, 0}, {16, 8192}}));
    EXPECT_EQ(Out::settings.closes, 2);

    // Five samples of two channels are two whole frames.
    Out::settings.file.clear();
    V odd(makeVector({0.5, -0.5, 0.25, -0.25, 0.125}));
    // The fifth sample has no partner in the second channel and is dropped. The return value
    // counts samples (4), lengthSent counts frames (2), and the file takes 8 bytes.
    EXPECT_EQ(dvwriteaudio(odd, "c.fk", nullptr, 8000, 16, 2, 1.0), 4);
    EXPECT_EQ(Out::settings.lengthSent, 2);
    EXPECT_EQ(Out::settings.file.size(), 4 * sizeof(int16_t));
}

TEST_F(AudioFile, AnEnormousAnnouncedLengthIsReadAsUnknown)
{
    // The header claims 2^40 frames of 2 channels; the file is small.
    const std::string path = dir_ / "big.fk";
    {
        std::ofstream file(path);
        file << std::string(100, 'x');
    }
    // The samples come from this buffer, while the file on disk only gives the path a small real
    // size. The 200 bytes are 100 samples of 0x0101, so the result's length follows the data and
    // not the header.
    In::settings.file = std::vector<unsigned char>(200, 0x01);
    In::settings.length = int64_t(1) << 40;
    In::settings.numChannel = 2;
    V y(xdvreadaudio(path.c_str(), nullptr, nullptr, nullptr, nullptr, 32768.0));
    ASSERT_NE(y.p, nullptr);
    EXPECT_EQ(y->length, 100);
    EXPECT_EQ(y->data[99], 0x0101);
}

TEST_F(AudioFile, MemoryThatCannotBeHadGivesNull)
{
    // A (sparse) file large enough to hold what its header announces, 2^40
    // samples, which no allocation can take: the reader answers null and the
    // process goes on.
    const std::string path = dir_ / "huge.fk";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // The result is kept so that the descriptor is closed before the test may be skipped.
    const bool sized = ftruncate(fd, off_t(1) << 40) == 0;
    close(fd);
    if (!sized) GTEST_SKIP() << "the file system cannot hold a sparse 1 TB file";
    In::settings.file = std::vector<unsigned char>(20, 0x01);
    In::settings.length = int64_t(1) << 40;
    EXPECT_EQ(xdvreadaudio(path.c_str(), nullptr, nullptr, nullptr, nullptr, 1.0), nullptr);
    // The plug-in is closed on this failure path as well.
    EXPECT_EQ(In::settings.closes, 1);
}

TEST_F(AudioFile, WithoutAPluginNothingIsRead)
{
    // The flag is global, so the last line of the test sets it back to 1 for the tests that expect
    // messages.
    qvSetWarningFlag(0);
    EXPECT_EQ(xdvreadaudio("x.none", nullptr, nullptr, nullptr, nullptr, 1.0), nullptr);
    V x(makeVector({0.5}));
    // No plug-in gives -1, which a caller can tell from the 0 of a write cancelled at its start.
    EXPECT_EQ(dvwriteaudio(x, "x.none", nullptr, 8000, 16, 1, 1.0), -1);
    EXPECT_EQ(qvIsSupportedAudioFile("x.none", nullptr), QV_FALSE);
    EXPECT_EQ(qvIsSupportedAudioFile("x.fk", nullptr), QV_TRUE);
    // The named plug-in is tried when none claims the file.
    EXPECT_EQ(qvIsSupportedAudioFile("x.none", "fakeIn"), QV_TRUE);
    In::settings.file = {0x00, 0x40};
    V y(xdvreadaudio("x.none", "fakeIn", nullptr, nullptr, nullptr, 1.0));
    EXPECT_EQ(realOf(y), (Values{0.5}));
    // A file without samples gives nothing.
    In::settings.file.clear();
    // Rewound, so that the missing samples alone account for the null result.
    In::settings.readPosition = 0;
    EXPECT_EQ(xdvreadaudio("x.fk", nullptr, nullptr, nullptr, nullptr, 1.0), nullptr);
    qvSetWarningFlag(1);
}

TEST(AudioChannel, FloatTwinPicksTheSameSamples)
{
    qvFVector x = xfvalloc(6);
    for (long k = 0; k < 6; k++) x->data[k] = float(k);
    qvFVector c = xfvextractchannel(x, 2, 3);
    // Six samples in three channels are two frames, and channel 2 holds elements 2 and 5.
    ASSERT_EQ(c->length, 2);
    EXPECT_EQ(c->data[0], 2.0f);
    EXPECT_EQ(c->data[1], 5.0f);
    xfvfree(c);
    xfvfree(x);
}
