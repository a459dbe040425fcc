#ifndef QV_LU_H
#define QV_LU_H

#include "matrix/mtypes.h"

// LU decomposition by Gaussian elimination with scaled partial pivoting, the
// determinant, solves of A x = b, the inverse, and the factors themselves.
//
// The factors replace the matrix and rows never move: the pivot vector p
// lists the physical rows in pivot order, so logical row i of the factors is
// physical row p[i]. U(i, j), j >= i, is stored at (p[i], j); the unit lower
// factor L(i, j), j < i, at (p[i], j); L U = P A, P A being the rows of A in
// the order p. The weights w[k] = 1 / max_j |a(k, j)| scale the pivot search.
// A null pivot vector, where one is optional, means the identity order.
//
// A decomposition fails only on an exactly zero row or pivot; success never
// depends on the size of the determinant, which may underflow to 0 or
// overflow for large matrices without harm to the factors.

// Kernels on row-pointer arrays; no checks. lu answers the determinant (0,
// possibly -0, on failure; 1 for n < 1); lucplx answers success and stores
// the determinant through the non-null pointers, also on failure.
double lu(long n, double **a, long *p, double *w);
qvBool lucplx(long n, double **re, double **im, long *p, double *det_re, double *det_im, double *w);

// x = A^-1 b from the factors; b and x are distinct arrays of n elements. The
// complex form reads null imaginary arrays as zeros.
void lusolve(long n, double **lu, double *b, long *p, double *x);
void lusolvecplx(long n, double **lu_re, double **lu_im, double *b_re, double *b_im, long *p, double *x_re,
                 double *x_im);

// In-place decompositions: real ones need a real square a, complex ones a
// complex square a. dmlu and dmlucplx make the pivot vector, stored through
// p (the caller frees it; freed when p is null); dmlu stores null there on
// any failure, dmlucplx only when the decomposition fails. The wb forms take
// the caller's weight and pivot vectors of n elements each.
qvBool dmlu(qvDMatrix a, qvLVector *p, double *det);
qvBool dmluwb(qvDMatrix a, qvDVector w, qvLVector p, double *det);
qvBool dmlucplx(qvDMatrix a, qvLVector *p, double *det_re, double *det_im);
qvBool dmlucplxwb(qvDMatrix a, qvDVector w, qvLVector p, double *det_re, double *det_im);

// The decomposition of a copy: the copy holding the factors, or null.
qvDMatrix xdmlu(qvDMatrix a, qvLVector *p, double *det);
qvDMatrix xdmlucplx(qvDMatrix a, qvLVector *p, double *det_re, double *det_im);

// Solves from the factors: x (n elements; made complex when the factors or b
// are) or a new vector. 0 or null for missing arguments, non-square factors,
// or lengths other than n. x may be b itself.
qvBool dvlusolve(qvDVector x, qvDMatrix lu, qvLVector p, qvDVector b);
qvDVector xdvlusolve(qvDMatrix lu, qvLVector p, qvDVector b);
// x = A \ b for a square A, real or complex; null when A is singular.
qvDVector xdvmldivide(qvDMatrix a, qvDVector b);

// The inverse of the decomposed matrix into x (n × n; complex arithmetic when
// x is complex, and x is made complex for complex factors) or a new matrix.
void dmluinvcore(qvDMatrix x, qvDMatrix lu, qvLVector p);
qvBool dmluinv(qvDMatrix x, qvDMatrix lu, qvLVector p);
qvDMatrix xdmluinv(qvDMatrix lu, qvLVector p);
// The inverse of a square matrix; null when it is singular.
qvDMatrix xdminv(qvDMatrix a);

// The factors out of the decomposition, into a destination of LU's size or a
// new matrix (complex when LU is): the unit lower factor L (dmlul), that
// factor with its rows in the order of A so that M U = A (dmlupl), the upper
// factor U (dmluu), and the diagonal of pivots (xdmludiag). 0 or null for a
// missing argument, a size mismatch or a pivot vector whose length or
// entries do not fit LU's rows.
qvBool dmlul(qvDMatrix l, qvDMatrix lu, qvLVector p);
qvDMatrix xdmlul(qvDMatrix lu, qvLVector p);
qvBool dmlupl(qvDMatrix m, qvDMatrix lu, qvLVector p);
qvDMatrix xdmlupl(qvDMatrix lu, qvLVector p);
qvBool dmluu(qvDMatrix u, qvDMatrix lu, qvLVector p);
qvDMatrix xdmluu(qvDMatrix lu, qvLVector p);
qvDMatrix xdmludiag(qvDMatrix lu, qvLVector p);

#endif
