#ifndef VELMORIN_SORTED_INTERP_H
#define VELMORIN_SORTED_INTERP_H

// Linear interpolation of a sampled curve at ascending queries, walking the
// curve once. Not part of the engine's interface.
namespace velmorin {

// (xs, ys) with xs ascending; queries outside xs take the end values, and a
// query below the previous one restarts the walk. xs is an array, or
// anything that gives abscissa k as xs[k] (an axis computed rather than
// stored).
template <class Xs = const double *>
class SortedInterpolator {
public:
    SortedInterpolator(Xs xs, const double *ys, long n) : xs_(xs), ys_(ys), n_(n) {}
    double operator()(double q)
    {
        if (q <= xs_[0]) return ys_[0];
        if (q >= xs_[n_ - 1]) return ys_[n_ - 1];
        if (q < xs_[k_]) k_ = 0;
        while (k_ + 1 < n_ - 1 && xs_[k_ + 1] <= q) k_++;
        const double span = xs_[k_ + 1] - xs_[k_];
        const double r = span > 0.0 ? (q - xs_[k_]) / span : 0.0;
        return ys_[k_] + r * (ys_[k_ + 1] - ys_[k_]);
    }

private:
    Xs xs_;
    const double *ys_;
    long n_;
    long k_ = 0;
};

} // namespace velmorin

#endif
