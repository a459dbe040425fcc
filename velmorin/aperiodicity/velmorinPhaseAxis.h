#ifndef VELMORIN_PHASE_AXIS_H
#define VELMORIN_PHASE_AXIS_H

// The F0 phase at the sampling rate and the uniform phase grid of a
// constant F0: the axes that the warps to a constant F0 and their phase
// utilities share. Not part of the engine's interface.
#include <cmath>
#include <numbers>

namespace velmorin::aperiodicity {

// Times 0, 1 / rate, 2 / rate, ... made when asked: an abscissa for
// SortedInterpolator that is never stored.
struct UniformAxis {
    double rate;
    double operator[](long k) const { return static_cast<double>(k) / rate; }
};

// The F0 of `frames` frames at frameTimes read linearly at the sample times
// k / fs (k < n) and held at f0floor or more, into out.
void f0AtSamples(const double *frameTimes, const double *f0, long frames, double f0floor, double fs, double *out,
                 long n);
// In place: each F0 value of the n samples becomes the phase there, the
// running sum of F0 2 pi / fs up to and including it.
void integratePhase(double *values, long n, double fs);

// The uniform phase grid of a constant F0: points step, 2 step, ... with
// step 2 pi frequency / fs.
class PhaseGrid {
public:
    PhaseGrid(double frequency, double fs) : step_(2.0 * std::numbers::pi * frequency / fs) {}
    // How many points reach up to lastPhase: ceil(lastPhase / step), not
    // yet checked as a count (it may be negative, huge or NaN).
    double points(double lastPhase) const { return std::ceil(lastPhase / step_); }
    double operator[](long j) const { return step_ * static_cast<double>(j + 1); }

private:
    double step_;
};

} // namespace velmorin::aperiodicity

#endif
