/*
 * Tests the linked-in WAV reader and writer through the host's plug-in calls. Most tests build a
 * file from bytes, open it, and compare the reported format, the samples as doubles and the
 * printed messages with what the bytes call for; others write a file and read it back or compare
 * its bytes. The fixture holds the scratch folder and the last open's result code, while messages
 * gather in a global string. The last test exchanges files with sox and is skipped where sox is
 * not installed.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/base_test_util.h"
#include "base/qvFile.h"
#include "base/qvPlugin.h"
#include "wavBytes.h"

using namespace wav_bytes;

namespace {

// Global because the print hook is a plain function pointer and cannot carry a fixture along.
// Tests that open several files clear it between cases where the exact text matters.
std::string messages;

void collect(const char *text)
{
    messages += text;
}

// The WAV plug-ins are linked in: nothing is set up but a quiet search path
// and a place for the plug-ins' messages.
class Wav : public testing::Test {
  protected:
    void SetUp() override
    {
        messages.clear();
        qvSetPrintFunc(collect);
        // The scratch folder holds only what a test writes there, so the plug-ins that answer are
        // the linked-in ones.
        qvSetPluginSearchPath(dir.path().c_str());
    }
    void TearDown() override
    {
        // Both settings belong to the process, not to the fixture, and would otherwise carry over
        // into the next test.
        qvSetPrintFunc(nullptr);
        qvSetPluginSearchPath(nullptr);
    }

    // Opens a file for reading by asking the plug-ins, or through input_wav.
    qvPlugin openRead(const std::string &path, qvWaveInfo *info, const char *plugin = nullptr,
                      qvSongInfo *song = nullptr)
    {
        // Fresh info on each open, so values checked afterwards come from this file and not from
        // an earlier one.
        qvInitWaveInfo(info);
        return qvOpenFilePlugin(plugin, path.c_str(), "r", 0, info, song, nullptr, nullptr, &code);
    }

    // All samples of an open file as doubles (full scale 1).
    static std::vector<double> readAll(qvPlugin plugin)
    {
        std::vector<double> values;
        double block[1000];
        // Counts are single samples over all channels, not frames. The loop ends on 0 at the end
        // of the data, and on a negative result as well.
        for (int n; (n = qvReadPluginDouble(plugin, block, 1000)) > 0;) values.insert(values.end(), block, block + n);
        return values;
    }

    // No plug-in is named, so the host chooses one for the path; the tests use this to show that
    // another suffix finds none.
    qvPlugin openWrite(const std::string &path, int samp_bit, int channels, double rate, qvSongInfo *song = nullptr)
    {
        qvWaveInfo info;
        qvInitWaveInfo(&info);
        info.samp_bit = samp_bit;
        info.num_channel = channels;
        info.samp_rate = rate;
        return qvOpenFilePlugin(nullptr, path.c_str(), "w", 0, &info, song, nullptr, nullptr, &code);
    }

    ScratchDir dir;
    // Starts at a value that is neither the 1 of a successful open nor the 0 of a failed one, so
    // an open that leaves it unset is noticed.
    int code = 99;
};

// One sample format with the same content twice: as raw bytes and as the doubles they must read
// as. bits and sampBit differ for 32-bit floats, which the host calls 33 to tell them from 32-bit
// integers.
struct Format {
    const char *name;
    uint16_t code;
    int bits;     // on file
    int sampBit;  // as the host sees it
    int channels;
    std::string data;
    std::vector<double> values; // full scale 1
};

// Each list has six samples, which divide evenly into frames of 1, 2, 3 or 6 channels. The integer
// lists include zero, the smallest steps around it and both ends of the range.
std::vector<Format> formats()
{
    const std::vector<int16_t> s16{0, 1, -1, 32767, -32768, 12345};
    const std::vector<int32_t> s24{0, 1, -1, 8388607, -8388608, -1234567};
    const std::vector<int32_t> s32{0, 1, -1, 2147483647, -2147483647 - 1, 123456789};
    const std::vector<float> f32{0.0f, 0.5f, -1.0f, 1.0f, 0.123456789f, -0.75f};
    const std::vector<double> f64{0.0, 0.1, -1.0, 1.0, -0.333333333333, 1e-300};
    // Dividing by a power of two is exact in a double for these integers, so the tests can compare
    // with == and need no tolerance. For example, 32767 becomes 32767 / 32768, just below 1, while
    // -32768 becomes exactly -1.
    auto scaled = [](const auto &ints, double scale) {
        std::vector<double> values;
        for (auto v : ints) values.push_back(v / scale);
        return values;
    };
    // 8-bit samples are unsigned, 128 is zero.
    const std::vector<int> u8{128, 129, 127, 255, 0, 192};
    std::string u8data;
    for (int v : u8) u8data += static_cast<char>(v);
    std::vector<int> s8;
    // Moves the zero point from 128 to 0 before scaling: 192 becomes 64, and 64 / 128 is 0.5.
    for (int v : u8) s8.push_back(v - 128);
    return {
        {"8-bit mono", pcm, 8, 8, 1, u8data, scaled(s8, 128.0)},
        {"16-bit mono", pcm, 16, 16, 1, samples(s16), scaled(s16, 32768.0)},
        {"16-bit stereo", pcm, 16, 16, 2, samples(s16), scaled(s16, 32768.0)},
        {"16-bit, 3 channels", pcm, 16, 16, 3, samples(s16), scaled(s16, 32768.0)},
        {"24-bit stereo", pcm, 24, 24, 2, samples(s24, 3), scaled(s24, 8388608.0)},
        {"32-bit mono", pcm, 32, 32, 1, samples(s32), scaled(s32, 2147483648.0)},
        {"32-bit float stereo", ieeeFloat, 32, 33, 2, samples(f32), std::vector<double>(f32.begin(), f32.end())},
        {"64-bit float mono", ieeeFloat, 64, 64, 1, samples(f64), f64},
        {"64-bit float, 6 channels", ieeeFloat, 64, 64, 6, samples(f64), f64},
    };
}

// A file as the writer makes it: format, fact for floats, data.
std::string canonical(const Format &f, uint32_t rate)
{
    // The expected bytes depend on this choice: more than two channels take the extensible header,
    // while mono and stereo keep the plain one.
    const bool extensible = f.channels > 2;
    std::string chunks = chunk("fmt ", fmtBody(f.code, f.channels, rate, f.bits, extensible));
    // Frames, not samples: six 32-bit floats in stereo are 24 bytes, and at 8 bytes a frame that
    // makes 3.
    const size_t frames = f.data.size() / static_cast<size_t>(f.channels * f.bits / 8);
    if (f.code == ieeeFloat) chunks += chunk("fact", le32(static_cast<uint32_t>(frames)));
    return riff(chunks + chunk("data", f.data));
}

} // namespace

TEST_F(Wav, BothPluginsAreListedWhenTheProgramStarts)
{
    EXPECT_NE(qvSearchPluginRec("input_wav", QV_TRUE), nullptr);
    EXPECT_NE(qvSearchPluginRec("output_wav", QV_TRUE), nullptr);
    // Given one plug-in's name, the lookup answers with its counterpart, so a program that reads a
    // format can find the writer for it and the other way round.
    EXPECT_EQ(take(xqvFindRelatedPluginFile("input_wav")), "output_wav");
    EXPECT_EQ(take(xqvFindRelatedPluginFile("output_wav")), "input_wav");
}

TEST_F(Wav, EveryFormatReadsBackAndWritesBitExactly)
{
    for (const Format &f : formats()) {
        SCOPED_TRACE(f.name);
        const std::string original = dir / "original.wav";
        const std::string copy = dir / "copy.wav";
        save(original, canonical(f, 22050));

        qvWaveInfo info;
        qvPlugin in = openRead(original, &info);
        ASSERT_NE(in, nullptr) << messages;
        EXPECT_EQ(code, 1);
        EXPECT_STREQ(info.file_type, "wav");
        EXPECT_STREQ(info.file_filter, "*.wav");
        EXPECT_EQ(info.samp_bit, f.sampBit);
        EXPECT_EQ(info.num_channel, f.channels);
        EXPECT_EQ(info.samp_rate, 22050.0);
        // The length is in frames: six samples in 3 channels give 2.
        EXPECT_EQ(info.length, static_cast<int64_t>(f.values.size()) / f.channels);
        const std::vector<double> values = readAll(in);
        EXPECT_EQ(values, f.values);
        EXPECT_EQ(qvCloseFilePlugin(in), QV_TRUE);

        qvPlugin out = openWrite(copy, f.sampBit, f.channels, 22050.0);
        ASSERT_NE(out, nullptr) << messages;
        EXPECT_EQ(qvWritePluginDouble(out, values.data(), static_cast<int>(values.size())),
                  static_cast<int>(values.size()));
        EXPECT_EQ(qvCloseFilePlugin(out), QV_TRUE);
        // Compares whole files, so header fields, chunk order and sizes must match canonical() as
        // well as the samples. A change to the writer's layout has to be made there too.
        EXPECT_EQ(load(copy), load(original));
    }
    // Checked once after the loop: not one of the formats may cause a warning, in reading or in
    // writing.
    EXPECT_EQ(messages, "");
}

TEST_F(Wav, OtherLayoutsThatReadersMeet)
{
    // 8-bit unsigned samples; the extensible form for stereo, with fewer
    // valid bits than the container; unknown and odd-sized chunks before and
    // after the data.
    struct Case {
        const char *name;
        std::string file;
        int sampBit;
        std::vector<double> values;
    };
    const std::string s16 = samples(std::vector<int16_t>{-16384, 16384});
    // Strings with zero bytes are given a length, or they would end at the first zero. The 8-bit
    // bytes 80 00 FF C0 are 128, 0, 255 and 192, hence 0, -1, 127/128 and 0.5. The 24-bit 00 00 80
    // is -8388608, hence -1: the scale follows the container, not the 20 valid bits. In the last
    // case a stereo frame takes 4 bytes, so the 2 bytes left over are dropped.
    const Case cases[] = {
        {"8-bit", riff(chunk("fmt ", fmtBody(pcm, 1, 8000, 8)) + chunk("data", std::string("\x80\x00\xFF\xC0", 4))),
         8, {0.0, -1.0, 127.0 / 128, 0.5}},
        {"extensible 20 in 24",
         riff(chunk("fmt ", fmtBody(pcm, 2, 8000, 24, true, 20)) + chunk("data", std::string("\x00\x00\x80\x00\x00\x40", 6))),
         24, {-1.0, 0.5}},
        {"extra chunks",
         riff(chunk("junk", "abc") + chunk("fmt ", fmtBody(pcm, 1, 8000, 16)) + chunk("bext", std::string(7, 'x')) +
              chunk("data", s16) + chunk("LIST", "INFO") + chunk("zzzz", "1")),
         16, {-0.5, 0.5}},
        {"data before format", riff(chunk("data", s16) + chunk("fmt ", fmtBody(pcm, 1, 8000, 16))), 16, {-0.5, 0.5}},
        {"trailing partial frame", riff(chunk("fmt ", fmtBody(pcm, 2, 8000, 16)) + chunk("data", s16 + "\x01\x02")),
         16, {-0.5, 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "other.wav";
        save(path, c.file);
        qvWaveInfo info;
        qvPlugin in = openRead(path, &info);
        ASSERT_NE(in, nullptr) << messages;
        EXPECT_EQ(info.samp_bit, c.sampBit);
        EXPECT_EQ(readAll(in), c.values);
        qvCloseFilePlugin(in);
    }
}

TEST_F(Wav, ACutShortFileIsReadToItsEnd)
{
    std::vector<int16_t> s(1000);
    // Each sample holds its own index, so the last value read shows exactly where reading stopped.
    for (size_t i = 0; i < s.size(); i++) s[i] = static_cast<int16_t>(i);
    const std::string whole = riff(chunk("fmt ", fmtBody(pcm, 2, 8000, 16)) + chunk("data", samples(s)));
    struct Case {
        const char *name;
        std::string file;
        size_t samples;
    };
    std::string placeholder = whole;
    // The offsets hold for this layout only: 12 bytes of RIFF header and 24 of format chunk put
    // the data chunk at 36 and its size at 40.
    placeholder.replace(40, 4, le32(0xFFFFFFFF)); // the data size
    placeholder.replace(4, 4, le32(0xFFFFFFFF));  // the RIFF size
    // The whole file is 44 + 2000 = 2044 bytes. Cutting 101 leaves 1899 bytes of data, which is
    // 474 full frames of 4 bytes, or 948 samples; the 3 bytes beyond them are not read.
    const Case cases[] = {
        {"cut in a frame", whole.substr(0, whole.size() - 101), 948},
        {"placeholder sizes", placeholder, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const std::string path = dir / "short.wav";
        save(path, c.file);
        qvWaveInfo info;
        qvPlugin in = openRead(path, &info);
        ASSERT_NE(in, nullptr);
        EXPECT_NE(messages.find("warning: input_wav: " + path + ": the data chunk runs past the end of the file"),
                  std::string::npos)
            << messages;
        EXPECT_EQ(info.length, static_cast<int64_t>(c.samples / 2));
        const std::vector<double> values = readAll(in);
        ASSERT_EQ(values.size(), c.samples);
        EXPECT_EQ(values.back(), static_cast<double>(c.samples - 1) / 32768.0);
        qvCloseFilePlugin(in);
    }
}

TEST_F(Wav, MalformedFilesAreRefusedCleanly)
{
    const std::string data = chunk("data", samples(std::vector<int16_t>{1, 2}));
    const std::string fmt = chunk("fmt ", fmtBody(pcm, 1, 8000, 16));
    std::string badGuid = fmtBody(pcm, 2, 8000, 16, true);
    // Byte 30 lies in the fixed tail that follows the sample code at 24, so the code still reads
    // as PCM and only the tail is wrong.
    badGuid[30] = 'X';
    std::string shortExtension = fmtBody(pcm, 2, 8000, 16, true);
    // Offset 16 holds the size of the extension. It now claims 4 bytes instead of 22, although the
    // bytes themselves are still there.
    shortExtension.replace(16, 2, le16(4));
    std::string wideValid = fmtBody(pcm, 2, 8000, 16, true, 24);
    std::string badBlock = fmtBody(pcm, 2, 8000, 16);
    // Offset 12 is the block size. Two channels of 16 bits need 4 bytes a frame, and the field now
    // says 2.
    badBlock.replace(12, 2, le16(2));
    struct Case {
        std::string file;
        std::string reason;
        std::string name = "bad.wav";
    };
    // The conversion a refusal names is of the file itself, into a copy
    // beside it, each name one shell word.
    const auto convert = [&](const std::string &samples, const std::string &from, const std::string &to) {
        return samples + " are not read; convert them to PCM first, as with sox " + from + " -e signed-integer " + to;
    };
    const std::string bad = dir / "bad.wav", badCopy = dir / "bad-pcm.wav";
    // Names with a space, a quote or a dollar sign must come out in single quotes, with a quote
    // inside written as '\''. Plain paths are expected bare.
    const auto inQuotes = [](const std::string &word) { return std::string("'").append(word).append("'"); };
    // Each file carries one fault, and the reason beside it must be the one reported. Where the
    // header is extensible, the format named is the code inside the extension, as with mu-law 7. A
    // file ending in "dat" has too few bytes left for a chunk header, so it counts as having no
    // data chunk.
    const Case cases[] = {
        {"", "not a RIFF/WAVE file"},
        {"RIFF\x04\0\0\0WAVX", "not a RIFF/WAVE file"},
        {std::string("RIFX", 4) + le32(4) + "WAVE", "not a RIFF/WAVE file"},
        {riff(data), "no format chunk"},
        {riff(fmt), "no data chunk"},
        {riff(chunk("fmt ", fmtBody(pcm, 1, 8000, 16).substr(0, 14)) + data), "format chunk too short"},
        {riff(chunk("fmt ", fmtBody(pcm, 0, 8000, 16)) + data), "no channels"},
        {riff(chunk("fmt ", fmtBody(pcm, 1, 0, 16)) + data), "sampling rate of 0"},
        // Compressed samples are named with the conversion that reads them.
        {riff(chunk("fmt ", fmtBody(2, 1, 8000, 4)) + data), convert("ADPCM samples (format 2)", bad, badCopy)},
        {riff(chunk("fmt ", fmtBody(0x11, 1, 8000, 4)) + data), convert("ADPCM samples (format 17)", bad, badCopy)},
        {riff(chunk("fmt ", fmtBody(6, 1, 8000, 8)) + data), convert("A-law samples (format 6)", bad, badCopy)},
        {riff(chunk("fmt ", fmtBody(7, 2, 8000, 8, true)) + data), convert("mu-law samples (format 7)", bad, badCopy)},
        {riff(chunk("fmt ", fmtBody(6, 1, 8000, 8)) + data),
         convert("A-law samples (format 6)", dir / "voice.take2.WAV", dir / "voice.take2-pcm.wav"), "voice.take2.WAV"},
        {riff(chunk("fmt ", fmtBody(6, 1, 8000, 8)) + data),
         convert("A-law samples (format 6)", inQuotes(dir / "it'\\''s $1.wav"), inQuotes(dir / "it'\\''s $1-pcm.wav")),
         "it's $1.wav"},
        {riff(chunk("fmt ", fmtBody(7, 1, 8000, 8)) + data),
         convert("mu-law samples (format 7)", dir / "noext", dir / "noext-pcm.wav"), "noext"},
        {riff(chunk("fmt ", fmtBody(pcm, 1, 8000, 12)) + data), "unsupported format 1 with 12 bits"},
        {riff(chunk("fmt ", fmtBody(ieeeFloat, 1, 8000, 16)) + data), "unsupported format 3 with 16 bits"},
        {riff(chunk("fmt ", badBlock) + data), "block size 2 does not hold 2 samples of 16 bits"},
        {riff(chunk("fmt ", badGuid) + data), "unsupported extensible format"},
        {riff(chunk("fmt ", wideValid) + data), "unsupported extensible format"},
        {riff(chunk("fmt ", shortExtension) + data), "extensible format chunk too short"},
        // A chunk that claims more than the file holds hides what follows.
        {riff("LIST" + le32(0x7FFFFFFF) + fmt + data), "no format chunk"},
        {riff(fmt + "dat"), "no data chunk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        messages.clear();
        const std::string path = dir / c.name;
        save(path, c.file);
        qvWaveInfo info;
        // Naming input_wav skips the automatic choice, so the refusal and its message come from
        // the reader itself.
        EXPECT_EQ(openRead(path, &info, "input_wav"), nullptr);
        EXPECT_EQ(code, 0);
        // Equality rather than a search: a refusal prints one line, with nothing before or after
        // it.
        EXPECT_EQ(messages, "input_wav: " + path + ": " + c.reason + "\n");
    }
    // A file that is not a WAV file is claimed by no plug-in.
    save(dir / "bad.wav", "not audio at all");
    qvWaveInfo info;
    EXPECT_EQ(openRead(dir / "bad.wav", &info), nullptr);
    // The codes tell two failures apart: the file is there but no plug-in takes it, or, below, the
    // file cannot be opened at all and the code is 0.
    EXPECT_EQ(code, QV_AUDIO_NO_SUITABLE_PLUGIN);
    EXPECT_EQ(openRead(dir / "missing.wav", &info), nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(openRead(dir.path(), &info, "input_wav"), nullptr);
}

TEST_F(Wav, SongInformationTravelsInListInfo)
{
    qvSongInfo song;
    qvInitSongInfo(&song);
    // The mask says which fields are filled in; a field without its bit is not part of the
    // information, whatever it holds.
    song.info_mask = QV_SONG_TITLE | QV_SONG_ARTIST | QV_SONG_TRACK | QV_SONG_COMMENT | QV_SONG_SOFTWARE;
    strcpy(song.title, "Ode");
    strcpy(song.artist, "Someone Else");
    strcpy(song.comment, "odd length");
    strcpy(song.software, "velmorin");
    song.track = 7;
    const std::string path = dir / "song.wav";
    qvPlugin out = openWrite(path, 16, 1, 8000.0, &song);
    ASSERT_NE(out, nullptr);
    const double values[] = {0.25, -0.25, 0.5};
    EXPECT_EQ(qvWritePluginDouble(out, values, 3), 3);
    EXPECT_EQ(qvCloseFilePlugin(out), QV_TRUE);

    qvSongInfo back;
    qvWaveInfo info;
    // back is passed on without being initialised here, so the open itself must set its mask and
    // fields.
    qvPlugin in = openRead(path, &info, nullptr, &back);
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(qvEqSongInfoV2(&song, &back));
    EXPECT_EQ(readAll(in), (std::vector<double>{0.25, -0.25, 0.5}));
    qvCloseFilePlugin(in);
    // The data chunk of 6 bytes is followed by nothing; the file is whole.
    const std::string bytes = load(path);
    // The last 14 bytes are the 8-byte header of the data chunk and its 6 bytes of samples, so the
    // song information has to stand ahead of the data.
    EXPECT_EQ(bytes.substr(bytes.size() - 6 - 8, 4), "data");
}

TEST_F(Wav, WriterRefusesWhatWavCannotHold)
{
    qvWaveInfo info;
    qvInitWaveInfo(&info);
    struct Case {
        int sampBit;
        int channels;
        double rate;
        int code;
    };
    // 12 and 20 bits are not sizes the writer offers. 70000 channels do not fit a 16-bit field,
    // whose limit is 65535, and a rate of 5e9 is beyond the 32-bit limit of 4294967295.
    for (const Case &c : {Case{12, 1, 8000, QV_AUDIO_SAMP_BIT_REFUSED}, Case{20, 1, 8000, QV_AUDIO_SAMP_BIT_REFUSED},
                          Case{16, 70000, 8000, QV_AUDIO_NUM_CHANNEL_REFUSED},
                          Case{16, 1, 0.4, QV_AUDIO_SAMP_RATE_REFUSED}, Case{64, 1, 5e9, QV_AUDIO_SAMP_RATE_REFUSED}}) {
        SCOPED_TRACE(c.sampBit);
        EXPECT_EQ(openWrite(dir / "x.wav", c.sampBit, c.channels, c.rate), nullptr);
        EXPECT_EQ(code, c.code);
    }
    // Rate and channels that fit alone but not together in the byte rate.
    messages.clear();
    // 65535 channels of 8 bytes at 100000 frames a second make 52428000000 bytes a second, far
    // above what 32 bits hold. No single argument is to blame, so the code is 0 and the reason is
    // in the message.
    EXPECT_EQ(openWrite(dir / "x.wav", 64, 65535, 100000.0), nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_NE(messages.find("beyond the WAV format"), std::string::npos);
    // Another suffix is no WAV file to the automatic choice.
    EXPECT_EQ(openWrite(dir / "x.aiff", 16, 1, 8000), nullptr);
    EXPECT_EQ(code, QV_AUDIO_NO_SUITABLE_PLUGIN);
    // The suffix fits this time, so a plug-in is found, and the failure is that the file cannot be
    // created.
    EXPECT_EQ(openWrite("/nonexistent/dir/x.wav", 16, 1, 8000), nullptr);
    EXPECT_EQ(code, 0);
}

namespace {

bool haveSox()
{
    return system("command -v sox >/dev/null 2>&1") == 0;
}

int run(const std::string &command)
{
    // Drops the tool's error output to keep the test log readable; success is judged by the
    // returned status alone, 0 meaning that the command worked.
    return system((command + " 2>/dev/null").c_str());
}

} // namespace

TEST_F(Wav, FilesOfAnIndependentTool)
{
    if (!haveSox()) GTEST_SKIP() << "sox is not installed: the files of an independent tool are not checked";
    std::vector<int16_t> s(2 * 300);
    // Spreads the samples over the whole 16-bit range: index 0 gives -32768 and index 1 gives
    // -24849. As 7919 is odd, the 600 values are all different, so swapped or shifted samples show
    // up.
    for (size_t i = 0; i < s.size(); i++) s[i] = static_cast<int16_t>((i * 7919) % 65536 - 32768);
    save(dir / "in.raw", samples(s));
    struct Case {
        const char *options;
        int sampBit;
    };
    for (const Case &c : {Case{"-e signed -b 16", 16}, Case{"-e signed -b 24", 24}, Case{"-e signed -b 32", 32},
                          Case{"-e floating-point -b 32", 33}, Case{"-e floating-point -b 64", 64}}) {
        SCOPED_TRACE(c.options);
        // sox converts the raw samples; every one of our formats holds them exactly.
        ASSERT_EQ(run("sox -D -t raw -r 16000 -e signed -b 16 -c 2 " + dir / "in.raw" + " " + c.options + " " +
                      dir / "sox.wav"),
                  0);
        qvWaveInfo info;
        qvPlugin in = openRead(dir / "sox.wav", &info);
        ASSERT_NE(in, nullptr) << messages;
        EXPECT_EQ(info.samp_bit, c.sampBit);
        EXPECT_EQ(info.num_channel, 2);
        EXPECT_EQ(info.samp_rate, 16000.0);
        EXPECT_EQ(info.length, 300);
        const std::vector<double> values = readAll(in);
        qvCloseFilePlugin(in);
        ASSERT_EQ(values.size(), s.size());
        // Holds for every target format because widening 16-bit samples keeps their value relative
        // to full scale.
        for (size_t i = 0; i < s.size(); i++) ASSERT_EQ(values[i], s[i] / 32768.0) << i;

        // And sox reads what we write.
        qvPlugin out = openWrite(dir / "ours.wav", c.sampBit, 2, 16000.0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(qvWritePluginDouble(out, values.data(), static_cast<int>(values.size())), 600);
        qvCloseFilePlugin(out);
        // Going back to 16 bits is where sox could add dither noise; -D turns that off, so the
        // bytes can be compared with the samples it started from.
        ASSERT_EQ(run("sox -D " + dir / "ours.wav" + " -t raw -e signed -b 16 " + dir / "back.raw"), 0);
        EXPECT_EQ(load(dir / "back.raw"), samples(s));
    }
}
