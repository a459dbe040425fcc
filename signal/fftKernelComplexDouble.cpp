/*
 * Carries out the double-precision complex transform by passing its arguments unchanged to
 * complexTransform.
 */
#include "base/qvClones.h"
#include "signal/fftKernelEntries.h"

namespace qvfft {

QV_CLONES_FUSED void complexFFT(const Tables &tables, double *re, double *im, bool inverse)
{
    complexTransform(tables, re, im, inverse);
}

} // namespace qvfft
