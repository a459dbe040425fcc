// The phase and warping utilities of the aperiodicity family: the F0 and its
// phase at the sampling rate, the uniform phase grid of a constant F0, and
// sequences read on a uniform time axis, plainly or through a warp.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/qvMemory.h"
#include "velmorin/aperiodicity/velmorinInputChecks.h"
#include "velmorin/aperiodicity/velmorinPhaseAxis.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinSortedInterp.h"
#include "velmorin/velmorinAperiodicity.h"

using velmorin::OwnedVector;
using velmorin::SortedInterpolator;
using velmorin::aperiodicity::PhaseGrid;
using velmorin::aperiodicity::UniformAxis;
using velmorin::aperiodicity::nonEmpty;
using velmorin::aperiodicity::positiveFinite;

namespace {

// Whether a vector of `count` doubles can be asked for: at least one, and
// no more than the process's memory holds. A larger request could only
// fail, and a failed allocation may end the process under the library's
// rule.
bool allocatable(double count)
{
    return count >= 1.0 && qv::fitsInMemory(count * static_cast<double>(sizeof(double)));
}

} // namespace

void velmorin::aperiodicity::f0AtSamples(const double *frameTimes, const double *f0, long frames, double f0floor,
                                         double fs, double *out, long n)
{
    SortedInterpolator f0At(frameTimes, f0, frames);
    const UniformAxis sampleTimes{fs};
    for (long k = 0; k < n; k++) out[k] = std::max(f0At(sampleTimes[k]), f0floor);
}

void velmorin::aperiodicity::integratePhase(double *values, long n, double fs)
{
    double sum = 0.0;
    for (long k = 0; k < n; k++) values[k] = sum += values[k] * 2.0 * std::numbers::pi / fs;
}

qvDVector xtaGetf0InSamplingRateOnly(qvDVector frameTimes, qvDVector f0, long numSamples, double f0floor, double fs)
{
    if (frameTimes == nullptr || f0 == nullptr || !std::isfinite(f0floor) || !positiveFinite(fs) ||
        !allocatable(static_cast<double>(numSamples))) {
        return nullptr;
    }
    const long frames = std::min(frameTimes->length, f0->length);
    if (frames < 1) return nullptr;
    qvDVector out = xdvalloc(numSamples);
    if (out == nullptr) return nullptr;
    velmorin::aperiodicity::f0AtSamples(frameTimes->data, f0->data, frames, f0floor, fs, out->data, numSamples);
    return out;
}

qvDVector xtaGetPhaseInSamplingRate(qvDVector frameTimes, qvDVector f0, long numSamples, double f0floor, double fs)
{
    qvDVector phase = xtaGetf0InSamplingRateOnly(frameTimes, f0, numSamples, f0floor, fs);
    if (phase != nullptr) velmorin::aperiodicity::integratePhase(phase->data, phase->length, fs);
    return phase;
}

qvDVector xtaMakeUniformPhaseGrid(qvDVector phase, double frequency, double fs)
{
    if (!nonEmpty(phase) || !positiveFinite(frequency) || !positiveFinite(fs)) return nullptr;
    const PhaseGrid grid(frequency, fs);
    const double points = grid.points(phase->data[phase->length - 1]);
    if (!allocatable(points)) return nullptr;
    qvDVector out = xdvalloc(static_cast<long>(points));
    if (out == nullptr) return nullptr;
    for (long j = 0; j < out->length; j++) out->data[j] = grid[j];
    return out;
}

qvDVector xtaInterpolateOnTimeAxis(qvDVector sequence, qvDVector positions, double rate)
{
    if (!nonEmpty(sequence) || !nonEmpty(positions) || !positiveFinite(rate)) return nullptr;
    qvDVector out = xdvalloc(positions->length);
    if (out == nullptr) return nullptr;
    SortedInterpolator at(UniformAxis{rate}, sequence->data, sequence->length);
    for (long i = 0; i < out->length; i++) out->data[i] = at(positions->data[i]);
    return out;
}

qvDVector xtaUnwarpSequence(qvDVector positions, qvDVector warpedTimes, qvDVector sequence, double rate)
{
    if (!nonEmpty(positions)) return nullptr;
    const OwnedVector unwarped(xtaInterpolateOnTimeAxis(sequence, warpedTimes, rate));
    return unwarped != nullptr ? xtaInterpolateOnTimeAxis(unwarped.get(), positions, rate) : nullptr;
}
