// The analysis windows of warped segments: a Gaussian one nominal period
// wide smoothed by a triangle two periods wide, so that a warped harmonic
// stands as one smooth lobe in the spectrum.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "signal/filter.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinAperiodicity.h"

using velmorin::OwnedVector;

namespace {

// The Gaussian of fftl points from offset on in a zero vector of length
// total, and the triangle's positive values.
struct Shape {
    OwnedVector gaussian;
    OwnedVector triangle;
};

Shape makeShape(double nominalF0, double fs, long fftl, long offset, long total)
{
    Shape s{OwnedVector(velmorin::zeros(total)), OwnedVector()};
    std::vector<double> positive;
    for (long k = 0; k < fftl; k++) {
        const double c = static_cast<double>(k - fftl / 2 + 1) / fs * nominalF0;
        s.gaussian->data[offset + k] = std::exp(-std::numbers::pi * c * c);
        const double t = std::max(0.0, 1.0 - std::abs(c / 2.0));
        if (t > 0.0) positive.push_back(t);
    }
    s.triangle.reset(xdvalloc(static_cast<long>(positive.size())));
    std::copy(positive.begin(), positive.end(), s.triangle->data);
    return s;
}

} // namespace

qvDVector saGetWarpedAnalysisWindow(qvFFTRec *rec, double nominalF0, double fs, long fftl)
{
    Shape s = makeShape(nominalF0, fs, fftl, 0, 2 * fftl);
    const long count = s.triangle->length;
    OwnedVector smoothed(qvGetFFTLength(rec) < 2 * count ? xdvfftfiltm(s.triangle.get(), s.gaussian.get(), 2 * count)
                                                         : xdvfftfiltmex(rec, s.triangle.get(), s.gaussian.get()));
    if (smoothed == nullptr) return nullptr;
    const double *v = smoothed->data;
    const double peak = *std::max_element(v, v + smoothed->length);
    // The tails below 2e-5 of the peak are cut, and the rest lowered by that
    // much so that the window starts and ends near 0.
    std::vector<double> kept;
    double sum = 0.0;
    for (long k = 0; k < smoothed->length; k++) {
        const double value = v[k] / peak;
        if (value > 2e-5) {
            kept.push_back(value - 2e-5);
            sum += value - 2e-5;
        }
    }
    qvDVector window = xdvalloc(static_cast<long>(kept.size()));
    for (size_t k = 0; k < kept.size(); k++) window->data[k] = kept[k] / sum;
    return window;
}

qvDVector saGetWarpedAnalysisWindowERB2(qvFFTRec *rec, double nominalF0, double fs, long fftl)
{
    Shape s = makeShape(nominalF0, fs, fftl, fftl, 3 * fftl);
    OwnedVector smoothed(xdvfftfiltmex(rec, s.triangle.get(), s.gaussian.get()));
    if (smoothed == nullptr) return nullptr;
    double *v = smoothed->data;
    const long n = smoothed->length;
    const long top = std::max_element(v, v + n) - v;
    const double peak = v[top], first = v[0];
    double sum = 0.0;
    v[0] = 0.0;
    for (long j = 1; j < n; j++) {
        v[j] = (v[j] - first) / peak;
        sum += v[j];
    }
    qvDVector window = xdvalloc(fftl);
    for (long k = 0; k < fftl; k++) {
        const long j = top - fftl / 2 + k;
        window->data[k] = j >= 0 && j < n ? v[j] / sum : 0.0;
    }
    return window;
}
