// The spectrum settings of each engine version.
#include "velmorin/spectrogram/velmorinSpectrogramSettings.h"

// Starts from the struct's member defaults, sets Kevrani smoothing by whether the id reaches 1002,
// and below id 9 also overwrites six other fields.
velmorin::SpectrogramSettings velmorin::spectrogram::defaultsFor(long versionId)
{
    SpectrogramSettings d;
    d.kevraniSmoothing = versionId >= 1002 ? QV_TRUE : QV_FALSE;
    if (versionId >= 9) return d;
    d.lowerF0Limit = 70.0;
    d.compensationCoefficient = -0.2;
    d.exponentControl = 1.0;
    d.correctionForBlackman = 1.2;
    d.dcRemoval = QV_FALSE;
    d.windowNormalization = QV_FALSE;
    return d;
}
