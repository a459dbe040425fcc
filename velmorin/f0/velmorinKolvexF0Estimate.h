#ifndef VELMORIN_KOLVEX_F0_ESTIMATE_H
#define VELMORIN_KOLVEX_F0_ESTIMATE_H

// Second-generation F0 candidates of one frame and their refinement.
//
// Three interchangeable drivers sum the channel periodicities of a frame
// into the record's cumulative periodicity and pick its peaks: channel by
// channel on the calling thread (tfKolvexF0GB), all channels at once through
// the batch buffers and one batched FFT (tfKolvexF0GBBatched), or one
// persistent worker thread per channel (tfKolvexF0GBThreaded). The periodicity
// curves are summed on the calling thread in channel order by every driver,
// so the three give the same candidates.
//
// A candidate set is a qvDVectors of two or three members (null on entry;
// members already present are replaced): 0 the candidate F0s in Hz,
// strongest first (maxCandidates entries, 0 where no peak was found or its
// lag does not exceed the bias correction); 1 the cumulative periodicity at
// each peak divided by the calibration constant; 2 (sets of three members,
// with band powers) the band power at each peak's lag.
#include "velmorin/f0/velmorinKolvexF0Rec.h"

// Channel by channel; isSingleBand 1 analyses channel 0 alone.
void tfKolvexF0GB(KolvexF0Rec *tfrec, qvDVector x, double tc, double f0floor, double f0ceil, double fs,
                  long channelsPerOctave, long cycles, long maxCandidates, double tuningFactor,
                  double periodicityShaping, double compensationCoefficient, double exponentControl,
                  double correctionForBlackman, double biasCorrection, double caliburationConstant, long isSingleBand,
                  qvBool dcRemoval, qvBool windowNormalization, qvBool useReciprocalLagWeight, qvDVectors f0Candidates);
// The channels are the first batch entries of frequencyList (batch = the
// record's FFT batch); f0ceil and channelsPerOctave are not used.
void tfKolvexF0GBBatched(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                         double f0ceil, double fs, long channelsPerOctave, long cycles, long maxCandidates,
                         double tuningFactor, double periodicityShaping, double compensationCoefficient,
                         double exponentControl, double correctionForBlackman, double biasCorrection,
                         double caliburationConstant, qvBool dcRemoval, qvBool windowNormalization,
                         qvBool useReciprocalLagWeight, qvDVectors f0Candidates);
// The same on the record's worker threads, started at the first call with
// that call's parameters and frequency list (later calls reuse both). A
// record without per-thread FFT records and buffers, or whose workers cannot
// all start, is analysed by the batched driver instead.
void tfKolvexF0GBThreaded(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                          double f0ceil, double fs, long channelsPerOctave, long cycles, long maxCandidates,
                          double tuningFactor, double periodicityShaping, double compensationCoefficient,
                          double exponentControl, double correctionForBlackman, double biasCorrection,
                          double caliburationConstant, qvBool dcRemoval, qvBool windowNormalization,
                          qvBool useReciprocalLagWeight, qvDVectors f0Candidates);

// The lag-domain correlations of all channels into consecutive blocks of
// outputModulationCorrelation; the band powers and their interpolation onto
// the lag axis when outputCumulativePPower is given. tuningFactor and
// periodicityShaping are not used.
void tfGetKolvexF0ModulationCorrelationBatched(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList,
                                               double f0floor, double fs, long cycles, double tuningFactor,
                                               double periodicityShaping, double compensationCoefficient,
                                               double exponentControl, double correctionForBlackman, qvBool dcRemoval,
                                               qvBool windowNormalization, qvDVector outputModulationCorrelation,
                                               qvDVector outputCumulativePPower);
// One channel (reference frequency f0) into block threadIndex, with that
// channel's FFT record and buffers; its band table entry and band power when
// outputBandPower is given. Channels on different threads need no lock.
void tfGetKolvexF0ModulationCorrelationThreaded(KolvexF0Rec *tfrec, qvDVector x, double tc, long threadIndex, double f0,
                                                double f0floor, double fs, long cycles, double tuningFactor,
                                                double periodicityShaping, double compensationCoefficient,
                                                double exponentControl, double correctionForBlackman, qvBool dcRemoval,
                                                qvBool windowNormalization, qvDVector outputBandTableInv,
                                                qvDVector outputBandPower, qvDVector outputModulationCorrelation);

// The body of a worker thread (its KolvexF0ThreadRec); 0 when it ends.
int tfGetKolvexF0ModulationCorrelationThread(void *threadRec);
// Starts one worker per channel of the batch with the analysis values;
// QV_FALSE, with nothing left running, when a worker cannot start or a
// channel lacks its FFT record or buffers.
qvBool tfCreateKolvexF0ModulationCorrelationThread(KolvexF0Rec *tfrec, qvDVector frequencyList, double f0floor,
                                                   long cycles, double tuningFactor, double periodicityShaping,
                                                   double compensationCoefficient, double exponentControl,
                                                   double correctionForBlackman, qvBool dcRemoval,
                                                   qvBool windowNormalization);
// Ends the workers and waits for them; then releases the mutex and the
// completion event. Nothing to do for a record that never ran threaded.
void tfDestroyKolvexF0ModulationCorrelationThread(KolvexF0Rec *tfrec);

// Fills the candidate set from the cumulative periodicity (see above); a
// curve without a peak gives the warning "cumulativePeriodicity has no
// peak. Maybe input frame is silence." and candidates at lags 0 ..
// maxCandidates - 1. Members already of the right length are refilled in
// place, others replaced by new vectors. Always QV_TRUE.
qvBool tfCalcF0Candidates(qvDVector cumulativePeriodicity, qvDVector cumulativePPower, double fs, long maxCandidates,
                          double biasCorrection, double caliburationConstant, qvDVectors f0Candidates);
// maxCandidates raw F0s: fs over the parabolically interpolated lag of each
// peak less the bias correction (0 where that is not positive, and beyond
// the peaks given).
qvDVector xtfCalcF0Raws(qvDVector cumulativePeriodicity, qvLVector peakIndices, qvDVector peakLevels, double fs,
                        long maxCandidates, double biasCorrection);

// F0 from the instantaneous frequencies of nh harmonics of f0 in a
// Blackman-windowed segment of three periods around tc, each harmonic
// weighted by the square root of its magnitude; the input f0 when no
// harmonic has any. The segment's RMS goes through outputXsegmentRMS.
double tfBaseF0WithIF(qvDVector x, double fs, double tc, double f0, long nh, long versionId, double *outputXsegmentRMS);
// The fixed point of the instantaneous-frequency map, from probes at f0 /
// marginLimit and f0 marginLimit; fs / 2 for a silent segment or a
// degenerate line.
double tfRefineF0AssumptionGB(qvDVector x, double fs, double tc, double f0, double marginLimit, long nh,
                              long versionId);
// Two fixed-point steps from a raw candidate, each start and the result held
// within [f0floor, fsd / 2]; f0ceil is not used.
double tfRefineF0(qvDVector xd, double f0floor, double f0ceil, double fsd, double currentTime, double f0raw,
                  long numberOfHarmonicsForRefinement, long versionId);

// ---- Kernels on settings ----------------------------------------------------
//
// The entry points above build their settings from their arguments and call
// these; the drivers call them with the record's settings.
namespace velmorin::f0 {

// The candidates of one frame by the three drivers (see above); the
// channel-by-channel one analyses channel 0 alone with singleBand.
void channelCandidates(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc, bool singleBand,
                       qvDVectors f0Candidates);
void batchedCandidates(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc, qvDVector frequencyList,
                       qvDVectors f0Candidates);
void threadedCandidates(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc, qvDVector frequencyList,
                        qvDVectors f0Candidates);
// The driver the settings and the record select: threaded or batched with a
// frequency list and an FFT batch above 1, else channel by channel.
void frameCandidates(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc, qvDVector frequencyList,
                     qvDVectors f0Candidates);

// The periodicity of one channel (tfGetKolvexF0BandPeriodicity).
void bandPeriodicity(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc, double currentF0,
                     qvDVector outPeriodicity, double *outputBandPower);
// The lag-domain correlations (tfGetKolvexF0ModulationCorrelationBatched
// and ...Threaded).
void modulationCorrelationBatched(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc,
                                  qvDVector frequencyList, qvDVector outputModulationCorrelation,
                                  qvDVector outputCumulativePPower);
void modulationCorrelationThreaded(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc,
                                   long threadIndex, double f0, qvDVector outputBandTableInv, qvDVector outputBandPower,
                                   qvDVector outputModulationCorrelation);
// Starts the workers with the settings
// (tfCreateKolvexF0ModulationCorrelationThread).
qvBool startWorkers(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector frequencyList);

} // namespace velmorin::f0

#endif
