#ifndef VELMORIN_TESTS_EXAMPLE_TEST_UTIL_H
#define VELMORIN_TESTS_EXAMPLE_TEST_UTIL_H

// Running the example programs as users run them: in a scratch directory,
// under a watchdog, with what they print on standard error split into lines
// without the progress lines; and what their outputs hold.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../api_test_util.h"
#include "tests/support/vowelWav.h"
#include "velmorin/velmorinFileDefs.h"

extern char **environ;

namespace exampletest {

using Env = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
    int status = -1; // the exit status; 128 + the signal's number when killed
    bool hung = false;
    std::string out;
    std::string err;
    std::vector<std::string> lines; // err without progress lines and empty lines
};

inline std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The end of the progress line ("VELMORIN F0: 40 %\r" and the like) that
// starts at i, or 0 where none does.
inline size_t progressEnd(const std::string &text, size_t i)
{
    for (const char *kind : {"F0", "AP", "spectrogram", "synthesis"}) {
        const std::string head = std::string("VELMORIN ") + kind + ": ";
        if (text.compare(i, head.size(), head) != 0) continue;
        size_t j = i + head.size();
        if (j < text.size() && text[j] == '-') j++;
        const size_t digits = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) j++;
        if (j > digits && text.compare(j, 3, " %\r") == 0) return j + 3;
    }
    return 0;
}

// One progress line: its kind ("F0", "AP", "spectrogram", "synthesis") and
// percentage.
struct Progress {
    std::string kind;
    long percent = 0;
};

// The progress lines of a program's standard error, in order.
inline std::vector<Progress> progressOf(const std::string &err)
{
    std::vector<Progress> found;
    for (size_t i = 0; i < err.size(); i++) {
        const size_t end = progressEnd(err, i);
        if (end == 0) continue;
        const std::string line = err.substr(i, end - i);
        const size_t colon = line.find(':');
        found.push_back({line.substr(9, colon - 9), std::stol(line.substr(colon + 2))});
        i = end - 1;
    }
    return found;
}

// The lines a terminal shows of what a program printed: a carriage return
// goes back to the start of the line, whose text the next characters
// write over.
inline std::vector<std::string> screenLines(const std::string &printed)
{
    std::vector<std::string> lines(1);
    size_t column = 0;
    for (const char c : printed) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string &line = lines.back();
            if (column < line.size()) {
                line[column] = c;
            } else {
                line += c;
            }
            column++;
        }
    }
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

// A line of the screen that no other was written over: one progress line,
// or a line with nothing of one.
inline bool wholeLine(const std::string &line)
{
    if (progressEnd(line + "\r", 0) == line.size() + 1) return true;
    if (line.find(" %") != std::string::npos) return false;
    for (const char *kind : {"F0", "AP", "spectrogram", "synthesis"}) {
        if (line.find(std::string("VELMORIN ") + kind + ": ") != std::string::npos) return false;
    }
    return true;
}

// The lines of a program's standard error less its progress lines (a line of
// another job may end one where it stands) and empty lines.
inline std::vector<std::string> messageLines(const std::string &err)
{
    std::string text;
    for (size_t i = 0; i < err.size();) {
        const size_t end = progressEnd(err, i);
        if (end != 0) {
            i = end;
        } else {
            text += err[i++];
        }
    }
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The fourteen programs: name, engine id and kind.
enum class Kind { Sync, Async, AsyncSynth, Morph, Write, Read };

struct Program {
    const char *name;
    unsigned long engine;
    Kind kind;
};

inline std::ostream &operator<<(std::ostream &out, const Program &p)
{
    return out << p.name;
}

inline const Program programs[] = {
    {"democb", 2000, Kind::Sync},      {"demokcb", 3003, Kind::Sync},          {"demokspeccb", 2000, Kind::Sync},
    {"demok", 3003, Kind::Sync},       {"demoasync2", 2000, Kind::AsyncSynth}, {"demoasync2k", 3003, Kind::AsyncSynth},
    {"demoasynck", 3003, Kind::Async}, {"demoasync", 2000, Kind::Async},       {"demomorph", 2000, Kind::Morph},
    {"demomorphk", 3003, Kind::Morph}, {"demowritek", 3003, Kind::Write},      {"demowrite", 2000, Kind::Write},
    {"demoreadk", 3003, Kind::Read},   {"demoread", 2000, Kind::Read},
};

// The programs of the kinds given, in the table's order.
inline std::vector<Program> programsOf(std::initializer_list<Kind> kinds)
{
    std::vector<Program> chosen;
    for (const Program &p : programs) {
        if (std::find(kinds.begin(), kinds.end(), p.kind) != kinds.end()) chosen.push_back(p);
    }
    return chosen;
}

// A test's name: the program's.
inline std::string programName(const ::testing::TestParamInfo<Program> &info)
{
    return info.param.name;
}

// Runs the program at path with the arguments in the scratch directory;
// the environment gets TSAN_OPTIONS=exitcode=66 (a ThreadSanitizer report
// makes the status non-zero) and the variables given. fileLimit: the bytes
// a written file may reach (0: no limit; SIGXFSZ ignored); seconds: the
// watchdog, which kills a program that hangs.
inline Outcome runProgram(const ScratchDir &dir, const std::string &path, const std::vector<std::string> &args,
                          const Env &extraEnv = {}, rlim_t fileLimit = 0, int seconds = 300)
{
    std::vector<std::string> argStrings = {path};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    Env env = {{"TSAN_OPTIONS", "exitcode=66"}};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> envStrings;
    for (char **e = environ; *e != nullptr; e++) {
        const std::string entry = *e;
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const auto &v) {
            return entry.compare(0, v.first.size() + 1, v.first + "=") == 0;
        });
        if (!replaced) envStrings.push_back(entry);
    }
    for (const auto &[name, value] : env) envStrings.push_back(name + "=" + value);
    std::vector<char *> argv, envp;
    for (std::string &s : argStrings) argv.push_back(s.data());
    for (std::string &s : envStrings) envp.push_back(s.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(dir.path().c_str()) != 0 || out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        if (fileLimit > 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileLimit, fileLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    Outcome run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.hung = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
    run.out = fileText(outPath);
    run.err = fileText(errPath);
    run.lines = messageLines(run.err);
    return run;
}

// runProgram of DEMO_DIR/program.
inline Outcome runDemo(const ScratchDir &dir, const std::string &program, const std::vector<std::string> &args,
                       const Env &extraEnv = {}, rlim_t fileLimit = 0, int seconds = 300)
{
    return runProgram(dir, std::string(DEMO_DIR) + "/" + program, args, extraEnv, fileLimit, seconds);
}

// The median F0 of a WAV file as engine 3003 analyses it (0 when unreadable).
inline double wavF0(const std::string &path)
{
    double fs = 0.0;
    qv::OwnedDVector x(xdvreadaudio(path.c_str(), nullptr, &fs, nullptr, nullptr, 1.0));
    return x == nullptr ? 0.0 : apitest::analysedF0(x->data, x->length, fs);
}

// What a parameter file holds: its chunk list, the ids of its chunks in
// order, and the median F0 of its F0 chunk as the API loads it.
struct VlfContents {
    std::string chunkList;
    std::vector<std::string> ids;
    double f0 = 0.0;
};

inline VlfContents vlfContents(const std::string &path)
{
    VlfContents contents;
    apitest::Engine engine = apitest::engineWith(3003, "");
    apitest::Source source(_velmorinSourceInitialize(engine.get(), nullptr));
    VelmorinFile *file = velmorinVlfOpen(path.c_str(), "r");
    if (file == nullptr) return contents;
    if (velmorinVlfLoadHeader(file, engine.get()) && vlfGetChunkList(file) != nullptr) {
        contents.chunkList = vlfGetChunkList(file);
    }
    char id[5];
    long size = 0;
    while (velmorinVlfLoadChunkInfo(file, id, &size)) {
        contents.ids.emplace_back(id);
        if (contents.ids.back() == "F0  ") {
            velmorinVlfLoadF0(file, source.get());
        } else {
            velmorinVlfSkipChunk(file, size);
        }
    }
    velmorinVlfClose(file);
    contents.f0 = apitest::medianVoicedF0(apitest::f0Of(engine.get(), source.get()));
    return contents;
}

inline long wavLength(const std::string &path)
{
    double fs = 0.0;
    qv::OwnedDVector x(xdvreadaudio(path.c_str(), nullptr, &fs, nullptr, nullptr, 1.0));
    return x == nullptr ? -1 : x->length;
}

} // namespace exampletest

#endif
