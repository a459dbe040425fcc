// Calibration, voiced statistics and segments, the skeleton F0 and the
// tuned-F0 updates.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/qvBase.h"
#include "vector/vmath.h"
#include "velmorin/core/velmorinInputWave.h"
#include "velmorin/f0/velmorinKolvexF0Estimate.h"
#include "velmorin/f0/velmorinKolvexF0Track.h"
#include "velmorin/f0/velmorinKolvexF0Work.h"

namespace {

// Entry i of member m of a candidate set, or 0 where it has none.
double memberAt(qvDVectors set, long member, long i)
{
    if (set == nullptr || set->num_vector <= member) return 0.0;
    qvDVector v = set->vector[member];
    return v != nullptr && i >= 0 && i < v->length ? v->data[i] : 0.0;
}

// The members of a candidate set run in parallel: member 0 holds the F0s, member 1 the scores and
// member 2, where present, the band powers, so one index names one candidate in them all. Entry 0
// is taken as the top candidate without comparing scores.
double topF0(qvDVectors set) { return memberAt(set, 0, 0); }
double topScore(qvDVectors set) { return memberAt(set, 1, 0); }

// The top candidate's band power in dB; -100 where there is none.
double topPowerDb(qvDVectors set)
{
    const double power = set != nullptr && set->num_vector > 2 ? memberAt(set, 2, 0) : 0.0;
    // A power of 0.001 gives -30 dB. Zero or less never reaches the logarithm, so sums and medians
    // over frames stay finite.
    return power > 0.0 ? 10.0 * std::log10(power) : -100.0;
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    // The header on the stack only borrows the storage of the by-value copy: nothing here is to be
    // freed, and the caller's vector stays out of dvmedian's reach.
    _qvDVector v{static_cast<long>(values.size()), values.data(), nullptr, nullptr, nullptr, QV_TRUE};
    return dvmedian(&v);
}

double sampleDeviation(std::vector<double> values)
{
    // A single value has no sample deviation, so fewer than two values answer 0.
    if (values.size() < 2) return 0.0;
    _qvDVector v{static_cast<long>(values.size()), values.data(), nullptr, nullptr, nullptr, QV_TRUE};
    return dvstd(&v, nullptr);
}

// What a search for voiced segments that finds none says.
qvLVector warnedIfNone(qvLVector onOff)
{
    if (onOff == nullptr) qvWarning("velmorin kolvex F0: number of segments is 0.\n");
    return onOff;
}

// Voiced runs of the frames for which voiced(i) holds, kept when they last
// more than two frames and segmentLengthThreshold seconds and accept(onset,
// offset) agrees for the run onset .. offset - 1. A run still voiced at the
// last frame ends with the track.
template <class Voiced, class Accept>
qvLVector onOffLocations(long length, double shiftm, double segmentLengthThreshold, Voiced voiced, Accept accept)
{
    // Onset and offset alternate, runs ascend and do not overlap; keepRunsNearSegments and
    // tfCalcSkeltonF0 rely on this order.
    std::vector<long> marks;
    long onset = -1;
    const auto close = [&](long offset) {
        // A run of n frames counts as n - 1 shifts. At 5 ms and a threshold of 0.02 s, 5 frames
        // give 0.02 and are dropped, while 6 give 0.025 and are kept. accept comes last, so it
        // sees only runs that are long enough.
        if (onset >= 0 && offset - onset > 1 &&
            static_cast<double>(offset - 1 - onset) * shiftm / 1000.0 > segmentLengthThreshold &&
            accept(onset, offset)) {
            marks.push_back(onset);
            marks.push_back(offset);
        }
        onset = -1;
    };
    bool previous = false;
    for (long i = 0; i < length; i++) {
        const bool current = voiced(i);
        if (current && !previous) onset = i;
        if (!current && previous) close(i);
        previous = current;
    }
    // The offset is exclusive and equals length here, so it must not be used as a frame index
    // unchecked.
    if (previous) close(length);
    // No run is answered by null and not by an empty vector; warnedIfNone tests for exactly that.
    // Otherwise the caller owns the result.
    if (marks.empty()) return nullptr;
    qvLVector result = xlvalloc(static_cast<long>(marks.size()));
    std::copy(marks.begin(), marks.end(), result->data);
    return result;
}

// Octave distance between two F0s, a missing F0 (0 or below) on one side
// counting as farther than modifyThreshold.
double octaveDistance(double a, double b, double modifyThreshold)
{
    // The distance is symmetric: 100 against 200 Hz is 1 either way round. The 0.1 added for a
    // one-sided gap makes it pass the callers' strict comparison with the threshold, while two
    // missing F0s count as equal and change nothing.
    if (a > 0.0 && b > 0.0) return std::abs(std::log2(b / a));
    if (a > 0.0 || b > 0.0) return modifyThreshold + 0.1;
    return 0.0;
}

// What both directions of the tracking share. It owns none of its pointers; score and power may be
// null, and tunedF0 gives only the number of frames.
struct Skeleton {
    qvDVector tunedF0;
    qvDVectors *candidates;
    double f0SkipLimit;
    double vuvLimitLow;
    qvDVector f0, score, power;
};

// Follows the candidates from frame `from` over `count` frames in the
// direction, starting from the F0 `previous`.
void tfCorrectSkeltonF0Sequence(const Skeleton &s, long from, long direction, long count, double previous)
{
    const long length = s.tunedF0->length;
    for (long j = from, left = count; left > 0 && j >= 0 && j < length; j += direction, left--) {
        qvDVectors set = s.candidates[j];
        qvDVector f0s = set != nullptr && set->num_vector > 0 ? set->vector[0] : nullptr;
        long nearest = 0;
        // Without candidates the distance stays infinite, the test for a jump fails and f0s is not
        // dereferenced there.
        double distance = std::numeric_limits<double>::infinity();
        for (long m = 0; f0s != nullptr && m < f0s->length; m++) {
            const double d = std::abs(f0s->data[m] - previous);
            // Distance is in Hz, and a tie keeps the earlier candidate.
            if (d < distance) {
                distance = d;
                nearest = m;
            }
        }
        const double score = memberAt(set, 1, nearest);
        // The jump is relative to the last accepted F0. From 200 Hz with a limit of 0.1, 215 Hz
        // (0.075) is taken if its score is above vuvLimitLow, but 225 Hz (0.125) is not, and 200
        // is carried on. A start of 0 lets no candidate pass, so the whole stretch stays 0.
        if (distance / previous < s.f0SkipLimit && score > s.vuvLimitLow) previous = f0s->data[nearest];
        s.f0->data[j] = previous;
        // The score, like the power, is that of the nearest candidate even when its F0 was
        // refused, so a held F0 can be told by a low score.
        if (s.score != nullptr) s.score->data[j] = score;
        if (s.power != nullptr)
            s.power->data[j] = set != nullptr && set->num_vector > 2 ? memberAt(set, 2, nearest) : 0.0;
    }
}

} // namespace

double tfGetCalibration(KolvexF0Rec *tfrec, qvDVector frequencyList, double f0floor, double f0ceil, double fsd,
                        long channelsPerOctave, long cycles, double tuningFactor, double periodicityShaping,
                        double compensationCoefficient, double exponentControl, double correctionForBlackman,
                        double biasCorrection, qvBool dcRemoval, qvBool windowNormalization,
                        qvBool useReciprocalLagWeight, qvBool useThreadForChannel)
{
    return velmorin::f0::calibrate(
        tfrec,
        velmorin::kolvex::frameSettingsOf(f0floor, f0ceil, fsd, channelsPerOctave, cycles, 1, tuningFactor,
                                          periodicityShaping, compensationCoefficient, exponentControl,
                                          correctionForBlackman, biasCorrection, 1.0, dcRemoval, windowNormalization,
                                          useReciprocalLagWeight, useThreadForChannel),
        frequencyList);
}

// Analyses a synthetic pulse train of 0.2 s at its middle and answers the score of the one
// candidate found, which is the rating that a perfectly periodic signal gets under these settings.
double velmorin::f0::calibrate(KolvexF0Rec *tfrec, const F0FrameSettings &settings, qvDVector frequencyList)
{
    const double fsd = settings.fs;
    const F0Settings &a = settings.analysis;
    const auto length = static_cast<long>(0.2 * fsd);
    // Up to version 1001 the train has 100 Hz; later ones use the geometric mean of the F0 range.
    // At 8000 Hz with 40 to 640 Hz that is 160 Hz, a period of 50 samples.
    const auto period =
        static_cast<long>(qvRound(tfrec->versionId <= 1001 ? fsd / 100.0 : fsd / std::sqrt(a.f0floor * a.f0ceil)));
    const long pulses = length / std::max(period, 1L);
    // Taking off the mean leaves no DC: 1600 samples with 32 pulses give 0.02, so pulses are 0.98,
    // the rest is -0.02 and the sum is 0.
    const double offset = static_cast<double>(pulses) / static_cast<double>(length);
    qvDVector x = xdvalloc(length);
    std::fill(x->data, x->data + length, -offset);
    // The lower bound of 1 keeps the loop moving if the period rounds to 0.
    for (long i = 0; i < length; i += std::max(period, 1L)) x->data[i] = 1.0 - offset;

    // One candidate, scores as they come.
    F0FrameSettings s = settings;
    s.analysis.numberOfF0Candidates = 1;
    s.calibrationConstant = 1.0;
    // Two members suffice, F0 and score, as the power is not read here.
    qvDVectors candidates = xdvsalloc(2);
    frameCandidates(tfrec, s, x, 0.1, frequencyList, candidates);
    const double periodicityRating = topScore(candidates);
    qvDebug(50, "tfGetCalibration", "periodicityRating = %f\n", periodicityRating);
    xdvsfree(candidates);
    xdvfree(x);
    return periodicityRating;
}

void tfCalcVoicedInfo(qvDVectors *f0CandidatesSeq, long length, double scoreThreshold, double *voicedLevel,
                      double *voicedSD, double *voicedPowerLevel, double *voicedPowerSD)
{
    // Both lists take the same frames, those whose top score is strictly above the threshold. With
    // no such frame all four results are 0, and each output pointer may be null.
    std::vector<double> levels, powers;
    for (long i = 0; i < length; i++) {
        if (topScore(f0CandidatesSeq[i]) <= scoreThreshold) continue;
        levels.push_back(topScore(f0CandidatesSeq[i]));
        powers.push_back(topPowerDb(f0CandidatesSeq[i]));
    }
    if (voicedSD != nullptr) *voicedSD = sampleDeviation(levels);
    if (voicedPowerSD != nullptr) *voicedPowerSD = sampleDeviation(powers);
    if (voicedLevel != nullptr) *voicedLevel = median(levels);
    if (voicedPowerLevel != nullptr) *voicedPowerLevel = median(powers);
}

qvLVector velmorin::f0::voicedSegments(qvDVectors *f0CandidatesSeq, long length, double shiftm, double vuvLimit,
                                       double segmentLengthThreshold, double voicedPowerLevel, double voicedMargindB,
                                       double segmentPeriods)
{
    return onOffLocations(
        length, shiftm, segmentLengthThreshold, [&](long i) { return topScore(f0CandidatesSeq[i]) > vuvLimit; },
        [&](long onset, long offset) {
            // The loudness is that of the run with the frame after it.
            const long last = std::min(offset, length - 1);
            double sum = 0.0;
            for (long k = onset; k <= last; k++) sum += topPowerDb(f0CandidatesSeq[k]);
            // The mean is of dB values, not of powers, so one frame without power pulls it down by
            // its -100. With a level of -20 and a margin of 20 the run must average above -40 dB.
            if (sum / static_cast<double>(last - onset + 1) <= voicedPowerLevel - voicedMargindB) return false;
            // A limit of 0 or less switches the period test off, as xtfCalcOnOffLocations does.
            if (segmentPeriods <= 0.0) return true;
            std::vector<double> f0s;
            for (long k = onset; k < offset; k++) f0s.push_back(topF0(f0CandidatesSeq[k]));
            const double seconds = static_cast<double>(offset - onset) * shiftm / 1000.0;
            // Duration times median F0 is the number of pitch periods: 50 frames of 1 ms at 200 Hz
            // make 10, which must exceed segmentPeriods.
            return seconds * median(std::move(f0s)) > segmentPeriods;
        });
}

qvLVector xtfCalcOnOffLocations(qvDVectors *f0CandidatesSeq, long length, double shiftm, double vuvLimit,
                                double segmentLengthThreshold, double voicedPowerLevel, double voicedMargindB)
{
    return warnedIfNone(velmorin::f0::voicedSegments(f0CandidatesSeq, length, shiftm, vuvLimit, segmentLengthThreshold,
                                                     voicedPowerLevel, voicedMargindB, 0.0));
}

void velmorin::f0::keepRunsNearSegments(qvDVector vuv, qvLVector onOff, long reach)
{
    const long frames = vuv->length;
    // Without segments no run is near one, so every voiced run is cleared.
    const long segments = onOff != nullptr ? onOff->length / 2 : 0;
    // Segment k's reach is [onset - reach, offset + reach); the segments
    // ascend, so one pass over the runs follows them.
    long k = 0;
    for (long start = 0; start < frames;) {
        if (!(vuv->data[start] > 0.0)) {
            start++;
            continue;
        }
        // A run is kept or cleared as a whole. Segments whose reach ends at or before its start
        // are passed for good, since later runs start later still. With reach 10, segment 100 to
        // 150 covers 90 to 159: a run over 80 to 94 stays, one starting at 160 does not.
        long end = start;
        while (end < frames && vuv->data[end] > 0.0) end++;
        while (k < segments && onOff->data[2 * k + 1] + reach <= start) k++;
        const bool near = k < segments && onOff->data[2 * k] - reach < end;
        if (!near) std::fill(vuv->data + start, vuv->data + end, 0.0);
        start = end;
    }
}

qvLVector velmorin::f0::refinedSegments(qvDVector f0, qvDVector vuv, double shiftm, double segmentLengthThreshold)
{
    // When vuv is given it alone decides the voicing and f0 only bounds the length, but f0 must be
    // there in both cases.
    const long length = vuv != nullptr ? std::min(vuv->length, f0->length) : f0->length;
    return onOffLocations(
        length, shiftm, segmentLengthThreshold,
        [&](long i) { return vuv != nullptr ? vuv->data[i] > 0.0 : f0->data[i] > 0.0; },
        [](long, long) { return true; });
}

qvLVector xtfCalcOnOffLocationsForRVD(qvDVector f0, qvDVector vuv, double shiftm, double segmentLengthThreshold)
{
    return warnedIfNone(velmorin::f0::refinedSegments(f0, vuv, shiftm, segmentLengthThreshold));
}

void velmorin::f0::sayNoVoicedSegment(long samples, double fs)
{
    if (!velmorin::tooShortForPitch(samples, fs)) warnedIfNone(nullptr);
}

void tfCalcSkeltonF0(qvDVector tunedF0, qvDVectors *f0CandidatesSeq, qvLVector onOffLocations, double f0SkipLimit,
                     double vuvLimitLow, qvDVector skeltonF0, qvDVector skeltonScore, qvDVector skeltonPower)
{
    const long length = tunedF0->length;
    const long segments = onOffLocations != nullptr ? onOffLocations->length / 2 : 0;
    const long *marks = segments > 0 ? onOffLocations->data : nullptr;
    const Skeleton s{tunedF0, f0CandidatesSeq, f0SkipLimit, vuvLimitLow, skeltonF0, skeltonScore, skeltonPower};
    // Segments share out the whole track: the first reaches back to frame 0, the last on to the
    // final frame, and neighbours meet halfway across their gap. For 10 to 30 and 50 to 90 in 100
    // frames, the first fills 0 to 40 from centre 20, the second 40 to 99 from centre 70,
    // overwriting frame 40. Without segments the outputs are left untouched.
    long start = 0;
    for (long k = 0; k < segments; k++) {
        const long onset = marks[2 * k], offset = marks[2 * k + 1];
        const auto centre = static_cast<long>(qvRound(static_cast<double>(onset + offset) / 2.0));
        const long end = k < segments - 1
                             ? static_cast<long>(std::ceil(static_cast<double>(offset + marks[2 * k + 2]) / 2.0))
                             : length - 1;
        if (centre < 0 || centre >= length) continue;
        const double f0 = topF0(f0CandidatesSeq[centre]);
        // Both directions start at the centre with its top F0, so they write the same values
        // there.
        tfCorrectSkeltonF0Sequence(s, centre, -1, centre - start + 1, f0);
        tfCorrectSkeltonF0Sequence(s, centre, 1, end - centre + 1, f0);
        start = end;
    }
}

void tfUpdateInitialTunedF0(qvDVectors *f0CandidatesSeq, long length, double modifyThreshold, qvDVector tunedF0)
{
    const long count = std::min(length, tunedF0->length);
    for (long i = 0; i < count; i++) {
        const double candidate = topF0(f0CandidatesSeq[i]);
        // A missing candidate also counts as far from a tuned F0, so the tuned F0 then becomes 0
        // or below too.
        if (octaveDistance(candidate, tunedF0->data[i], modifyThreshold) > modifyThreshold) {
            tunedF0->data[i] = candidate;
        }
    }
}

void tfUpdateTunedF0(qvDVector skeltonF0, qvDVector skeltonScore, double modifyThreshold, double reliableF0Threshold,
                     qvDVector tunedF0)
{
    const long count = std::min(skeltonF0->length, tunedF0->length);
    for (long i = 0; i < count; i++) {
        // Where the score is not above reliableF0Threshold the skeleton wins however close the two
        // F0s are; elsewhere the tuned value survives if it lies within modifyThreshold octaves.
        // skeltonScore must be as long as the shorter of the other two.
        if (octaveDistance(skeltonF0->data[i], tunedF0->data[i], modifyThreshold) > modifyThreshold ||
            skeltonScore->data[i] <= reliableF0Threshold) {
            tunedF0->data[i] = skeltonF0->data[i];
        }
    }
}

double tfCalcMedianF0(qvDVector f0, qvDVector skeltonScore, double thresholdForMedianF0)
{
    std::vector<double> voiced;
    const long count = std::min(f0->length, skeltonScore->length);
    for (long i = 0; i < count; i++) {
        // The score alone selects the frames, so an F0 of 0 with a high score takes part in the
        // median. No frame selected gives 0.
        if (skeltonScore->data[i] > thresholdForMedianF0) voiced.push_back(f0->data[i]);
    }
    return median(std::move(voiced));
}
