#ifndef QV_SPLINE_H
#define QV_SPLINE_H

// Cubic splines through the knots (x[j], y[j]), j < x length, read at the
// queries xi into yi (the first min(xi length, yi length) of them). Ends:
// natural (zero curvature), not-a-knot (the first two and the last two
// pieces are one cubic each), or clamped (given first derivatives at the
// first and the last knot). A not-a-knot spline through three knots is the
// parabola through them, through two the line. Queries outside the knots
// extend the first or the last piece. The dv forms answer 0 and the xdv forms
// null for a null argument, fewer than two knots, a y shorter than x (after
// a warning) or knots that give no spline.

#include "vector/vtypes.h"

qvBool dvsplinecore(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi, qvBool clamped, double slope0,
                    double slope1, qvBool notaknot);
qvBool dvinterp1s(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi);
// Not-a-knot when notaknot is true, natural otherwise.
qvBool dvspline(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi, qvBool notaknot);
qvBool dvsplinecl(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi, double slope0, double slope1);
qvDVector xdvinterp1s(qvDVector x, qvDVector y, qvDVector xi);
qvDVector xdvspline(qvDVector x, qvDVector y, qvDVector xi, qvBool notaknot);
qvDVector xdvsplinecl(qvDVector x, qvDVector y, qvDVector xi, double slope0, double slope1);

#endif
