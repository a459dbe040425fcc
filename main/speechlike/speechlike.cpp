// Writes the shared speech-like test signal as a 16-bit WAV file at 16 kHz,
// scaled to a peak of 0.5.
//
//   speechlike OUTPUT.wav [SECONDS]
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/qvProgram.h"
#include "matrix/matrix.h"
#include "tests/support/speechLike.h"
#include "vector/vector.h"

namespace {

// An hour: the signal and its copy take some 16 bytes a sample.
constexpr double longestSeconds = 3600.0;

const char *const usage = "usage: speechlike OUTPUT.wav [SECONDS]\n"
                          "Writes a speech-like test signal (16 kHz, 16 bits, 3 seconds by default) to OUTPUT.wav;\n"
                          "\"-\" writes it to the standard output.\n";

// The length in seconds, or 0 when the text is not a number above 0 and at
// most an hour.
double secondsOf(const char *text)
{
    char *end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !(seconds > 0.0) || seconds > longestSeconds) return 0.0;
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qvStartProgram();
    // A name beginning with "-" (other than "-" itself, the standard output)
    // is an option: help, or a mistake that must not become a file.
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] != '-' || argv[i][1] == '\0') continue;
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        std::fprintf(stderr, "speechlike: unknown option: %s\n%s", argv[i], usage);
        return 1;
    }
    if (argc < 2 || argc > 3) {
        std::fputs(usage, stderr);
        return 1;
    }
    const double seconds = argc > 2 ? secondsOf(argv[2]) : 3.0;
    const long n = static_cast<long>(seconds * qvtest::speechRate);
    if (n < 1) {
        std::fprintf(stderr, "speechlike: the length must be a number of seconds above 0 and at most %g: %s\n",
                     longestSeconds, argv[2]);
        return 1;
    }
    const qvtest::SpeechLike speech = qvtest::speechLike(seconds);
    double peak = 0.0;
    for (double v : speech.samples) peak = std::max(peak, std::abs(v));
    qvDVector x = xdvalloc(n);
    for (long i = 0; i < n; i++) x->data[i] = peak > 0.0 ? 0.5 * speech.samples[i] / peak : 0.0;
    const long written = dvwriteaudio(x, argv[1], "output_wav", qvtest::speechRate, 16, 1, 1.0);
    xdvfree(x);
    // A file that could not be written was reported by the writer.
    return written == n ? 0 : 1;
}
