/*
 * Small numeric helpers for rounding, remainders, powers of two and sample formats.
 */
#include <cmath>
#include <cstdint>

#include "base/qvDebug.h"
#include "base/qvNumber.h"

double qvRound(double x)
{
    // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
    return floor(x + 0.5);
}

double qvFix(double x)
{
    return trunc(x);
}

double qvFraction(double x)
{
    return x - qvFix(x);
}

double qvRem(double a, double b)
{
    // The remainder takes the sign of a: -7 and 3 give -1.
    return a - trunc(a / b) * b;
}

int qvNextPow2(int n)
{
    // The answer is the exponent, at least 1: 1000 and 1024 both give 10.
    int p = 1;
    while ((int64_t{1} << p) < n) p++;
    return p;
}

int qvFactorial(int n)
{
    // Unsigned arithmetic makes the overflow from 13 on wrap in a defined way.
    uint32_t product = 1;
    for (int i = 2; i <= n; i++) product *= static_cast<uint32_t>(i);
    return static_cast<int>(product);
}

double qvGetDoubleNormalizeFactor(int samp_bit)
{
    double factor = 1.0;
    if (samp_bit >= 8 && samp_bit < 16) {
        factor = 128.0;
    } else if (samp_bit >= 16 && samp_bit < 24) {
        factor = 32768.0;
    } else if (samp_bit >= 24 && samp_bit < 32) {
        factor = 8388608.0;
    } else if (samp_bit == 32) {
        factor = 2147483648.0;
    }
    qvDebug(50, "qvGetDoubleNormalizeFactor", "factor = %f\n", factor);
    return factor;
}

int qvGetSampleByte(int samp_bit, int *isFloat)
{
    // 33 marks 4-byte floating point, and larger values take 8 bytes.
    if (isFloat != nullptr) *isFloat = samp_bit >= 33 ? 1 : 0;
    if (samp_bit < 24) return 2;
    if (samp_bit <= 33) return 4;
    return 8;
}
