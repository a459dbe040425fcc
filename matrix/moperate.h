#ifndef QV_MOPERATE_H
#define QV_MOPERATE_H

#include "matrix/mstorage.h"

// The matrix-scalar operator: every element z of a becomes z OP x for the
// operators "+", "-", "*", "/" and "^" (only the first character counts); a
// leading "!" puts the scalar first (x OP z). "+" and "-" act on real parts
// (a reversed "-" negates the imaginary parts); "*" and "/" scale both parts.
// Division by a zero scalar divides the non-zero parts by 1e-10; a reversed
// division by a zero element warns and gives x / 1e-10 (0 for x = 0). Powers
// of elements with a non-zero imaginary part are complex (z^x = exp(x log z),
// x^z = exp(z ln x)); other elements take the real power. Any other operator
// prints "dmscoper: unknouwn operation: OP" on the process's standard error
// stream and ends the process with status 1 at once, without the library's
// exit callbacks.
void dmscoper(qvDMatrix a, const char *op, double x);
qvDMatrix xdmscoper(qvDMatrix a, const char *op, double x);

#endif
