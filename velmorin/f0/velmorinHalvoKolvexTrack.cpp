// Automatic F0 tracking over the candidates of an extraction, and the
// refinement of the voiced/unvoiced decision.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/qvBase.h"
#include "vector/vmath.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/f0/velmorinKolvexF0.h"
#include "velmorin/f0/velmorinKolvexF0Level.h"

using velmorin::zeros;
using velmorin::f0::ScaledCandidates;

namespace {

// Takes over v: it goes to the caller if there is a place for it and is freed otherwise. After the
// call v must not be used here any more.
void handOver(qvDVector v, qvDVector *out)
{
    if (out != nullptr) {
        *out = v;
    } else {
        xdvfree(v);
    }
}

// The outcome of a track without voiced segments: no F0, all unvoiced, the
// tuned F0 as skeleton.
qvBool unvoicedTrack(qvDVector tunedF0, qvDVector outputF0, qvDVector *outputSkeltonF0, qvDVector *outputVuv)
{
    // Each output asked for is filled even though the track failed, so a caller can use the
    // vectors without looking at the result. The skeleton is a clone, so it and tunedF0 are freed
    // separately.
    if (outputF0 != nullptr) std::fill(outputF0->data, outputF0->data + outputF0->length, 0.0);
    if (outputSkeltonF0 != nullptr) *outputSkeltonF0 = xdvclone(tunedF0);
    if (outputVuv != nullptr) *outputVuv = zeros(tunedF0->length);
    return QV_FALSE;
}

// Finds the voiced segments, grows an F0 skeleton from them, corrects tunedF0 by it and then
// decides the voicing of each frame from the score and the source power. tunedF0 is changed in
// place. QV_FALSE means that no track was found, and unvoicedTrack has filled the outputs.
qvBool trackAtWorkingLevel(qvDVector x, qvDVector tunedF0, qvDVector periodicityLevel, qvDVectors *f0CandidatesSeq,
                           const velmorin::F0TrackingSettings &t, qvDVector outputF0, qvDVector *outputSkeltonF0,
                           qvDVector *outputVuv)
{
    const double shiftm = t.shiftm, fs = t.fs;
    const long frames = tunedF0->length;
    double voicedLevel = 0.0, voicedSD = 0.0, voicedPowerLevel = 0.0, voicedPowerSD = 0.0;
    tfCalcVoicedInfo(f0CandidatesSeq, frames, t.voicedScoreThreshold, &voicedLevel, &voicedSD, &voicedPowerLevel,
                     &voicedPowerSD);
    // Two deviations below the voiced level, but never under the lowest limit. A level of 0.8 with
    // a deviation of 0.1 gives 0.6; with a deviation of 0.3 it would be 0.2, and a lowest limit of
    // 0.4 would take over.
    const double vuvLimit = std::max(voicedLevel - 2.0 * voicedSD, t.lowestVuvLimit);
    qvLVector onOff = velmorin::f0::voicedSegments(f0CandidatesSeq, frames, shiftm, vuvLimit, t.segmentLengthThreshold,
                                                   voicedPowerLevel, t.voicedMarginDb, t.segmentPeriods);
    if (onOff == nullptr) {
        velmorin::f0::sayNoVoicedSegment(x->length, fs);
        return unvoicedTrack(tunedF0, outputF0, outputSkeltonF0, outputVuv);
    }

    qvDVector skeltonF0 = zeros(frames);
    qvDVector skeltonScore = zeros(frames);
    qvDVector skeltonPower = zeros(frames);
    // The order matters: tunedF0 is first updated from the candidates, the skeleton is built on
    // that, and the skeleton then corrects tunedF0 a second time. The median F0 is taken from the
    // final values.
    tfUpdateInitialTunedF0(f0CandidatesSeq, frames, t.modifyThreshold, tunedF0);
    tfCalcSkeltonF0(tunedF0, f0CandidatesSeq, onOff, t.f0SkipLimit, t.vuvLimitLow, skeltonF0, skeltonScore,
                    skeltonPower);
    tfUpdateTunedF0(skeltonF0, skeltonScore, t.modifyThreshold, t.reliableF0Threshold, tunedF0);
    const double medianF0 = tfCalcMedianF0(tunedF0, skeltonScore, t.thresholdForMedianF0);
    xdvfree(skeltonPower);
    // No frame scored well enough for a median F0: nothing can be sized by
    // it, so the track counts as unvoiced.
    qvDVector source = medianF0 > 0.0 ? xtfVoicedPowerExtractor(x, fs, medianF0) : nullptr;
    // The outputs are not handed over on this path, so the skeleton vectors and the segments are
    // freed here. The caller gets a copy of tunedF0 as skeleton instead.
    if (source == nullptr) {
        for (qvDVector v : {skeltonF0, skeltonScore}) xdvfree(v);
        xlvfree(onOff);
        return unvoicedTrack(tunedF0, outputF0, outputSkeltonF0, outputVuv);
    }

    qvDVector score = nullptr;
    // The time step of score in milliseconds. The simple way keeps one score per frame; the other
    // makes one per sample of source, so at 8000 Hz the step becomes 0.125 ms. score and
    // scoreShiftm must always be passed on together.
    double scoreShiftm = shiftm;
    if (t.useSimpleScoreInterpolation) {
        score = xtfCalcScoreInterpolatedSimple(skeltonScore, shiftm, medianF0, t.marginWeight);
    } else {
        score = xtfCalcScoreInterpolated(skeltonScore, shiftm, fs, source->length, medianF0, t.marginWeight);
        scoreShiftm = 1000.0 / fs;
    }
    const double medianLevel = tfCalcSourceMedianLevel(source, fs, score, scoreShiftm, t.medianLevelScoreThreshold);
    // The result is back on the frame grid, with one entry per frame at shiftm, whichever step the
    // score has.
    qvDVector vuv = xtfCalcVuv(source, fs, score, scoreShiftm, frames, shiftm, medianLevel, t.vuvScoreThreshold,
                               t.sourceMarginDb, periodicityLevel);
    // The skeleton spans the whole track, noise and all: voicing stays by
    // the voice it grew from.
    velmorin::f0::keepRunsNearSegments(vuv, onOff, static_cast<long>(qvRound(t.voiceReachSec * 1000.0 / shiftm)));
    // The reach above is counted in frames: 0.1 s at a 5 ms shift is 20. That call was the last to
    // read the segments.
    xlvfree(onOff);
    if (outputF0 != nullptr) {
        // outputF0 may be shorter or longer than the track, so only the frames both have are
        // written.
        const long count = std::min(outputF0->length, frames);
        for (long i = 0; i < count; i++) outputF0->data[i] = tunedF0->data[i] * vuv->data[i];
    }
    // Comes after outputF0 is filled, because vuv may be freed by the hand-over.
    handOver(skeltonF0, outputSkeltonF0);
    handOver(vuv, outputVuv);
    for (qvDVector v : {skeltonScore, source, score}) xdvfree(v);
    return QV_TRUE;
}

// Rewrites vuv in place: every segment is grown again from its centre outwards, as long as level
// and score hold up or the frame lies well inside the segment. QV_FALSE is returned only for a
// null vuv.
qvBool refineAtWorkingLevel(qvDVector x, qvDVector tunedF0, qvDVector vuv, qvDVector periodicityLevel, double shiftm,
                            double fs, const velmorin::VoicingRefinementSettings &r)
{
    if (vuv == nullptr) return QV_FALSE;
    // A track without a voiced frame has no segment to refine: the tracking
    // said so already.
    if (std::none_of(vuv->data, vuv->data + vuv->length, [](double v) { return v > 0.0; })) return QV_TRUE;
    qvLVector onOff = velmorin::f0::refinedSegments(tunedF0, vuv, shiftm, r.segmentLengthThreshold);
    if (onOff == nullptr) {
        velmorin::f0::sayNoVoicedSegment(x->length, fs);
        // No segment is left, so no frame stays voiced. That is a valid decision, hence QV_TRUE.
        std::fill(vuv->data, vuv->data + vuv->length, 0.0);
        return QV_TRUE;
    }
    // The three vectors may differ in length; only the frames they share are judged.
    const long frames = std::min({tunedF0->length, vuv->length, periodicityLevel->length});
    // The negative levels are raised to 0 in a copy, so the caller's periodicityLevel stays as it
    // was.
    qvDVector clipped = xdvcut(periodicityLevel, 0, frames);
    for (long k = 0; k < frames; k++) clipped->data[k] = std::max(clipped->data[k], 0.0);
    qvDVector score = xtfF0AdaptiveSmoothing(clipped, tunedF0, vuv, shiftm, fs);
    qvDVector power = xtfF0AdaptivePower(x, tunedF0, vuv, shiftm, fs);
    xdvfree(clipped);
    // Without a power envelope nothing can be refined, and vuv is left as the tracking made it.
    if (power == nullptr) {
        xdvfree(score);
        xlvfree(onOff);
        return QV_TRUE;
    }
    std::vector<double> level(static_cast<size_t>(frames)), voicedLevels;
    for (long k = 0; k < frames; k++) {
        const double p = power->data[k];
        // A power of zero would give minus infinity; 1e-10 stands in for it and gives -100 dB.
        level[static_cast<size_t>(k)] = 10.0 * std::log10(p > 0.0 ? p : 1e-10);
        if (vuv->data[k] > 0.0) voicedLevels.push_back(level[static_cast<size_t>(k)]);
    }
    xdvfree(power);
    double voicedMedian = 0.0;
    if (!voicedLevels.empty()) {
        // A view on the memory of voicedLevels that owns nothing and must not be freed. If no
        // shared frame is voiced, the median stays 0.0.
        _qvDVector v{static_cast<long>(voicedLevels.size()), voicedLevels.data(), nullptr, nullptr, nullptr, QV_TRUE};
        voicedMedian = dvmedian(&v);
    }
    // From here on the levels are relative to the median voiced frame, and so are the two
    // thresholds: -42 dB with a median of -30 dB becomes -12.
    for (double &l : level) l -= voicedMedian;

    const long pairs = onOff->length / 2;
    const long *marks = onOff->data;
    const long lastFrame = frames - 1;
    // With an offset at 40 and the next onset at 51 the middle is 45.5, rounded up to 46. next
    // must be at least 1, as the offset of the segment before it is read.
    const auto regionEnd = [&](long next) {
        // Halfway between segment `next - 1` and segment `next`, or the last
        // frame when there is no segment `next`.
        const long end =
            next < pairs
                ? static_cast<long>(std::ceil(static_cast<double>(marks[2 * next - 1] + marks[2 * next]) / 2.0))
                : lastFrame;
        // Keeps the result a valid index into level and score, even when a mark lies past the
        // shared frames.
        return std::clamp(end, 0L, lastFrame);
    };
    const double s = shiftm / 1000.0;
    // Only now may vuv be cleared: the score, the power and the median above were all worked out
    // from the earlier decision.
    std::fill(vuv->data, vuv->data + vuv->length, 0.0);
    long backEnd = 0;
    long forwardEnd = regionEnd(1);
    for (long j = 0; j < pairs; j++) {
        const long onset = marks[2 * j], offset = marks[2 * j + 1];
        // An onset of 10 and an offset of 21 give frame 15. This frame becomes voiced whatever its
        // level and score.
        const long centre = std::clamp((onset + offset) / 2, 0L, lastFrame);
        vuv->data[centre] = 1.0;
        const auto keeps = [&](long k, double threshold) {
            return level[static_cast<size_t>(k)] > threshold && score->data[k] > r.scoreThreshold;
        };
        if (centre >= backEnd) {
            // Stops at the first frame that fails, so the voiced run has no gaps. With an onset at
            // 100, a 5 ms shift and a 0.012 s margin, frames from 103 up to the centre are kept in
            // any case, while 102 and earlier must pass both thresholds.
            for (long k = centre; k >= backEnd; k--) {
                const bool inside = static_cast<double>(k) * s > static_cast<double>(onset) * s + r.marginSec;
                if (!keeps(k, r.backwardLevelThresholdDb) && !inside) break;
                vuv->data[k] = 1.0;
            }
        }
        if (centre <= forwardEnd) {
            // The mirror image, with its own level threshold. With an offset at 200 and the same
            // shift and margin, frames up to 197 are kept in any case.
            for (long i = centre; i <= forwardEnd; i++) {
                const bool inside = static_cast<double>(i) * s < static_cast<double>(offset) * s - r.marginSec;
                if (!keeps(i, r.forwardLevelThresholdDb) && !inside) break;
                vuv->data[i] = 1.0;
            }
        }
        // The next segment's region starts where this one ended and runs to the middle between it
        // and the segment after it, hence j + 2. The frame on the border belongs to both regions.
        backEnd = forwardEnd;
        forwardEnd = regionEnd(j + 2);
    }
    xdvfree(score);
    xlvfree(onOff);
    return QV_TRUE;
}

} // namespace

// The base is a third of an octave, 2^(1/3) - 1 or about 0.26, for a 5 ms shift. At 10 ms it
// doubles to about 0.52 before version 9 and grows by the square root of 2 to about 0.37 from then
// on. The result is never below minimum.
double tfCalcF0SkipLimit(double shiftm, double minimum, long versionId)
{
    const double thirdOctave = std::exp2(1.0 / 3.0) - 1.0;
    const double shifts = shiftm / 1000.0 / 0.005;
    const double limit = thirdOctave * (versionId < 9 ? shifts : std::sqrt(shifts));
    return std::max(limit, minimum);
}

qvBool tfAutoF0Tracking(qvDVector x, qvDVector tunedF0, qvDVector periodicityLevel, qvDVectors *f0CandidatesSeq,
                        double shiftm, double fs, double segmentLengthThreshold, double voicedMargindB,
                        double voicedScoreThreshold, double f0SkipLimit, double vuvLimitLow, double modifyThreshold,
                        double reliableF0Threshold, double thresholdForMedianF0, double marginWeight,
                        double medianLevelScoreThreshold, double vuvScoreThreshold, double sourceMargindB,
                        qvBool useSimpleScoreInterpolation, qvDVector outputF0, qvDVector *outputSkeltonF0,
                        qvDVector *outputVuv)
{
    // lowestVuvLimit, segmentPeriods and voiceReachSec have no parameter here, so they keep the
    // defaults of F0TrackingSettings.
    const velmorin::F0TrackingSettings settings{.segmentLengthThreshold = segmentLengthThreshold,
                                                .voicedMarginDb = voicedMargindB,
                                                .voicedScoreThreshold = voicedScoreThreshold,
                                                .f0SkipLimit = f0SkipLimit,
                                                .vuvLimitLow = vuvLimitLow,
                                                .modifyThreshold = modifyThreshold,
                                                .reliableF0Threshold = reliableF0Threshold,
                                                .thresholdForMedianF0 = thresholdForMedianF0,
                                                .marginWeight = marginWeight,
                                                .medianLevelScoreThreshold = medianLevelScoreThreshold,
                                                .vuvScoreThreshold = vuvScoreThreshold,
                                                .sourceMarginDb = sourceMargindB,
                                                .useSimpleScoreInterpolation = useSimpleScoreInterpolation,
                                                .shiftm = shiftm,
                                                .fs = fs};
    return velmorin::f0::autoTracking(x, tunedF0, periodicityLevel, f0CandidatesSeq, settings, outputF0,
                                      outputSkeltonF0, outputVuv);
}

// The shift and the rate given here replace those in settings. This is done on a copy, so the
// caller's settings are not changed.
qvBool velmorin::f0::autoTracking(qvDVector x, qvDVector tunedF0, qvDVector periodicityLevel,
                                  qvDVectors *f0CandidatesSeq, double shiftm, double fs,
                                  const F0TrackingSettings &settings, qvDVector outputF0, qvDVector *outputSkeltonF0,
                                  qvDVector *outputVuv)
{
    F0TrackingSettings t = settings;
    t.shiftm = shiftm;
    t.fs = fs;
    return autoTracking(x, tunedF0, periodicityLevel, f0CandidatesSeq, t, outputF0, outputSkeltonF0, outputVuv);
}

qvBool velmorin::f0::autoTracking(qvDVector x, qvDVector tunedF0, qvDVector periodicityLevel,
                                  qvDVectors *f0CandidatesSeq, const F0TrackingSettings &t, qvDVector outputF0,
                                  qvDVector *outputSkeltonF0, qvDVector *outputVuv)
{
    // A signal is tracked at the working level its candidates were found
    // at: its samples (outliers set aside), and their band powers, brought
    // there.
    const velmorin::level::WorkingSamples working(x, t.fs);
    if (x != nullptr && working.samples() == nullptr) {
        return unvoicedTrack(tunedF0, outputF0, outputSkeltonF0, outputVuv);
    }
    const double gain = working.gain();
    // At a gain of 1.0 the candidates already match the samples and are used as they are.
    if (gain == 1.0) {
        return trackAtWorkingLevel(working.samples(), tunedF0, periodicityLevel, f0CandidatesSeq, t, outputF0,
                                   outputSkeltonF0, outputVuv);
    }
    // extract returns the band powers at the signal's own level, so they are scaled by the square
    // of the gain: a gain of 0.5 means a factor of 0.25. The object must live until the tracking
    // has returned.
    const ScaledCandidates candidates(f0CandidatesSeq, tunedF0->length, gain * gain);
    if (candidates.get() == nullptr) return unvoicedTrack(tunedF0, outputF0, outputSkeltonF0, outputVuv);
    return trackAtWorkingLevel(working.samples(), tunedF0, periodicityLevel, candidates.get(), t, outputF0,
                               outputSkeltonF0, outputVuv);
}

qvBool tfRefineVoicingDecision(qvDVector x, qvDVector tunedF0, qvDVector vuv, qvDVector periodicityLevel, double shiftm,
                               double fs, double marginSec, double segmentLengthThreshold,
                               double backwardLevelThresholddB, double forwardLevelThresholddB, double scoreThreshold)
{
    // The settings are given by position and must keep the member order of
    // VoicingRefinementSettings, since all five are doubles.
    return velmorin::f0::refineVoicing(x, tunedF0, vuv, periodicityLevel, shiftm, fs,
                                       velmorin::VoicingRefinementSettings{marginSec, segmentLengthThreshold,
                                                                           backwardLevelThresholddB,
                                                                           forwardLevelThresholddB, scoreThreshold});
}

qvBool velmorin::f0::refineVoicing(qvDVector x, qvDVector tunedF0, qvDVector vuv, qvDVector periodicityLevel,
                                   double shiftm, double fs, const VoicingRefinementSettings &r)
{
    // The power envelope is read at the working level, as the track was
    // made.
    const velmorin::level::WorkingSamples working(x, fs);
    // vuv is left unchanged when the working samples could not be made.
    if (x != nullptr && working.samples() == nullptr) return QV_FALSE;
    return refineAtWorkingLevel(working.samples(), tunedF0, vuv, periodicityLevel, shiftm, fs, r);
}

// Tracks the set returned by extract and writes the final F0 over its member 0; member 2 is
// corrected in place. The caller owns the returned voicing vector.
qvDVector velmorin::f0::trackVoicing(qvDVector x, qvDVectors info, qvDVectors *candidates, const F0Extraction &e,
                                     const F0TrackingSettings &tracking, void (*announce)(VoicingStep step))
{
    qvDVector f0 = info->vector[0], level = info->vector[1], tuned = info->vector[2];
    if (announce != nullptr) announce(VoicingStep::tracking);
    qvDVector vuv = nullptr;
    // The result is not looked at, because unvoicedTrack supplies a voicing vector on failure too.
    // A null vuv is what ends the work.
    autoTracking(x, tuned, level, candidates, tracking, f0, nullptr, &vuv);
    if (vuv == nullptr) return nullptr;
    if (refinesVoicing(e.versionId)) {
        if (announce != nullptr) announce(VoicingStep::refinement);
        refineVoicing(x, tuned, vuv, level, tracking.shiftm, tracking.fs, VoicingRefinementSettings{});
    }
    // Must come last: the F0 written by the tracking does not know of the refinement, so it is
    // made anew from the tuned F0 and the final decision.
    voicedWithin(tuned, vuv, e.analysis, f0);
    return vuv;
}

// An F0 outside the analysis range also clears its voicing flag, so that f0 and vuv never disagree
// on a frame. Only the frames all three vectors share are touched.
void velmorin::f0::voicedWithin(qvDVector tunedF0, qvDVector vuv, const F0Settings &analysis, qvDVector f0)
{
    const long frames = std::min({tunedF0->length, vuv->length, f0->length});
    for (long i = 0; i < frames; i++) {
        const double held = heldWithinRange(tunedF0->data[i], analysis);
        if (held == 0.0) vuv->data[i] = 0.0;
        f0->data[i] = held * vuv->data[i];
    }
}
