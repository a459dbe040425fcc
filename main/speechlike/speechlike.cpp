// Writes the shared speech-like test signal as a 16-bit WAV file at 16 kHz,
// scaled to a peak of 0.5.
//
//   speechlike OUTPUT.wav [SECONDS]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/qvAtomicFile.h"
#include "matrix/matrix.h"
#include "tests/support/speechLike.h"
#include "vector/vector.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: speechlike OUTPUT.wav [SECONDS]\n");
        return 1;
    }
    qvRemoveTemporariesOnSignals();
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    const long n = static_cast<long>(seconds * qvtest::speechRate);
    if (n < 1) {
        std::fprintf(stderr, "speechlike: the length must be positive\n");
        return 1;
    }
    const qvtest::SpeechLike speech = qvtest::speechLike(seconds);
    double peak = 0.0;
    for (double v : speech.samples) peak = std::max(peak, std::abs(v));
    qvDVector x = xdvalloc(n);
    for (long i = 0; i < n; i++) x->data[i] = peak > 0.0 ? 0.5 * speech.samples[i] / peak : 0.0;
    const long written = dvwriteaudio(x, argv[1], "output_wav", qvtest::speechRate, 16, 1, 1.0);
    xdvfree(x);
    if (written != n) {
        std::fprintf(stderr, "speechlike: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
