// Measures the quality of the velmorin program on the project's speech-like
// signal: the copy synthesis against its input (level, log-mel and
// mel-cepstral distances, the F0 re-analysed from the output), and the
// length and F0 after time-axis and pitch conversion.
//
//   velmorineval [-seconds S] [-dir DIR] [-check]
//
// -check ends with status 1 when a figure is out of its bound: level within
// 0.5 dB, the median F0 ratio within 0.5 % of a pitch factor, the length
// within one frame (in the output's time) of the factor times the input's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eval/evalMeasure.h"
#include "matrix/matrix.h"

// Makes a test signal, runs the velmorin program on it as a child process, and measures the files
// it writes. main picks the working folder, evaluate drives the runs and the measurements, and
// Evaluation resolves names in that folder and remembers whether a bounded figure failed. The
// signal must exist before the conversions, and the conversions before their F0 tracks are taken.
// Child processes inherit this program's environment through environ.
extern char **environ;

namespace {

using namespace velmorineval;

// No run passes a frame shift, so this must stay equal to the program's own default or the length
// bounds are scaled wrongly.
constexpr double frameMs = 1.0; // the program's default frame shift

struct Settings {
    // Kept as text because it is handed on unchanged as an argument of the signal generator.
    std::string seconds = "3";
    // Empty means a temporary folder that is removed at the end.
    std::string dir;
    bool check = false;
};

// Runs a program with its output and errors into log; true when it ends
// with status 0.
bool run(const std::vector<std::string> &args, const std::string &log)
{
    // The pointers refer to the strings in args, which must outlive the spawn call; the null
    // pointer ends the list.
    std::vector<char *> argv;
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Appending keeps the messages of earlier runs, since all velmorin runs share one log.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Must follow the open: it copies descriptor 1, which by then refers to the log, onto standard
    // error.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int status = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started || waitpid(pid, &status, 0) != pid) return false;
    // A child ended by a signal has no exit status and counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns an empty vector when the file cannot be read, which evaluate reports as a missing
// output.
std::vector<double> readWave(const std::string &path)
{
    double rate = 0.0;
    long bits = 0, channels = 0;
    qvDVector x = xdvreadaudio(path.c_str(), "input_wav", &rate, &bits, &channels, 1.0);
    if (x == nullptr) return {};
    std::vector<double> samples(x->data, x->data + x->length);
    xdvfree(x);
    return samples;
}

std::vector<double> readTrack(const std::string &path)
{
    std::ifstream in(path);
    std::vector<double> f0;
    // Reads numbers until the end or the first token that is not one; a file that does not open
    // gives an empty track.
    for (double v; in >> v;) f0.push_back(v);
    return f0;
}

// Takes its own copy because it drops unvoiced frames (F0 of 0 or less) and reorders the rest.
// With an even count it returns the upper middle value: 100, 110, 120, 130 gives 120. Without
// voiced frames it returns 0.
double medianVoiced(std::vector<double> f0)
{
    std::erase_if(f0, [](double v) { return v <= 0.0; });
    if (f0.empty()) return 0.0;
    std::nth_element(f0.begin(), f0.begin() + static_cast<long>(f0.size() / 2), f0.end());
    return f0[f0.size() / 2];
}

class Evaluation {
public:
    Evaluation(std::string dir, bool check) : dir_(std::move(dir)), check_(check) {}

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    bool tool(const std::vector<std::string> &options, const std::string &in, const std::string &out)
    {
        std::vector<std::string> args = {VELMORIN_PROGRAM, "-q"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {path(in), path(out)});
        if (run(args, path("velmorin.log"))) return true;
        std::fprintf(stderr, "velmorineval: velmorin failed on %s (see %s)\n", in.c_str(), path("velmorin.log").c_str());
        return false;
    }

    std::vector<double> track(const std::string &wave)
    {
        // A failed run and an unreadable track both come back empty, so the caller needs one test
        // for both.
        return tool({"-src"}, wave, wave + ".f0") ? readTrack(path(wave + ".f0")) : std::vector<double>{};
    }

    // A figure with its bound, when it has one.
    void figure(const char *what, double value, const char *unit, double bound = -1.0)
    {
        // A negative bound means the figure is only reported. The negated comparison also puts NaN
        // out of bound, which a plain greater-than test would let pass.
        const bool out = bound >= 0.0 && !(std::abs(value) <= bound);
        std::printf("%-44s %9.3f %s", what, value, unit);
        if (bound >= 0.0) std::printf("   (bound %.3g%s)", bound, out ? ", OUT" : "");
        std::printf("\n");
        if (out) failed_ = true;
    }

    // Out-of-bound figures are marked in the output either way, but affect the status only under
    // -check.
    bool passed() const { return !check_ || !failed_; }

private:
    std::string dir_;
    bool check_;
    bool failed_ = false;
};

bool parse(int argc, char **argv, Settings &s)
{
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "-check") {
            s.check = true;
        } else if ((arg == "-seconds" || arg == "-dir") && i + 1 < argc) {
            (arg == "-seconds" ? s.seconds : s.dir) = argv[++i];
        } else {
            return false;
        }
    }
    // atof gives 0 for text that does not start with a number, so such a length is rejected too.
    return std::atof(s.seconds.c_str()) > 0.0;
}

int evaluate(Evaluation &e, const Settings &s)
{
    if (!run({SPEECHLIKE_PROGRAM, e.path("in.wav"), s.seconds}, e.path("speechlike.log"))) {
        std::fprintf(stderr, "velmorineval: speechlike failed\n");
        return 1;
    }
    // Evaluation stops at the first failed run, before any figure is printed.
    if (!e.tool({}, "in.wav", "copy.wav") || !e.tool({"-tc", "1.5"}, "in.wav", "tc1.5.wav") ||
        !e.tool({"-pc", "0.75"}, "in.wav", "pc0.75.wav") || !e.tool({"-pc", "1.5"}, "in.wav", "pc1.5.wav"))
        return 1;
    const std::vector<double> in = readWave(e.path("in.wav")), copy = readWave(e.path("copy.wav"));
    const std::vector<double> stretched = readWave(e.path("tc1.5.wav"));
    const std::vector<double> f0In = e.track("in.wav"), f0Copy = e.track("copy.wav");
    const std::vector<double> f0Low = e.track("pc0.75.wav"), f0High = e.track("pc1.5.wav");
    const std::vector<double> f0Stretched = e.track("tc1.5.wav");
    if (in.empty() || copy.empty() || stretched.empty() || f0In.empty() || f0Copy.empty() || f0Low.empty() ||
        f0High.empty() || f0Stretched.empty()) {
        std::fprintf(stderr, "velmorineval: an output is missing\n");
        return 1;
    }
    const double fs = 16000.0;
    // Samples per frame: 1.0 / 1000 * 16000 = 16.
    const double frame = frameMs / 1000.0 * fs;
    std::printf("speech-like signal of %s s, default engine, frame shift %.0f ms\n", s.seconds.c_str(), frameMs);

    std::printf("copy synthesis\n");
    e.figure("  level difference (output - input)", levelDB(copy) - levelDB(in), "dB", 0.5);
    const SpectralDistance d = spectralDistance(in, copy, fs);
    e.figure("  log-mel spectral distance (median)", d.logMelMedian, "dB");
    e.figure("  mel-cepstral distance (mean)", d.melCepstralMean, "dB");
    const F0Comparison c = compareF0(f0In, f0Copy, 1.0);
    e.figure("  F0 voicing decision error", 100.0 * c.voicingError, "%");
    e.figure("    unvoiced in the input, voiced out", 100.0 * c.unvoicedToVoiced, "%");
    e.figure("    voiced in the input, unvoiced out", 100.0 * c.voicedToUnvoiced, "%");
    e.figure("  F0 gross errors (> 20 %)", 100.0 * c.grossError, "%");
    e.figure("  F0 mean |difference| of the others", c.centsMeanAbs, "cents");
    // A copy 8 samples longer than its input is 8 / 16 = 0.5 frames off, within the bound.
    e.figure("  length difference", (static_cast<double>(copy.size()) - static_cast<double>(in.size())) / frame,
             "frames", 1.0);

    std::printf("time-axis conversion -tc 1.5\n");
    const double expected = 1.5 * static_cast<double>(in.size());
    e.figure("  length ratio", static_cast<double>(stretched.size()) / static_cast<double>(in.size()), "");
    // A frame of the output lasts 1.5 of the input's.
    e.figure("  length - 1.5 x input (output frames)", (static_cast<double>(stretched.size()) - expected) / (1.5 * frame),
             "frames", 1.0);
    e.figure("  median F0 ratio", medianVoiced(f0Stretched) / medianVoiced(f0In), "");

    for (const auto &[factor, track] : {std::pair{0.75, f0Low}, std::pair{1.5, f0High}}) {
        std::printf("pitch conversion -pc %g\n", factor);
        const F0Comparison p = compareF0(f0In, track, factor);
        e.figure("  median F0 ratio", p.medianRatio, "");
        // The bound is relative to the factor: for 1.5, a measured ratio of 1.51 is 0.67 % off and
        // out of bound, while 1.505 is 0.33 % off and passes.
        e.figure("  median ratio / factor - 1", 100.0 * (p.medianRatio / factor - 1.0), "%", 0.5);
        e.figure("  F0 gross errors (> 20 % off the factor)", 100.0 * p.grossError, "%");
    }
    if (!e.passed()) {
        std::printf("velmorineval: a figure is out of its bound\n");
        return 1;
    }
    return 0;
}

} // namespace

// Ends with 2 on a usage error, 1 when the folder, a run or a checked figure fails, and 0
// otherwise.
int main(int argc, char **argv)
{
    Settings s;
    if (!parse(argc, argv, s)) {
        std::fprintf(stderr, "usage: velmorineval [-seconds S] [-dir DIR] [-check]\n");
        return 2;
    }
    std::string dir = s.dir;
    const bool scratch = dir.empty();
    if (scratch) {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmorineval.XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("velmorineval");
            return 1;
        }
        dir = pattern;
    } else {
        std::error_code error;
        // A folder that already exists is not an error, so -dir can be reused.
        std::filesystem::create_directories(dir, error);
        if (error) {
            std::fprintf(stderr, "velmorineval: cannot make the folder %s: %s\n", dir.c_str(), error.message().c_str());
            return 1;
        }
    }
    Evaluation e(dir, s.check);
    const int status = evaluate(e, s);
    // Only the temporary folder is removed, whatever the status; a folder given with -dir keeps
    // its waves, tracks and logs. The error_code form keeps a failed removal from throwing or
    // changing the status.
    if (scratch) {
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }
    return status;
}
