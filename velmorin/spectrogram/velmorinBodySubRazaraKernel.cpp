// The optimum smoothing kernel of the first-generation spectrogram: the
// short filter that best undoes, in the least-squares sense, the blur of a
// triangle (the frequency smoothing) by the window's Gaussian.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/qvBase.h"
#include "matrix/lu.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/spectrogram/velmorinRazaraBody.h"
#include "velmorin/spectrogram/velmorinRazaraWork.h"

namespace {

constexpr long gridPoints = 321; // b = -8 .. 8 in steps of 0.05
constexpr double gridStep = 0.05;
constexpr long taps = 17; // the blur at the integer points -8 .. 8
constexpr long rows = 2 * taps;

double gridAt(long i)
{
    return -8.0 + gridStep * static_cast<double>(i);
}

// The blur at the integer grid points: the triangle convolved with the
// Gaussian, normalised by its peak, its centre part kept.
std::vector<double> integerBlur(double eta, double pc)
{
    std::vector<double> cb(gridPoints), gw(gridPoints);
    for (long i = 0; i < gridPoints; i++) {
        const double b = gridAt(i);
        cb[i] = std::max(0.0, 1.0 - std::fabs(b));
        gw[i] = std::pow(std::exp(-std::numbers::pi * std::pow(1.4 * eta * b, 2.0)), pc);
    }
    std::vector<double> full(2 * gridPoints - 1, 0.0);
    for (long i = 0; i < gridPoints; i++)
        for (long j = 0; j < gridPoints; j++) full[i + j] += cb[i] * gw[j];
    const double peak = *std::max_element(full.begin(), full.end());
    std::vector<double> samples;
    for (long i = 0; i < gridPoints; i++) {
        const double b = gridAt(i);
        if (std::fabs(b - std::round(b)) < gridStep / 2.0) samples.push_back(full[i + gridPoints / 2] / peak);
    }
    return samples;
}

} // namespace

velmorin::razara::Coefficients velmorin::razara::optimumSmoothing(double eta, double pc)
{
    qvDebug(50, "xsbOptimumSmoothing", "eta = %f, pc = %f\n", eta, pc);
    const std::vector<double> cmwb = integerBlur(eta, pc);
    // H: column n holds the blur from row n; the target is a unit pulse at
    // row 17, so the solution's centre is element 9.
    velmorin::OwnedMatrix hth(xdmalloc(taps, taps));
    velmorin::OwnedVector htt(xdvalloc(taps));
    const long blurLength = static_cast<long>(cmwb.size());
    auto h = [&](long r, long n) { return r - n >= 0 && r - n < blurLength ? cmwb[r - n] : 0.0; };
    for (long a = 0; a < taps; a++) {
        for (long b = 0; b < taps; b++) {
            double sum = 0.0;
            for (long r = 0; r < rows; r++) sum += h(r, a) * h(r, b);
            hth->data[a][b] = sum;
        }
        htt->data[a] = h(taps, a);
    }
    qvDebug(50, "xsbOptimumSmoothing", "size(hht) = (%ld, %ld), size(h) = (%ld, %ld), length(tmpv) = %ld\n", taps, taps,
            rows, taps, taps);
    velmorin::OwnedVector v(xdvmldivide(hth.get(), htt.get()));
    if (v == nullptr) {
        qvDebug(50, "xsbOptimumSmoothing", "inv(h) failed\n");
        return {0.0, 1.0, 0.0, 0.0};
    }
    return {v->data[9], v->data[10], v->data[11], v->data[12]};
}

qvDVector xsbOptimumSmoothing(double eta, double pc)
{
    const velmorin::razara::Coefficients c = velmorin::razara::optimumSmoothing(eta, pc);
    qvDVector ovc = xdvalloc(4);
    std::copy(c.begin(), c.end(), ovc->data);
    return ovc;
}
