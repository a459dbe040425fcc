/*
 * Runs the float transform through complexTransform directly on the caller's arrays, without
 * widening to double.
 */
#include "base/qvClones.h"
#include "signal/fftKernelEntries.h"

namespace qvfft {

QV_CLONES_FUSED void complexFFT(const Tables &tables, float *re, float *im, bool inverse)
{
    complexTransform(tables, re, im, inverse);
}

} // namespace qvfft
