#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/qvNumber.h"
#include "base/qvString.h"

namespace {

// x / 10^p, also where 10^p itself is outside the range of a double (values
// near the smallest subnormals).
double divideByPow10(double x, double p)
{
    const double scale = pow(10.0, p);
    if (scale != 0.0 && std::isfinite(scale)) return x / scale;
    return static_cast<double>(static_cast<long double>(x) / powl(10.0L, static_cast<long double>(p)));
}

// Cuts the zeros after the decimal point of a "%f" text, and the point when
// nothing follows it.
void cutTrailingZeros(char *text)
{
    size_t length = strlen(text);
    while (length > 0 && text[length - 1] == '0') text[--length] = '\0';
    if (length > 0 && text[length - 1] == '.') text[--length] = '\0';
}

} // namespace

char *qvDoubleToString(char *buf, double value)
{
    return qvDoubleToStringN(buf, QV_DOUBLE_STRING_SIZE, value);
}

char *qvDoubleToStringN(char *buf, int size, double value)
{
    if (buf == nullptr || size < 1) return buf;
    if (value == 0.0) return qvStrCopy(buf, size, "0");
    if (!std::isfinite(value)) {
        snprintf(buf, static_cast<size_t>(size), "%f", value);
        return buf;
    }
    const double p = floor(log10(fabs(value)));
    const bool withExponent = fabs(p) >= 4;
    if (withExponent) value = divideByPow10(value, p);

    char text[QV_DOUBLE_STRING_SIZE];
    snprintf(text, sizeof text, "%f", value);
    cutTrailingZeros(text);
    if (withExponent) {
        snprintf(buf, static_cast<size_t>(size), "%se%.0f", text, p);
    } else {
        qvStrCopy(buf, size, text);
    }
    return buf;
}
