#ifndef QV_HOUSE_H
#define QV_HOUSE_H

#include "matrix/mtypes.h"

// Householder reflections, the QR decomposition and the reduction to upper
// Hessenberg form, for real and complex matrices.
//
// A reflection vector v has unit length and stands for H = I − 2 v v^H (real:
// v v^T), or H = I − β v v^H for the complex-to-real builder; a zero vector
// stands for H = I. The builders replace their argument x by v; H x = α e₁.

// sqrt(a² + b²) without overflow; 0 when both are 0.
double safehypot(double a, double b);
// The Euclidean norm of x[0 … n−1], scaled by its largest magnitude to stay
// in range; 0 for n <= 0 or a vector of zeros.
double scalednorm2(const double *x, long n);

// The real reflection (α = −sign(x₀)‖x‖, −‖x‖ for x₀ = 0); answers α / v₀,
// or 0 for a vector of zero norm. A complex x goes to dvcplxhouse.
double dvhouse(qvDVector x);
// The complex reflection with α = −‖x‖ x₀/|x₀|; answers α / x₀ (1 for
// x₀ = 0), or 0 for a vector of zero norm.
double dvcplxhouse(qvDVector x);
// The reflection H = I − β v v^H that maps x onto the real α = ∓‖x‖ (sign
// opposite to Re x₀); answers α and stores β through the non-null pointers
// (β = 2 and α = 0 for a vector of zero norm).
double dvcplxtorealhouse(qvDVector x, double *beta_re, double *beta_im);
// The reflection vector of a copy of x; dvhouse's answer goes to result.
qvDVector xdvhouse(qvDVector x, double *result);

// x = q r for an m × n x: q (at least m × m) receives the unitary factor in
// its leading m × m block (identity elsewhere) and r (at least m × n) the
// upper triangular factor in its leading m × n block, with exact zeros below
// the diagonal; complex when x is. The diagonal of r holds the reflections'
// α: −‖column‖ for a non-negative leading element, +‖column‖ for a negative
// one, real for complex x; a real x's last diagonal entry (when m <= n) is
// not reflected and keeps its sign. Any shape works: tall, wide or 1 × 1.
// False for missing or too small arguments.
qvBool dmqr(qvDMatrix x, qvDMatrix q, qvDMatrix r);

// Reduces the square a in place to upper Hessenberg form (exact zeros below
// the subdiagonal), a₀ = q a q^H; q, when given (at least a's size), receives
// the unitary factor in its leading block. False for a non-square a or a
// too small q. Orders up to 2 are left as they are (q = I).
qvBool dmhess(qvDMatrix a, qvDMatrix q);
// The reduction with caller work storage: w of a's size and v of at least
// a's order elements (made complex for a complex a); no other checks.
void dmhesscore(qvDMatrix a, qvDMatrix w, qvDVector v, qvDMatrix q);
// The Hessenberg form of a copy of a; the factor, when q is not null, as a
// new matrix. Null (nothing stored) for a non-square a.
qvDMatrix xdmhess(qvDMatrix a, qvDMatrix *q);

#endif
