#ifndef QV_SVD_H
#define QV_SVD_H

#include "matrix/mtypes.h"

// Singular value decomposition A = U S V^H (V^T for real matrices) by
// Householder bidiagonalisation and implicit QR sweeps on the bidiagonal
// matrix, with the matrix norms, condition numbers and sums of singular
// values that derive from it.
//
// A is row × col, U row × row, V col × col, S of A's shape; U and V are
// complex exactly when A is. The bidiagonal form B lives in the matrix itself:
// d[i] = B(i, i) and e[i] = B(i, i + 1). The sweeps use a shift taken from the
// trailing 2 × 2 block, or no shift where the block is badly conditioned, so
// that tiny singular values keep their relative accuracy; a superdiagonal
// element counts as converged below a threshold derived from a lower bound
// of the smallest singular value and the relative tolerance.
//
// max_iteration <= 0 selects 500·n² sweeps (n = min(row, col)), tolerance
// <= 0 the relative tolerance 2.220446049250313e-14. Running out of sweeps
// warns "svd: too many iterations: %ld\n" and fails.

// Reduces a in place to upper bidiagonal form, a₀ = U B V^H, with exact zeros
// outside the band; u (at least row × row) and v (at least col × col), when
// given, receive the factors in their leading blocks. False for a missing a
// or too small factors. Any shape works. The core form takes caller work
// storage: w of a's size and vec of max(row, col) elements (both made
// complex for a complex a).
qvBool dmbidiag(qvDMatrix a, qvDMatrix u, qvDMatrix v);
void dmbidiagcore(qvDMatrix a, qvDMatrix w, qvDVector vec, qvDMatrix u, qvDMatrix v);
qvDMatrix xdmbidiag(qvDMatrix a, qvDMatrix *u, qvDMatrix *v);

// The singular values of the bidiagonal b (with u and v holding the factors
// of the bidiagonalisation): afterwards b holds them on its diagonal, real,
// non-negative and in non-increasing order, and zeros elsewhere; u and v
// hold the singular vectors. False when the sweeps do not converge.
qvBool dmsvdcore(qvDMatrix a, long max_iteration, double tolerance, qvDMatrix u, qvDMatrix v);
// dmbidiag, then dmsvdcore, in place.
qvBool dmsvd(qvDMatrix a, long max_iteration, double tolerance, qvDMatrix u, qvDMatrix v);
// S of a copy of a, with new U and V stored through the non-null pointers;
// null (and nulls stored) on failure.
qvDMatrix xdmsvd(qvDMatrix a, long max_iteration, double tolerance, qvDMatrix *u, qvDMatrix *v);

// The sweep iteration on the bidiagonal b; cplx says whether a complex b is
// to be made real first (its phases move into u and v). Answers the number
// of the sweep at which it converged (1 when nothing was left to do), or −1.
// Signs and order of the singular values are left to dmsvdcore.
long svdbidiag(qvDMatrix b, long max_iteration, double tolerance, qvBool cplx, qvDMatrix u, qvDMatrix v);
// The convergence threshold of b's leading order n: tolerance times a lower
// bound of the smallest singular value, and at least max_iteration times the
// smallest normal double.
double svdcalcthresh(qvDMatrix b, long n, long max_iteration, double tolerance, qvBool cplx);
// One sweep without shift over the real diagonal positions start … end;
// afterwards d[end] >= 0.
void svdvsweep(qvDMatrix b, long start, long end, qvDMatrix u, qvDMatrix v);
// The plane rotation (c, s) with c f + s g = r >= 0 and −s f + c g = 0.
void svdrot(double f, double g, double *c, double *s, double *r);
// Rotates columns col and col + 1 of every row of m (both parts of a complex
// m): x' = c x + s y, y' = −s x + c y.
void svdmultrot(qvDMatrix m, long col, double c, double s);

// Matrix norms by type: −1 the largest row sum of magnitudes, 0 Frobenius, 1
// the largest column sum, 2 the largest singular value (−1 when the
// decomposition fails); −1 for any other type or a missing matrix.
double dmnorm(qvDMatrix a, long type);
double dmtwonorm(qvDMatrix a);
// The sum of the leading singular values above tolerance (<= 0:
// max(row, col)·2⁻⁵²), stopping at the first that is not; −1 on failure.
double dmsvsum(qvDMatrix a, double tolerance);
// The condition number in the norm of a type: for type 2 the ratio of the
// largest to the smallest singular value, for the others ‖a‖·‖a⁻¹‖ of a
// square a (1 for a type dmnorm does not know). 4503599627370496 (2⁵²) for
// a singular, missing or (other than type 2) non-square matrix and for a
// decomposition that fails.
double dmcondp(qvDMatrix a, long type);
double dmcond(qvDMatrix a);

#endif
