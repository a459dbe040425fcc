// The program's command line and its refusals: a wrong option or input ends
// with status 1 and a message naming it, and leaves no picture behind (an
// existing file of the output's name as it was).
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eval/picture/pictureCommand.h"
#include "matrix/matrix.h"
#include "tests/picture/picture_test_util.h"
#include "tests/support/base_test_util.h"

using velmorinpicture::runPicture;

namespace {

// The status starts at -1, a value no test expects, so an outcome that was never filled in cannot
// pass for success (0) or a refusal (1).
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Calls the command in this process and returns its status with what it printed. The arguments
// start at the first option, with no program name before them, so an empty list means a count of
// 0.
Outcome run(const std::vector<std::string> &args)
{
    // These pointers borrow the characters of args, which therefore has to stay alive and
    // unchanged until runPicture returns.
    std::vector<const char *> argv;
    for (const std::string &arg : args) argv.push_back(arg.c_str());
    // Both captures have to start before the call. Fetching a captured text also ends its capture,
    // which must happen before the next run because googletest allows one capture per stream at a
    // time.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome o;
    o.status = runPicture(static_cast<int>(argv.size()), argv.data());
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// Compared as a whole, line end included. Refused options expect it on the error stream before
// their message, and help expects it alone on the standard output.
const std::string usage = "usage: velmorinpicture [-o out.png] [-w width] [-ht height] <input.wav|input.vlf>\n";

// A small parameter file the program draws.
void writeGoodFile(const std::string &path)
{
    // 100 frames of 257 bins, each frame falling from 1 at bin 0 to 1/257 at bin 256. The F0 track
    // has the same 100 frames, at a constant 200.
    picturetest::writeParameterFile(path, 16000.0, 5.0, Values(100, 200.0), 5.0,
                                    makeMatrix(100, 257, [](long, long j) { return 1.0 / (1.0 + j); }));
}

// Gives bare names without the directory, so a test can state the full contents of a scratch
// directory and notice a leftover file.
std::vector<std::string> filesIn(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order; without the sort, comparing with a fixed list could
    // fail by chance.
    std::sort(names.begin(), names.end());
    return names;
}

// None of the inputs named here is created. Since the whole error text is compared, a complaint
// about a missing file would fail the test, so options have to be judged before the input is
// looked at.
TEST(PictureCommand, WrongOptionsEndWithTheUsageAndStatus1)
{
    // 319 and 8193 lie one step outside the allowed ranges, and 900x checks that a number followed
    // by other characters is refused rather than read as 900. The empty -o value counts as a wrong
    // value, while -o at the end of the line counts as a missing one.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-w", "abc", "in.vlf"}, "wrong value for -w: abc (a width from 320 to 8192)"},
        {{"-w", "900x", "in.vlf"}, "wrong value for -w: 900x (a width from 320 to 8192)"},
        {{"-w", "319", "in.vlf"}, "wrong value for -w: 319 (a width from 320 to 8192)"},
        {{"-ht", "8193", "in.vlf"}, "wrong value for -ht: 8193 (a height from 240 to 8192)"},
        {{"-ht", "-300", "in.vlf"}, "wrong value for -ht: -300 (a height from 240 to 8192)"},
        {{"-o", "", "in.vlf"}, "wrong value for -o: "},
        {{"in.vlf", "-o"}, "missing value for -o"},
        {{"-q", "in.vlf"}, "unknown option: -q"},
        {{"a.vlf", "b.vlf"}, "one input at a time: b.vlf"},
        {{}, "no input named"},
        // -h meant as a height: a script that gives it must not end well
        // without a picture.
        {{"-w", "800", "-h", "600", "-o", "y.png", "in.wav"}, "-h asks for the usage alone; the height is -ht"},
        {{"in.vlf", "-h"}, "-h asks for the usage alone; the height is -ht"},
    };
    for (const auto &c : cases) {
        // The message doubles as the failure label, as it is different enough to tell which
        // arguments were run.
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, 1) << c.message;
        EXPECT_EQ(o.err, usage + "velmorinpicture: " + c.message + "\n");
    }
}

TEST(PictureCommand, HelpPrintsTheUsageLine)
{
    // -h alone asks for help as with the project's other programs; -help
    // does wherever it stands.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-help"}, {"-h"}, {"-w", "400", "-help", "in.vlf"}}) {
        // In the third list in.vlf does not exist and the status is still 0, so help wins over the
        // input named after it.
        const Outcome o = run(args);
        EXPECT_EQ(o.status, 0) << args[0];
        // Requested help goes to the standard output and leaves the error stream empty, the
        // reverse of a refusal.
        EXPECT_EQ(o.out, usage);
        EXPECT_EQ(o.err, "");
    }
}

TEST(PictureCommand, DefaultOutputTakesThePngSuffix)
{
    // Only the last suffix of the file name is replaced: in.v1.vlf keeps its .v1. A dot in a
    // directory name is no suffix, so a.b/in gains .png at its end.
    EXPECT_EQ(velmorinpicture::defaultOutput("dir/in.wav"), "dir/in.png");
    EXPECT_EQ(velmorinpicture::defaultOutput("in.v1.vlf"), "in.v1.png");
    EXPECT_EQ(velmorinpicture::defaultOutput("a.b/in"), "a.b/in.png");
}

// Each case makes one bad input, runs the program over an output that already has contents, and
// checks the reason, the untouched output and the absence of leftovers.
TEST(PictureCommand, BadInputsAreRefusedAndLeaveTheOutputAsItWas)
{
    ScratchDir dir;
    // 2000 samples at the rate.
    const auto waveAt = [](double rate) {
        // The rate is captured by value because waveAt has returned, and its parameter is gone, by
        // the time the case runs this function.
        return [rate](const std::string &p) {
            ASSERT_EQ(dvwriteaudio(makeVector(Values(2000, 0.1)).get(), p.c_str(), "output_wav", rate, 16, 1, 1.0),
                      2000);
        };
    };
    const auto belowF0Analysis = [](const std::string &rate) {
        // The rate is passed as text so that it matches the message exactly: 4000, without
        // decimals.
        return "its sampling frequency, " + rate +
               " Hz, is below the 6000 Hz the default engine's F0 analysis takes (resample it to 6000 Hz or more)";
    };
    // The maker gets the full input path and may create anything there, or nothing for the missing
    // file. The FIFO has no writer, so opening it for plain reading would block the test; it has
    // to be refused by its type.
    const struct {
        const char *name;
        std::function<void(const std::string &)> make;
        std::string message;
    } cases[] = {
        {"missing.wav", [](const std::string &) {}, "no such file"},
        {"folder.wav", [](const std::string &p) { std::filesystem::create_directory(p); }, "not a regular file"},
        {"fifo.wav", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"text.wav",
         [](const std::string &p) {
             writeBytes(p, Bytes{'h', 'e', 'l', 'l', 'o'});
         },
         "cannot read it as audio (a WAV file or a parameter file)"},
        {"slow.wav", waveAt(500.0), "its sampling frequency is outside 1 kHz to 1 MHz"},
        // Within the program's rates, below the default engine's F0
        // analysis: the engine's reason, not its memory.
        {"low.wav", waveAt(4000.0), belowF0Analysis("4000")},
        {"lower.wav", waveAt(2000.0), belowF0Analysis("2000")},
        {"header.vlf",
         [](const std::string &p) {
             // The header alone is written. Calling release gives the pointer up to vlfClose, so
             // the FilePtr does not close the same file a second time.
             FilePtr file(vlfOpen(p.c_str(), "w"));
             vlfWriteHeader(file.get(), 16000.0);
             vlfClose(file.release());
         },
         "not a parameter file, or one without data"},
        {"f0only.vlf",
         [](const std::string &p) {
             FilePtr file(vlfOpen(p.c_str(), "w"));
             vlfWriteHeader(file.get(), 16000.0);
             // A valid F0 track and no spectrogram chunk, so this gets past the check for a file
             // without data and fails on the missing SPEC.
             vlfWriteF0Chunk(file.get(), makeVector(Values(10, 100.0)).get(), 5.0, 64, 1.0);
             vlfClose(file.release());
         },
         "the parameter file holds no spectrogram (\"SPEC\")"},
        {"narrow.vlf",
         [](const std::string &p) {
             // The spectrogram is one bin wide, so it has a DC value but no second bin to spread a
             // frequency axis over.
             picturetest::writeParameterFile(p, 16000.0, 5.0, Values(10, 100.0), 5.0,
                                             makeMatrix(10, 1, [](long, long) { return 1.0; }));
         },
         "chunk \"SPEC\" cannot be read, or has a width the picture cannot use"},
        {"slow.vlf",
         [](const std::string &p) {
             // The chunks have matching frame counts and a width of 9 bins, which leaves the 100
             // Hz rate as the reason for the refusal.
             picturetest::writeParameterFile(p, 100.0, 5.0, Values(10, 100.0), 5.0,
                                             makeMatrix(10, 9, [](long, long) { return 1.0; }));
         },
         "the parameter file's sampling frequency is outside 1 kHz to 1 MHz"},
        {"cut.vlf",
         [](const std::string &p) {
             writeGoodFile(p);
             const Bytes bytes = readBytes(p);
             // Without this check, a file of fewer than 1000 bytes would put the end iterator
             // below before the beginning.
             ASSERT_GT(bytes.size(), 1000u);
             writeBytes(p, Bytes(bytes.begin(), bytes.end() - 1000));
         },
         "chunk \"SPEC\" cannot be read, or has a width the picture cannot use"},
    };
    const std::string output = dir / "out.png";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case, so that damage done in one case cannot affect the next.
        writeBytes(output, Bytes{'o', 'l', 'd'});
        const std::string input = dir / c.name;
        c.make(input);
        const Outcome o = run({"-o", output, input});
        EXPECT_EQ(o.status, 1);
        // Searched for rather than compared whole, since readers may print lines of their own
        // first. The line end in the pattern makes sure the message stops where expected.
        EXPECT_NE(o.err.find("velmorinpicture: " + input + ": " + c.message + "\n"), std::string::npos) << o.err;
        EXPECT_EQ(readBytes(output), (Bytes{'o', 'l', 'd'}));
        // Copes with a plain file, a directory, a FIFO and a path that was never made. With the
        // input gone, any name besides out.png in the listing below was left by the run.
        std::filesystem::remove_all(input);
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.png"});
    }
}

// A file that no audio reader takes is refused with the WAV reader's reason,
// as the tool gives it, before the program's own line.
TEST(PictureCommand, AFileNoReaderTakesIsRefusedWithTheReadersReason)
{
    ScratchDir dir;
    // An empty file with and without a suffix, and a text file: the expected lines are the same,
    // so the name does not change which reason is given.
    const struct {
        const char *name;
        Bytes bytes;
    } cases[] = {{"empty.wav", {}}, {"empty", {}}, {"text.txt", {'h', 'e', 'l', 'l', 'o'}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir / c.name;
        writeBytes(input, c.bytes);
        const Outcome o = run({"-o", dir / "out.png", input});
        EXPECT_EQ(o.status, 1);
        // The full text fixes the order of the three lines: the reader's reason, the general
        // reading error, then the program's own line.
        EXPECT_EQ(o.err, "input_wav: " + input + ": not a RIFF/WAVE file\nCannot read audio file: " + input +
                             "\nvelmorinpicture: " + input +
                             ": cannot read it as audio (a WAV file or a parameter file)\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}

// A WAV file the engine API refuses (no samples, a rate it does not take)
// is refused with the API's line giving the reason, and the program's own
// line after it points there rather than calling the file no audio.
TEST(PictureCommand, AWaveTheEngineRefusesIsRefusedWithTheEnginesReason)
{
    ScratchDir dir;
    const struct {
        long samples;
        double rate;
        std::string why;
    } cases[] = {
        {0, 16000.0, "it holds no samples"},
        {2000, 2e6, "its sampling frequency, 2000000 Hz, is outside 1 Hz to 1 MHz"},
    };
    const std::string input = dir / "refused.wav", output = dir / "out.png";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // For the empty wave the expected return value is 0, the number of samples written, so 0
        // here means success.
        ASSERT_EQ(dvwriteaudio(makeVector(Values(c.samples, 0.1)).get(), input.c_str(), "output_wav", c.rate, 16, 1, 1.0),
                  c.samples);
        const Outcome o = run({"-o", output, input});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "Cannot read audio file: " + input + ": " + c.why + "\nvelmorinpicture: " + input +
                             ": the engine API does not take this audio (the line above says why)\n");
        // Both cases share one output path, and neither may create it; a file made by the first
        // would also be found in the second.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// A wave of any length from one sample on is drawn: one too short to find
// a pitch in gets the engine's line saying so, once, and its picture.
TEST(PictureCommand, ShortWavesAreDrawn)
{
    ScratchDir dir;
    const std::string input = dir / "short.wav", output = dir / "out.png";
    const struct {
        long samples;
        bool tooShort;
    } cases[] = {{1, true}, {160, true}, {800, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.samples);
        // Removes the picture of the previous case, so that readPng below cannot accept an old
        // one.
        std::filesystem::remove(output);
        Values wave(static_cast<size_t>(c.samples));
        // Pulses 133 samples apart at 16000 Hz repeat about 120 times a second. 800 samples hold
        // seven of them (0 to 798), 160 samples hold two, and a single sample is just the first
        // pulse.
        for (long i = 0; i < c.samples; i++) wave[static_cast<size_t>(i)] = (i % 133 == 0 ? 0.5 : 0.0);
        ASSERT_EQ(dvwriteaudio(makeVector(wave).get(), input.c_str(), "output_wav", 16000.0, 16, 1, 1.0), c.samples);
        const Outcome o = run({"-o", output, "-w", "400", "-ht", "300", input});
        EXPECT_EQ(o.status, 0) << o.err;
        const std::string line = "is too short to find a pitch";
        const size_t said = o.err.find(line);
        EXPECT_EQ(said != std::string::npos, c.tooShort) << o.err;
        if (said != std::string::npos) {
            // Searching again from one character past the first match shows that the line is not
            // repeated.
            EXPECT_EQ(o.err.find(line, said + 1), std::string::npos) << o.err;
        }
        const std::optional<picturetest::Png> picture = picturetest::readPng(output);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, 400);
        EXPECT_EQ(picture->height, 300);
    }
}

// The aperiodicity analysis draws random numbers: from one seed, so that
// one wave gives one picture, run after run.
TEST(PictureCommand, OneWaveGivesOnePicture)
{
    ScratchDir dir;
    const std::string input = dir / "noisy.wav";
    Values wave(8000);
    // A sine that rises steadily, from about 255 Hz at the start to about 660 Hz at the end, so
    // the frames differ from one another.
    for (size_t i = 0; i < wave.size(); i++) wave[i] = 0.3 * std::sin(0.1 * static_cast<double>(i) * (1.0 + 1e-4 * i));
    ASSERT_EQ(dvwriteaudio(makeVector(wave).get(), input.c_str(), "output_wav", 16000.0, 16, 1, 1.0), 8000);
    std::vector<Bytes> pictures;
    for (const char *name : {"first.png", "second.png"}) {
        // Both runs share this process, so random state carried over from the first run would show
        // up as a different second picture.
        const Outcome o = run({"-o", dir / name, "-w", "400", "-ht", "300", input});
        ASSERT_EQ(o.status, 0) << o.err;
        pictures.push_back(readBytes(dir / name));
    }
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing the bytes of both
    // pictures.
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the pictures differ";
}

TEST(PictureCommand, OutputThatCannotBeWrittenOrWouldReplaceTheInput)
{
    ScratchDir dir;
    const std::string input = dir / "in.vlf";
    writeGoodFile(input);
    const Bytes original = readBytes(input);

    // The directory named missing is never created, so opening the output fails with the system's
    // text for a path that does not exist.
    Outcome o = run({"-o", dir / "missing/out.png", input});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "velmorinpicture: " + (dir / "missing/out.png") + ": cannot make the file: No such file or directory\n");

    o = run({"-o", input, input});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "velmorinpicture: " + input + ": the picture would replace its input; name another with -o\n");
    EXPECT_EQ(readBytes(input), original);

    // A parameter file named like a picture would be its own default output.
    std::filesystem::rename(input, dir / "in.png");
    // With no -o the output is derived from the input, and in.png maps to itself. The refusal must
    // therefore compare the final output path, not just one given by the user.
    o = run({dir / "in.png"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(readBytes(dir / "in.png"), original);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"in.png"});
}

TEST(PictureCommand, DashWritesThePictureToTheStandardOutput)
{
    ScratchDir dir;
    const std::string input = dir / "in.vlf";
    writeGoodFile(input);
    const Outcome o = run({"-o", "-", "-w", "400", "-ht", "300", input});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_GT(o.out.size(), 8u);
    // The eight bytes of the PNG signature. The picture must start the stream, with no text
    // printed before it.
    EXPECT_EQ(o.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The scratch directory still holds only the input, so the default output in.png was not
    // written as well.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"in.vlf"});
}

} // namespace
