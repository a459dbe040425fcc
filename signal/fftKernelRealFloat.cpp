/*
 * Float real transform, both directions; false leaves x unchanged.
 */
#include "base/qvClones.h"
#include "signal/fftKernelEntries.h"

namespace qvfft {

QV_CLONES_FUSED bool realFFT(const Tables &tables, float *x, bool inverse)
{
    return realTransform(tables, x, inverse);
}

} // namespace qvfft
