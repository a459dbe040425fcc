#ifndef VELMORIN_BODY_H
#define VELMORIN_BODY_H

// Spectrogram analysis: the uniform-grid interpolation shared by the
// spectrum kernels, the second-generation analysis records and spectrum
// kernels, and the second-generation spectrogram entry points; the
// first-generation spectrogram kernels and entry points.
#include "velmorin/spectrogram/velmorinKolvexBody.h"
#include "velmorin/spectrogram/velmorinKolvexRec.h"
#include "velmorin/spectrogram/velmorinKolvexSpectrum.h"
#include "velmorin/spectrogram/velmorinRazaraBody.h"
#include "velmorin/spectrogram/velmorinUniformInterp.h"

#endif
