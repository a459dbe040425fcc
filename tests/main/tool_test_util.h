#ifndef VELMORIN_TESTS_TOOL_TEST_UTIL_H
#define VELMORIN_TESTS_TOOL_TEST_UTIL_H

// Running the velmorin program as users run it, in a scratch directory, and
// reading what it printed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "main/velmorinTool.h"
#include "matrix/matrix.h"
#include "tests/support/base_test_util.h"
#include "tests/support/kolvex_test_util.h"
#include "tests/support/programRuns.h"
#include "tests/support/vowelWav.h"
#include "vector/scalarmath.h"

namespace tooltest {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string fileText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs body in a child process in the scratch directory, with the extra
// environment given and its standard output and error kept; body's answer is
// the child's status.
template <class Body>
Outcome runInChild(const ScratchDir &dir, const std::vector<std::pair<std::string, std::string>> &env, Body body)
{
    const std::string outPath = dir / "stdout.txt";
    const std::string errPath = dir / "stderr.txt";
    // What the parent has buffered must not be written twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        const int status = body();
        std::fflush(nullptr);
        _exit(status);
    }
    Outcome outcome;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    outcome.out = fileText(outPath);
    outcome.err = fileText(errPath);
    return outcome;
}

inline std::vector<char *> programArguments(const std::vector<std::string> &args)
{
    std::vector<char *> argv = {const_cast<char *>(VELMORIN_PROGRAM)};
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Runs the program in the scratch directory with the arguments and extra
// environment given.
inline Outcome runTool(const ScratchDir &dir, const std::vector<std::string> &args,
                       const std::vector<std::pair<std::string, std::string>> &env = {})
{
    return runInChild(dir, env, [&] {
        execv(VELMORIN_PROGRAM, programArguments(args).data());
        return 127;
    });
}

// Runs the program in the scratch directory with the files it writes limited
// to the bytes given (a write past the limit fails), the limit's signal
// handled as given: ignored, or at its default as a shell leaves it. Both of
// its streams come through one pipe, as err.
inline Outcome runToolUnderFileLimit(const ScratchDir &dir, const std::vector<std::string> &args, rlim_t bytes,
                                     sighandler_t limitSignal = SIG_IGN)
{
    const auto [status, text] = qvtest::runUnderFileLimit(dir, VELMORIN_PROGRAM, args, bytes, limitSignal);
    return {status, "", text};
}

// Runs the program's runs one after another in one process whose random
// generator is seeded first, so that they draw the numbers that one run of
// the same stages would draw. The status is the first failing run's, else 0.
inline Outcome runSeeded(const ScratchDir &dir, const std::vector<std::vector<std::string>> &runs,
                         unsigned int seed = 21)
{
    return runInChild(dir, {}, [&] {
        qvSetStdFiles(stdin, stdout, stderr);
        qvSRand(seed);
        for (const std::vector<std::string> &args : runs) {
            std::vector<char *> argv = programArguments(args);
            const int status = velmorinMain(static_cast<int>(argv.size()) - 1, argv.data());
            if (status != 0) return status;
        }
        return 0;
    });
}

inline bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The numbers of a text file (an F0 track of the separate-file road: one
// value a line), in order.
inline std::vector<double> textValues(const std::string &path)
{
    std::vector<double> values;
    std::istringstream text(fileText(path));
    for (double v = 0.0; text >> v;) values.push_back(v);
    return values;
}

// A text file of the lines, each ended by a newline.
inline void writeLines(const std::string &path, const std::vector<std::string> &lines)
{
    std::ofstream out(path);
    for (const std::string &line : lines) out << line << "\n";
}

// A text file of count lines of one value.
inline void writeLines(const std::string &path, long count, const std::string &value)
{
    writeLines(path, std::vector<std::string>(static_cast<size_t>(count), value));
}

// The values as binary doubles, as -ana writes its binary files.
inline void writeDoubles(const std::string &path, const std::vector<double> &values)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(values.data()),
               static_cast<std::streamsize>(values.size() * sizeof(double)));
}

// count binary doubles of one value.
inline void writeDoubles(const std::string &path, long count, double value)
{
    writeDoubles(path, std::vector<double>(static_cast<size_t>(count), value));
}

// Samples at full scale 1 as a 16-bit WAV file at 16 kHz.
inline void writeSamples(const std::string &path, const std::vector<double> &x)
{
    kolvextest::Vector v = kolvextest::vectorOf(x);
    ASSERT_EQ(dvwriteaudio(v.get(), path.c_str(), "output_wav", 16000.0, 16, 1, 1.0), v->length);
}

// The samples of an audio file at full scale 1; none when it cannot be read.
inline std::vector<double> readSamples(const std::string &path)
{
    double rate = 0.0;
    long bits = 0, channels = 0;
    kolvextest::Vector x(xdvreadaudio(path.c_str(), "input_wav", &rate, &bits, &channels, 1.0));
    return x != nullptr ? std::vector<double>(x->data, x->data + x->length) : std::vector<double>{};
}

using kolvextest::levelDB;
using kolvextest::medianVoicedF0;
using kolvextest::voicedFrames;
using testsupport::writeVowel;

} // namespace tooltest

#endif
