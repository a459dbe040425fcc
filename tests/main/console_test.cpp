// What users see of a run on their console: progress lines that do not
// flood it, one line with the system's reason for an input that cannot be
// read, and a word about what the tool does with a stereo input or an
// output named for another audio format. And speechlike's options.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

long countOf(const std::string &text, char c)
{
    return static_cast<long>(std::count(text.begin(), text.end(), c));
}

// Ten seconds at the default 1 ms frames: the engine reports some 40,000
// times; the console gets a line for each new whole percentage of a stage.
TEST(ToolConsole, ProgressOfALongRunStaysShort)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 125.0, 10.0);
    const Outcome outcome = runTool(dir, {"in.wav", "out.wav"});
    ASSERT_EQ(outcome.status, 0) << outcome.err.substr(0, 2000);
    EXPECT_LT(outcome.err.size(), 20000u);
    EXPECT_LE(countOf(outcome.err, '\r'), 4 * 101 + 4);
    // Each stage still ends its line at 100.
    for (const char *stage : {"F0", "AP", "spectrogram", "synthesis"}) {
        EXPECT_TRUE(contains(outcome.err, std::string("VELMORIN ") + stage + ": 100 %\r\n")) << stage;
        EXPECT_TRUE(contains(outcome.err, std::string("VELMORIN ") + stage + ": 50 %\r")) << stage;
    }
}

TEST(ToolConsole, AnInputThatCannotBeReadIsReportedOnceWithItsReason)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir / "folder");
    const struct {
        std::string input;
        std::string message;
    } cases[] = {
        {"missing.wav", "velmorin: can't read wave file: " + dir / "missing.wav" + ": No such file or directory\n"},
        {"folder/missing.wav",
         "velmorin: can't read wave file: " + dir / "folder/missing.wav" + ": No such file or directory\n"},
        {"folder", "velmorin: can't read wave file: " + dir / "folder" + ": Is a directory\n"},
    };
    for (const auto &c : cases) {
        for (const char *quiet : {"-q", "-debug"}) {
            // -debug -1 is the default: the run without -q.
            std::vector<std::string> args = {quiet};
            if (std::string(quiet) == "-debug") args.push_back("-1");
            args.insert(args.end(), {c.input, "out.wav"});
            const Outcome outcome = runTool(dir, args);
            EXPECT_EQ(outcome.status, 1) << c.input;
            EXPECT_EQ(outcome.err, c.message);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

// A stereo file whose left channel is silent: the output is silent, and the
// run says why.
TEST(ToolConsole, AStereoInputNamesTheChannelItAnalyses)
{
    ScratchDir dir;
    writeVowel(dir / "mono.wav", 125.0, 0.3);
    double rate = 0.0;
    long bits = 0, channels = 0;
    kolvextest::Vector mono(xdvreadaudio((dir / "mono.wav").c_str(), "input_wav", &rate, &bits, &channels, 1.0));
    ASSERT_NE(mono.get(), nullptr);
    kolvextest::Vector stereo(xdvalloc(2 * mono->length));
    for (long i = 0; i < mono->length; i++) {
        stereo->data[2 * i] = 0.0;
        stereo->data[2 * i + 1] = mono->data[i];
    }
    ASSERT_EQ(dvwriteaudio(stereo.get(), (dir / "stereo.wav").c_str(), "output_wav", rate, 16, 2, 1.0), stereo->length);
    const Outcome outcome = runTool(dir, {"-q", "-shift", "5", "stereo.wav", "out.wav"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "velmorin: " + dir / "stereo.wav" +
                                          " has 2 channels; only the first (left) channel is analysed\n"))
        << outcome.err;
    const Outcome monoRun = runTool(dir, {"-q", "-shift", "5", "mono.wav", "out.wav"});
    EXPECT_FALSE(contains(monoRun.err, "channel")) << monoRun.err;
}

TEST(ToolConsole, AnOutputNamedForAnotherAudioFormatIsWrittenAsWAVWithAWord)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 125.0, 0.3);
    for (const char *name : {"o.flac", "o.MP3", "o.ogg", "o.wav", "o.WAVE", "o"}) {
        const Outcome outcome = runTool(dir, {"-q", "-shift", "5", "in.wav", name});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const bool other = std::string(name) != "o.wav" && std::string(name) != "o.WAVE" && std::string(name) != "o";
        EXPECT_EQ(contains(outcome.err, "velmorin: " + dir / name + " is written as a WAV file"), other) << name << "\n"
                                                                                                         << outcome.err;
        EXPECT_EQ(fileText(dir / name).substr(0, 4), "RIFF") << name;
    }
    // Analysis files are not audio.
    const Outcome analysis = runTool(dir, {"-q", "-shift", "5", "-ana", "in.wav", "sg.raw"});
    EXPECT_FALSE(contains(analysis.err, "WAV")) << analysis.err;
}

// speechlike writes a file only under a name that is not an option.
TEST(ToolConsole, SpeechlikeAnswersHelpAndRefusesOtherOptions)
{
    ScratchDir dir;
    const auto run = [&](const std::vector<std::string> &args) {
        return runInChild(dir, {}, [&] {
            std::vector<char *> argv = {const_cast<char *>(SPEECHLIKE_PROGRAM)};
            for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            execv(SPEECHLIKE_PROGRAM, argv.data());
            return 127;
        });
    };
    for (const char *help : {"-h", "--help"}) {
        const Outcome outcome = run({help});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out.rfind("usage: speechlike OUTPUT.wav [SECONDS]\n", 0), 0u) << outcome.out;
    }
    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"-x"}, "speechlike: unknown option: -x\n"},
        {{"out.wav", "--seconds=2"}, "speechlike: unknown option: --seconds=2\n"},
        {{}, "usage: speechlike"},
        {{"out.wav", "1", "2"}, "usage: speechlike"},
        {{"out.wav", "1e9"}, "speechlike: the length must be a number of seconds above 0 and at most 3600: 1e9\n"},
        {{"out.wav", "two"}, "speechlike: the length must be a number of seconds above 0 and at most 3600: two\n"},
        {{"out.wav", "nan"}, "speechlike: the length must be a number of seconds above 0 and at most 3600: nan\n"},
        // One line, with the reason.
        {{"/nothere/x.wav", "0.1"}, "output_wav: /nothere/x.wav: cannot create the file: No such file or directory\n"},
    };
    for (const auto &c : refused) {
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(c.args);
        EXPECT_EQ(outcome.err.rfind(c.message, 0), 0u) << outcome.err;
        if (c.message.rfind("output_wav", 0) == 0) {
            EXPECT_EQ(outcome.err, c.message);
        }
    }
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
    // A name is still a name.
    EXPECT_EQ(run({"speech.wav", "0.1"}).status, 0);
    EXPECT_EQ(fileText(dir / "speech.wav").substr(0, 4), "RIFF");
}

} // namespace
