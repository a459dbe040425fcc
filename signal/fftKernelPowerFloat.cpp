/*
 * Power spectrum in place for floats; false leaves x untouched.
 */
#include "base/qvClones.h"
#include "signal/fftKernelEntries.h"

namespace qvfft {

QV_CLONES_FUSED bool realPowerFFT(const Tables &tables, float *x)
{
    return realPowerTransform(tables, x);
}

} // namespace qvfft
