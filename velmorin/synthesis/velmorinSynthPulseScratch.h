#ifndef VELMORIN_SYNTH_PULSE_SCRATCH_H
#define VELMORIN_SYNTH_PULSE_SCRATCH_H

// What the second-generation synthesiser reuses from pulse to pulse, so that
// a pulse allocates no FFT record, no spectra, no response copies and no
// excitation: the spectra of the responses, the two responses cut from the
// spectrum buffer, the excited noise, the noise excitation and the filter
// that excites it (its records kept per length).
#include <vector>

#include "signal/convolve.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/synthesis/velmorinSynthPulse.h"
#include "velmorin/velmorinSynth.h"

namespace velmorin::synthesis {

// The spectra a pulse's responses are made from: its noise and pulse
// amplitudes, the aperiodicity ratio and the aperiodicity row (of a matrix
// form), each sized on first use.
struct FrameSlices {
    OwnedVector noise, pulse, ratio, randomComponent;
    std::vector<double> apRow; // a resampled aperiodicity row
};

struct PulseScratch {
    // Responses of `length` points.
    explicit PulseScratch(long length);

    OwnedVector pulse, noise, excited;
    OwnedVector excitation; // resized per pulse
    std::vector<double> dcWindow;
    FrameSlices slices;
    qv::RealFFTFilter filter;
};

// tsSynthFrameBatched on the scratch's buffers, its noise from `draws`,
// its responses added at `placement`; the same output bits.
void synthFrame(PulseScratch &scratch, qvFFTRec *fftrecDual, const ApRows &randomComponent, double sourceFrameOffset,
                const SpectrogramRows &sgram, double sgramFrameOffset, double positionIndex, qvLVector idcv, double fs,
                double f0InterpolatedRaw, double vuvInterpolated, long noiseSize, qvBool sigmoidAP, qvBool linearAP,
                qvBool powerFlag, qvBool zpFlag, qvDVector spectrumBufferBatched, qvDVector fractionalF0SpectrumBatched,
                Draws &draws, const Placement &placement);

} // namespace velmorin::synthesis

#endif
