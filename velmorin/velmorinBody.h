#ifndef VELMORIN_BODY_H
#define VELMORIN_BODY_H

// Spectrogram analysis: the uniform-grid interpolation shared by the
// spectrum kernels, the second-generation analysis records and spectrum
// kernels, and the second-generation spectrogram entry points.
#include "velmorin/velmorinKolvexBody.h"
#include "velmorin/velmorinKolvexRec.h"
#include "velmorin/velmorinKolvexSpectrum.h"
#include "velmorin/velmorinUniformInterp.h"

#endif
