/*
 * Runs recursive filters over vectors or single samples, forwards or forwards and backwards for
 * zero phase. The public functions check their arguments and choose real or complex arithmetic,
 * complex as soon as a coefficient vector or the signal has an imaginary part; the templates then
 * do the work through DifferenceEquation. The state vector holds one value less than the longer
 * coefficient vector and carries the filter from one block to the next. The recursions count a[0]
 * as 1, which _xdvfilter brings about by dividing the caller's coefficients.
 */
#include "signal/iirFilter.h"

#include <algorithm>
#include <vector>

#include "base/qvBase.h"
#include "signal/filterDefs.h"
#include "signal/iirFilterDefs.h"
#include "vector/voperate.h"
#include "vector/vowned.h"

namespace {

using qvfilter::Complex;
using qvfilter::DifferenceEquation;
using qvfilter::elementOf;
using qvfilter::isComplex;
using qvfilter::storeElement;

long stateLength(const _qvDVector *b, const _qvDVector *a)
{
    // Two empty vectors give -1, so callers that have not checked with usable clamp the result at
    // 0.
    return std::max(b->length, a->length) - 1;
}

bool usable(const _qvDVector *b, const _qvDVector *a)
{
    return b != nullptr && a != nullptr && b->length > 0 && a->length > 0;
}

bool isZero(double v) { return v == 0; }
bool isZero(Complex v) { return v.re == 0 && v.im == 0; }

// The steady state of a unit step: the output settles at the DC gain
// G = sum(b) / (1 + a[1] + ... + a[n]) and each state value at
// z[i] = sum over k > i of (b[k] - a[k] G). Empty when the filter has no
// steady state (a pole at z = 1).
template <class T>
std::vector<T> steadyState(const _qvDVector *b, const _qvDVector *a)
{
    const long n = stateLength(b, a);
    auto coefficient = [](const _qvDVector *v, long k) { return k < v->length ? elementOf<T>(v, k) : T{}; };
    T sumB{}, denominator{1.0};
    for (long k = 0; k <= n; k++) sumB = sumB + coefficient(b, k);
    for (long k = 1; k <= n; k++) denominator = denominator + coefficient(a, k);
    if (isZero(denominator)) return {};
    const T gain = sumB / denominator;
    std::vector<T> z(size_t(n) + 1);
    z[n] = T{};
    // Running downwards turns the sum over k > i into one addition per value, starting from the
    // extra slot z[n] = 0. For b = {1}, a = {1, -0.5} the gain is 1 / 0.5 = 2 and z[0] = 0.5 * 2 =
    // 1, so that a first input of 1 already gives 1 + 1 = 2.
    for (long i = n - 1; i >= 0; i--) z[i] = z[i + 1] + coefficient(b, i + 1) - coefficient(a, i + 1) * gain;
    z.resize(size_t(n));
    return z;
}

template <class T>
qvDVector steadyStateVector(qvDVector b, qvDVector a)
{
    const long n = stateLength(b, a);
    const std::vector<T> z = steadyState<T>(b, a);
    // An empty z is a failure only when the filter has a state; for order 0 it is the right answer
    // and gives an empty vector.
    if (n > 0 && z.empty()) return nullptr;
    qvDVector out = qv::zeros(n, !std::is_same_v<T, double>);
    for (long i = 0; i < n; i++) storeElement<T>(out, i, z[i]);
    return out;
}

// Filters x into y from the state in zi and leaves the final state there, so that a next block can
// continue. x and y may be the same vector, as in the complex path of _xdvfilter. An empty x
// leaves zi untouched.
template <class T>
void filterInto(qvDVector b, qvDVector a, qvDVector zi, qvDVector x, qvDVector y)
{
    DifferenceEquation<T> equation(b, a);
    equation.loadState(zi);
    equation.run(
        x->length, [x](long i) { return elementOf<T>(x, i); }, [y](long i, T v) { storeElement<T>(y, i, v); });
    if (x->length > 0) equation.storeState(zi);
}

// Filters forwards and then backwards over a padded signal, so that the phase shifts of the two
// passes cancel. Null when the steady state is wanted but the filter has none.
template <class T>
qvDVector zeroPhase(qvDVector b, qvDVector a, qvDVector x, bool useSteadyState)
{
    const long order = stateLength(b, a);
    std::vector<T> zi(size_t(std::max(order, 0L)));
    if (useSteadyState && order > 0) {
        zi = steadyState<T>(b, a);
        if (zi.empty()) return nullptr;
    }
    const long n = x->length;
    const bool complex = !std::is_same_v<T, double>;
    // Leaves early because the reflection below reads the first and the last sample.
    if (n == 0) return qv::zeros(0, complex);

    // x between two reflections of itself through its end values; samples
    // the reflection would take from beyond x count as 0. A real signal is
    // filtered in the vector it is returned in, moved down over the head
    // afterwards, so that no second copy of it is made.
    const long pad = 3 * std::max(order, 0L);
    const long total = n + 2 * pad;
    auto sample = [x, n](long i) { return i >= 0 && i < n ? elementOf<T>(x, i) : T{}; };
    const T first = elementOf<T>(x, 0), last = elementOf<T>(x, n - 1);
    // Vectors keep real and imaginary parts in separate arrays, so complex samples are worked on
    // in an array of Complex and split up at the end.
    std::vector<T> complexSamples;
    qvDVector realSamples = nullptr;
    T *samples = nullptr;
    if constexpr (std::is_same_v<T, double>) {
        realSamples = xdvalloc(total);
        samples = realSamples->data;
    } else {
        complexSamples.resize(size_t(total));
        samples = complexSamples.data();
    }
    // For x = {1, 2, 3, 4, 5} and order 1, pad is 3: the head becomes -2, -1, 0 and the tail 6, 7,
    // 8, so the line simply goes on and the edges cause little transient.
    for (long i = 0; i < pad; i++) samples[i] = first + first - sample(pad - i);
    for (long i = 0; i < n; i++) samples[pad + i] = sample(i);
    for (long k = 0; k < pad; k++) samples[pad + n + k] = last + last - sample(n - 2 - k);

    DifferenceEquation<T> equation(b, a);
    equation.scaledState(zi, useSteadyState ? samples[0] : T{});
    equation.run(total, [samples](long i) { return samples[i]; }, [samples](long i, T v) { samples[i] = v; });
    // The state is set afresh between the passes. samples[total - 1] is by now the last output of
    // the forward pass, which is the first value the backward pass reads.
    equation.scaledState(zi, useSteadyState ? samples[total - 1] : T{});
    T *reversed = samples + total - 1;
    equation.run(total, [reversed](long i) { return reversed[-i]; }, [reversed](long i, T v) { reversed[-i] = v; });

    if constexpr (std::is_same_v<T, double>) {
        std::copy(samples + pad, samples + pad + n, samples);
        return xdvrealloc(realSamples, n);
    } else {
        qvDVector out = qv::zeros(n, complex);
        for (long i = 0; i < n; i++) storeElement<T>(out, i, samples[pad + i]);
        return out;
    }
}

} // namespace

// One step of the transposed direct form: the output takes z[0], and the state moves down by one
// place while b and a feed in the new input and output. a[0] is never read, so the coefficients
// must be normalised beforehand. A state that is too short answers 0 and stays unchanged.
double filter1core(const double *b, long nb, const double *a, long na, double *z, long nz, double x)
{
    const long ns = std::max(nb, na) - 1;
    if (nz < ns) return 0;
    const double y = (nb > 0 ? b[0] * x : 0) + (nz > 0 ? z[0] : 0);
    // The order must be ascending, since z[i + 1] is read before its own turn to be overwritten.
    // With b = {1}, a = {1, -0.5}, z = {1} and x = 1, y is 2 and z[0] becomes 0.5 * 2 = 1 again,
    // the steady state.
    for (long i = 0; i < ns; i++) {
        double v = i + 1 < ns ? z[i + 1] : 0;
        if (i + 1 < nb) v += b[i + 1] * x;
        if (i + 1 < na) v -= a[i + 1] * y;
        z[i] = v;
    }
    std::fill(z + std::max(ns, 0L), z + nz, 0.0);
    return y;
}

double dvfilter1(qvDVector b, qvDVector a, qvDVector z, double x)
{
    if (b == nullptr || a == nullptr || z == nullptr) return 0;
    return filter1core(b->data, b->length, a->data, a->length, z->data, z->length, x);
}

// The complex counterpart of filter1core. re and im bring the input and take the output; on any
// refusal they keep the input, so the sample passes through unfiltered.
void dvfilter1cplx(qvDVector b, qvDVector a, qvDVector z, double *re, double *im)
{
    if (b == nullptr || a == nullptr || z == nullptr || z->imag == nullptr || re == nullptr || im == nullptr) return;
    const long nb = b->length, na = a->length, ns = std::max(nb, na) - 1;
    if (z->length < ns) return;
    const Complex x{*re, *im};
    const Complex y = (nb > 0 ? elementOf<Complex>(b, 0) * x : Complex{}) +
                      (z->length > 0 ? elementOf<Complex>(z, 0) : Complex{});
    for (long i = 0; i < ns; i++) {
        Complex v = i + 1 < ns ? elementOf<Complex>(z, i + 1) : Complex{};
        if (i + 1 < nb) v = v + elementOf<Complex>(b, i + 1) * x;
        if (i + 1 < na) v = v - elementOf<Complex>(a, i + 1) * y;
        storeElement(z, i, v);
    }
    for (long i = std::max(ns, 0L); i < z->length; i++) storeElement(z, i, Complex{});
    *re = y.re;
    *im = y.im;
}

qvDVector _xdvfilter(qvDVector b, qvDVector a, qvDVector zi, qvDVector x, qvBool cplx)
{
    if (!usable(b, a) || x == nullptr) return nullptr;
    const double a0 = a->data[0];
    // The division changes the caller's own b and a. Afterwards a[0] is 1, so later calls with the
    // same vectors skip it.
    if (a0 != 1) {
        qvWarning("normalize filter-coefficient\n");
        dvscoper(b, "/", a0);
        dvscoper(a, "/", a0);
    }
    // Tested once for both paths, which answer a state that does not fit differently: the complex
    // one returns a copy of x, the real one zeros.
    const bool stateFits = zi != nullptr && zi->length >= stateLength(b, a);
    if (cplx != 0) {
        // A state that cannot hold the complex filter leaves the samples alone.
        qvDVector y = qv::zeros(x->length, true);
        std::copy_n(x->data, x->length, y->data);
        if (x->imag != nullptr) std::copy_n(x->imag, x->length, y->imag);
        if (stateFits && zi->imag != nullptr) filterInto<Complex>(b, a, zi, y, y);
        return y;
    }
    // The filter writes every sample; without a state that fits they are zero.
    if (!stateFits) return qv::zeros(x->length, false);
    qvDVector y = xdvalloc(x->length);
    if (y != nullptr) filterInto<double>(b, a, zi, x, y);
    return y;
}

qvDVector xdvfiltersections(qvDVectors sections, qvDVector x)
{
    if (sections == nullptr || sections->num_vector % 2 != 0 || x == nullptr) return nullptr;
    // All pairs are checked before anything is allocated, so a bad section late in the set leaves
    // nothing to free.
    for (long k = 0; k < sections->num_vector; k += 2) {
        if (!usable(sections->vector[k], sections->vector[k + 1])) return nullptr;
    }
    qvDVector y = xdvalloc(x->length);
    if (y == nullptr) return nullptr;
    qv::pullForHost(x);
    std::copy_n(x->data, x->length, y->data);
    double *samples = y->data;
    // Each section filters the previous one's output in place. Nothing is divided by a[0] here, so
    // sections should come with a[0] = 1, as xdvsbuttersections makes them. Only the real part of
    // x takes part, and an empty set returns a copy of it.
    for (long k = 0; k < sections->num_vector; k += 2) {
        DifferenceEquation<double> section(sections->vector[k], sections->vector[k + 1]);
        section.run(
            x->length, [samples](long i) { return samples[i]; }, [samples](long i, double v) { samples[i] = v; });
    }
    return y;
}

qvDVector xdvfilter(qvDVector b, qvDVector a, qvDVector x)
{
    if (!usable(b, a) || x == nullptr) return nullptr;
    const bool complex = isComplex(b) || isComplex(a) || isComplex(x);
    // A zero state of exactly the needed length, with an imaginary part when the filtering is
    // complex; without that part _xdvfilter would hand back the samples unfiltered.
    const qv::OwnedDVector zi(qv::zeros(stateLength(b, a), complex));
    return _xdvfilter(b, a, zi.get(), x, complex);
}

// Passing the same zi with consecutive blocks gives the output of one long run, since the final
// state is written back to it. When b, a or x is complex, zi needs an imaginary part too.
qvDVector xdvfilterex(qvDVector b, qvDVector a, qvDVector zi, qvDVector x)
{
    if (!usable(b, a) || zi == nullptr || x == nullptr) return nullptr;
    return _xdvfilter(b, a, zi, x, isComplex(b) || isComplex(a) || isComplex(x));
}

qvDVector xdvfilterzi(qvDVector b, qvDVector a)
{
    if (b == nullptr || a == nullptr) return nullptr;
    return qv::zeros(stateLength(b, a), false);
}

qvDVector xdvfiltfiltzi(qvDVector b, qvDVector a)
{
    if (!usable(b, a)) return nullptr;
    if (isComplex(b) || isComplex(a)) return steadyStateVector<Complex>(b, a);
    return steadyStateVector<double>(b, a);
}

qvDVector xdvfiltfilt(qvDVector b, qvDVector a, qvDVector x)
{
    return xdvfiltfiltex(b, a, x, 0);
}

// With use_zi both passes start from the steady state scaled to their first sample, which shortens
// the transient at the ends; without it they start from zero. The coefficients are not divided by
// a[0] here, and steadyState counts it as 1.
qvDVector xdvfiltfiltex(qvDVector b, qvDVector a, qvDVector x, qvBool use_zi)
{
    if (!usable(b, a) || x == nullptr) return nullptr;
    if (isComplex(b) || isComplex(a) || isComplex(x)) return zeroPhase<Complex>(b, a, x, use_zi != 0);
    return zeroPhase<double>(b, a, x, use_zi != 0);
}
