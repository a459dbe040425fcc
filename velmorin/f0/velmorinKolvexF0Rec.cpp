// The second-generation F0 record, the channel geometry, the lag filter and
// the periodicity of one channel.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/qvBase.h"
#include "base/qvClones.h"
#include "signal/fft.h"
#include "signal/filter.h"
#include "velmorin/f0/velmorinKolvexF0Estimate.h"
#include "velmorin/f0/velmorinKolvexF0Work.h"
#include "velmorin/spectrogram/velmorinKolvexSpectrum.h"
#include "velmorin/spectrogram/velmorinKolvexWork.h"

namespace {

qvDVector zeroVector(qvPlugin plugin, long length)
{
    qvDVector v = xdvallocul(plugin, length, 0);
    std::fill(v->data, v->data + v->length, 0.0);
    return v;
}

void freeVector(qvDVector &v)
{
    if (v != nullptr) xdvfree(v);
    v = nullptr;
}

// Bins 0 to fftl / 2 of a one-sided spectrum, both ends included; the lag curves have the same
// length.
long binsOf(const KolvexF0Rec *tfrec) { return tfGetF0RecFFTLength(tfrec) / 2 + 1; }

} // namespace

KolvexF0Rec *xtfCreateF0Rec(qvPlugin fftPlugin, qvPlugin vectorPlugin, long fftorder, long batch, long channels,
                            qvBool fastFlag, qvBool useThreadForChannel, double fs, long versionId)
{
    velmorin::F0FrameSettings settings;
    settings.analysis = velmorin::f0::defaultsFor(versionId);
    settings.fs = fs;
    settings.useThreadForChannel = useThreadForChannel;
    return velmorin::f0::createRec(fftPlugin, vectorPlugin, settings, fftorder, batch, channels, fastFlag, versionId);
}

KolvexF0Rec *velmorin::f0::createRec(qvPlugin fftPlugin, qvPlugin vectorPlugin, const F0FrameSettings &settings,
                                     long fftorder, long batch, long channels, qvBool fastFlag, long versionId)
{
    const qvBool threads = settings.useThreadForChannel;
    // The core allocator gets the size of the whole F0 record, so core and F0 fields share one
    // block and are released together by xkolvexDestroyCoreRec.
    auto *tfrec =
        static_cast<KolvexF0Rec *>(xkolvexCreateCoreRec(fftPlugin, vectorPlugin, fftorder, batch, channels, fastFlag,
                                                        threads, settings.fs, versionId, sizeof(KolvexF0Rec)));
    if (tfrec == nullptr) return nullptr;
    tfrec->settings = settings;
    tfrec->spectrogramSettings = velmorin::kolvex::spectrumSettingsOf(settings.analysis);
    tbInitBodyRecBuffers(tfrec, channels, 1, threads);
    tfInitF0RecBuffers(tfrec, channels, threads);
    return tfrec;
}

void tfInitF0RecBuffers(KolvexF0Rec *tfrec, long channels, qvBool useThreadForChannel)
{
    // Starting with a release lets the buffers be made again for another channel count; the buffer
    // pointers must therefore be null or valid on entry.
    tfFreeF0RecBuffers(tfrec);
    const qvPlugin plugin = tfrec->plugin;
    const long fftl = tfGetF0RecFFTLength(tfrec);
    const long bins = binsOf(tfrec);
    const long batch = tfGetF0RecFFTBatch(tfrec);
    // With threads each channel of the batch has its own stretch of weights, as workers filling
    // one shared filter would overwrite each other's values.
    tfrec->lagFilter = zeroVector(plugin, useThreadForChannel ? bins * batch : bins);
    tfrec->normalizedSpectrum = zeroVector(plugin, fftl * batch);
    tfrec->modulationCorrelation = zeroVector(plugin, fftl * batch);
    tfrec->periodicity = zeroVector(plugin, bins);
    tfrec->cumulativePeriodicity = zeroVector(plugin, bins);
    if (tfrec->versionId >= 9) {
        tfrec->lagAxis = xdvallocul(plugin, bins, 0);
        for (long i = 0; i < bins; i++) tfrec->lagAxis->data[i] = static_cast<double>(i) / tfrec->fs;
        // A tenth of a sample instead of zero keeps every lag positive; tfUpdateBandPeriodicity
        // uses the same value for its bin 0.
        tfrec->lagAxis->data[0] = 0.1 / tfrec->fs;
        tfrec->cumulativePPower = zeroVector(plugin, bins);
        // Two entries more than there are channels: the first and last are edge values that
        // tfCalcCumulativePPower fills from their neighbours.
        tfrec->bandTableInv = zeroVector(plugin, std::max(channels, 0L) + 2);
        tfrec->bandPower = zeroVector(plugin, std::max(channels, 0L) + 2);
    }
}

void tfFreeF0RecBuffers(KolvexF0Rec *tfrec)
{
    for (qvDVector *v : {&tfrec->lagAxis, &tfrec->cumulativePPower, &tfrec->bandTableInv, &tfrec->bandPower,
                         &tfrec->lagFilter, &tfrec->normalizedSpectrum, &tfrec->modulationCorrelation,
                         &tfrec->periodicity, &tfrec->cumulativePeriodicity}) {
        freeVector(*v);
    }
}

void xtfDestroyF0Rec(KolvexF0Rec *tfrec)
{
    if (tfrec == nullptr) return;
    // The workers have to end before the buffers go, since they compute in them.
    tfDestroyKolvexF0ModulationCorrelationThread(tfrec);
    tfFreeF0RecBuffers(tfrec);
    tbFreeBodyRecBuffers(tfrec);
    xkolvexDestroyCoreRec(tfrec);
}

long tfGetF0RecVersionId(const KolvexF0Rec *tfrec) { return kolvexGetCoreRecVersionId(tfrec); }
long tfGetF0RecFFTOrder(const KolvexF0Rec *tfrec) { return kolvexGetCoreRecFFTOrder(tfrec); }
long tfGetF0RecFFTLength(const KolvexF0Rec *tfrec) { return kolvexGetCoreRecFFTLength(tfrec); }
long tfGetF0RecFFTBatch(const KolvexF0Rec *tfrec) { return kolvexGetCoreRecFFTBatch(tfrec); }
VelmorinFFTRec *tfGetF0RecFFTRec(const KolvexF0Rec *tfrec) { return kolvexGetCoreRecFFTRec(tfrec); }
qvPlugin tfGetF0RecVectorPlugin(const KolvexF0Rec *tfrec) { return kolvexGetCoreRecVectorPlugin(tfrec); }
size_t tfGetF0RecSize(void) { return sizeof(KolvexF0Rec); }

long tfGetKolvexF0RequiredFrameLength(double f0floor, double correctionForBlackman, double fs, long versionId)
{
    const long baseEnd = tbCalcSegmentBaseEnd(f0floor, correctionForBlackman, fs, versionId);
    const auto indexBias = static_cast<long>(qvRound(tbCalcSegmentIndexBias(0.0, f0floor, fs, 1)));
    // The half length is counted on both sides of the centre sample, so the result is always odd.
    return 2 * (baseEnd + indexBias) + 1;
}

double tfCalcKolvexF0FloorFromFrameLength(double framem, double correctionForBlackman, double fs, long versionId)
{
    const double half = std::floor(framem * fs / 2000.0);
    // framem is in milliseconds, so half is the number of whole samples in half a frame. At 40 ms
    // and 16000 Hz half is 320; with a correction of 3 and version 9, a is 150 * 0.5 = 75, the
    // other term is 12.5, and the floor is 87.5 Hz. Rounding up to a hundredth keeps the result
    // from falling below the computed limit.
    double a = correctionForBlackman * fs / half;
    if (versionId > 8) a *= 0.5;
    return std::ceil(100.0 * (0.25 * fs / half + a)) / 100.0;
}

long tfGetKolvexF0MaxChannel(double f0floor, double f0ceil, long channelsPerOctave, double *outNumberOfOctave)
{
    const auto perOctave = static_cast<double>(channelsPerOctave);
    // The range is widened to a whole number of channel steps. From 55 to 800 Hz with 2 channels
    // per octave, log2 gives about 3.86 octaves or 7.73 steps, rounded up to 8 steps, so 4 octaves
    // and 8 channels.
    const double numberOfOctave = std::ceil(std::log2(f0ceil / f0floor) * perOctave) / perOctave;
    if (outNumberOfOctave != nullptr) *outNumberOfOctave = numberOfOctave;
    return static_cast<long>(perOctave * numberOfOctave);
}

double tfGetKolvexF0ReferenceFreq(double f0floor, long channelsPerOctave, long channel)
{
    // Channels are evenly spaced in octaves, channel 0 lying on f0floor: with a floor of 40 Hz and
    // 2 channels per octave, channel 4 is at 160 Hz.
    return f0floor * std::pow(2.0, static_cast<double>(channel) / static_cast<double>(channelsPerOctave));
}

qvDVector xtfGetKolvexF0FreqList(KolvexF0Rec *tfrec, double f0floor, double, long channelsPerOctave, long count)
{
    qvDVector list = xdvallocul(tfrec->plugin, count, 0);
    for (long k = 0; k < list->length; k++) list->data[k] = tfGetKolvexF0ReferenceFreq(f0floor, channelsPerOctave, k);
    return list;
}

void xtfFreeKolvexF0FreqList(qvDVector frequencyList)
{
    if (frequencyList != nullptr) xdvfree(frequencyList);
}

// Writes the falling half of a raised cosine, 1 at bin 0 and 0 at width bins, and returns its sum
// so that the caller can normalize the weights. For a width of 4 and five entries these are 1,
// 0.854, 0.5, 0.146 and 0, with sum 2.5. The offset plus filterLength must stay within the vector.
double tfCalcF0BandPeriodicityLagFilter(qvDVector lagFilter, long lagFilterOffset, long filterLength, long cycles,
                                        double periodLength)
{
    const double width = periodLength * static_cast<double>(cycles);
    double sum = 0.0;
    double *w = lagFilter->data + lagFilterOffset;
    velmorin::kolvex::forEachRotation(filterLength, 0.0, std::numbers::pi / width, [&](long i, double c, double) {
        w[i] = 0.5 + 0.5 * c;
        sum += w[i];
    });
    return sum;
}

namespace velmorin::kolvex {

long lagFilterLength(long fftl, double f0, double fs, long cycles, double *outPeriodLength)
{
    // The reference frequency measured in FFT bins: 1024 * 125 / 16000 = 8. With 3 cycles the
    // filter then covers bins 0 to 24, a length of 25.
    const double periodLength = static_cast<double>(fftl) * f0 / fs;
    *outPeriodLength = periodLength;
    const double span = std::trunc(static_cast<double>(cycles) * periodLength) + 1.0;
    // Only the length is limited to the one-sided spectrum; the period length stays as it is, so a
    // filter cut off there keeps its slope.
    return static_cast<long>(std::clamp(span, 0.0, static_cast<double>(fftl / 2 + 1)));
}

QV_CLONES double weighChannel(qvDVector lagFilter, long lagFilterOffset, long fftl, double f0, double fs, long cycles,
                              const double *normalized, const double *smoothed, double *block)
{
    double periodLength = 0.0;
    const long filterLength = lagFilterLength(fftl, f0, fs, cycles, &periodLength);
    const double sum = tfCalcF0BandPeriodicityLagFilter(lagFilter, lagFilterOffset, filterLength, cycles, periodLength);
    const double *w = lagFilter->data + lagFilterOffset;
    double power = 0.0;
    for (long i = 0; i < filterLength; i++) {
        // Dividing by the sum makes the weights add up to 1, so power is a weighted mean of the
        // smoothed spectrum and does not grow with the filter's length.
        const double weight = w[i] / sum;
        block[i] = weight * normalized[i];
        power += weight * smoothed[i];
    }
    const long half = fftl / 2;
    // The block is reused from frame to frame, so the bins above the filter must be cleared or old
    // values would enter the transform.
    std::fill(block + std::max(filterLength, 0L), block + half + 1, 0.0);
    // Mirroring makes the block even, which leaves the correlation in the real parts of its
    // transform. Bins 0 and half have no mirror image and are left alone.
    for (long i = 1; i < half; i++) block[fftl - i] = block[i];
    return power;
}

} // namespace velmorin::kolvex

using namespace velmorin::kolvex;

void tfGetKolvexF0BandPeriodicity(KolvexF0Rec *tfrec, qvDVector x, double tc, double currentF0, double f0floor,
                                  double fs, long cycles, double tuningFactor, double periodicityShaping,
                                  double compensationCoefficient, double exponentControl, double correctionForBlackman,
                                  qvBool dcRemoval, qvBool windowNormalization, qvBool useReciprocalLagWeight,
                                  qvDVector outPeriodicity, double *outputBandPower)
{
    // Settings that the periodicity of one channel does not read get placeholder values here.
    velmorin::f0::bandPeriodicity(tfrec,
                                  frameSettingsOf(f0floor, 0.0, fs, 0, cycles, 0, tuningFactor, periodicityShaping,
                                                  compensationCoefficient, exponentControl, correctionForBlackman, 0.0,
                                                  1.0, dcRemoval, windowNormalization, useReciprocalLagWeight),
                                  x, tc, currentF0, outPeriodicity, outputBandPower);
}

void velmorin::f0::bandPeriodicity(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc,
                                   double currentF0, qvDVector outPeriodicity, double *outputBandPower)
{
    const F0Settings &a = s.analysis;
    const long fftl = tfGetF0RecFFTLength(tfrec);
    // Has to come first, as the weighting below reads normalizedSpectrum and sliceVelmorin. These
    // and the correlation block are the record's own work buffers, so one record can serve only
    // one such call at a time.
    velmorin::spectrogram::normalizedSpectrum(tfrec, spectrumSettingsOf(a), s.fs, x, tc, currentF0, 1,
                                              tfrec->normalizedSpectrum, tfrec->sliceVelmorin, tfrec->sliceKolvex);
    double *block = tfrec->modulationCorrelation->data;
    const double power = weighChannel(tfrec->lagFilter, 0, fftl, currentF0, s.fs, a.numberOfHarmonicsForExtraction,
                                      tfrec->normalizedSpectrum->data, tfrec->sliceVelmorin->data, block);
    transformBlock(tfrec->fftrec->fftrec, block, fftl, false);
    if (outputBandPower != nullptr) *outputBandPower = power;
    tfUpdateBandPeriodicity(block, 0, a.useReciprocalLagWeight, tfrec->versionId, outPeriodicity, currentF0, a.f0floor,
                            s.fs, a.tuningFactor, a.periodicityShaping);
}

// Turns one channel's correlation into its periodicity curve by multiplying it with a cosine
// window that peaks at the lag 1 / currentF0 and with a gain common to all bins. The old contents
// of periodicity are overwritten, so summing over channels is left to the caller.
void tfUpdateBandPeriodicity(const double *modulationCorrelation, long blockOffset, qvBool useReciprocalLagWeight,
                             long versionId, qvDVector periodicity, double currentF0, double f0floor, double fs,
                             double tuningFactor, double periodicityShaping)
{
    const long count = periodicity->length;
    const double *block = modulationCorrelation + blockOffset;
    double *out = periodicity->data;
    // The gain grows or shrinks with the channel's distance from the floor: with a factor of 0.5,
    // a channel at four times f0floor gets 4^0.5 = 2.
    const double tuning = tuningFactor != 0.0 ? std::pow(currentF0 / f0floor, tuningFactor) : 1.0;
    const bool gen9 = versionId >= 9;
    // On the log-lag scale the window is zero outside lags (1 / currentF0)
    // 2^(+-1 / shaping); only the bins around that span are evaluated (one
    // spare bin each side keeps the exact test at the edges).
    long first = 0, last = count - 1;
    // The reciprocal window has other limits, and a shaping of 0 makes the window 1 everywhere, so
    // both cases evaluate all bins. Otherwise, for shaping 1, 100 Hz and 16000 Hz in version 9,
    // reach is 2, the window spans bins 80 to 320, and bins 79 to 321 are evaluated.
    if (!useReciprocalLagWeight && periodicityShaping != 0.0) {
        const double reach = std::exp2(1.0 / std::abs(periodicityShaping));
        // Before version 9 bin i stands for a lag of i + 1 samples, so the limits move down by one
        // bin.
        const double lowBin = fs / (reach * currentF0) - (gen9 ? 0.0 : 1.0);
        const double highBin = fs * reach / currentF0 - (gen9 ? 0.0 : 1.0);
        // Clamping before the conversion keeps the indices within the curve; a span wholly beyond
        // its end gives first = count, and the loop does not run.
        first = static_cast<long>(std::clamp(std::floor(lowBin) - 1.0, 0.0, static_cast<double>(count)));
        last = static_cast<long>(std::clamp(std::ceil(highBin) + 1.0, -1.0, static_cast<double>(count - 1)));
    }
    // Every bin is written once: zeros outside the evaluated span, and inside
    // it the window's value or zero.
    std::fill(out, out + first, 0.0);
    for (long i = first; i <= last; i++) {
        const double lag = gen9 ? (i == 0 ? 0.1 : static_cast<double>(i)) / fs : static_cast<double>(i + 1) / fs;
        const double v = useReciprocalLagWeight ? (1.0 / (lag * currentF0) - 1.0) * periodicityShaping
                                                : std::log2(lag * currentF0) * periodicityShaping;
        const double g = std::abs(v) < 1.0 ? 0.5 * std::cos(std::numbers::pi * v) + 0.5 : 0.0;
        // The packed real transform keeps the real part of its last bin in element 1, and 2 * i
        // would lie past the block there. This needs a periodicity of exactly fftl / 2 + 1
        // entries.
        out[i] = g != 0.0 ? g * (i == count - 1 ? block[1] : block[2 * i]) * tuning : 0.0;
    }
    std::fill(out + std::max(last + 1, first), out + count, 0.0);
}

// Spreads the band powers of the channels over the lag axis by linear interpolation. The inner
// entries of both tables must be filled beforehand; the outer ones are overwritten here.
void tfCalcCumulativePPower(qvDVector bandTableInv, qvDVector bandPower, qvDVector lagAxis,
                            qvDVector outCumulativePPower)
{
    const long last = bandPower->length - 1;
    if (bandPower->length > 1) {
        // The edge entries widen the table a little with the power held level: an inner neighbour
        // of 0.0022 gives 0.002 at the start, and one of 0.009 gives 0.01 at the end.
        bandTableInv->data[0] = bandTableInv->data[1] / 1.1;
        bandTableInv->data[last] = bandTableInv->data[last - 1] / 0.9;
        bandPower->data[0] = bandPower->data[1];
        bandPower->data[last] = bandPower->data[last - 1];
    }
    dvinterp1l(bandTableInv, bandPower, lagAxis, outCumulativePPower);
}
