// Outputs that are the caller's descriptor: named by it ("/dev/fd/N"),
// through a link to it or to the standard output, or "-". Every writer of
// the tool, the picture program and the engine API passes them its check
// before any work and writes into them the very bytes it writes into a
// file, into a pipe as into a file the caller appends to; a descriptor that
// takes no writes, a pipe without reader and a full device are reported
// with the system's reason by every writer, which lives on.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eval/picture/pictureCommand.h"
#include "tests/main/tool_test_util.h"
#include "velmorinLib/velmorin.h"

namespace {

using namespace tooltest;

// A writer, run in a child process seeded alike every time, so that its
// output is the same run after run: its status given the output's name.
using Writer = std::function<int(const std::string &output)>;

int runTool(std::vector<std::string> args, const std::string &output)
{
    for (std::string &arg : args) {
        if (arg == "OUT") arg = output;
    }
    std::vector<char *> argv = programArguments(args);
    return velmorinMain(static_cast<int>(argv.size()) - 1, argv.data());
}

Writer tool(std::vector<std::string> args)
{
    return [args](const std::string &output) { return runTool(args, output); };
}

int runPicture(const std::string &output)
{
    const char *argv[] = {"-o", output.c_str(), "-w", "320", "-ht", "240", "in.wav"};
    return velmorinpicture::runPicture(7, argv);
}

// The engine API's road: the input analysed, synthesised and written
// through the output plug-in named (null: none named).
int runApi(const std::string &output, const char *plugin)
{
    VelmorinConfig config;
    if (!_velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, VZ_ENGINE_EXP4TEST)) return 2;
    Velmorin engine = _velmorinInitialize(&config);
    if (engine == nullptr || !velmorinReadAudioFile(engine, "in.wav", nullptr)) return 2;
    VelmorinSource source = _velmorinSourceInitialize(engine, nullptr);
    VelmorinSpecgram specgram = _velmorinSpecgramInitialize(engine, nullptr);
    VelmorinSynth synth = _velmorinSynthInitialize(engine, nullptr);
    const bool made = velmorinSourceCompute(engine, source, nullptr, 0) &&
                      velmorinSpecgramCompute(engine, source, specgram, nullptr, 0) &&
                      velmorinSynthCompute(engine, source, specgram, synth, 1.0, 1.0, 1.0);
    const bool written = made && velmorinWriteSynthAudioFile(engine, synth, output.c_str(), plugin, 16);
    velmorinSynthDestroy(synth);
    velmorinSpecgramDestroy(specgram);
    velmorinSourceDestroy(source);
    velmorinDestroy(engine);
    return !made ? 2 : written ? 0 : 1;
}

Writer api(const char *plugin)
{
    return [plugin](const std::string &output) { return runApi(output, plugin); };
}

const struct WriterCase {
    const char *label;
    const char *suffix; // the output's: a name that decides the kind ends so
    bool takesDash;     // "-" is the standard output, not a file's name
    Writer run;
} writers[] = {
    {"tool's wave", ".wav", true, tool({"-q", "-shift", "5", "in.wav", "OUT"})},
    {"tool's F0 file", ".txt", true, tool({"-q", "-shift", "5", "-src", "in.wav", "OUT"})},
    {"tool's parameter file", ".vlf", false, tool({"-q", "-shift", "5", "in.wav", "OUT"})},
    {"tool's setup file", ".setup", true, tool({"-q", "-shift", "5", "-oparam", "OUT", "-src", "in.wav", "f0.txt"})},
    {"picture", ".png", true, runPicture},
    {"engine API's wave", ".wav", true, api("output_wav")},
    // Without a plug-in name, a name that says no audio format is WAV's.
    {"engine API's wave, no plug-in named", "", true, api(nullptr)},
};

// How an output is named, from the descriptor of the pipe (which is also
// the standard output): in the folder, with the writer's suffix.
struct Naming {
    const char *label;
    bool (*suits)(const WriterCase &writer);
    std::function<std::string(const ScratchDir &dir, int descriptor, const WriterCase &writer)> name;
};

std::string linkTo(const ScratchDir &dir, const std::string &target, const std::string &suffix)
{
    const std::string link = "link" + suffix;
    std::filesystem::remove(dir / link);
    std::filesystem::create_symlink(target, dir / link);
    return link;
}

bool anyWriter(const WriterCase &)
{
    return true;
}

const Naming namings[] = {
    // A parameter file is known by its name's suffix.
    {"/dev/fd/N", [](const WriterCase &writer) { return std::string(writer.suffix) != ".vlf"; },
     [](const ScratchDir &, int descriptor, const WriterCase &) { return "/dev/fd/" + std::to_string(descriptor); }},
    {"a link to /dev/fd/N", anyWriter,
     [](const ScratchDir &dir, int descriptor, const WriterCase &writer) {
         return linkTo(dir, "/dev/fd/" + std::to_string(descriptor), writer.suffix);
     }},
    {"a link to /dev/stdout", anyWriter,
     [](const ScratchDir &dir, int, const WriterCase &writer) { return linkTo(dir, "/dev/stdout", writer.suffix); }},
    {"-", [](const WriterCase &writer) { return writer.takesDash; },
     [](const ScratchDir &, int, const WriterCase &) { return std::string("-"); }},
};

struct WriterRun {
    int status = -1;   // -1 when a signal ended the writer
    std::string out;   // what came through the pipe
    std::string err;
};

// The writer's standard output, which is also the descriptor its output is
// named by: a pipe read here, one whose reader has gone, a file opened as
// given, or a descriptor that is closed.
struct StandardOutput {
    enum class Kind { pipe, pipeWithoutReader, file, closed } kind = Kind::pipe;
    std::string file = {};
    int flags = O_WRONLY;
};

// Runs the writer in a child in the folder, seeded, SIGPIPE at its default
// (as a shell leaves it), its messages kept; the output is named by naming,
// given the descriptor of the standard output.
WriterRun runWriter(const ScratchDir &dir, const Writer &writer, const std::function<std::string(int)> &naming,
                    const StandardOutput &standard = {})
{
    using Kind = StandardOutput::Kind;
    int channel[2];
    if (pipe(channel) != 0) return {};
    // No reader from the start: the first write finds the pipe broken.
    if (standard.kind == Kind::pipeWithoutReader) close(channel[0]);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (standard.kind != Kind::pipeWithoutReader) close(channel[0]);
        const int err = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int out = channel[1];
        if (standard.kind == Kind::file) out = open(standard.file.c_str(), standard.flags);
        if (standard.kind == Kind::closed) close(channel[1]);
        if (chdir(dir.path().c_str()) != 0 || err < 0 || out < 0 || dup2(err, 2) < 0) _exit(126);
        if (standard.kind == Kind::closed) {
            close(1);
        } else if (dup2(out, 1) < 0) {
            _exit(126);
        }
        qvSetStdFiles(stdin, stdout, stderr);
        qvSRand(21);
        const int status = writer(naming(standard.kind == Kind::closed ? 1 : out));
        std::fflush(nullptr);
        _exit(status);
    }
    close(channel[1]);
    WriterRun run;
    if (standard.kind != Kind::pipeWithoutReader) {
        char buffer[65536];
        for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, size_t(n));
        close(channel[0]);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.err = fileText(dir / "stderr.txt");
    return run;
}

class PipeOutputs : public testing::Test {
protected:
    void SetUp() override { writeVowel(dir / "in.wav", 125.0, 0.3); }

    // What each writer writes into a file.
    std::string reference(const WriterCase &writer)
    {
        const std::string file = std::string("reference") + writer.suffix;
        const WriterRun run = runWriter(dir, writer.run, [&](int) { return file; });
        EXPECT_EQ(run.status, 0) << writer.label << "\n" << run.err;
        EXPECT_TRUE(run.out.empty()) << writer.label;
        return fileText(dir / file);
    }

    ScratchDir dir;
};

TEST_F(PipeOutputs, EveryWriterSendsThroughAPipeWhatItWritesIntoAFile)
{
    for (const WriterCase &writer : writers) {
        const std::string expected = reference(writer);
        ASSERT_FALSE(expected.empty()) << writer.label;
        for (const Naming &naming : namings) {
            if (!naming.suits(writer)) continue;
            SCOPED_TRACE(std::string(writer.label) + " through " + naming.label);
            const WriterRun piped =
                runWriter(dir, writer.run, [&](int descriptor) { return naming.name(dir, descriptor, writer); });
            EXPECT_EQ(piped.status, 0) << piped.err;
            EXPECT_TRUE(piped.out == expected) << piped.out.size() << " bytes, not " << expected.size();
        }
        // The links stay links.
        EXPECT_TRUE(std::filesystem::is_symlink(dir / (std::string("link") + writer.suffix))) << writer.label;
    }
}

// A file the caller appends to (">> log", "3>> out"), named by its
// descriptor or through a link to it, keeps what it had and gets the
// output after it: the caller's descriptor is written through, never
// replaced.
TEST_F(PipeOutputs, AFileTheCallerAppendsToKeepsItsBytesAndGetsTheOutput)
{
    const std::string log = dir / "log";
    const std::string earlier = "earlier bytes\n";
    for (const WriterCase &writer : writers) {
        const std::string expected = reference(writer);
        for (const Naming &naming : namings) {
            if (!naming.suits(writer)) continue;
            SCOPED_TRACE(std::string(writer.label) + " through " + naming.label);
            std::ofstream(log) << earlier;
            const WriterRun run = runWriter(
                dir, writer.run, [&](int descriptor) { return naming.name(dir, descriptor, writer); },
                {StandardOutput::Kind::file, log, O_WRONLY | O_APPEND});
            EXPECT_EQ(run.status, 0) << run.err;
            const std::string written = fileText(log);
            EXPECT_TRUE(written == earlier + expected) << written.size() << " bytes, not " << earlier.size()
                                                       << " + " << expected.size();
        }
    }
}

// A descriptor that takes no writes, closed or open for reading only, is
// refused with the system's reason by every writer, and what it leads to
// stays as it was.
TEST_F(PipeOutputs, ADescriptorThatTakesNoWritesIsRefusedByEveryWriter)
{
    const std::string kept = dir / "kept";
    std::ofstream(kept) << "kept\n";
    const struct {
        const char *label;
        StandardOutput standard;
    } descriptors[] = {{"closed", {StandardOutput::Kind::closed}},
                       {"read-only", {StandardOutput::Kind::file, kept, O_RDONLY}}};
    for (const WriterCase &writer : writers) {
        for (const auto &descriptor : descriptors) {
            for (const Naming &naming : namings) {
                if (!naming.suits(writer)) continue;
                SCOPED_TRACE(std::string(writer.label) + " through " + naming.label + ", " + descriptor.label);
                const WriterRun run = runWriter(
                    dir, writer.run, [&](int held) { return naming.name(dir, held, writer); }, descriptor.standard);
                EXPECT_EQ(run.status, 1) << run.err;
                EXPECT_TRUE(contains(run.err, ": Bad file descriptor\n")) << run.err;
                EXPECT_EQ(fileText(kept), "kept\n");
            }
        }
    }
}

// A pipe whose reader has gone: every writer lives on (SIGPIPE at its
// default would end it without a word) and reports the broken pipe with
// status 1, the engine API answering false.
TEST_F(PipeOutputs, APipeWithoutReaderIsReportedAndEndsNoWriter)
{
    for (const WriterCase &writer : writers) {
        for (const Naming &naming : namings) {
            if (!naming.suits(writer)) continue;
            SCOPED_TRACE(std::string(writer.label) + " through " + naming.label);
            const WriterRun run = runWriter(
                dir, writer.run, [&](int descriptor) { return naming.name(dir, descriptor, writer); },
                {StandardOutput::Kind::pipeWithoutReader});
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_TRUE(contains(run.err, ": Broken pipe\n")) << run.err;
        }
    }
}

// Written to a full device, by its name or as the standard output, every
// writer ends with the system's reason.
TEST_F(PipeOutputs, AFullDeviceIsReportedWithTheSystemsReasonByEveryWriter)
{
    for (const WriterCase &writer : writers) {
        for (const bool standard : {false, true}) {
            if (standard && !writer.takesDash) continue;
            SCOPED_TRACE(std::string(writer.label) + (standard ? " on the standard output" : ""));
            const std::string name = standard ? "-" : linkTo(dir, "/dev/full", writer.suffix);
            const WriterRun run = runWriter(
                dir, writer.run, [&](int) { return name; },
                standard ? StandardOutput{StandardOutput::Kind::file, "/dev/full"} : StandardOutput{});
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_TRUE(contains(run.err, ": No space left on device\n")) << run.err;
        }
    }
}

} // namespace
