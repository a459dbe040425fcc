/*
 * Fills tapering windows into a plain array, an existing vector or a newly allocated one. The
 * entry points chain: the allocating one calls the vector one, which lets the vector's plug-in do
 * the work when it offers the window's operation and otherwise falls back on the array one. There
 * a small formula object yields the points in double precision, and a normalised shape is scaled
 * in a second pass, once its sum of squares is known.
 */
#include "vector/window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vector/valloc.h"
#include "vector/vmathprotocol.h"

namespace qv {

namespace {

// The rectangular window has a single operation, so its normalised flag changes nothing here or in
// the array fill.
VectorOp operationOf(WindowKind kind)
{
    switch (kind.shape) {
    case WindowShape::blackman: return kind.normalised ? VectorOp::nblackman : VectorOp::blackman;
    case WindowShape::hamming: return kind.normalised ? VectorOp::nhamming : VectorOp::hamming;
    case WindowShape::hann: return kind.normalised ? VectorOp::nhann : VectorOp::hann;
    case WindowShape::hanning: return kind.normalised ? VectorOp::nhanning : VectorOp::hanning;
    case WindowShape::gauss: return kind.normalised ? VectorOp::ngausswin : VectorOp::gausswin;
    case WindowShape::boxcar: break;
    }
    return VectorOp::nboxcar;
}

// w[i] of an n-point window (n > 1).
class WindowFormula {
public:
    // Hanning spreads its cosine over n + 1 steps and starts at i + 1, which leaves out the zero
    // end points: for n = 3 Hann gives 0, 1, 0 and Hanning 0.5, 1, 0.5. With n = 1 the other
    // shapes would divide by zero.
    WindowFormula(WindowShape shape, long n, double alpha)
        : shape_(shape),
          step_(2 * std::numbers::pi / double(shape == WindowShape::hanning ? n + 1 : n - 1)),
          half_(double(n - 1) / 2),
          alpha_(alpha)
    {
    }

    double operator()(long i) const
    {
        switch (shape_) {
        case WindowShape::blackman: return 0.42 - 0.5 * std::cos(step_ * double(i)) + 0.08 * std::cos(step_ * double(2 * i));
        case WindowShape::hamming: return 0.54 - 0.46 * std::cos(step_ * double(i));
        case WindowShape::hann: return 0.5 - 0.5 * std::cos(step_ * double(i));
        case WindowShape::hanning: return 0.5 - 0.5 * std::cos(step_ * double(i + 1));
        case WindowShape::gauss: {
            const double t = alpha_ * (double(i) - half_) / half_;
            return std::exp(-0.5 * t * t);
        }
        case WindowShape::boxcar: break;
        }
        return 1;
    }

private:
    WindowShape shape_;
    double step_;
    double half_;
    double alpha_;
};

} // namespace

template <class T>
void Window<T>::fill(T *values, long n, WindowKind kind, double alpha)
{
    if (n <= 0) return;
    if (n == 1) {
        values[0] = 1;
        return;
    }
    if (kind.shape == WindowShape::boxcar) {
        std::fill_n(values, n, T(1) / T(std::sqrt(double(n))));
        return;
    }
    const WindowFormula w(kind.shape, n, alpha);
    double squares = 0;
    for (long i = 0; i < n; i++) {
        const double value = w(i);
        values[i] = T(value);
        squares += value * value;
    }
    // A window of zeros (the two-point Hann window) has no size to divide by.
    if (kind.normalised && squares > 0) {
        // For the three-point Hann window the squares sum to 1, rms is about 0.577 and the middle
        // point becomes 1.732.
        const T rms = T(std::sqrt(squares / double(n)));
        for (long i = 0; i < n; i++) values[i] /= rms;
    }
}

template <class T>
void Window<T>::fill(Vector *x, WindowKind kind, double alpha)
{
    const VectorOp operation = operationOf(kind);
    // Only the Gaussian takes alpha, so its plug-in function has another signature and is looked
    // up by another type.
    if (kind.shape == WindowShape::gauss) {
        if (const auto inPlugin = pluginFunction<op::ApplyScalar>(x, operation)) {
            inPlugin(x->instance, x->length, alpha);
            return;
        }
    } else if (const auto inPlugin = pluginFunction<op::Apply>(x, operation)) {
        inPlugin(x->instance, x->length);
        return;
    }
    HostWrite<T> host(x);
    fill(x->data, x->length, kind, alpha);
}

template <class T>
auto Window<T>::make(qvPlugin plugin, long n, WindowKind kind, double alpha, int unlock) -> Vector *
{
    Vector *x = VectorStorage<T>::alloc(plugin, n, unlock == 1);
    fill(x, kind, alpha);
    return x;
}

template struct Window<double>;
template struct Window<float>;

} // namespace qv
