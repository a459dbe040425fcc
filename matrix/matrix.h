#ifndef QV_MATRIX_H
#define QV_MATRIX_H

// Dense matrices of doubles, real or complex, and their owning sets:
// allocation and filling, special matrices, copying and moving rows, columns
// and blocks between matrices and vectors, structural operations, the
// matrix-scalar operator, products, Householder matrices, norms and extrema;
// vectors and matrices in raw binary files and as text; signals in audio
// files and frame by frame in sample streams; sampling-rate conversion of
// sample files.
//
// Names begin with dm for a function that works on a matrix in place and with
// xdm (or xdv) for one that answers a new matrix (or vector) that the caller
// frees (xdmfree, xdvfree). Element (i, j) is row i, column j.

#include "matrix/mbinary.h"
#include "matrix/maudio.h"
#include "matrix/mcopy.h"
#include "matrix/mframe.h"
#include "matrix/mlevel.h"
#include "matrix/mmake.h"
#include "matrix/mnumberlines.h"
#include "matrix/moperate.h"
#include "matrix/mproduct.h"
#include "matrix/mresample.h"
#include "matrix/msearch.h"
#include "matrix/mshape.h"
#include "matrix/mstorage.h"
#include "matrix/mtext.h"
#include "matrix/mtypes.h"

// Linear algebra: LU and Cholesky decompositions and solves, Householder
// reflections, QR, Hessenberg, singular value and eigenvalue decompositions.
#include "matrix/chol.h"
#include "matrix/eig.h"
#include "matrix/house.h"
#include "matrix/lu.h"
#include "matrix/svd.h"

#endif
