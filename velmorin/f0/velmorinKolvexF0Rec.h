#ifndef VELMORIN_KOLVEX_F0_REC_H
#define VELMORIN_KOLVEX_F0_REC_H

// The second-generation F0 analysis record and the periodicity of one
// channel.
//
// F0 is measured in channels whose reference frequencies are spaced evenly on
// an octave scale from the F0 floor to (just above) the F0 ceiling. For each
// channel the normalized spectrum of the frame (raw two-window spectrum over
// its F0-smoothed version, minus one) is weighted by a raised-cosine lag
// filter a few harmonics wide and turned into the lag domain by a real FFT;
// a raised-cosine window on a log-lag scale, centred on the channel's period,
// keeps the part of that correlation that belongs to the channel. The sum of
// all channels' curves is the cumulative periodicity whose peaks are the F0
// candidates.
#include <memory>
#include <type_traits>

#include "velmorin/f0/velmorinF0Settings.h"
#include "velmorin/spectrogram/velmorinKolvexRec.h"

struct KolvexF0Rec;

// One worker thread of the threaded driver: it computes the channel `index`
// (reference frequency f0) of every frame, woken by its own event.
struct KolvexF0ThreadRec {
    KolvexF0Rec *tfrec;
    void *event;  // auto-reset wake-up event
    void *thread; // thread record
    long index;
    double f0;
};

// Vectors are owned; null where absent. bins = FFT length / 2 + 1; batch is
// the FFT holder's batch (the channels computed together).
struct KolvexF0Rec : KolvexBodyRec {
    // Raised-cosine lag weights: bins, or batch x bins when worker threads
    // serve the channels (one block per thread).
    qvDVector lagFilter = nullptr;
    // batch x FFT length each, channel k at k x FFT length: the normalized
    // spectra, and their lag-filtered versions turned into the lag domain in
    // place (packed real FFT layout).
    qvDVector normalizedSpectrum = nullptr;
    qvDVector modulationCorrelation = nullptr;
    // bins each: one channel's periodicity over lag, and the sum over all
    // channels.
    qvDVector periodicity = nullptr;
    qvDVector cumulativePeriodicity = nullptr;
    // Versions 9 and above. lagAxis: the lag of each bin in seconds, i / fs,
    // with 0.1 / fs at bin 0; cumulativePPower: the band power interpolated
    // onto it. bandTableInv and bandPower (channels + 2 each): channel k of
    // a frame whose top channel is M at entry M - k + 1, the period 1 / F
    // rising from entry 1; entries 0 and M + 2 are extrapolated.
    qvDVector lagAxis = nullptr;
    qvDVector cumulativePPower = nullptr;
    qvDVector bandTableInv = nullptr;
    qvDVector bandPower = nullptr;

    // The settings the record was made with (the drivers' analysis); the
    // drivers set the calibration constant once it is measured.
    velmorin::F0FrameSettings settings;

    // The threaded driver. The workers run with the settings of the call
    // that started them; x and tc are handed over for each frame under the
    // mutex before the workers are woken, and numComputingThread counts the
    // workers still busy with the frame. quitFlag is read and written only
    // atomically (std::atomic_ref).
    velmorin::F0FrameSettings workerSettings;
    qvDVector x = nullptr; // not owned
    double tc = 0.0;
    long numComputingThread = 0;
    void *mutex = nullptr;
    void *event = nullptr; // completion event: the last worker of a frame sets it
    qvBool quitFlag = 0;
    KolvexF0ThreadRec *threcs = nullptr; // batch records while the workers live
    // Set when the workers could not all start: the threaded driver then
    // runs the channels batched instead of trying again every frame.
    qvBool workersUnavailable = 0;
};

static_assert(std::is_aggregate_v<KolvexF0Rec> && std::is_trivially_destructible_v<KolvexF0Rec>,
              "records are made as zero-filled allocations");
static_assert(std::is_trivially_copyable_v<velmorin::F0FrameSettings>,
              "the creators assign the settings into the zero-filled record");

// A new F0 record: the core (per-thread FFT records with
// useThreadForChannel), the body's work vectors with the normalized-spectrum
// buffers, and the F0 buffers; its settings are the version's defaults at
// fs. Null when the FFT holder cannot be made.
KolvexF0Rec *xtfCreateF0Rec(qvPlugin fftPlugin, qvPlugin vectorPlugin, long fftorder, long batch, long channels,
                            qvBool fastFlag, qvBool useThreadForChannel, double fs, long versionId);
namespace velmorin::f0 {
// The same with the given settings (their rate and thread choice).
KolvexF0Rec *createRec(qvPlugin fftPlugin, qvPlugin vectorPlugin, const F0FrameSettings &settings, long fftorder,
                       long batch, long channels, qvBool fastFlag, long versionId);
} // namespace velmorin::f0
void tfInitF0RecBuffers(KolvexF0Rec *tfrec, long channels, qvBool useThreadForChannel);
void tfFreeF0RecBuffers(KolvexF0Rec *tfrec);
// Ends the worker threads, then frees everything (null allowed).
void xtfDestroyF0Rec(KolvexF0Rec *tfrec);

namespace velmorin::f0 {
struct RecFree {
    void operator()(KolvexF0Rec *tfrec) const { xtfDestroyF0Rec(tfrec); }
};
// An F0 record destroyed (its workers ended) when the handle goes.
using OwnedRec = std::unique_ptr<KolvexF0Rec, RecFree>;
} // namespace velmorin::f0

long tfGetF0RecVersionId(const KolvexF0Rec *tfrec);
long tfGetF0RecFFTOrder(const KolvexF0Rec *tfrec);
long tfGetF0RecFFTLength(const KolvexF0Rec *tfrec);
long tfGetF0RecFFTBatch(const KolvexF0Rec *tfrec);
VelmorinFFTRec *tfGetF0RecFFTRec(const KolvexF0Rec *tfrec);
qvPlugin tfGetF0RecVectorPlugin(const KolvexF0Rec *tfrec);
size_t tfGetF0RecSize(void);

// Samples one analysis frame needs for the F0 floor: both half-segments of
// the floor's period around the analysis position.
long tfGetKolvexF0RequiredFrameLength(double f0floor, double correctionForBlackman, double fs, long versionId);
// The lowest F0 that a frame of framem milliseconds can analyse, raised to
// the next multiple of 0.01 Hz.
double tfCalcKolvexF0FloorFromFrameLength(double framem, double correctionForBlackman, double fs, long versionId);
// The index of the top channel (channels run from 0 to it); the octave span
// ceil(log2(f0ceil / f0floor) channelsPerOctave) / channelsPerOctave goes
// through outNumberOfOctave when given.
long tfGetKolvexF0MaxChannel(double f0floor, double f0ceil, long channelsPerOctave, double *outNumberOfOctave);
// f0floor 2^(channel / channelsPerOctave).
double tfGetKolvexF0ReferenceFreq(double f0floor, long channelsPerOctave, long channel);
// The reference frequencies of channels 0 .. count - 1 (f0ceil is not used),
// with the record's vector plug-in; freed by xtfFreeKolvexF0FreqList (null
// allowed).
qvDVector xtfGetKolvexF0FreqList(KolvexF0Rec *tfrec, double f0floor, double f0ceil, long channelsPerOctave, long count);
void xtfFreeKolvexF0FreqList(qvDVector frequencyList);

// Writes filterLength weights 0.5 + 0.5 cos(pi i / (periodLength cycles))
// from lagFilterOffset and answers their sum (0 for no weight).
double tfCalcF0BandPeriodicityLagFilter(qvDVector lagFilter, long lagFilterOffset, long filterLength, long cycles,
                                        double periodLength);
// The periodicity of the channel of reference frequency currentF0 at tc
// into outPeriodicity, its band power through outputBandPower when given.
// Works on block 0 of the record's buffers.
void tfGetKolvexF0BandPeriodicity(KolvexF0Rec *tfrec, qvDVector x, double tc, double currentF0, double f0floor,
                                  double fs, long cycles, double tuningFactor, double periodicityShaping,
                                  double compensationCoefficient, double exponentControl, double correctionForBlackman,
                                  qvBool dcRemoval, qvBool windowNormalization, qvBool useReciprocalLagWeight,
                                  qvDVector outPeriodicity, double *outputBandPower);
// One block of lag-domain correlation (packed real FFT layout from
// blockOffset) to a periodicity curve of periodicity's length: the real part
// of each lag bin under the channel's lag window, scaled by (currentF0 /
// f0floor)^tuningFactor when tuningFactor is not 0.
void tfUpdateBandPeriodicity(const double *modulationCorrelation, long blockOffset, qvBool useReciprocalLagWeight,
                             long versionId, qvDVector periodicity, double currentF0, double f0floor, double fs,
                             double tuningFactor, double periodicityShaping);
// Extrapolates the end entries of the band table (when it has more than one
// channel) and interpolates the band powers over it at the lags.
void tfCalcCumulativePPower(qvDVector bandTableInv, qvDVector bandPower, qvDVector lagAxis,
                            qvDVector outCumulativePPower);

#endif
