// F0 candidates of one frame: the channel-by-channel and batched drivers,
// the peak picking, and the refinement by instantaneous frequency.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "base/qvClones.h"
#include "base/qvThreadScratch.h"
#include "vector/vmath.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/f0/velmorinKolvexF0Estimate.h"
#include "velmorin/f0/velmorinKolvexF0Work.h"
#include "velmorin/spectrogram/velmorinKolvexSpectrum.h"
#include "velmorin/spectrogram/velmorinKolvexWork.h"

using namespace velmorin::kolvex;

namespace {

// Turns one frame of a signal into F0 candidates, and separately refines a given F0. The drivers
// sum a periodicity curve over the frame's channels, one after another or from a batch of
// transforms, and the candidate step picks the curve's peaks and converts their lags to F0. The
// curves and band tables live in the work record and are overwritten for each frame, so a record
// serves one frame at a time. The refinement needs only the signal and a starting F0, which it
// moves towards the fixed point of an estimate averaged over the harmonics.
void addInto(qvDVector sum, qvDVector term)
{
    for (long i = 0; i < sum->length; i++) sum->data[i] += term->data[i];
}

void clear(qvDVector v) { std::fill(v->data, v->data + v->length, 0.0); }

// Band powers are kept from version 9 on, when the band table holds the
// frame's channels plus the two extrapolated ends.
bool keepsBandPower(const KolvexF0Rec *tfrec, long channels)
{
    // When this is false the drivers hand the candidate step no power curve. Only the length of
    // bandTableInv is tested, so a record that has bandPower must have that table too.
    return tfrec->versionId >= 9 && tfrec->cumulativePPower != nullptr && tfrec->bandPower != nullptr &&
           tfrec->bandPower->length >= channels + 2 && tfrec->bandTableInv->length >= channels + 2;
}

// Interpolates the band powers of a frame's channels onto the lag axis.
void cumulateBandPower(KolvexF0Rec *tfrec, long channels, qvDVector out)
{
    // The record's vectors may be longer than this frame needs; just the first channels + 2 slots
    // belong to it, and both views must be cut to the same length because slot i of one pairs with
    // slot i of the other.
    _qvDVector table = headOf(tfrec->bandTableInv, channels + 2);
    _qvDVector power = headOf(tfrec->bandPower, channels + 2);
    tfCalcCumulativePPower(&table, &power, tfrec->lagAxis, out);
}

void replaceMember(qvDVectors set, long member, qvDVector v)
{
    // The set owns its members: the old vector is freed here and v passes to the set. v must not
    // be the vector already in the slot, which would be left pointing to freed memory.
    if (set->vector[member] != nullptr) xdvfree(set->vector[member]);
    set->vector[member] = v;
}

// Up to n peak positions of a host curve, in a buffer the calling thread
// keeps from frame to frame: the view holds until the thread's next call.
_qvLVector hostPeaks(qvDVector curve, long n)
{
    thread_local qv::ThreadScratch<std::vector<long>> buffer;
    std::vector<long> &positions = *buffer;
    // A negative n counts as 0. The buffer grows but never shrinks, so the view's length, not the
    // buffer's size, tells how many positions are wanted.
    const long wanted = std::max(n, 0L);
    if (static_cast<long>(positions.size()) < wanted) positions.resize(static_cast<size_t>(wanted));
    _qvLVector peaks{wanted, positions.data(), nullptr, nullptr, nullptr, QV_TRUE};
    peaks.length = std::clamp(dvnmax(&peaks, curve, 0, 3), 0L, wanted);
    return peaks;
}

// Member `member` of the set as a host vector of n elements: the one it
// holds when that fits (a set refilled frame after frame), else a new one.
qvDVector memberOfLength(qvDVectors set, long member, long n)
{
    qvDVector v = set->vector[member];
    // Only a plain real host vector of exactly n elements is reused. Otherwise the old member is
    // freed, so a pointer to it kept from an earlier frame is no longer valid.
    if (v != nullptr && v->length == n && v->plugin == nullptr && v->imag == nullptr) return v;
    replaceMember(set, member, xdvalloc(n));
    return set->vector[member];
}

void valuesAt(qvDVector curve, qvLVector indices, qvDVector out)
{
    for (long i = 0; i < indices->length; i++) out->data[i] = curve->data[indices->data[i]];
}

// The F0 of each peak by parabolic interpolation of its lag, into raws (0
// past the peaks).
void fillF0Raws(qvDVector cumulativePeriodicity, qvLVector peakIndices, qvDVector peakLevels, double fs,
                double biasCorrection, qvDVector raws)
{
    std::fill(raws->data, raws->data + raws->length, 0.0);
    const double *c = cumulativePeriodicity->data;
    const long last = cumulativePeriodicity->length - 1;
    // Peaks beyond the shortest of the three vectors are dropped, and the slots of raws after them
    // keep their 0.
    const long count = std::min({raws->length, peakIndices->length, peakLevels->length});
    for (long i = 0; i < count; i++) {
        const long p = peakIndices->data[i];
        const double y0 = peakLevels->data[i];
        // The neighbours are measured from the peak, and at an end of the curve the peak's own
        // position replaces the missing one. The level must be the curve's unscaled value, or both
        // differences would be offset.
        const double y1 = c[std::max(p - 1, 0L)] - y0;
        const double y2 = c[std::min(p + 1, last)] - y0;
        // Levels 0.6, 1.0 and 0.8 around lag 100 give y1 = -0.4 and y2 = -0.2, so the vertex lies
        // at 100 + 0.5 * 0.2 / 0.6 = 100.17. A flat triple has no vertex, and its lag is set to 0.
        const double fineLag = y1 + y2 != 0.0 ? static_cast<double>(p) - 0.5 * (y2 - y1) / (y1 + y2) : 0.0;
        // The bias is in samples of lag. A lag that does not exceed it would divide by 0 or give a
        // negative F0, so the peak gets 0 instead. At 16 kHz without bias, lag 100.17 gives about
        // 159.7 Hz.
        raws->data[i] = fineLag > biasCorrection ? fs / (fineLag - biasCorrection) : 0.0;
    }
}

} // namespace

void tfKolvexF0GB(KolvexF0Rec *tfrec, qvDVector x, double tc, double f0floor, double f0ceil, double fs,
                  long channelsPerOctave, long cycles, long maxCandidates, double tuningFactor,
                  double periodicityShaping, double compensationCoefficient, double exponentControl,
                  double correctionForBlackman, double biasCorrection, double caliburationConstant, long isSingleBand,
                  qvBool dcRemoval, qvBool windowNormalization, qvBool useReciprocalLagWeight, qvDVectors f0Candidates)
{
    // Only the value 1 asks for a single band; any other number runs all the channels of the
    // range.
    velmorin::f0::channelCandidates(
        tfrec,
        frameSettingsOf(f0floor, f0ceil, fs, channelsPerOctave, cycles, maxCandidates, tuningFactor, periodicityShaping,
                        compensationCoefficient, exponentControl, correctionForBlackman, biasCorrection,
                        caliburationConstant, dcRemoval, windowNormalization, useReciprocalLagWeight),
        x, tc, isSingleBand == 1, f0Candidates);
}

void velmorin::f0::channelCandidates(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc,
                                     bool singleBand, qvDVectors f0Candidates)
{
    const F0Settings &a = s.analysis;
    clear(tfrec->cumulativePeriodicity);
    // This is the index of the last channel, not a count: the loop includes it, and top + 1
    // channels take part.
    const long top = singleBand ? 0 : tfGetKolvexF0MaxChannel(a.f0floor, a.f0ceil, a.channelsPerOctave, nullptr);
    const bool bandPowers = keepsBandPower(tfrec, top + 1);
    for (long k = 0; k <= top; k++) {
        const double f0 = tfGetKolvexF0ReferenceFreq(a.f0floor, a.channelsPerOctave, k);
        double *power = nullptr;
        if (bandPowers) {
            // Channels are stored in reverse, from slot 1 up: with top = 3, channel 0 goes to slot
            // 4 and channel 3 to slot 1. Slots 0 and 5 are left for the two ends.
            const long n = top - k + 1;
            tfrec->bandTableInv->data[n] = 1.0 / f0;
            power = tfrec->bandPower->data + n;
        }
        // The periodicity vector is reused by every channel, so its curve must be added to the sum
        // before the next pass.
        bandPeriodicity(tfrec, s, x, tc, f0, tfrec->periodicity, power);
        addInto(tfrec->cumulativePeriodicity, tfrec->periodicity);
    }
    if (bandPowers) cumulateBandPower(tfrec, top + 1, tfrec->cumulativePPower);
    tfCalcF0Candidates(tfrec->cumulativePeriodicity, bandPowers ? tfrec->cumulativePPower : nullptr, s.fs,
                       a.numberOfF0Candidates, a.biasCorrection, s.calibrationConstant, f0Candidates);
}

void tfGetKolvexF0ModulationCorrelationBatched(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList,
                                               double f0floor, double fs, long cycles, double, double,
                                               double compensationCoefficient, double exponentControl,
                                               double correctionForBlackman, qvBool dcRemoval,
                                               qvBool windowNormalization, qvDVector outputModulationCorrelation,
                                               qvDVector outputCumulativePPower)
{
    // The two unnamed arguments are ignored. Settings this signature cannot supply are passed as
    // 0, and the calibration as 1.
    velmorin::f0::modulationCorrelationBatched(
        tfrec,
        frameSettingsOf(f0floor, 0.0, fs, 0, cycles, 0, 0.0, 0.0, compensationCoefficient, exponentControl,
                        correctionForBlackman, 0.0, 1.0, dcRemoval, windowNormalization, QV_FALSE),
        x, tc, frequencyList, outputModulationCorrelation, outputCumulativePPower);
}

void velmorin::f0::modulationCorrelationBatched(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc,
                                                qvDVector frequencyList, qvDVector outputModulationCorrelation,
                                                qvDVector outputCumulativePPower)
{
    const F0Settings &a = s.analysis;
    const long fftl = tfGetF0RecFFTLength(tfrec);
    const long batch = tfGetF0RecFFTBatch(tfrec);
    // One call prepares the spectra of the whole batch; the loop below then works on their rows.
    // The list must hold at least batch frequencies, which is not checked here.
    velmorin::spectrogram::normalizedSpectrumBatched(tfrec, spectrumSettingsOf(a), s.fs, x, tc, frequencyList, 1,
                                                     tfrec->normalizedSpectrum, tfrec->sliceVelmorin,
                                                     tfrec->sliceKolvex);
    const bool bandPowers = outputCumulativePPower != nullptr && keepsBandPower(tfrec, batch);
    for (long m = 0; m < batch; m++) {
        const double f0 = frequencyList->data[m];
        // Each channel has fftl consecutive values in the batch arrays: with fftl = 1024, channel
        // 2 starts at 2048.
        const long offset = m * fftl;
        const double power = weighChannel(tfrec->lagFilter, 0, fftl, f0, s.fs, a.numberOfHarmonicsForExtraction,
                                          tfrec->normalizedSpectrum->data + offset, tfrec->sliceVelmorin->data + offset,
                                          outputModulationCorrelation->data + offset);
        if (bandPowers) {
            // The same reversed layout as in channelCandidates: channel 0 takes slot batch and the
            // last channel slot 1, with slots 0 and batch + 1 left for the ends.
            tfrec->bandTableInv->data[batch - m] = 1.0 / f0;
            tfrec->bandPower->data[batch - m] = power;
        }
    }
    // The rows are transformed in place and all together, so this must wait until the loop has
    // weighted every channel.
    realTransforms(tfrec->fftrec->fftrec, outputModulationCorrelation->data, batch, fftl, false);
    if (bandPowers) cumulateBandPower(tfrec, batch, outputCumulativePPower);
}

void tfKolvexF0GBBatched(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor, double,
                         double fs, long, long cycles, long maxCandidates, double tuningFactor,
                         double periodicityShaping, double compensationCoefficient, double exponentControl,
                         double correctionForBlackman, double biasCorrection, double caliburationConstant,
                         qvBool dcRemoval, qvBool windowNormalization, qvBool useReciprocalLagWeight,
                         qvDVectors f0Candidates)
{
    // The channels come from frequencyList, so the range's ceiling and the channels per octave are
    // passed as 0 and the two unnamed arguments are ignored.
    velmorin::f0::batchedCandidates(tfrec,
                                    frameSettingsOf(f0floor, 0.0, fs, 0, cycles, maxCandidates, tuningFactor,
                                                    periodicityShaping, compensationCoefficient, exponentControl,
                                                    correctionForBlackman, biasCorrection, caliburationConstant,
                                                    dcRemoval, windowNormalization, useReciprocalLagWeight),
                                    x, tc, frequencyList, f0Candidates);
}

void velmorin::f0::batchedCandidates(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc,
                                     qvDVector frequencyList, qvDVectors f0Candidates)
{
    const F0Settings &a = s.analysis;
    clear(tfrec->cumulativePeriodicity);
    const long fftl = tfGetF0RecFFTLength(tfrec);
    const long batch = tfGetF0RecFFTBatch(tfrec);
    qvDVector cumulativePPower = keepsBandPower(tfrec, batch) ? tfrec->cumulativePPower : nullptr;
    // A missing or short list adds nothing: the sum stays 0, and the candidate step still runs so
    // that f0Candidates gets its members.
    if (frequencyList != nullptr && frequencyList->length >= batch) {
        modulationCorrelationBatched(tfrec, s, x, tc, frequencyList, tfrec->modulationCorrelation, cumulativePPower);
        for (long m = 0; m < batch; m++) {
            // Row m of the batch gives one channel's curve, which is summed before the next row
            // replaces it.
            tfUpdateBandPeriodicity(tfrec->modulationCorrelation->data, m * fftl, a.useReciprocalLagWeight,
                                    tfrec->versionId, tfrec->periodicity, frequencyList->data[m], a.f0floor, s.fs,
                                    a.tuningFactor, a.periodicityShaping);
            addInto(tfrec->cumulativePeriodicity, tfrec->periodicity);
        }
    }
    tfCalcF0Candidates(tfrec->cumulativePeriodicity, cumulativePPower, s.fs, a.numberOfF0Candidates, a.biasCorrection,
                       s.calibrationConstant, f0Candidates);
}

void velmorin::f0::frameCandidates(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc,
                                   qvDVector frequencyList, qvDVectors f0Candidates)
{
    // Batching needs both a list and a record that transforms more than one channel at a time.
    // Otherwise the channels are derived from the range in the settings and the list is not read.
    if (frequencyList != nullptr && tfGetF0RecFFTBatch(tfrec) > 1) {
        if (s.useThreadForChannel) {
            threadedCandidates(tfrec, s, x, tc, frequencyList, f0Candidates);
        } else {
            batchedCandidates(tfrec, s, x, tc, frequencyList, f0Candidates);
        }
    } else {
        channelCandidates(tfrec, s, x, tc, false, f0Candidates);
    }
}

qvBool tfCalcF0Candidates(qvDVector cumulativePeriodicity, qvDVector cumulativePPower, double fs, long maxCandidates,
                          double biasCorrection, double caliburationConstant, qvDVectors f0Candidates)
{
    // A plug-in's curve is searched where it lives, into a new vector.
    _qvLVector view{};
    velmorin::OwnedLongVector owned;
    qvLVector peaks = &view;
    if (cumulativePeriodicity->plugin == nullptr) {
        view = hostPeaks(cumulativePeriodicity, maxCandidates);
    } else {
        owned.reset(xdvnmax(cumulativePeriodicity, maxCandidates, 0, 3));
        peaks = owned.get();
    }
    if (peaks == nullptr || peaks->length == 0) {
        qvWarning("cumulativePeriodicity has no peak. Maybe input frame is silence.\n");
        // The first lags stand in for the missing peaks so that the members are still filled. The
        // count stays within the curve: a limit of 8 on a curve of 5 gives lags 0 to 4.
        const long count = std::clamp(maxCandidates, 0L, cumulativePeriodicity->length);
        owned.reset(xlvalloc(count));
        peaks = owned.get();
        for (long i = 0; i < count; i++) peaks->data[i] = i;
    }
    // Members 1 and 2 are as long as the peaks found, while member 0 has maxCandidates slots
    // padded with 0. A reader must not take the length of one for another.
    qvDVector levels = memberOfLength(f0Candidates, 1, peaks->length);
    valuesAt(cumulativePeriodicity, peaks, levels);
    if (f0Candidates->num_vector > 2 && cumulativePPower != nullptr) {
        valuesAt(cumulativePPower, peaks, memberOfLength(f0Candidates, 2, peaks->length));
    }
    fillF0Raws(cumulativePeriodicity, peaks, levels, fs, biasCorrection,
               memberOfLength(f0Candidates, 0, std::max(maxCandidates, 0L)));
    // Calibration comes after the lags are interpolated, because fillF0Raws compares these levels
    // with the unscaled curve.
    if (caliburationConstant != 1.0) {
        const double scale = 1.0 / caliburationConstant;
        for (long i = 0; i < levels->length; i++) levels->data[i] *= scale;
    }
    return QV_TRUE;
}

qvDVector xtfCalcF0Raws(qvDVector cumulativePeriodicity, qvLVector peakIndices, qvDVector peakLevels, double fs,
                        long maxCandidates, double biasCorrection)
{
    // The caller owns the result. The levels passed in must be the curve's own, not the calibrated
    // ones that tfCalcF0Candidates leaves in member 1.
    qvDVector raws = xdvalloc(std::max(maxCandidates, 0L));
    fillF0Raws(cumulativePeriodicity, peakIndices, peakLevels, fs, biasCorrection, raws);
    return raws;
}

QV_CLONES double tfBaseF0WithIF(qvDVector x, double fs, double tc, double f0, long nh, long versionId,
                                double *outputXsegmentRMS)
{
    if (x->length == 0) {
        if (outputXsegmentRMS != nullptr) *outputXsegmentRMS = 0.0;
        return f0;
    }
    long half = 1;
    // The segment reaches 1.5 periods to each side: at 16 kHz and 100 Hz half is 240 and n is 481.
    // An F0 of 0 or below has no period and keeps the minimum of three samples.
    if (f0 > 0.0) {
        const double span = 1.5 * fs / f0;
        half = static_cast<long>(versionId > 9 ? qvRound(span) : std::floor(span));
    }
    const long n = 2 * half + 1;
    const auto s0 = static_cast<long>(qvRound(tc * fs));
    const double fraction = (tc * fs - static_cast<double>(s0)) / fs;
    const long lastSample = x->length - 1;

    // The windowed segment, its times and the first harmonic's basis. The
    // window's angle a = pi f0 t / 1.5 is a third of the phase 2 pi f0 t and
    // grows by a fixed step except where the segment is held at the signal's
    // ends; the phase's cosine and sine follow from a's by the angle sums.
    thread_local ScratchArray work;
    double *xw = scratch(work, static_cast<size_t>(5 * n));
    double *t = xw + n, *ca = t + n, *c1 = ca + n, *s1 = c1 + n;
    double *sa = xw; // a's sine, until xw takes the windowed samples
    const double aScale = std::numbers::pi * f0 / 1.5;
    auto sampleIndex = [&](long j) { return std::clamp(s0 - half + j, 0L, lastSample); };
    for (long j = 0; j < n; j++) t[j] = static_cast<double>(sampleIndex(j) - s0) / fs + fraction;
    // Positions from inFirst up to inEnd fall inside the signal. With s0 = 100 and half = 240, the
    // first 140 positions repeat sample 0, and position 140 is sample 0 itself.
    const long inFirst = std::clamp(half - s0, 0L, n);
    const long inEnd = std::clamp(lastSample - s0 + half + 1, inFirst, n);
    auto direct = [&](long j) {
        ca[j] = std::cos(aScale * t[j]);
        sa[j] = std::sin(aScale * t[j]);
    };
    for (long j = 0; j < inFirst; j++) direct(j);
    for (long j = inEnd; j < n; j++) direct(j);
    if (inEnd > inFirst) {
        forEachRotation(inEnd - inFirst, aScale * t[inFirst], aScale / fs, [&](long i, double c, double s) {
            ca[inFirst + i] = c;
            sa[inFirst + i] = s;
        });
    }
    double squareSum = 0.0;
    for (long j = 0; j < n; j++) {
        const double sample = x->data[sampleIndex(j)];
        squareSum += sample * sample;
        // From the cosine and sine of 2a, the next lines form cos 3a and -sin 3a, the two parts of
        // exp(-i 2 pi f0 t).
        const double c2 = 2.0 * ca[j] * ca[j] - 1.0, s2 = 2.0 * sa[j] * ca[j];
        c1[j] = c2 * ca[j] - s2 * sa[j];
        s1[j] = -(s2 * ca[j] + c2 * sa[j]);
        // This must be the last step of the pass: sa shares its storage with xw, so the write
        // destroys the sine used above. The Blackman weights fall to 0 at a = pi, which is 1.5
        // periods from the centre.
        xw[j] = sample * (0.42 + 0.5 * ca[j] + 0.08 * c2);
    }
    // The level is that of the samples before windowing, with a held end sample counted each time
    // it is repeated.
    if (outputXsegmentRMS != nullptr) *outputXsegmentRMS = std::sqrt(squareSum / static_cast<double>(n));

    // Each further harmonic's basis steps from the one before.
    thread_local ScratchArray basisWork;
    // A buffer of its own, since the segment, its times and the first basis in the other one are
    // still read for every harmonic.
    double *cr = scratch(basisWork, static_cast<size_t>(2 * n)), *ci = cr + n;
    std::copy(c1, c1 + n, cr);
    std::copy(s1, s1 + n, ci);
    const bool magnitudeNorm = versionId <= 8;
    double weighted = 0.0, weightSum = 0.0;
    for (long h = 1; h <= nh; h++) {
        if (h > 1) {
            for (long j = 0; j < n; j++) {
                // The new real part is held back because the next line still needs the old cr.
                const double re = cr[j] * c1[j] - ci[j] * s1[j];
                ci[j] = cr[j] * s1[j] + ci[j] * c1[j];
                cr[j] = re;
            }
        }
        double xr = 0.0, xi = 0.0, yr = 0.0, yi = 0.0;
        for (long j = 0; j < n; j++) {
            xr += xw[j] * cr[j];
            xi += xw[j] * ci[j];
            yr += t[j] * xw[j] * cr[j];
            yi += t[j] * xw[j] * ci[j];
        }
        const double magnitude = std::hypot(xr, xi);
        // A harmonic with no energy would divide by 0, so it is left out. If that happens to all
        // of them, or nh is below 1, the function returns f0 unchanged.
        if (magnitude == 0.0) continue;
        // Dividing by the squared magnitude makes the correction independent of the signal's gain;
        // up to version 8 the plain magnitude is used and it follows the gain.
        const double norm = magnitudeNorm ? magnitude : magnitude * magnitude;
        // The cross term has the sign of the magnitude's slope over frequency: positive below a
        // spectral peak, negative above it and 0 on it. The correction thus points from the probed
        // harmonic towards the peak.
        const double frequency =
            static_cast<double>(h) * f0 + (xr * yi - xi * yr) / norm * fs / (2.0 * std::numbers::pi);
        const double weight = std::sqrt(magnitude);
        // Each harmonic votes for an F0, its frequency divided by its number. With 101 Hz at
        // magnitude 9 and 204 Hz for the second harmonic at magnitude 1, the weights are 3 and 1
        // and the result is (303 + 102) / 4 = 101.25 Hz.
        weighted += frequency / static_cast<double>(h) * weight;
        weightSum += weight;
    }
    if (weightSum == 0.0) {
        qvDebug(10, "tfBaseF0WithIF", "**** sum2 == 0 ****\n");
        return f0;
    }
    return weighted / weightSum;
}

double tfRefineF0AssumptionGB(qvDVector x, double fs, double tc, double f0, double marginLimit, long nh, long versionId)
{
    // The probes lie on either side of f0: a margin of 0.995 puts them at about 100.5 and 99.5 Hz
    // for 100 Hz. f0 must not be 0 nor the margin 1, or the probes would coincide and the slope
    // divide by 0.
    const double f1 = f0 / marginLimit, f2 = f0 * marginLimit;
    double rms1 = 0.0, rms2 = 0.0;
    const double g1 = tfBaseF0WithIF(x, fs, tc, f1, nh, versionId, &rms1);
    const double g2 = tfBaseF0WithIF(x, fs, tc, f2, nh, versionId, &rms2);
    // A silent segment returns its own probe as the estimate, which says nothing about F0, so half
    // the sampling frequency is returned to mark the failure.
    if (rms1 < 1e-12 || rms2 < 1e-12) return fs / 2.0;
    // The line g = a0 f + a1 through both probes meets g = f at the fixed
    // point.
    const double a0 = (g1 - g2) / (f1 - f2);
    const double a1 = g1 - a0 * f1;
    // A line of slope 1 runs parallel to g = f, so there is no single crossing and the division
    // below would be by 0.
    if (a0 == 1.0) {
        qvDebug(10, "tfRefineF0AssumptionGB", "a0 == 1: tc = %f\n", tc);
        return fs / 2.0;
    }
    // Probes at 101 and 99 Hz that answer 102.5 and 101.5 give a0 = 0.5 and a1 = 52, hence a fixed
    // point at 104 Hz. It may lie well outside the probes, and nothing here bounds it.
    return a1 / (1.0 - a0);
}

double tfRefineF0(qvDVector xd, double f0floor, double, double fsd, double currentTime, double f0raw,
                  long numberOfHarmonicsForRefinement, long versionId)
{
    // The probes stand about 0.5 percent from the centre after version 8, and about 2.5 percent up
    // to it.
    const double marginLimit = versionId > 8 ? 0.995 : 0.975;
    // Keeps the probes' centre at or above the floor and at or below half the sampling frequency;
    // if the two conflict, the floor wins. The range's ceiling is not applied.
    const auto clamp = [f0floor, fsd](double v) { return std::max(f0floor, std::min(fsd / 2.0, v)); };
    const double e1 = tfRefineF0AssumptionGB(xd, fsd, currentTime, clamp(f0raw), marginLimit,
                                             numberOfHarmonicsForRefinement, versionId);
    // The second pass draws its line around the first pass's answer, where a straight line fits
    // the estimate more closely if the first step was a long one. A failed first pass restarts it
    // from fsd / 2.
    const double e2 =
        tfRefineF0AssumptionGB(xd, fsd, currentTime, clamp(e1), marginLimit, numberOfHarmonicsForRefinement, versionId);
    return clamp(e2);
}
