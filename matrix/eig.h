#ifndef QV_EIG_H
#define QV_EIG_H

#include "matrix/mtypes.h"

// Eigenvalues by the double-shift QR iteration, eigenvectors, balancing,
// companion matrices and polynomial roots.
//
// The iteration works on a copy T of the square matrix (reduced to upper
// Hessenberg form first when it is not in that form) and turns it into the
// quasi-triangular Schur form A = Q T Q^H: 1 × 1 diagonal blocks, and for
// real matrices 2 × 2 blocks that hold a pair of complex conjugate
// eigenvalues. A subdiagonal element counts as negligible when it is 0 or
// below tol times the sum of the magnitudes of its two diagonal neighbours
// (tol <= 0: 1e-12). Eigenvalues come in the order of T's diagonal;
// eigenvectors have Euclidean length 1 (A x = λ x).

// The eigenvalues of a square a (complex when a is, or when a real a has a
// complex pair), and, when eigvec is not null, one eigenvector per value as
// a new set. max_step limits the double-shift steps (<= 0: the iteration's
// own bound of 30·max(10, n)·n steps). Null for a missing or non-square a.
qvDVector xdmeigdsqr(qvDMatrix a, long max_step, double tolerance, qvDVectors *eigvec);
// The Schur form T of a; Q, when q is not null, as a new matrix.
qvDMatrix xdmdsqrloop(qvDMatrix a, long max_step, double tolerance, qvDMatrix *q);
// The eigenvalues of a, lengthened by max(extra1, 0) + max(extra2, 0) zeros.
qvDVector xdveig(qvDMatrix a, long extra1, long extra2);

// One double-shift step on the leading n × n block of the Hessenberg t
// (q, when given, accumulates it), with the work storage w (3 × 3) and v and
// vconj (3 elements); nonreal tells whether the shift pair was complex.
void dsqrstep(qvDMatrix t, qvDMatrix q, long n, qvDMatrix w, qvDVector v, qvDVector vconj, int *nonreal);
// Applies the reflection I − 2 v v^H (v's length, at most 3, from position
// start) to the Hessenberg t with its bulge from both sides (from the right
// within the leading n rows) and to q from the right; w receives v v^H.
void dsqrstepcore(qvDMatrix t, qvDMatrix q, long n, qvDMatrix w, qvDVector v, qvDVector vconj, long start);
// The shift polynomial x² + b x + c of the block at rows and columns n − 2
// and n − 1: for a block of complex elements the block's own polynomial
// (nonreal 1); otherwise from the real parts, a double root at the block's
// eigenvalue nearer T(n−1, n−1) when its eigenvalues are real (nonreal 0),
// else the block's polynomial (nonreal 1).
void dsqrpoly(qvDMatrix t, long n, double *b_re, double *b_im, double *c_re, double *c_im, int *nonreal);
void dsqrpolyreal(qvDMatrix t, long n, double *b, double *c, int *nonreal);
// True when |T(row, col)| < tol (|T(index−1, index−1)| + |T(index−2,
// index−2)|); the magnitude and the limit go through the non-null pointers.
qvBool dsqrdeflatecheck(qvDMatrix t, long index, long row, long col, double tol, double *value, double *limit);

// Eigenvectors from the Schur form: for the eigenvalue e[k] (pair 0), or for
// the pair of a 2 × 2 block whose second position is k (pair 1; conjugate 1
// for a real t, whose pair members are conjugates). The vectors become
// members of eigvec; work holds n elements.
void calcEigenVectors(qvDMatrix t, qvDMatrix q, qvDVector e, long k, qvDVector work, double tol, int pair,
                      int conjugate, qvDVectors eigvec);
// The eigenvector of λ, an eigenvalue of the 2 × 2 block at k − 1, k, into
// out (complex, n elements).
void calcQuasiEigenVector(qvDMatrix t, qvDMatrix q, long k, double lambda_re, double lambda_im, double tol,
                          qvDVector work, qvDVector out);
// out = −a / d, or 0 when |d| < 2⁻⁵².
void calcQuasiEigenVectorSpecialElement(double a_re, double a_im, double d_re, double d_im, double *out_re,
                                        double *out_im);
// Solves (T − λ I) x = y over the leading n × n quasi-triangular block of t
// by back substitution. A pivot (or 2 × 2 determinant) below 2⁻⁵² times the
// block's size is replaced by that size, so repeated eigenvalues still give
// eigenvectors. The real form reads t's real parts.
qvBool solveQuasiTriangleLinearEquations(qvDMatrix t, long n, double lambda, qvDVector y, double tol, qvDVector x);
qvBool solveQuasiTriangleLinearEquationsCplx(qvDMatrix t, long n, double lambda_re, double lambda_im, qvDVector y,
                                             double tol, qvDVector x);
// The 2 × 2 system (T − λ I) x = y on rows row, row + 1 and columns col,
// col + 1; false when its determinant is 0.
qvBool solve2x2LinearEquations(qvDMatrix t, long row, long col, double lambda_re, double lambda_im, double y0_re,
                               double y0_im, double y1_re, double y1_im, double *x0_re, double *x0_im,
                               double *x1_re, double *x1_im);
// out = q y (y when q is null) scaled to length 1; unless keep_phase, a
// complex out is also turned so that its largest element is real positive.
void unitizeEigenVector(qvDMatrix q, qvDVector y, qvDVector out, int keep_phase);

// Balances the square a in place by a diagonal similarity of powers of 2 so
// that the off-diagonal sums of each row and column are close;
// a_balanced = D⁻¹ a D with D going to d (optional, at least a's size). False
// for a non-square a or a too small d.
qvBool dmbalance(qvDMatrix a, qvDMatrix d);
// A balanced copy of a; D as a new real matrix through d when not null.
qvDMatrix xdmbalance(qvDMatrix a, qvDMatrix *d);

// The companion matrix of the polynomial p (coefficients of descending
// powers; complex when p is) after its leading and trailing coefficients
// below tol (<= 0: 2⁻⁵²) are skipped; their counts go through offset and
// tail. One remaining coefficient gives the 1 × 1 matrix [0]; none gives
// null, with p's length stored through both pointers.
qvDMatrix xdmcompan(qvDVector p, double tol, long *offset, long *tail);
// The roots of p: the eigenvalues of its balanced companion matrix, then a
// zero for every skipped leading and trailing coefficient. Null when no
// coefficient reaches tol.
qvDVector xdvroots(qvDVector p, double tol);

#endif
