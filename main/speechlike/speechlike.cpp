// Writes a speech-like test signal as a 16-bit WAV file: a glottal pulse
// train with a gliding F0 through vowel formants, with a fricative noise
// burst and short pauses, all made here from formulas.
//
//   speechlike OUTPUT.wav [SECONDS]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "matrix/matrix.h"
#include "vector/vector.h"

namespace {

constexpr double fs = 16000.0;
constexpr double pi = std::numbers::pi;

struct Vowel {
    double formants[4];
    double bandwidths[4];
};

// /a/, /i/, /u/, /e/.
constexpr Vowel vowels[] = {{{730.0, 1090.0, 2440.0, 3400.0}, {90.0, 110.0, 160.0, 200.0}},
                            {{270.0, 2290.0, 3010.0, 3700.0}, {60.0, 100.0, 170.0, 220.0}},
                            {{300.0, 870.0, 2240.0, 3300.0}, {60.0, 90.0, 150.0, 200.0}},
                            {{530.0, 1840.0, 2480.0, 3500.0}, {80.0, 100.0, 160.0, 210.0}}};

// A two-pole resonator whose centre and bandwidth may change per sample.
struct Resonator {
    double y1 = 0.0, y2 = 0.0;
    double step(double x, double centre, double bandwidth)
    {
        const double r = std::exp(-pi * bandwidth / fs);
        const double a1 = 2.0 * r * std::cos(2.0 * pi * centre / fs), a2 = -r * r;
        const double y = (1.0 - r) * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// One period of the glottal flow derivative (Rosenberg pulse) at phase p.
double glottal(double p)
{
    const double open = 0.4, close = 0.16;
    if (p < open) return std::sin(pi * p / open) * pi / open * 0.5;
    if (p < open + close) return -std::sin(0.5 * pi * (p - open) / close) * pi / close * 0.5;
    return 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: speechlike OUTPUT.wav [SECONDS]\n");
        return 1;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    const long n = static_cast<long>(seconds * fs);
    if (n < 1) {
        std::fprintf(stderr, "speechlike: the length must be positive\n");
        return 1;
    }
    std::mt19937 generator(1);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<Resonator> tract(4);
    Resonator fricative;
    qvDVector x = xdvalloc(n);
    double phase = 0.0;
    // Every 0.75 s: 0.5 s of vowel, 0.15 s of fricative, 0.1 s of pause.
    for (long i = 0; i < n; i++) {
        const double t = static_cast<double>(i) / fs;
        const double cycle = std::fmod(t, 0.75);
        const Vowel &v = vowels[static_cast<long>(t / 0.75) % 4];
        const double f0 = 120.0 + 30.0 * std::sin(2.0 * pi * 0.4 * t) + 15.0 * std::sin(2.0 * pi * 3.0 * t);
        phase += f0 / fs;
        phase -= std::floor(phase);
        double voiced = cycle < 0.5 ? 1.0 : 0.0;
        // Soft onsets and offsets.
        voiced *= std::min(1.0, std::min(cycle, 0.5 - cycle) / 0.02);
        double sample = voiced * (glottal(phase) + 0.02 * normal(generator));
        for (long k = 0; k < 4; k++) sample = tract[k].step(sample, v.formants[k], v.bandwidths[k]);
        const bool hiss = cycle >= 0.5 && cycle < 0.65;
        sample = 8.0 * sample + (hiss ? 0.01 * fricative.step(normal(generator), 4500.0, 1500.0) : 0.0);
        x->data[i] = sample;
    }
    double peak = 0.0;
    for (long i = 0; i < n; i++) peak = std::max(peak, std::abs(x->data[i]));
    for (long i = 0; i < n; i++) x->data[i] *= 0.5 / peak;
    const long written = dvwriteaudio(x, argv[1], "output_wav", fs, 16, 1, 1.0);
    xdvfree(x);
    if (written != n) {
        std::fprintf(stderr, "speechlike: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
