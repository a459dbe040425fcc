// Second-generation spectrum kernels: the windowed segment pair, the
// two-window power spectrum, the low-frequency corrections, double spectra
// and their one-sided slices.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "base/qvBase.h"
#include "base/qvClones.h"
#include "velmorin/spectrogram/velmorinKolvexSpectrum.h"
#include "velmorin/spectrogram/velmorinKolvexWork.h"
#include "velmorin/spectrogram/velmorinUniformInterp.h"

using namespace velmorin::kolvex;

namespace velmorin::kolvex {

qvFFTRec *sliceFFT(const KolvexBodyRec *body, long offset)
{
    const VelmorinFFTRec *holder = body->fftrec;
    if (holder->fftrecs == nullptr) return holder->fftrec;
    const long channel = offset / fftLength(body);
    return channel < holder->threads ? holder->fftrecs[channel] : nullptr;
}

void transformBlock(qvFFTRec *rec, double *block, long fftl, bool inverse)
{
    if (qvGetFFTBatch(rec) == 1) {
        execRealFFT(rec, block, inverse ? 1 : 0);
    } else {
        rfftarray(block, static_cast<int>(fftl), inverse ? 1 : 0);
    }
}

void powerSpectra(qvFFTRec *rec, double *data, long blocks, long fftl)
{
    // One call per batch of the record: its power executor squares the bins
    // inside the transform.
    const long batch = qvGetFFTBatch(rec);
    if (batch == blocks || batch == 1) {
        for (long b = 0; b < blocks; b += batch) qvExecFFTPower(rec, data + b * fftl, 1.0);
        return;
    }
    for (long b = 0; b < blocks; b++) {
        double *block = data + b * fftl;
        transformBlock(rec, block, fftl, false);
        rffttopower(block, 1.0, static_cast<int>(fftl));
    }
}

void realTransforms(qvFFTRec *rec, double *data, long blocks, long fftl, bool inverse)
{
    if (blocks > 1 && qvGetFFTBatch(rec) == blocks) {
        qvExecRealFFT(rec, data, inverse ? 1 : 0);
        return;
    }
    for (long b = 0; b < blocks; b++) transformBlock(rec, data + b * fftl, fftl, inverse);
}

void mirrorHalf(const double *from, double *to, long fftl)
{
    const long half = fftl / 2;
    if (from != to) std::copy(from, from + half + 1, to);
    for (long i = 1; i < half; i++) to[fftl - i] = to[i];
}

} // namespace velmorin::kolvex

namespace {

// One half-segment: its samples around a fractional centre, windowed.
struct Side {
    const char *name;
    double bias; // centre in samples
    double *out; // segmentLength values
    double windowSum = 0.0;
    double weightedSum = 0.0; // sum of window x sample
    double squareSum = 0.0;   // sum of squared window values
    long windowed = 0;        // values before the zero tail
    bool over = false;
};

// The first sample index of centre +- baseEnd outside the signal, logged once
// per side.
void logOverRange(Side &side, long centre, long baseEnd, long length)
{
    long first = 0;
    if (centre - baseEnd < 0) {
        first = centre - baseEnd;
    } else if (centre + baseEnd >= length) {
        first = std::max(centre - baseEnd, length);
    } else {
        return;
    }
    side.over = true;
    qvDebug(10, "tbKolvexGetWindowedSegment", "%sIndex = %ld over signal range (length = %ld)\n", side.name, first,
            length);
}

struct SegmentShape {
    long baseEnd;
    double f0;
    double fs;
    double stretch; // m: the window reaches 0 at +-m / f0 seconds
    bool dcRemoval;
    bool weightedRemoval; // remove the window-weighted mean after windowing
    bool normalize;       // divide by the window's norm
    long segmentLength;
};

// The sum of value(i) for i = 0 .. count - 1 in four lanes, lane k taking
// the indices k modulo 4: the lanes' additions do not wait on each other,
// and a vector build adds four at once.
template <class Value>
QV_CLONE_INLINE double laneSum(long count, Value value)
{
    double lane0 = 0.0, lane1 = 0.0, lane2 = 0.0, lane3 = 0.0;
    long i = 0;
    for (; i + 4 <= count; i += 4) {
        lane0 += value(i);
        lane1 += value(i + 1);
        lane2 += value(i + 2);
        lane3 += value(i + 3);
    }
    if (i < count) lane0 += value(i);
    if (i + 1 < count) lane1 += value(i + 1);
    if (i + 2 < count) lane2 += value(i + 2);
    return (lane0 + lane1) + (lane2 + lane3);
}

// Calls visit(i, sample) for the windowed samples i = 0 .. count - 1 of the
// signal from index first on, the signal's end values standing in beyond
// its ends.
template <class Visit>
QV_CLONE_INLINE void forEachSample(const qvDVector x, long first, long count, Visit visit)
{
    const long length = x->length;
    const double *samples = x->data;
    if (first >= 0 && first + count <= length) {
        for (long i = 0; i < count; i++) visit(i, samples[first + i]);
    } else {
        for (long i = 0; i < count; i++) visit(i, samples[std::clamp(first + i, 0L, length - 1)]);
    }
}

// Divides the windowed samples by the window's norm; the zero tail stays
// zero (so long as the window has a norm at all).
QV_CLONE_INLINE void normalizeSide(Side &side, long segmentLength)
{
    const double norm = std::sqrt(side.squareSum);
    const long count = norm > 0.0 ? side.windowed : segmentLength;
    for (long i = 0; i < count; i++) side.out[i] /= norm;
}

// The Blackman window of one half-segment, with its sums.
struct HalfWindow {
    double start = 0.0; // pi f0 t at the first value
    double step = 0.0;  // and its growth from value to value
    long count = -1;
    double sum = 0.0, squareSum = 0.0;
    std::vector<double> values;
};

// The windows of the latest calls on one thread. The F0 analysis asks for the
// same few at every frame (one pair per channel: a frame's shift is a whole
// number of samples, so each half's centre keeps its fraction), and those
// are made once. The default channels need 30 windows; the slots are filled
// in turn, so with only a few spare a single other request would evict the
// window asked for next, and that miss the one after it, frame after frame:
// twice the default set keeps that cascade from starting.
class WindowCache {
public:
    // The slot of the window with those parameters, found (true) or to be
    // filled in (false).
    std::pair<HalfWindow *, bool> find(double start, double step, long count)
    {
        for (size_t k = 1; k <= slots; k++) {
            HalfWindow &w = windows_[(last_ + k) % slots];
            if (w.start == start && w.step == step && w.count == count) {
                last_ = (last_ + k) % slots;
                return {&w, true};
            }
        }
        HalfWindow &w = windows_[next_];
        next_ = (next_ + 1) % slots;
        // Named by its count only once makeWindow has made it: a request
        // that fails on the way leaves a slot no call finds.
        w.start = start;
        w.step = step;
        w.count = -1;
        return {&w, false};
    }

private:
    static constexpr size_t slots = 64;
    std::array<HalfWindow, slots> windows_;
    size_t next_ = 0; // the slot filled next
    size_t last_ = 0; // the slot found last
};

// 0.42 + 0.5 cos(pi f0 t) + 0.08 cos(2 pi f0 t) from rotations, with
// cos 2a = 2 cos^2 a - 1, and its sums.
QV_CLONES void makeWindow(const RotationStep &rotation, long count, HalfWindow &w)
{
    if (w.values.size() < static_cast<size_t>(count)) w.values.resize(static_cast<size_t>(count));
    double *window = w.values.data();
    forEachRotation(count, w.start, rotation, [window](long i, double c, double) QV_CLONE_LAMBDA {
        window[i] = 0.42 + 0.5 * c + 0.08 * (2.0 * c * c - 1.0);
    });
    w.sum = laneSum(count, [window](long i) QV_CLONE_LAMBDA { return window[i]; });
    w.squareSum = laneSum(count, [window](long i) QV_CLONE_LAMBDA { return window[i] * window[i]; });
    w.count = count;
}

// The centre of a half-segment and the fraction of a sample it lies off it.
long centreOf(const Side &side, double &fraction)
{
    const long centre = static_cast<long>(std::floor(side.bias + 0.5));
    fraction = side.bias - static_cast<double>(centre);
    return centre;
}

// The samples around centre (the side's, see centreOf) times the window in
// passes that have no chain from sample to sample.
QV_CLONES void windowSide(const qvDVector x, const SegmentShape &shape, const HalfWindow &w, long centre, Side &side)
{
    const long length = x->length;
    const long baseLength = 2 * shape.baseEnd + 1;
    const long first = centre - shape.baseEnd;
    logOverRange(side, centre, shape.baseEnd, length);

    double mean = 0.0;
    if (shape.dcRemoval && !shape.weightedRemoval) {
        for (long i = 0; i < baseLength; i++) mean += x->data[std::clamp(first + i, 0L, length - 1)];
        mean /= static_cast<double>(baseLength);
    }

    const long windowed = w.count;
    double *out = side.out;
    const double *window = w.values.data();
    side.windowSum = w.sum;
    side.squareSum = w.squareSum;
    side.windowed = windowed;
    if (shape.weightedRemoval) {
        forEachSample(x, first, windowed, [&](long i, double v) QV_CLONE_LAMBDA { out[i] = window[i] * v; });
        side.weightedSum = laneSum(windowed, [out](long i) QV_CLONE_LAMBDA { return out[i]; });
        const double weightedMean = side.weightedSum / side.windowSum;
        for (long i = 0; i < windowed; i++) out[i] -= window[i] * weightedMean;
    } else {
        forEachSample(x, first, windowed, [&](long i, double v) QV_CLONE_LAMBDA { out[i] = window[i] * (v - mean); });
    }
    std::fill(out + windowed, out + shape.segmentLength, 0.0);
    if (shape.normalize) normalizeSide(side, shape.segmentLength);
}

} // namespace

qvBool tbKolvexGetWindowedSegment(qvDVector x, double analysisPosition, double f0, double correctionForBlackman,
                                  double fs, qvBool dcRemoval, qvBool windowNormalization, long versionId,
                                  qvDVector outPreSegment, long preOffset, qvDVector outPostSegment, long postOffset,
                                  long segmentLength)
{
    if (x == nullptr || x->length < 1 || !fits(outPreSegment, preOffset, segmentLength) ||
        !fits(outPostSegment, postOffset, segmentLength))
        return QV_FALSE;
    const SegmentShape shape{tbCalcSegmentBaseEnd(f0, correctionForBlackman, fs, versionId),
                             f0,
                             fs,
                             versionId < 9 ? correctionForBlackman : correctionForBlackman / 2.0,
                             dcRemoval != 0,
                             dcRemoval != 0 && versionId > 8,
                             windowNormalization != 0,
                             segmentLength};
    Side pre{"pre", tbCalcSegmentIndexBias(analysisPosition, f0, fs, QV_FALSE), outPreSegment->data + preOffset};
    Side post{"post", tbCalcSegmentIndexBias(analysisPosition, f0, fs, QV_TRUE), outPostSegment->data + postOffset};
    // pi f0 t grows by a fixed step from sample to sample, the same in both.
    const double step = std::numbers::pi * shape.f0 / (shape.fs * shape.stretch);
    const long windowed = std::max(std::min(2 * shape.baseEnd + 1, segmentLength), 0L);
    thread_local qv::ThreadScratch<WindowCache> cache;
    WindowCache &windows = *cache;
    std::optional<RotationStep> rotation;
    for (Side *side : {&pre, &post}) {
        double fraction = 0.0;
        const long centre = centreOf(*side, fraction);
        const double start = std::numbers::pi * shape.f0 *
                             (static_cast<double>(-shape.baseEnd) / (shape.fs * shape.stretch) + fraction / shape.fs);
        const auto [window, found] = windows.find(start, step, windowed);
        if (!found) {
            if (!rotation) rotation.emplace(step);
            makeWindow(*rotation, windowed, *window);
        }
        windowSide(x, shape, *window, centre, *side);
    }
    if (pre.over || post.over) {
        qvDebug(10, "tbKolvexGetWindowedSegment", "index over signal range: preOverFlag = %d, postOverFlag = %d\n",
                pre.over, post.over);
    }
    if (shape.weightedRemoval) {
        qvDebug(80, "tbKolvexGetWindowedSegment",
                "f0 = %f, preWindowSum = %f, postWindowSum = %f, outPreSegmentSum = %f, outPostSegmentSum = %f\n", f0,
                pre.windowSum, post.windowSum, pre.weightedSum, post.weightedSum);
    }
    return QV_TRUE;
}

QV_CLONES qvBool tbKolvexGeneralBodyOffset(qvFFTRec *fftrec, qvDVector x, double analysisPosition, double f0,
                                           double lowerF0Limit, double correctionForBlackman, double fs,
                                           qvBool dcRemoval, qvBool windowNormalization, long versionId,
                                           qvDVector postPowerSpectrumBuffer, qvDVector outKolvexSpectrum,
                                           long outKolvexSpectrumOffset)
{
    const long fftl = qvGetFFTLength(fftrec);
    qvDebug(100, "tbKolvexGeneralBody", "f0 = %f, lowerF0Limit = %f\n", f0, lowerF0Limit);
    if (fftl < 2 ||
        !tbKolvexGetWindowedSegment(x, analysisPosition, f0, correctionForBlackman, fs, dcRemoval, windowNormalization,
                                    versionId, outKolvexSpectrum, outKolvexSpectrumOffset, postPowerSpectrumBuffer,
                                    outKolvexSpectrumOffset, fftl))
        return QV_FALSE;
    double *pre = outKolvexSpectrum->data + outKolvexSpectrumOffset;
    double *post = postPowerSpectrumBuffer->data + outKolvexSpectrumOffset;
    powerSpectra(fftrec, pre, 1, fftl);
    powerSpectra(fftrec, post, 1, fftl);
    for (long i = 0; i < fftl; i++) pre[i] += post[i];
    return QV_TRUE;
}

qvBool tbKolvexGeneralBody(KolvexBodyRec *body, qvDVector x, double analysisPosition, double f0, double lowerF0Limit,
                           double correctionForBlackman, double fs, qvBool dcRemoval, qvBool windowNormalization,
                           qvDVector outKolvexSpectrum)
{
    return tbKolvexGeneralBodyOffset(body->fftrec->fftrec, x, analysisPosition, f0, lowerF0Limit, correctionForBlackman,
                                     fs, dcRemoval, windowNormalization, body->versionId, body->postPowerSpectrum,
                                     outKolvexSpectrum, 0);
}

QV_CLONES qvBool tbKolvexGeneralBodyBatched(KolvexBodyRec *body, qvDVector x, double analysisPosition,
                                            qvDVector frequencyList, double lowerF0Limit, double correctionForBlackman,
                                            double fs, qvBool dcRemoval, qvBool windowNormalization,
                                            qvDVector outKolvexSpectrum)
{
    const long fftl = fftLength(body);
    const long blocks = frequencyList != nullptr ? listBlocks(body, frequencyList) : 0;
    if (blocks < 1 || !fits(outKolvexSpectrum, 0, blocks * fftl)) return QV_FALSE;
    for (long i = 0; i < blocks; i++) {
        const double f0 = std::max(lowerF0Limit, frequencyList->data[i]);
        qvDebug(100, "tbKolvexGeneralBodyBatched", "frequencyList->data[%ld] = %f, f0 = %f\n", i,
                frequencyList->data[i], f0);
        if (!tbKolvexGetWindowedSegment(x, analysisPosition, f0, correctionForBlackman, fs, dcRemoval,
                                        windowNormalization, body->versionId, outKolvexSpectrum, i * fftl,
                                        body->postPowerSpectrum, i * fftl, fftl))
            return QV_FALSE;
    }
    qvFFTRec *rec = body->fftrec->fftrec;
    double *pre = outKolvexSpectrum->data;
    double *post = body->postPowerSpectrum->data;
    powerSpectra(rec, pre, blocks, fftl);
    powerSpectra(rec, post, blocks, fftl);
    for (long i = 0; i < blocks * fftl; i++) pre[i] += post[i];
    return QV_TRUE;
}

void tbKolvexDCCorrection(KolvexBodyRec *body, qvDVector doubleFrequencyAxis, double f0, double fs,
                          double *doubleSpectrumData)
{
    const long fftl = fftLength(body);
    const double bins = f0 / fs * static_cast<double>(fftl); // F: bins per F0
    if (!(bins > 0.0)) return;
    const long extent = static_cast<long>(bins); // E
    // Only i with fftl + i inside the double spectrum are written.
    const long lo = std::max(-extent, -fftl);
    const long hi = std::min(extent, fftl - 1);
    const long count = hi - lo + 1;
    thread_local ScratchArray positions, levels;
    double *xi = scratch(positions, static_cast<size_t>(count));
    double *yi = scratch(levels, static_cast<size_t>(count));
    const double binWidth = fs / static_cast<double>(fftl);
    for (long i = lo; i <= hi; i++) xi[i - lo] = f0 - static_cast<double>(std::labs(i)) * binWidth;
    velmorin::interpolateUniform(doubleFrequencyAxis->data, doubleFrequencyAxis->length, doubleSpectrumData, 2 * fftl,
                                 xi, yi, count);
    for (long i = lo; i <= hi; i++) {
        const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / bins);
        double &value = doubleSpectrumData[fftl + i];
        value = w * yi[i - lo] + (1.0 - w) * value;
    }
}

void tbKolvexDCCorrectionGen9(KolvexBodyRec *body, double f0, double fs, double *spectrumData,
                              qvBool doubleSpectrumFlag)
{
    const long fftl = fftLength(body);
    const long half = fftl / 2;
    const double bins = static_cast<double>(fftl) * f0 / fs;   // F
    long points = std::min(static_cast<long>(bins), half) + 1; // P
    qvDebug(80, "tbKolvexDCCorrectionGen9", "fftl = %ld, f0 = %f, maxFrequencyPoint = %ld\n", fftl, f0, points);
    if (points < 1) return;
    thread_local ScratchArray replicaBuffer;
    double *replica = scratch(replicaBuffer, static_cast<size_t>(points));
    std::fill(replica, replica + points, 0.0);
    double *s = spectrumData;

    // replica[j] is the spectrum reflected about F0: S at bin position F - j.
    long e = points - 1;
    long j = 0;
    for (; e >= 0; e--) {
        j = static_cast<long>(std::floor(bins - static_cast<double>(e)));
        if (j >= points) {
            qvDebug(80, "tbKolvexDCCorrectionGen9", "**** maxFrequencyPoint modified: %ld --> %ld ****\n", points, j);
            points = j;
            break;
        }
        if (j >= 0) {
            const double r = bins - static_cast<double>(e) - static_cast<double>(j);
            replica[j] = (1.0 - r) * s[e] + r * s[std::min(e + 1, fftl - 1)];
        }
    }
    qvDebug(80, "tbKolvexDCCorrectionGen9",
            "loop end: k = %ld, maxFrequencyPoint = %ld, frequencyAxisFlippedIndex = %ld\n", e, points, j);
    // An F0 above the sampling frequency would grow the count past the
    // replica and half the spectrum.
    points = std::min(points, half + 1);

    for (long i = 0; i < points; i++) s[i] += replica[i];
    for (long i = 1; i < points; i++) {
        s[fftl - i] = s[i];
        if (doubleSpectrumFlag) {
            s[fftl + i] = s[i];
            s[2 * fftl - i] = s[i];
        }
    }
}

qvBool tbKolvexToDoubleSpectrumOffset(KolvexBodyRec *body, qvDVector kolvexSpectrum, long kolvexSpectrumOffset,
                                      double f0, double fs, qvBool dcCorrection, qvDVector outDoubleSpectrum,
                                      long outDoubleSpectrumOffset)
{
    const long fftl = fftLength(body);
    if (!fits(kolvexSpectrum, kolvexSpectrumOffset, fftl) ||
        !fits(outDoubleSpectrum, outDoubleSpectrumOffset, 2 * fftl))
        return QV_FALSE;
    const double *from = kolvexSpectrum->data + kolvexSpectrumOffset;
    double *to = outDoubleSpectrum->data + outDoubleSpectrumOffset;
    std::copy(from, from + fftl, to);
    std::copy(from, from + fftl, to + fftl);
    if (dcCorrection) {
        if (body->versionId <= 8 && body->doubleFrequencyAxis != nullptr) {
            tbKolvexDCCorrection(body, body->doubleFrequencyAxis, f0, fs, to);
        } else {
            tbKolvexDCCorrectionGen9(body, f0, fs, to, QV_TRUE);
        }
    }
    return QV_TRUE;
}

qvBool tbKolvexToDoubleSpectrum(KolvexBodyRec *body, qvDVector kolvexSpectrum, double f0, double fs,
                                qvBool dcCorrection, qvDVector outDoubleSpectrum)
{
    return tbKolvexToDoubleSpectrumOffset(body, kolvexSpectrum, 0, f0, fs, dcCorrection, outDoubleSpectrum, 0);
}

qvBool tbKolvexToDoubleSpectrumBatched(KolvexBodyRec *body, qvDVector kolvexSpectrum, qvDVector frequencyList,
                                       double fs, qvBool dcCorrection, qvDVector outDoubleSpectrum)
{
    const long fftl = fftLength(body);
    const long blocks = frequencyList != nullptr ? listBlocks(body, frequencyList) : 0;
    if (blocks < 1) return QV_FALSE;
    qvDVector axis = body->doubleFrequencyAxis;
    if (axis != nullptr && body->versionId <= 8) {
        for (long i = 0; i < axis->length; i++) {
            axis->data[i] = static_cast<double>(i) * fs / static_cast<double>(fftl) - fs;
        }
    }
    for (long b = 0; b < blocks; b++) {
        if (!tbKolvexToDoubleSpectrumOffset(body, kolvexSpectrum, b * fftl, frequencyList->data[b], fs, dcCorrection,
                                            outDoubleSpectrum, 2 * b * fftl))
            return QV_FALSE;
    }
    return QV_TRUE;
}

qvBool tbKolvexDoubleSpectrumToSliceKolvexOffset(long fftl, qvDVector doubleSpectrum, long doubleSpectrumOffset,
                                                 qvDVector outSliceKolvex, long outSliceKolvexOffset)
{
    if (fftl < 2 || !fits(doubleSpectrum, doubleSpectrumOffset, 2 * fftl) ||
        !fits(outSliceKolvex, outSliceKolvexOffset, fftl))
        return QV_FALSE;
    mirrorHalf(doubleSpectrum->data + doubleSpectrumOffset + fftl, outSliceKolvex->data + outSliceKolvexOffset, fftl);
    return QV_TRUE;
}

qvBool tbKolvexDoubleSpectrumToSliceKolvex(qvDVector doubleSpectrum, qvDVector outSliceKolvex)
{
    if (doubleSpectrum == nullptr) return QV_FALSE;
    return tbKolvexDoubleSpectrumToSliceKolvexOffset(doubleSpectrum->length / 2, doubleSpectrum, 0, outSliceKolvex, 0);
}

qvBool tbKolvexDoubleSpectrumToSliceKolvexBatched(KolvexBodyRec *body, qvDVector doubleSpectrum,
                                                  qvDVector outSliceKolvex)
{
    const long fftl = fftLength(body);
    for (long b = 0; b < fftBatch(body); b++) {
        if (!tbKolvexDoubleSpectrumToSliceKolvexOffset(fftl, doubleSpectrum, 2 * b * fftl, outSliceKolvex, b * fftl))
            return QV_FALSE;
    }
    return QV_TRUE;
}
