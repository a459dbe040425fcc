#ifndef QV_NUMBER_H
#define QV_NUMBER_H

// Rounding and remainders with fixed rules, powers of two, a compact text
// form of doubles, and the sample sizes of audio bit depths.

// floor(x + 0.5): halves go up, so -2.5 gives -2.
double qvRound(double x);
// The integer part toward zero, and x minus it (with the sign of x).
double qvFix(double x);
double qvFraction(double x);
// a - trunc(a / b) * b, with the sign of a.
double qvRem(double a, double b);

// The smallest exponent p of at least 1 with 2^p >= n (1 for every n up to 2).
int qvNextPow2(int n);
// n! in 32-bit arithmetic (it wraps beyond 12!); 1 for n <= 0.
int qvFactorial(int n);

// Shortest fixed text of a double: at most six decimals, trailing zeros cut,
// and a decimal exponent when the value's magnitude is 1e4 or more or below
// 1e-3 (12345 reads "1.2345e4", 0.00012 reads "1.2e-4"). Returns buf.
#define QV_DOUBLE_STRING_SIZE 192
char *qvDoubleToString(char *buf, double value);
char *qvDoubleToStringN(char *buf, int size, double value);

// Bit depths of audio samples: 8, 16, 24 and 32 are integer samples, 33 is
// 32-bit floating point, 34 and above 64-bit floating point.
//
// The full scale of an integer sample (128, 32768, 8388608 or 2147483648);
// 1 below 8 bits and for the floating-point depths.
double qvGetDoubleNormalizeFactor(int samp_bit);
// Bytes one sample takes in a host sample buffer (2, 4 or 8); isFloat (may be
// null) receives 1 for a floating-point depth, else 0.
int qvGetSampleByte(int samp_bit, int *isFloat);

namespace qv {
// ceil(a / b) in integers, for b > 0 and a of either sign.
inline long ceilDiv(long a, long b)
{
    return a >= 0 ? (a + b - 1) / b : -(-a / b);
}
} // namespace qv

#endif
