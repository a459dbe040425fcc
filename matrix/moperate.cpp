/*
 * Applies a scalar to a matrix in place, element by element. dmscoper decodes the operator string
 * into a reversal flag and one character, then runs a small function over the elements through
 * forEachElement; division and powers have their own helpers because they branch on zeros and on
 * imaginary parts. xdmscoper does the same to a clone, leaving its argument unchanged.
 */
#include "matrix/moperate.h"

#include <cmath>
#include <complex>

#include "base/qvDebug.h"
#include "vector/voperator.h"

namespace {

// Stands in for a zero divisor, so that 0.5 / 0 becomes 5e9 rather than infinity.
constexpr double tiny = 1e-10;

// Calls f(re, im) for every element; im is null for a real matrix.
template <class F>
void forEachElement(qvDMatrix a, F f)
{
    if (!qv::hasElements(a)) return;
    for (long i = 0; i < a->row; i++) {
        double *re = a->data[i];
        double *im = qv::isComplex(a) ? a->imag[i] : nullptr;
        for (long j = 0; j < a->col; j++) f(re[j], im != nullptr ? &im[j] : nullptr);
    }
}

// A complex matrix may hold elements whose imaginary part is zero; these count as real here, which
// lets the powers use std::pow for them.
bool hasImaginaryPart(const double *im)
{
    return im != nullptr && *im != 0;
}

// im must not be null; the callers get here only after hasImaginaryPart has said yes.
void storeComplex(std::complex<double> z, double &re, double *im)
{
    re = z.real();
    *im = z.imag();
}

void divide(qvDMatrix a, double x, bool reverse)
{
    if (!reverse && x != 0) {
        forEachElement(a, [x](double &re, double *im) {
            re /= x;
            if (im != nullptr) *im /= x;
        });
    } else if (!reverse) {
        // The test for zero keeps this branch to non-zero parts, each judged separately: 0 + 2i
        // becomes 0 + 2e10i.
        forEachElement(a, [](double &re, double *im) {
            if (re != 0) re /= tiny;
            if (im != nullptr && *im != 0) *im /= tiny;
        });
    } else {
        forEachElement(a, [x](double &re, double *im) {
            // Both parts have to be zero for this case, since norm below is zero only then,
            // underflow aside. The warning comes once for each such element.
            if (re == 0 && !hasImaginaryPart(im)) {
                qvWarning("warning: dmscoper: divide by zero\n");
                re = x != 0 ? x / tiny : 0;
                if (im != nullptr) *im = 0;
            } else if (im != nullptr) {
                const double norm = re * re + *im * *im;
                // x / z is x times the conjugate of z over |z|²: for x = 1 and z = 3 + 4i, norm is
                // 25 and the result 0.12 - 0.16i. The real part waits in r because re is a
                // reference into the matrix and its old value belongs to this division.
                const double r = x * re / norm;
                *im = -x * *im / norm;
                re = r;
            } else {
                re = x / re;
            }
        });
    }
}

// Elements without an imaginary part keep their zero there, as only re is assigned for them.
void power(qvDMatrix a, double x, bool reverse)
{
    if (!reverse) {
        forEachElement(a, [x](double &re, double *im) {
            if (hasImaginaryPart(im)) {
                storeComplex(std::exp(x * std::log(std::complex<double>(re, *im))), re, im);
            } else {
                re = std::pow(re, x);
            }
        });
    } else {
        // The logarithm does not depend on the element, so it is taken once; only elements with a
        // non-zero imaginary part use it.
        const double lnx = std::log(x);
        forEachElement(a, [x, lnx](double &re, double *im) {
            if (hasImaginaryPart(im)) {
                storeComplex(std::exp(std::complex<double>(re * lnx, *im * lnx)), re, im);
            } else {
                re = std::pow(x, re);
            }
        });
    }
}

} // namespace

void dmscoper(qvDMatrix a, const char *op, double x)
{
    const bool reverse = op != nullptr && op[0] == '!';
    // "!/" gives reverse and '/', while "!" alone or an empty string gives the terminating '\0',
    // which falls to the default case like a null op.
    const char kind = op != nullptr ? op[reverse ? 1 : 0] : '\0';
    switch (kind) {
    case '+':
        forEachElement(a, [x](double &re, double *) { re += x; });
        break;
    case '-':
        if (reverse) {
            forEachElement(a, [x](double &re, double *im) {
                re = x - re;
                if (im != nullptr) *im = -*im;
            });
        } else {
            forEachElement(a, [x](double &re, double *) { re -= x; });
        }
        break;
    case '*':
        forEachElement(a, [x](double &re, double *im) {
            re *= x;
            if (im != nullptr) *im *= x;
        });
        break;
    case '/':
        divide(a, x, reverse);
        break;
    case '^':
        power(a, x, reverse);
        break;
    default:
        // A programming error: reported on the process's standard error even
        // when the program never installed the library's streams.
        qv::unknownOperator("dmscoper", op != nullptr ? op : "");
    }
}

qvDMatrix xdmscoper(qvDMatrix a, const char *op, double x)
{
    qvDMatrix result = qv::MatrixStorage<double>::clone(a);
    dmscoper(result, op, x);
    return result;
}
