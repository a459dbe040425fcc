#include "matrix/mlevel.h"

#include <algorithm>
#include <cmath>

#include "base/qvDebug.h"
#include "vector/vmath.h"
#include "vector/voperate.h"

double dvabsmax(qvDVector x)
{
    if (x == nullptr) return 0;
    return std::max(std::fabs(dvmax(x, nullptr)), std::fabs(dvmin(x, nullptr)));
}

double dvscaleabsmax(qvDVector x, double peak)
{
    const double largest = dvabsmax(x);
    if (largest > 0) dvscoper(x, "/", largest / peak);
    return largest;
}

double dvlimitabsmax(qvDVector x, double limit)
{
    const double largest = dvabsmax(x);
    if (largest > 0 && largest > limit) {
        qvWarning("power is too big: %f\n", largest);
        qvWarning("execute normalization\n");
        dvscoper(x, "*", limit / largest);
    }
    return largest;
}
