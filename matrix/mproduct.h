#ifndef QV_MPRODUCT_H
#define QV_MPRODUCT_H

#include "matrix/mstorage.h"

// Products of double matrices and vectors, Householder matrices and the
// element-based norms.
//
// Products are plain complex products (no conjugation): an operand without
// an imaginary part counts as real, and the result gets an imaginary part
// when either operand has one. A destination must be another object than the
// operands. The checking forms answer 0 (or null) for a null operand or
// sizes that do not fit; the core forms check nothing beyond staying inside
// every operand.

// d = a b: a is r × n, b n × c, d r × c. Every element of d is set, so a
// product over n = 0 is a matrix of zeros.
qvBool dmtimes(qvDMatrix d, qvDMatrix a, qvDMatrix b);
void dmtimescore(qvDMatrix d, qvDMatrix a, qvDMatrix b);
qvDMatrix xdmtimes(qvDMatrix a, qvDMatrix b);

// The outer product: d(j, i) = u[j] v[i] for j, i below n, the common length
// of u and v; the rest of d is unchanged (an imaginary part that d gets here
// is zero there).
qvBool dmvvtimes(qvDMatrix d, qvDVector u, qvDVector v);
void dmvvtimescore(qvDMatrix d, qvDVector u, qvDVector v);
qvDMatrix xdmvvtimes(qvDVector u, qvDVector v);

// y = a x over the overlapping sizes: y[j] = sum of a(j, i) x[i] for i below
// min(a's columns, x's length) and j below min(a's rows, y's length); the
// rest of y is unchanged.
qvBool dvmvtimes(qvDVector y, qvDMatrix a, qvDVector x);
void dvmvtimescore(qvDVector y, qvDMatrix a, qvDVector x);
qvDVector xdvmvtimes(qvDMatrix a, qvDVector x);

// y = x^T a over the overlapping sizes: y[i] = sum of a(j, i) x[j].
qvBool dvvmtimes(qvDVector y, qvDVector x, qvDMatrix a);
void dvvmtimescore(qvDVector y, qvDVector x, qvDMatrix a);
qvDVector xdvvmtimes(qvDVector x, qvDMatrix a);

// h(i, j) = δ(i, j) − 2 v[i] conj(v[j]) over the top-left n × n block (n the
// length of v; v is used as given, a reflection needs a unit vector). A real
// v sets only the real parts; false when h is smaller than n × n.
qvBool dmhouse(qvDMatrix h, qvDVector v);
qvDMatrix xdmhouse(qvDVector v);

// The Frobenius norm, the largest row sum and the largest column sum of the
// element magnitudes (moduli for complex elements); 0 for an empty matrix.
double dmfrobnorm(qvDMatrix a);
double dminfnorm(qvDMatrix a);
double dmonenorm(qvDMatrix a);

#endif
