#ifndef VELMORIN_KOLVEX_F0_WORK_H
#define VELMORIN_KOLVEX_F0_WORK_H

// Helpers shared by the second-generation F0 kernels (not part of the
// engine's interface).
#include <algorithm>

#include "velmorin/f0/velmorinKolvexF0Rec.h"

namespace velmorin::kolvex {

// The lag-filter length of a channel of reference frequency f0: its
// harmonic spacing in bins (periodLength, FFT length f0 / fs) times cycles,
// plus one, at most FFT length / 2 + 1.
long lagFilterLength(long fftl, double f0, double fs, long cycles, double *outPeriodLength);

// Weighs one channel's normalized spectrum by its lag filter (written at
// lagFilterOffset, normalised to sum 1) into block (fftl values: the weighted
// half, zeros, mirrored to full FFT order, ready for a real FFT), and answers
// the band power: the smoothed spectrum under the same weights.
double weighChannel(qvDVector lagFilter, long lagFilterOffset, long fftl, double f0, double fs, long cycles,
                    const double *normalized, const double *smoothed, double *block);

// The frame settings of the positional entry points' common arguments
// (cycles: the harmonics for extraction; maxCandidates: the candidates).
inline F0FrameSettings frameSettingsOf(double f0floor, double f0ceil, double fs, long channelsPerOctave, long cycles,
                                       long maxCandidates, double tuningFactor, double periodicityShaping,
                                       double compensationCoefficient, double exponentControl,
                                       double correctionForBlackman, double biasCorrection, double calibrationConstant,
                                       qvBool dcRemoval, qvBool windowNormalization, qvBool useReciprocalLagWeight,
                                       qvBool useThreadForChannel = QV_FALSE)
{
    F0FrameSettings s;
    s.fs = fs;
    s.calibrationConstant = calibrationConstant;
    s.useThreadForChannel = useThreadForChannel;
    F0Settings &a = s.analysis;
    a.f0floor = f0floor;
    a.f0ceil = f0ceil;
    a.channelsPerOctave = channelsPerOctave;
    a.numberOfHarmonicsForExtraction = cycles;
    a.numberOfF0Candidates = maxCandidates;
    a.tuningFactor = tuningFactor;
    a.periodicityShaping = periodicityShaping;
    a.compensationCoefficient = compensationCoefficient;
    a.exponentControl = exponentControl;
    a.correctionForBlackman = correctionForBlackman;
    a.biasCorrection = biasCorrection;
    a.dcRemoval = dcRemoval;
    a.windowNormalization = windowNormalization;
    a.useReciprocalLagWeight = useReciprocalLagWeight;
    return s;
}

// The spectrum analysis of an F0 analysis' channels: its windows reach
// down to the F0 floor.
inline SpectrogramSettings spectrumSettingsOf(const F0Settings &a)
{
    SpectrogramSettings s;
    s.lowerF0Limit = a.f0floor;
    s.compensationCoefficient = a.compensationCoefficient;
    s.exponentControl = a.exponentControl;
    s.correctionForBlackman = a.correctionForBlackman;
    s.dcRemoval = a.dcRemoval;
    s.windowNormalization = a.windowNormalization;
    s.kevraniSmoothing = QV_FALSE;
    return s;
}

// A non-owning vector over the first `length` values of v (a view of the
// band table for a frame's channels).
inline _qvDVector headOf(qvDVector v, long length)
{
    return _qvDVector{std::min(length, v->length), v->data, nullptr, nullptr, nullptr, QV_TRUE};
}

} // namespace velmorin::kolvex

#endif
