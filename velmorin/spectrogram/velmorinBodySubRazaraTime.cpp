// First-generation smoothing along time: each row becomes a weighted mean of
// the rows within about one pitch period around it whose F0 is close to its
// own.
#include <algorithm>
#include <cmath>
#include <vector>

#include "velmorin/spectrogram/velmorinRazaraBody.h"
#include "velmorin/spectrogram/velmorinRazaraWork.h"

namespace {

// Neighbours count while their cumulative phase is this many cycles away.
constexpr double phaseReach = 1.1;
// Neighbours whose F0 differs by this share or more do not count.
constexpr double f0Tolerance = 0.25;

} // namespace

template <class Real>
long velmorin::razara::smoothTime(Real *const *rows, long cols, const double *f0, long count, double lowestF0,
                                  double shift)
{
    if (count < 1) return 0;
    std::vector<double> phase(count);
    double cycles = 0.0;
    for (long j = 0; j < count; j++) {
        cycles += f0[j];
        phase[j] = cycles * shift / 1000.0;
    }
    const long reach = static_cast<long>(std::ceil(phaseReach * (1000.0 / shift) / lowestF0));
    // The rows before the current one are read as they were: a ring of the
    // last reach + 1 original rows (the current one included).
    const long ringRows = reach + 1;
    std::vector<double> ring(static_cast<size_t>(ringRows * cols));
    std::vector<double> sum(cols);
    long smoothed = 0;
    for (long i = 0; i < count; i++) {
        std::copy(rows[i], rows[i] + cols, ring.begin() + (i % ringRows) * cols);
        std::fill(sum.begin(), sum.end(), 0.0);
        double total = 0.0;
        for (long j = std::max(0L, i - reach); j <= std::min(count - 1, i + reach); j++) {
            const double distance = std::fabs(phase[j] - phase[i]);
            if (!(distance < phaseReach)) continue;
            // The weight takes the F0 of the frame after j.
            double weight = std::max(0.0, 1.0 - distance) * f0[std::min(j + 1, count - 1)];
            if (std::fabs(f0[i] - f0[j]) / f0[i] >= f0Tolerance) weight = 0.0;
            if (weight == 0.0) continue;
            const auto add = [&](const auto *row) {
                for (long c = 0; c < cols; c++) sum[c] += weight * row[c];
            };
            if (j <= i) {
                add(&ring[(j % ringRows) * cols]);
            } else {
                add(rows[j]);
            }
            total += weight;
        }
        if (total == 0.0) continue;
        for (long c = 0; c < cols; c++) rows[i][c] = static_cast<Real>(sum[c] / total);
        smoothed++;
    }
    return smoothed;
}

template long velmorin::razara::smoothTime(double *const *, long, const double *, long, double, double);
template long velmorin::razara::smoothTime(float *const *, long, const double *, long, double, double);

long sbSmoothTimeC03(qvDMatrix n2sgram, long n2sgram_offset, qvDVector f0l, long frame_offset, long frame_count,
                     double lowestf0, double shiftm)
{
    if (n2sgram == nullptr || f0l == nullptr || n2sgram_offset < 0 || frame_offset < 0 || !(shiftm > 0.0) ||
        !(lowestf0 > 0.0))
        return -1;
    qv::pullForHost(f0l);
    const long count = std::min({frame_count, f0l->length - frame_offset, n2sgram->row - n2sgram_offset});
    if (count < 1) return 0;
    return velmorin::razara::smoothTime(n2sgram->data + n2sgram_offset, n2sgram->col, f0l->data + frame_offset, count,
                                        lowestf0, shiftm);
}
