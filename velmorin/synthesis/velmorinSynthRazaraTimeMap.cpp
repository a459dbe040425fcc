// The non-uniform time map of the graded-excitation synthesiser: frames
// where the spectrum moves little are stretched more than frames where it
// moves much, so that transitions keep their pace.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/qvBase.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinSortedInterp.h"
#include "velmorin/velmorinSynth.h"

namespace {

// The search for the stretch exponent settles in a few steps when the
// spectrogram moves; it is bounded for one that hardly does.
constexpr int maxSecantSteps = 100;
constexpr double exponentLimit = 4.0;

bool positiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}

// The dB values (20 log10) of the spectrogram rows that the current window
// reaches, each row converted once: windows move forward, so a ring of one
// window's rows holds every row while it is still needed, without a dB copy
// of the whole spectrogram.
class DecibelRows {
public:
    DecibelRows(qvDMatrix sgram, long capacity)
        : sgram_(sgram), capacity_(capacity), values_(static_cast<size_t>(capacity * sgram->col)),
          held_(static_cast<size_t>(capacity), -1)
    {
    }

    const double *row(long r)
    {
        const long slot = r % capacity_;
        double *values = values_.data() + slot * sgram_->col;
        if (held_[slot] != r) {
            for (long b = 0; b < sgram_->col; b++) values[b] = 20.0 * std::log10(sgram_->data[r][b]);
            held_[slot] = r;
        }
        return values;
    }

private:
    qvDMatrix sgram_;
    long capacity_;
    std::vector<double> values_;
    std::vector<long> held_;
};

// The mean over the bins of the standard deviation over time (divisor
// count - 1) of rows first .. first + count - 1 in dB (count at most the
// ring's capacity). The rows are read in storage order into one running
// mean and one running sum of squares per bin (scratch, one value a bin).
double movementOf(DecibelRows &dB, long first, long count, std::vector<double> &mean, std::vector<double> &squares)
{
    const long cols = static_cast<long>(mean.size());
    std::fill(mean.begin(), mean.end(), 0.0);
    std::fill(squares.begin(), squares.end(), 0.0);
    for (long r = first; r < first + count; r++) {
        const double *row = dB.row(r);
        for (long b = 0; b < cols; b++) mean[b] += row[b];
    }
    for (long b = 0; b < cols; b++) mean[b] /= static_cast<double>(count);
    for (long r = first; r < first + count; r++) {
        const double *row = dB.row(r);
        for (long b = 0; b < cols; b++) {
            const double d = row[b] - mean[b];
            squares[b] += d * d;
        }
    }
    double total = 0.0;
    for (long b = 0; b < cols; b++) total += std::sqrt(squares[b] / static_cast<double>(count - 1));
    return total / static_cast<double>(cols);
}

// sum over j of exp(u / movement_j).
double stretchSum(qvDVector movement, double u)
{
    double sum = 0.0;
    for (long j = 0; j < movement->length; j++) sum += std::exp(u / movement->data[j]);
    return sum;
}

// The exponent u whose stretch sum is within 1 % of target, by secant steps
// from -4 and 4 on the logarithm of the sum: the sum grows exponentially,
// its logarithm nearly linearly, so a few steps settle where steps on the
// sum itself crawl for hundreds. False when the stretch is out of reach, a
// sum is not finite, or the steps do not settle.
bool findExponent(qvDVector movement, double target, double &u)
{
    double u0 = -exponentLimit, u1 = exponentLimit;
    const double s0 = stretchSum(movement, u0), s1 = stretchSum(movement, u1);
    if (!std::isfinite(s0) || !std::isfinite(s1) || s1 < target || s0 > target) return false;
    double g0 = std::log(s0 / target), g1 = std::log(s1 / target);
    for (int step = 0; step < maxSecantSteps; step++) {
        if (std::abs(std::exp(g1) - 1.0) <= 0.01) {
            u = u1;
            return true;
        }
        const double u2 = u1 - g1 * (u1 - u0) / (g1 - g0);
        const double s2 = stretchSum(movement, u2);
        if (!std::isfinite(s2) || !(s2 > 0.0)) return false;
        u0 = u1;
        g0 = g1;
        u1 = u2;
        g1 = std::log(s2 / target);
    }
    return false;
}

} // namespace

qvDVector xvelmorinSpectralMovementDB(qvDMatrix sgram, double shiftm, double window, double step)
{
    const long frames = sgram != nullptr ? sgram->row : 0;
    const long cols = sgram != nullptr ? sgram->col : 0;
    const bool usable =
        frames > 0 && cols > 0 && positiveFinite(shiftm) && positiveFinite(window) && positiveFinite(step);
    const long width = usable ? static_cast<long>(qvRound(window / shiftm)) : 0;
    auto offsetOf = [&](long i) { return static_cast<long>(qvRound(static_cast<double>(i + 1) * step / shiftm)); };
    if (width < 2 || offsetOf(0) < 1 || frames < width + offsetOf(0) - 1) {
        qvWarning("Error: spcmovedb\n");
        return nullptr;
    }

    DecibelRows dB(sgram, width);
    // Knots: the first value at 1 ms, each window's at (i + 0.5) step, the
    // last value again at the end.
    std::vector<double> times{1.0}, values{0.0};
    std::vector<double> mean(static_cast<size_t>(cols)), squares(static_cast<size_t>(cols));
    for (long i = 0; frames >= width + offsetOf(i) - 1; i++) {
        times.push_back((static_cast<double>(i) + 0.5) * step);
        values.push_back(movementOf(dB, offsetOf(i) - 1, width, mean, squares));
    }
    values[0] = values[1];
    times.push_back(static_cast<double>(frames) * shiftm);
    values.push_back(values.back());
    for (size_t i = 1; i < times.size(); i++) {
        if (!(times[i] >= times[i - 1])) {
            qvWarning("Error: spcmovedb\n");
            return nullptr;
        }
    }
    qvDVector movement = xdvalloc(frames);
    velmorin::SortedInterpolator at(times.data(), values.data(), static_cast<long>(times.size()));
    for (long j = 0; j < frames; j++) movement->data[j] = at(static_cast<double>(j + 1) * shiftm);
    return movement;
}

qvDVector xvelmorinMakeImap(qvDMatrix sgram, double shiftm, double window, double step, double sconv, double fs)
{
    qvDVector movement = xvelmorinSpectralMovementDB(sgram, shiftm, window, step);
    if (movement == nullptr) return nullptr;
    velmorin::OwnedVector owned(movement);
    const long frames = movement->length;
    double u = 0.0;
    if (!positiveFinite(sconv) || !findExponent(movement, static_cast<double>(frames) * sconv, u)) return nullptr;

    // Frame j ends exp(u / movement_j) frames after the previous one.
    std::vector<double> positions(static_cast<size_t>(frames)), index(static_cast<size_t>(frames));
    double cumulative = 0.0;
    for (long j = 0; j < frames; j++) {
        cumulative += std::exp(u / movement->data[j]);
        positions[j] = (cumulative - 1.0) * shiftm * fs / 1000.0;
        index[j] = static_cast<double>(j);
    }
    const double span = positions[frames - 1] - positions[0];
    if (!positiveFinite(fs) || !std::isfinite(span) || span >= 0x1p52) {
        qvWarning("Error: makeimaptm\n");
        return nullptr;
    }
    const long length = static_cast<long>(std::floor(span)) + 1;
    qvDVector map = xdvalloc(length);
    velmorin::SortedInterpolator at(positions.data(), index.data(), frames);
    for (long n = 0; n < length; n++) map->data[n] = at(positions[0] + static_cast<double>(n));
    qvDebug(1, "xvelmorinMakeImap", "time scale function done\n");
    return map;
}
