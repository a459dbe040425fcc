#include "signal/spline.h"

#include <algorithm>
#include <vector>

#include "base/qvBase.h"
#include "vector/vowned.h"

namespace {

enum class Ends { natural, notAKnot, clamped };

// The spline's second derivatives over 6, s[j], from the knot spacings h and
// the slopes d of the n - 1 pieces. The equations
//   h[j-1] s[j-1] + 2 (h[j-1] + h[j]) s[j] + h[j] s[j+1] = d[j] - d[j-1]
// hold at the inner knots; the ends add one equation each. Every system here
// is tridiagonal and diagonally dominant (the not-a-knot ends once s[0] and
// s[n-1] are substituted from their equations), so elimination without
// pivoting is stable and takes O(n).
class SplineSystem {
public:
    SplineSystem(const std::vector<double> &h, const std::vector<double> &d)
        : h_(h), d_(d), n_(long(h.size()) + 1), sub_(n_), diag_(n_), sup_(n_), rhs_(n_), s_(n_, 0.0)
    {
        for (long j = 1; j < n_ - 1; j++) {
            sub_[j] = h[j - 1];
            diag_[j] = 2 * (h[j - 1] + h[j]);
            sup_[j] = h[j];
            rhs_[j] = d[j] - d[j - 1];
        }
    }

    // False when the elimination meets a zero pivot.
    bool solve(Ends ends, double slope0, double slope1)
    {
        const long m = n_ - 1;
        switch (ends) {
        case Ends::clamped:
            diag_[0] = 2 * h_[0];
            sup_[0] = h_[0];
            rhs_[0] = d_[0] - slope0;
            sub_[m] = h_[m - 1];
            diag_[m] = 2 * h_[m - 1];
            rhs_[m] = slope1 - d_[m - 1];
            return eliminate(0, m);
        case Ends::natural:
            return eliminate(1, m - 1);
        case Ends::notAKnot:
            return notAKnot();
        }
        return false;
    }

    const std::vector<double> &s() const { return s_; }

private:
    bool notAKnot()
    {
        const long m = n_ - 1;
        if (n_ == 2) return true; // the line: s = 0
        if (n_ == 3) {
            // One cubic over both pieces: the parabola, constant curvature.
            std::fill(s_.begin(), s_.end(), (d_[1] - d_[0]) / (h_[0] + h_[1]) / 3);
            return true;
        }
        // s[0] = ((h0 + h1) s[1] - h0 s[2]) / h1 into the first inner row,
        // and s[m] likewise into the last.
        const double h0 = h_[0], h1 = h_[1], ha = h_[m - 2], hb = h_[m - 1];
        diag_[1] += h0 * (h0 + h1) / h1;
        sup_[1] -= h0 * h0 / h1;
        diag_[m - 1] += hb * (ha + hb) / ha;
        sub_[m - 1] -= hb * hb / ha;
        if (!eliminate(1, m - 1)) return false;
        s_[0] = ((h0 + h1) * s_[1] - h0 * s_[2]) / h1;
        s_[m] = ((ha + hb) * s_[m - 1] - hb * s_[m - 2]) / ha;
        return true;
    }

    // Solves rows lo .. hi for s[lo .. hi], the unknowns outside that range
    // being 0 (or substituted already).
    bool eliminate(long lo, long hi)
    {
        for (long j = lo; j <= hi; j++) {
            const double pivot = j > lo ? diag_[j] - sub_[j] * sup_[j - 1] : diag_[j];
            if (pivot == 0) return false;
            sup_[j] /= pivot;
            rhs_[j] = (j > lo ? rhs_[j] - sub_[j] * rhs_[j - 1] : rhs_[j]) / pivot;
        }
        for (long j = hi; j >= lo; j--) s_[j] = j < hi ? rhs_[j] - sup_[j] * s_[j + 1] : rhs_[j];
        return true;
    }

    const std::vector<double> &h_;
    const std::vector<double> &d_;
    long n_;
    std::vector<double> sub_, diag_, sup_, rhs_, s_;
};

qvBool spline(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi, Ends ends, double slope0, double slope1)
{
    if (x == nullptr || y == nullptr || xi == nullptr || yi == nullptr) return 0;
    const long n = x->length;
    if (y->length < n) {
        qvWarning("y->length must be equal or larger than x->length.\n");
        return 0;
    }
    if (n < 2) {
        qvDebug(10, "dvsplinecore", "%ld knots: a spline needs two at least\n", n);
        return 0;
    }
    const double *knots = x->data, *values = y->data;
    std::vector<double> h(size_t(n - 1)), d(size_t(n - 1));
    for (long j = 0; j < n - 1; j++) {
        h[j] = knots[j + 1] - knots[j];
        d[j] = (values[j + 1] - values[j]) / h[j];
    }
    SplineSystem system(h, d);
    if (!system.solve(ends, slope0, slope1)) {
        qvDebug(10, "dvsplinecore", "the spline's system is singular\n");
        return 0;
    }
    const std::vector<double> &s = system.s();
    const long count = std::min(xi->length, yi->length);
    for (long i = 0; i < count; i++) {
        const double t = xi->data[i];
        // The first knot at or beyond t ends the piece (the last piece
        // beyond the last knot, the first one before the first).
        const long p = std::lower_bound(knots, knots + n - 1, t) - knots;
        const long k = p > 0 ? p - 1 : 0;
        const double u = t - knots[k];
        yi->data[i] = values[k] + u * (d[k] - (2 * s[k] + s[k + 1]) * h[k] +
                                       u * (3 * s[k] + u * (s[k + 1] - s[k]) / h[k]));
    }
    return 1;
}

Ends endsOf(qvBool clamped, qvBool notaknot)
{
    if (clamped != 0) return Ends::clamped;
    return notaknot != 0 ? Ends::notAKnot : Ends::natural;
}

qvDVector splined(qvDVector x, qvDVector y, qvDVector xi, Ends ends, double slope0, double slope1)
{
    if (xi == nullptr) return nullptr;
    qv::OwnedDVector yi(xdvalloc(xi->length));
    if (spline(x, y, xi, yi.get(), ends, slope0, slope1) == 0) return nullptr;
    return yi.release();
}

} // namespace

qvBool dvsplinecore(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi, qvBool clamped, double slope0,
                    double slope1, qvBool notaknot)
{
    return spline(x, y, xi, yi, endsOf(clamped, notaknot), slope0, slope1);
}

qvBool dvinterp1s(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi)
{
    return spline(x, y, xi, yi, Ends::notAKnot, 0, 0);
}

qvBool dvspline(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi, qvBool notaknot)
{
    return spline(x, y, xi, yi, endsOf(0, notaknot), 0, 0);
}

qvBool dvsplinecl(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi, double slope0, double slope1)
{
    return spline(x, y, xi, yi, Ends::clamped, slope0, slope1);
}

qvDVector xdvinterp1s(qvDVector x, qvDVector y, qvDVector xi)
{
    return splined(x, y, xi, Ends::notAKnot, 0, 0);
}

qvDVector xdvspline(qvDVector x, qvDVector y, qvDVector xi, qvBool notaknot)
{
    return splined(x, y, xi, endsOf(0, notaknot), 0, 0);
}

qvDVector xdvsplinecl(qvDVector x, qvDVector y, qvDVector xi, double slope0, double slope1)
{
    return splined(x, y, xi, Ends::clamped, slope0, slope1);
}
