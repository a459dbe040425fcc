#ifndef VELMORIN_SYNTH_H
#define VELMORIN_SYNTH_H

// Synthesis: the group-delay randomisation and its tables, the
// second-generation per-pulse kernels (spectrum slices, pulse and noise
// responses, DC removal, overlap-add, source interpolation and pulse
// detection), the second-generation synthesiser, and the amplitude check of
// a synthesised wave. The first-generation (graded-excitation) synthesis
// has its own header, included here.
//
// Spectra of fftl bins are complex vectors in natural FFT order unless said
// otherwise; "packed" means the packed real-FFT layout (value 0 the DC, value
// 1 the Nyquist bin, then the real and imaginary parts of bins 1 ..
// fftl/2 - 1). Random numbers come from the library's generator, which the
// process seeds on its first draw unless the caller seeded it (qvSRand), so
// a seeded run synthesises the same wave every time.
#include "matrix/matrix.h"
#include "signal/fft.h"
#include "vector/vector.h"
#include "velmorin/synthesis/velmorinRazaraSynth.h"
#include "velmorin/synthesis/velmorinSynthesisSettings.h"
#include "velmorin/velmorinEngine.h"

// ---- Tables and group-delay randomisation -----------------------------------

// fftl/2 + 1 entries t[k] = min(fftl/2, round(k / fconv)): output bin k takes
// input bin t[k], which stretches an envelope by fconv along frequency.
qvLVector xssMakeFrequencyStretchTable(double fconv, long fftl);
// w[i] = 1 / (1 + exp(-40 (i - fftl/2) / fftl)): a soft step at fftl/2.
qvDVector xssGetPhaseTransitionSmoothWindow(long fftl);
// w[i] = exp(-(pi/4) b²), b = (i - fftl/2) fs / fftl / gdbw, of unit sum.
qvDVector xssGetGroupDelaySmoothWindow(double gdbw, double fs, long fftl);
// The smoothing window swapped by halves and transformed (its real part):
// the multiplier that smooths a sequence over frequency.
qvDVector xssGetGroupDelayWindow(qvFFTRec *fftrec, double gdbw, double fs, long fftl);
// fftl/2 + 1 values 1 / (1 + exp(-((i + 1) fs / fftl - cornf) / trbw)).
qvDVector xssGetGroupDelayWeight(double trbw, double cornf, double fs, long fftl);
// A random group delay of fftl values (mirrored): normal values weighted by
// rho, smoothed over frequency with fgdsw, scaled so that its spread is gdsd
// milliseconds. fgdsw and rho may be null.
qvDVector xssGetGroupDelay(qvFFTRec *fftrec, qvDVector fgdsw, qvDVector rho, double gdbw, double gdsd, double fs,
                           long fftl);
// exp(j phi) of the phase integrated from the group delay, made odd about
// fftl/2 and with its residual wrap removed smoothly by adjd.
qvDVector xssGroupDelayToPhase(qvDVector gd, qvDVector adjd, long fftl);
qvDVector xssGetRandomizePhaseFilter(qvFFTRec *fftrec, qvDVector adjd, qvDVector fgdsw, qvDVector rho, double gdbw,
                                     double gdsd, double fs, long fftl);
// spc (fftl complex bins, natural order) times a new random phase filter.
void ssRandomizePhase(qvFFTRec *fftrec, qvDVector spc, qvDVector adjd, qvDVector fgdsw, qvDVector rho, double gdbw,
                      double gdsd, double fs, long fftl);

// ---- Second-generation synthesis kernels ------------------------------------

// Tables of one synthesis run. The FFT record is borrowed.
typedef struct _VelmorinSynthInfoKolvex {
    qvFFTRec *fftrec;   // single (unbatched) record of fftl points
    long fftl;
    double fs;
    double fconv;       // frequency-axis stretch
    double gdbw;        // group-delay smoothing bandwidth (Hz)
    double cornf;       // corner frequency of the group-delay weight (Hz)
    qvBool frFlag;      // sub-sample pulse positions
    qvBool rpFlag;      // random group delay
    qvLVector idcv;     // stretch table; null when fconv is 1
    qvDVector adjd;     // with rpFlag: phase-transition window
    qvDVector fgw;      // with rpFlag: group-delay window
    qvDVector rho;      // with rpFlag: group-delay weight (300 Hz transition)
    qvDVector spectrumBufferBatched;       // 2 fftl: pulse block, noise block
    qvDVector fractionalF0SpectrumBatched; // 2 fftl packed, twice; with frFlag or rpFlag
} VelmorinSynthInfoKolvex;

// Row floor(position) of sgram as power (10^(v/10) with dBFlag, v² unless
// powerFlag), mixed linearly with the next row when there is one. Rows are
// clamped to the matrix.
qvDVector xtsGetSpectrumSlice(qvDMatrix sgram, double position, qvBool dBFlag, qvBool powerFlag);
// The aperiodicity of sigmoid parameters (frames x 2) at a fractional frame,
// fftl/2 + 1 linear values, mixed linearly between rows.
qvDVector xtsGetRandomComponentSliceFromSigmoidParameters(qvDMatrix sigmoidParameters, double position,
                                                          double rangeMin, double rangeMax, double exponent,
                                                          double fs, long fftl);
// amplitudeRandom resampled to sgramLength values (a copy when the lengths
// agree): its square roots interpolated linearly over the normalised axis,
// squared back.
qvDVector xtsInterpAmplitudeRandom(qvDVector amplitudeRandom, long sgramLength);
// max(1 - v, 0.001).
qvDVector xtsAmpNoiseSliceToAmpPulseSlice(qvDVector ampNoiseSlice);

// Fills spectrumBufferBatched (2 fftl) with the pulse response (first fftl
// values) and the noise response (next fftl), each with its time origin at
// fftl/2. The spectrum at the pulse is split by the aperiodicity (a dB or
// linear matrix, or sigmoid parameters) into pulse and noise power; an
// unvoiced pulse (vuvInterpolated <= 0.5) is all noise and its pulse
// response all zeros.
void tsCalcFrameResponsesBatched(qvFFTRec *fftrecDual, qvDMatrix randomComponent, double sourceFrameOffset,
                                 qvDMatrix sgram, double sgramFrameOffset, double positionIndex, qvLVector idcv,
                                 double fs, double f0InterpolatedRaw, double vuvInterpolated, qvBool sigmoidAP,
                                 qvBool linearAP, qvBool powerFlag, qvBool zpFlag, qvDVector spectrumBufferBatched,
                                 qvDVector fractionalF0SpectrumBatched);
// Power spectra of the pulse and noise to their (minimum- or zero-phase)
// responses through the batch-2 record.
void tsCalcPulseAndNoiseResponses(qvFFTRec *fftrecDual, qvDVector pulseSpectrum, qvDVector noiseSpectrum,
                                  qvLVector idcv, qvBool zpFlag, qvDVector spectrumBufferBatched,
                                  qvDVector fractionalF0SpectrumBatched);
// Makes the response sum to zero with a Hanning window of two periods plus
// one sample centred on its time origin.
void tsRunDCRemover(double fs, double f0InterpolatedRaw, qvDVector response);
// Adds the response into synthesisOut from outputBufferIndex: excited by
// max(noiseSize, 3) samples of zero-mean white noise (unvoiced), or scaled by
// sqrt(noiseSize). Samples outside the output are dropped.
void tsOLAResponse(qvDVector response, long noiseSize, qvBool unvoiced, qvDVector synthesisOut,
                   long outputBufferIndex);
void tsSynthFrameBatched(qvFFTRec *fftrecDual, qvDMatrix randomComponent, double sourceFrameOffset, qvDMatrix sgram,
                         double sgramFrameOffset, double positionIndex, qvLVector idcv, double fs,
                         double f0InterpolatedRaw, double vuvInterpolated, long noiseSize, qvBool sigmoidAP,
                         qvBool linearAP, qvBool powerFlag, qvBool zpFlag, qvDVector spectrumBufferBatched,
                         qvDVector fractionalF0SpectrumBatched, qvDVector synthesisOut, long outputBufferIndex);
void tsSynthFrameBatchedSI(VelmorinSynthInfoKolvex *info, qvFFTRec *fftrecDual, qvDMatrix randomComponent,
                           double sourceFrameOffset, qvDMatrix sgram, double sgramFrameOffset, double positionIndex,
                           double fs, double f0InterpolatedRaw, double vuvInterpolated, long noiseSize,
                           qvBool sigmoidAP, qvBool linearAP, qvBool powerFlag, qvBool zpFlag,
                           qvDVector synthesisOut, long outputBufferIndex);

// The source at output sample signalPoint: interpolated F0 (pconv applied;
// unvoiced or zero F0 replaced by defaultF0; at least
// limits::lowestSynthesisF0), raw F0 (at least that when above 0), voicing
// (0 or 1), the running phase, the source time in seconds and the noise
// size. 0 (outputs untouched) past the end of the F0 contour, else 1.
int tsInterpolateSource(qvDVector f0, qvDVector vuv, double sourceFrameOffset, long signalPoint, double pconv,
                        double sconv, double shiftm, double fs, double defaultF0, double totalPhasePrev,
                        double *F0Interpolated, double *F0InterpolatedRaw, double *vuvInterpolated,
                        double *totalPhase, double *pulseLocation, long *noiseSize);
// 1 when the phase wraps between the two samples, with the pulse's
// sub-sample position (-pi/dphi .. 0 samples) in fractionalIndex; else 0.
int tsCheckPulse(double fs, double f0Interpolated, double totalPhase, double totalPhaseNext,
                 double *fractionalIndex);

// fftl packed values exp(j theta i), theta = 2 pi fractionalIndex / fftl;
// DC and Nyquist 1.
qvDVector xtsCalcFractionalF0Spectrum(long fftl, double fractionalIndex);
// Refills the record's fractional buffer for one pulse: the fractional delay
// (0 without frFlag), with rpFlag times a random phase of spread delsp ms.
void tsUpdateFractionalF0SpectrumBuffer(VelmorinSynthInfoKolvex *info, double fractionalIndex, double delsp);

// vecplugin is not used.
VelmorinSynthInfoKolvex *xtsCreateSynthInfo(qvPlugin vecplugin, qvFFTRec *fftrec, double fconv, double gdbw,
                                            double cornf, double fs, qvBool frFlag, qvBool rpFlag);
void xtsDestroySynthInfo(VelmorinSynthInfoKolvex *info);
// Rebuilds what the new values change.
void tsUpdateSynthInfo(VelmorinSynthInfoKolvex *info, double fconv, double gdbw, double cornf, qvBool rpFlag);

// ---- Synthesis entry point --------------------------------------------------

// The second-generation synthesiser: sample by sample, a pulse and a noise
// response at every wrap of the source phase. sgram is frames x (fftl/2 + 1)
// amplitudes (powers with powerFlag); ap is a dB matrix (linear with
// linearAP) or frames x 2 sigmoid parameters (sigmoidAP); vuv may be null.
// pconv scales F0, fconv stretches the envelope, sconv the time axis; gdbw,
// gdsd, cornf and delfrac shape the random group delay. The pulses are
// synthesised on the worker pool (base/qvWorkers.h), each with the random
// numbers it would draw from the process's sequence in a synthesis from
// start to end: for a fixed seed (qvSRand) the samples are the same for any
// number of workers. Progress goes to the callback as type 64, from the
// calling thread, pulse by pulse in order; a false answer cancels. Null,
// with a warning, for wrong parameters or data, an FFT that cannot be made,
// and on cancel.
qvDVector xvelmorinKolvexSynthNx(const char *fftPluginName, qvPlugin vecplugin, qvDVector f0, qvDVector vuv,
                                 qvDMatrix ap, double sourceFrameOffset, qvDMatrix sgram, double sgramFrameOffset,
                                 double pconv, double fconv, double sconv, double gdbw, double gdsd, double cornf,
                                 double delfrac, double shiftm, double fs, double defaultF0, qvBool sigmoidAP,
                                 qvBool linearAP, qvBool powerFlag, qvBool frFlag, qvBool zpFlag, qvBool rpFlag,
                                 qvBool proportionalFlag, qvVelmorinCallbackFunc cb, void *ud);

namespace velmorin::synthesis {
// Where the rows of a spectrum aperiodicity (not sigmoid) lie: every
// apShiftMs rather than on the F0's frames. The synthesis reads them at
// `frames` frames every f0ShiftMs as xvelmorinComputeAperiodicity resamples
// them, bit for bit, so that the resampled matrix, as large as the
// spectrogram, need not exist. apShiftMs 0 (or equal to f0ShiftMs): one row
// per frame, as given.
struct ApGrid {
    double apShiftMs = 0.0;
    double f0ShiftMs = 0.0;
    long frames = 0;
};

// The spectrogram as the synthesis reads it: frames x bins, kept in double
// or, to halve a long signal's memory, in single precision. A view: the
// matrix stays its owner's.
class SpectrogramRows {
public:
    // Implicit: a matrix of either precision is read as a spectrogram.
    SpectrogramRows(qvDMatrix rows) : doubles_(rows) {}
    SpectrogramRows(qvFMatrix rows) : singles_(rows) {}

    long rows() const;
    long cols() const;
    // At least one row of at least two values.
    bool usable() const;
    // Calls read with the row pointers, of double or of float.
    template <class Read>
    void withRows(Read read) const
    {
        if (singles_ != nullptr) {
            read(static_cast<const float *const *>(singles_->data));
        } else {
            read(static_cast<const double *const *>(doubles_->data));
        }
    }

private:
    qvDMatrix doubles_ = nullptr;
    qvFMatrix singles_ = nullptr;
};

// The second-generation synthesis with its settings, ap's rows on the given
// grid: a new wave, which the caller frees, or null; null also for a grid
// of no frames or shift, or one with sigmoid parameters.
qvDVector synthesise(qvDVector f0, qvDVector vuv, qvDMatrix ap, const ApGrid &apGrid, const SpectrogramRows &sgram,
                     const SynthesisSettings &settings, qvVelmorinCallbackFunc cb, void *ud);
// The same with a row per frame (xvelmorinKolvexSynthNx is this with its
// arguments).
qvDVector synthesise(qvDVector f0, qvDVector vuv, qvDMatrix ap, qvDMatrix sgram, const SynthesisSettings &settings,
                     qvVelmorinCallbackFunc cb, void *ud);
} // namespace velmorin::synthesis

// Scales the wave in place by limit / peak when its peak reaches the limit,
// with two messages.
void velmorinCheckWaveAmplitude(qvDVector wave, double limit);

#endif
