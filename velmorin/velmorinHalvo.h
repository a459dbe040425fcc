#ifndef VELMORIN_HALVO_H
#define VELMORIN_HALVO_H

// F0 extraction: the second-generation analysis record, the channel
// periodicity and candidate drivers (serial, batched and threaded), the
// whole-track kernels (calibration, voicing, tracking, adaptive power) and
// the extraction entry points; and the first-generation (Halvo) wavelet
// extraction with its kernels.
#include "velmorin/f0/velmorinKolvexF0.h"
#include "velmorin/f0/velmorinKolvexF0Estimate.h"
#include "velmorin/f0/velmorinKolvexF0Rec.h"
#include "velmorin/f0/velmorinKolvexF0Track.h"
#include "velmorin/f0/velmorinRazaraF0.h"

#endif
