#ifndef QV_CHOL_H
#define QV_CHOL_H

#include "matrix/mtypes.h"

// Cholesky factors of symmetric (real) or Hermitian (complex) positive
// definite matrices, solves from them and the inverse of the factored matrix.
//
// The int flag lower selects the factor everywhere: 1 the lower factor L with
// A = L L^H, any other value the upper factor U with A = U^H U. A factor has
// a real, positive diagonal. The kernels read only A's triangle on the
// factor's side (and the real part of its diagonal), write only that triangle
// of the factor, and may take A itself as the factor. A matrix that is not
// positive definite gives the warning "Cholesky decomposition: s <= 0" (real)
// or "Cholesky decomposition: sr <= 0" (complex) and a false result; rows
// before the failing one are complete.

qvBool choldecl(long n, double **l, double **a);
qvBool choldecu(long n, double **u, double **a);
qvBool choldeclcplx(long n, double **l_re, double **l_im, double **a_re, double **a_im);
qvBool choldecucplx(long n, double **u_re, double **u_im, double **a_re, double **a_im);

// x = A^-1 b from the factor F of A (lower: L y = b, L^H x = y; upper:
// U^H y = b, U x = y); false, x partly written, when a diagonal element of F
// is 0 (only real parts count). x may be b. The complex form reads null
// imaginary arrays as zeros.
qvBool cholsolve(long n, double **f, double *b, int lower, double *x);
qvBool cholsolvecplx(long n, double **f_re, double **f_im, double *b_re, double *b_im, int lower, double *x_re,
                     double *x_im);

// Solves into x (n elements; made complex when F or b is) or a new vector;
// 0 or null for missing arguments, a non-square F, other lengths than n, or
// a zero on F's diagonal. The core form checks nothing.
qvBool dvcholsolve(qvDVector x, qvDMatrix f, qvDVector b, int lower);
qvBool dvcholsolvecore(qvDVector x, qvDMatrix f, qvDVector b, int lower);
qvDVector xdvcholsolve(qvDMatrix f, qvDVector b, int lower);

// The factor of a into a caller's matrix of a's order (made complex for a
// complex a), with zeros in its other triangle; false for missing or
// mismatched arguments or a matrix that is not positive definite.
qvBool dmchol(qvDMatrix factor, qvDMatrix a, int lower);
// The factor as a new matrix; null as dmchol fails (an empty a gives null
// after the "wrong value" report of the zero fill).
qvDMatrix xdmchol(qvDMatrix a, int lower);

// The inverse of the factored matrix, (F F^H)^-1 or (F^H F)^-1, from its
// factor: into a caller's matrix of F's order (made complex for a complex F)
// or a new one. False or null for mismatched arguments or a zero on F's
// diagonal (then nothing is written). The core form checks nothing else.
qvBool dmcholinv(qvDMatrix inverse, qvDMatrix factor, int lower);
qvBool dmcholinvcore(qvDMatrix inverse, qvDMatrix factor, int lower);
qvDMatrix xdmcholinv(qvDMatrix factor, int lower);

#endif
