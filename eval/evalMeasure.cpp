/*
 * Measures how far a synthesised signal lies from its input, in level, spectrum and pitch. The
 * spectral path cuts both signals into the same frames, turns each frame into mel band powers
 * through one FFT, and compares the pairs twice: as band levels in dB and as cepstral
 * coefficients. The input alone decides which frames count, so output that falls silent where the
 * input is loud still weighs in the result. The pitch path needs no signal: it takes two finished
 * F0 tracks and sorts their frames by voicing before it compares values. Nothing is shared between
 * calls, and results without data stay at zero.
 */
#include "eval/evalMeasure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "signal/fftArray.h"

namespace velmorineval {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int fftLength = 512;
constexpr int bands = 40;
constexpr int cepstra = 24;

// Takes its own copy because nth_element reorders it. With an even count it returns the upper of
// the two middle values, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    const auto middle = v.begin() + static_cast<long>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

double mel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double hertz(double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); }

// Triangular filters between the mel-spaced edges, as weights over the
// bins 0 .. fftLength / 2.
std::vector<std::vector<double>> melBank(double fs)
{
    const int bins = fftLength / 2 + 1;
    // Band b rises from edge b to its peak at b + 1 and falls to b + 2, so 40 bands need 42 edges,
    // the first at 0 and the last at fs / 2.
    std::vector<double> edges(bands + 2);
    for (int i = 0; i < bands + 2; i++) edges[i] = hertz(mel(fs / 2.0) * i / (bands + 1));
    std::vector<std::vector<double>> bank(bands, std::vector<double>(bins, 0.0));
    for (int b = 0; b < bands; b++) {
        for (int k = 0; k < bins; k++) {
            const double f = k * fs / fftLength;
            const double rise = (f - edges[b]) / (edges[b + 1] - edges[b]);
            const double fall = (edges[b + 2] - f) / (edges[b + 2] - edges[b + 1]);
            // Outside the triangle one of the slopes is negative, so the weight is 0. At 16 kHz
            // the first band peaks near 44.4 Hz and bin 1 lies at 31.25 Hz, which gives it about
            // 0.70.
            bank[b][k] = std::max(0.0, std::min(rise, fall));
        }
    }
    return bank;
}

// The mel band powers of every frame, and the frame's total power.
struct Frames {
    std::vector<std::vector<double>> bands;
    std::vector<double> power;
};

// The caller sets count from the shorter signal, so that frame f of the input and of the output
// cover the same samples.
Frames melFrames(const std::vector<double> &x, double fs, long count)
{
    const long length = static_cast<long>(0.025 * fs), hop = static_cast<long>(0.005 * fs);
    const auto bank = melBank(fs);
    std::vector<double> window(length), block(fftLength);
    for (long i = 0; i < length; i++) window[i] = 0.5 - 0.5 * std::cos(2.0 * pi * (i + 0.5) / length);
    Frames frames;
    for (long f = 0; f < count; f++) {
        // The FFT leaves its result in block, so each frame must clear it; the zeros after the
        // window's length also pad the frame to the FFT's size.
        std::fill(block.begin(), block.end(), 0.0);
        double power = 0.0;
        for (long i = 0; i < length; i++) {
            const long n = f * hop + i;
            const double v = n < static_cast<long>(x.size()) ? x[n] : 0.0;
            block[i] = window[i] * v;
            // Power is summed before the window, so it is the plain mean square that the pause
            // threshold compares.
            power += v * v;
        }
        rfftarray(block.data(), fftLength, 0);
        std::vector<double> spectrum(fftLength / 2 + 1);
        // The transform is read as packed: the DC term in 0, the fs / 2 term in 1, then pairs of
        // real and imaginary parts from 2 on.
        spectrum[0] = block[0] * block[0];
        spectrum[fftLength / 2] = block[1] * block[1];
        for (int k = 1; k < fftLength / 2; k++) spectrum[k] = block[2 * k] * block[2 * k] + block[2 * k + 1] * block[2 * k + 1];
        std::vector<double> levels(bands);
        for (int b = 0; b < bands; b++) {
            double sum = 0.0;
            for (size_t k = 0; k < spectrum.size(); k++) sum += bank[b][k] * spectrum[k];
            // The floor keeps the later logarithms and the division by the input's band finite
            // when a band is empty.
            levels[b] = std::max(sum, 1e-20);
        }
        frames.bands.push_back(levels);
        frames.power.push_back(power / static_cast<double>(length));
    }
    return frames;
}

// Coefficients 1 .. cepstra of the log band amplitudes (0.5 ln power),
// scaled as a real cepstrum: ln A(w) = c0 + 2 sum c_d cos(d w).
std::vector<double> cepstrum(const std::vector<double> &levels)
{
    std::vector<double> c(cepstra + 1, 0.0);
    for (int d = 1; d <= cepstra; d++) {
        // The cosines of each d sum to zero over the bands, so a gain common to them all cancels:
        // doubling the amplitude moves every band by 6.02 dB but leaves these coefficients as they
        // were, unless the floor held a band.
        for (int b = 0; b < bands; b++) c[d] += 0.5 * std::log(levels[b]) * std::cos(pi * d * (b + 0.5) / bands);
        c[d] /= bands;
    }
    return c;
}

} // namespace

// A silent or empty signal gives minus infinity; the divisor of at least 1 keeps the empty one
// from becoming 0 / 0.
double levelDB(const std::vector<double> &x)
{
    double sum = 0.0;
    for (double v : x) sum += v * v;
    return 10.0 * std::log10(sum / static_cast<double>(std::max<size_t>(x.size(), 1)));
}

SpectralDistance spectralDistance(const std::vector<double> &input, const std::vector<double> &output, double fs)
{
    const long hop = static_cast<long>(0.005 * fs), length = static_cast<long>(0.025 * fs);
    const long shorter = static_cast<long>(std::min(input.size(), output.size()));
    // Only whole frames count. At 16 kHz, 1000 samples give (1000 - 400) / 80 + 1 = 8 frames, the
    // last ending at sample 959.
    const long count = shorter >= length ? (shorter - length) / hop + 1 : 0;
    const Frames in = melFrames(input, fs, count), out = melFrames(output, fs, count);
    const double loudest = count > 0 ? *std::max_element(in.power.begin(), in.power.end()) : 0.0;
    std::vector<double> logMel, cepstral;
    for (long f = 0; f < count; f++) {
        // The factor 1e-5 in power is the 50 dB limit. The strict comparison also drops every
        // frame of a silent input, where both sides are 0.
        if (!(in.power[f] > loudest * 1e-5)) continue;
        double squares = 0.0;
        for (int b = 0; b < bands; b++) {
            const double d = 10.0 * std::log10(out.bands[f][b] / in.bands[f][b]);
            squares += d * d;
        }
        logMel.push_back(std::sqrt(squares / bands));
        const std::vector<double> a = cepstrum(in.bands[f]), b = cepstrum(out.bands[f]);
        double sum = 0.0;
        for (int d = 1; d <= cepstra; d++) sum += (a[d] - b[d]) * (a[d] - b[d]);
        cepstral.push_back(10.0 / std::log(10.0) * std::sqrt(2.0 * sum));
    }
    SpectralDistance result;
    result.frames = static_cast<long>(logMel.size());
    result.logMelMedian = median(logMel);
    double total = 0.0;
    for (double v : cepstral) total += v;
    result.melCepstralMean = cepstral.empty() ? 0.0 : total / static_cast<double>(cepstral.size());
    return result;
}

F0Comparison compareF0(const std::vector<double> &input, const std::vector<double> &output, double factor)
{
    F0Comparison result;
    const size_t count = std::min(input.size(), output.size());
    long madeVoiced = 0, madeUnvoiced = 0, gross = 0;
    double cents = 0.0;
    std::vector<double> ratios;
    for (size_t i = 0; i < count; i++) {
        const bool a = input[i] > 0.0, b = output[i] > 0.0;
        if (!a && b) madeVoiced++;
        if (a && !b) madeUnvoiced++;
        if (!a || !b) continue;
        const double ratio = output[i] / input[i];
        ratios.push_back(ratio);
        // The expected pitch change is divided out first. With factor 2, 100 Hz against 198 Hz
        // gives 0.99, an error of about 17.4 cents, while 150 Hz gives 0.75 and counts as gross.
        const double relative = ratio / factor;
        if (std::abs(relative - 1.0) > 0.2) {
            gross++;
        } else {
            cents += std::abs(1200.0 * std::log2(relative));
        }
    }
    result.bothVoiced = static_cast<long>(ratios.size());
    if (count > 0) {
        result.unvoicedToVoiced = static_cast<double>(madeVoiced) / static_cast<double>(count);
        result.voicedToUnvoiced = static_cast<double>(madeUnvoiced) / static_cast<double>(count);
        result.voicingError = result.unvoicedToVoiced + result.voicedToUnvoiced;
    }
    if (!ratios.empty()) {
        result.grossError = static_cast<double>(gross) / static_cast<double>(ratios.size());
        // Gross errors are left out of the cents mean, so its divisor leaves them out too and may
        // be 0.
        const long fine = result.bothVoiced - gross;
        result.centsMeanAbs = fine > 0 ? cents / static_cast<double>(fine) : 0.0;
        result.medianRatio = median(ratios);
    }
    return result;
}

} // namespace velmorineval
