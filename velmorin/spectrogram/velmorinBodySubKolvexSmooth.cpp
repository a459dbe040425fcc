// Second-generation F0-adaptive smoothing: the cepstral lifter, the
// exponent-controlled smoothing of a double spectrum, the direct smoothing
// from a cumulative spectrum, and the dispatch by version.
#include <algorithm>
#include <cmath>

#include "base/qvBase.h"
#include "base/qvClones.h"
#include "velmorin/spectrogram/velmorinKolvexSpectrum.h"
#include "velmorin/spectrogram/velmorinKolvexWork.h"
#include "velmorin/spectrogram/velmorinUniformInterp.h"

using namespace velmorin::kolvex;

namespace {

// Lifts one block in place with the compensation lifter. A null FFT, as a lookup for an offset may
// give, is reported as false before anything is touched.
bool liftSlice(qvFFTRec *rec, double *slice, long fftl, double f0, double coefficient, double fs)
{
    if (rec == nullptr) return false;
    liftBlocks(rec, slice, 1, fftl, [&](long, long j) { return compensationLifter(coefficient, j, f0, fs); });
    return true;
}

// value^(1/exponent), or value itself for the exponent 1.
double undoExponent(double value, const ExponentControl &exponent)
{
    return exponent.isOne() ? value : exponent.undo(value);
}

// Running sums of the values of from (which may be to itself) into to.
void cumulativeSum(const double *from, double *to, long count)
{
    double running = 0.0;
    for (long i = 0; i < count; i++) {
        // from[i] is read before to[i] is written, which is what lets both be the same array. The
        // values 1, 2, 3 become 1, 3, 6.
        running += from[i];
        to[i] = running;
    }
}

// One running sum over blocks of fftl values in full FFT order, raised to
// the exponent control, from `from` (which may be to itself) into to: two
// passes over the blocks, or one for the exponent 1.
void cumulativeRaisedSum(const double *from, double *to, long blocks, long fftl, double exponentControl)
{
    const ExponentControl exponent(exponentControl);
    if (!exponent.isOne()) {
        // The raised values are written to the destination first, and from is then pointed at
        // them, so the sum below runs in place and the source stays as it was unless it is the
        // destination.
        mapMirrored(from, to, blocks, fftl, [&](double v) { return exponent.raise(v); });
        from = to;
    }
    // The sum is not restarted at block borders. Whoever reads a later block must subtract the
    // last value of the block before it.
    cumulativeSum(from, to, blocks * fftl);
}

// Copies count values of a spectrum to the place its corrections are made,
// unless they are there already.
void placeSpectrum(const double *from, double *to, long count)
{
    // The test is more than a shortcut: std::copy does not allow its destination to start inside
    // the source range.
    if (from != to) std::copy(from, from + count, to);
}

// The cumulative spectrum continued over the periodic spectrum, at integer
// bin k, offset by the block's total (an offset that differences cancel).
// Positions are held to one period either side of the block, which every F0
// up to fs / 2 stays within.
double cumulativeAt(const double *cumulative, double prev, double total, long fftl, long k)
{
    // The lookup below covers the indexes from -fftl to fftl - 1 and no others; the clamp keeps
    // every read inside the block.
    k = std::clamp(k, -fftl, fftl - 1);
    // For the values 1, 2, 3, 4 with prev = 0 the sums are 1, 3, 6, 10 and the total is 10. Index
    // -1 gives 10 and index 0 gives 1 + 10 = 11, so the step across the border is 1, the value of
    // bin 0, as it should be.
    return k < 0 ? cumulative[fftl + k] - prev : cumulative[k] - prev + total;
}

// Reads the continued cumulative spectrum at a fractional position, linearly between the two
// neighbouring bins. This amounts to treating the spectrum as constant within each bin.
double tbKolvexInterpolateCumulativeSpectrum(const double *cumulative, double prevLastPointValue, long fftl,
                                             double point)
{
    const double total = cumulative[fftl - 1] - prevLastPointValue;
    // The floor matters for negative positions, where a plain cast would round towards zero. For
    // -0.5 the base is -1 and the fraction 0.5, so the sums 10 and 11 of the example above give
    // 10.5.
    const double base = std::floor(point);
    const long k = static_cast<long>(base);
    const double below = cumulativeAt(cumulative, prevLastPointValue, total, fftl, k);
    const double above = cumulativeAt(cumulative, prevLastPointValue, total, fftl, k + 1);
    return below + (point - base) * (above - below);
}

} // namespace

// Applies the compensation lifter in place to every block, each with its own F0 from the list, or
// with f0 when there is no list.
qvBool tbKolvexCepstrumSmoothing(KolvexBodyRec *body, double f0, qvDVector frequencyList,
                                 double compensationCoefficient, double fs, qvDVector smoothPsgram)
{
    const long fftl = fftLength(body);
    const long blocks = listBlocks(body, frequencyList);
    if (blocks < 1 || !fits(smoothPsgram, 0, blocks * fftl)) return QV_FALSE;
    liftBlocks(body->fftrec->fftrec, smoothPsgram->data, blocks, fftl, [&](long b, long j) {
        return compensationLifter(compensationCoefficient, j, blockF0(frequencyList, b, f0), fs);
    });
    return QV_TRUE;
}

// The same for one block. The offset locates the data and also selects the FFT, so it has to be
// the start of a channel's block.
qvBool tbKolvexCepstrumSmoothingOffset(KolvexBodyRec *body, double f0, double compensationCoefficient, double fs,
                                       qvDVector smoothPsgram, long smoothPsgramOffset)
{
    const long fftl = fftLength(body);
    if (!fits(smoothPsgram, smoothPsgramOffset, fftl)) return QV_FALSE;
    return liftSlice(sliceFFT(body, smoothPsgramOffset), smoothPsgram->data + smoothPsgramOffset, fftl, f0,
                     compensationCoefficient, fs);
}

// Averages the spectrum over a window one F0 wide around each bin. The average is the difference
// of the integral at the two window edges divided by f0, so its cost does not grow with the width.
// The edges and the levels read there are kept in the four work arrays from clOffset on, fftl / 2
// + 1 values each; f0 must be above zero.
void tbKolvexDoubleSpectrumToVelmorinExpControlCore(KolvexBodyRec *body, double f0, double exponentControl, double fs,
                                                    qvDVector doubleSegmentAxis, qvDVector centersLow,
                                                    qvDVector centersHigh, qvDVector lowLevels, qvDVector highLevels,
                                                    long clOffset, const double *doubleSpectrumData, double *outputData)
{
    const long fftl = fftLength(body);
    const long doubleLength = 2 * fftl;
    const long hfftl = fftl / 2 + 1;
    const double binWidth = fs / static_cast<double>(fftl);

    // Q: the integral of the (exponent-raised) double spectrum up to the
    // right edge of each bin.
    thread_local ScratchArray integralBuffer;
    // Kept per thread, since callers may work on different channels of one record at once.
    double *integral = scratch(integralBuffer, static_cast<size_t>(doubleLength));
    const ExponentControl exponent(exponentControl);
    double running = 0.0;
    for (long i = 0; i < doubleLength; i++) {
        running += exponent.isOne() ? doubleSpectrumData[i] : exponent.raise(doubleSpectrumData[i]);
        // Scaled by the bin width to make it an integral over frequency: at fs = 48000 and fftl =
        // 2048 each bin adds its value times 23.4375 Hz.
        integral[i] = running * binWidth;
    }

    double *low = centersLow->data + clOffset;
    double *high = centersHigh->data + clOffset;
    double *lowLevel = lowLevels->data + clOffset;
    double *highLevel = highLevels->data + clOffset;
    for (long i = 0; i < hfftl; i++) {
        const double centre = static_cast<double>(i) * binWidth;
        // The edges leave the range from 0 to fs / 2 at both ends. With f0 = 200, bin 0 runs from
        // -100 to 100 Hz, which is why the integral is taken over a spectrum of double length.
        low[i] = centre - f0 / 2.0;
        high[i] = centre + f0 / 2.0;
    }
    velmorin::interpolateUniform(doubleSegmentAxis->data, doubleSegmentAxis->length, integral, doubleLength, low,
                                 lowLevel, hfftl);
    velmorin::interpolateUniform(doubleSegmentAxis->data, doubleSegmentAxis->length, integral, doubleLength, high,
                                 highLevel, hfftl);
    for (long i = 0; i < hfftl; i++) {
        // A flat spectrum of 5 gives a level difference of 5 * f0 and so an average of 5. The
        // floor is applied before the exponent is undone, because rounding in the difference of
        // two large integrals can leave zero or a negative value.
        const double average = std::max((highLevel[i] - lowLevel[i]) / f0, smoothFloor);
        outputData[i] = undoExponent(average, exponent);
    }
    // Only the bins up to fftl / 2 were computed; the others are their mirror image.
    mirrorHalf(outputData, outputData, fftl);
}

// Checks one channel's share of each buffer, averages it, then lifts it. The three offsets count
// in different units: doubleSpectrumOffset in blocks of 2 * fftl, outSmoothPsgramOffset in blocks
// of fftl and clOffset in blocks of fftl / 2 + 1.
qvBool tbKolvexDoubleSpectrumToVelmorinExpControlOffset(KolvexBodyRec *body, qvDVector doubleSpectrum,
                                                        long doubleSpectrumOffset, double f0,
                                                        double compensationCoefficient, double exponentControl,
                                                        double fs, long clOffset, qvDVector outSmoothPsgram,
                                                        long outSmoothPsgramOffset)
{
    const long fftl = fftLength(body);
    const long hfftl = fftl / 2 + 1;
    if (body->doubleSegmentAxis == nullptr || !fits(doubleSpectrum, doubleSpectrumOffset, 2 * fftl) ||
        !fits(outSmoothPsgram, outSmoothPsgramOffset, fftl) || !fits(body->centersLow, clOffset, hfftl) ||
        !fits(body->centersHigh, clOffset, hfftl) || !fits(body->lowLevels, clOffset, hfftl) ||
        !fits(body->highLevels, clOffset, hfftl))
        return QV_FALSE;
    tbKolvexDoubleSpectrumToVelmorinExpControlCore(
        body, f0, exponentControl, fs, body->doubleSegmentAxis, body->centersLow, body->centersHigh, body->lowLevels,
        body->highLevels, clOffset, doubleSpectrum->data + doubleSpectrumOffset,
        outSmoothPsgram->data + outSmoothPsgramOffset);
    // A coefficient of 0 means no compensation, so the averaged spectrum is returned without going
    // through the FFT.
    if (compensationCoefficient == 0.0) return QV_TRUE;
    return tbKolvexCepstrumSmoothingOffset(body, f0, compensationCoefficient, fs, outSmoothPsgram,
                                           outSmoothPsgramOffset);
}

// The single-frame form: it works from the start of every buffer, including the work arrays at
// clOffset 0, and lifts with the record's own FFT.
qvBool tbKolvexDoubleSpectrumToVelmorinExpControl(KolvexBodyRec *body, qvDVector doubleSpectrum, double f0,
                                                  double compensationCoefficient, double exponentControl, double fs,
                                                  qvDVector outSmoothPsgram)
{
    const long fftl = fftLength(body);
    if (body->doubleSegmentAxis == nullptr || !fits(doubleSpectrum, 0, 2 * fftl) || !fits(outSmoothPsgram, 0, fftl))
        return QV_FALSE;
    tbKolvexDoubleSpectrumToVelmorinExpControlCore(body, f0, exponentControl, fs, body->doubleSegmentAxis,
                                                   body->centersLow, body->centersHigh, body->lowLevels,
                                                   body->highLevels, 0, doubleSpectrum->data, outSmoothPsgram->data);
    if (compensationCoefficient == 0.0) return QV_TRUE;
    return liftSlice(body->fftrec->fftrec, outSmoothPsgram->data, fftl, f0, compensationCoefficient, fs) ? QV_TRUE
                                                                                                         : QV_FALSE;
}

// With the exponent 1 the values are averaged as they are, without being raised before or undone
// after.
qvBool tbKolvexDoubleSpectrumToVelmorin(KolvexBodyRec *body, qvDVector doubleSpectrum, double f0,
                                        double compensationCoefficient, double fs, qvDVector outSmoothPsgram)
{
    return tbKolvexDoubleSpectrumToVelmorinExpControl(body, doubleSpectrum, f0, compensationCoefficient, 1.0, fs,
                                                      outSmoothPsgram);
}

qvBool tbKolvexDoubleSpectrumToVelmorinExpControlBatched(KolvexBodyRec *body, qvDVector doubleSpectrum,
                                                         qvDVector frequencyList, double compensationCoefficient,
                                                         double exponentControl, double fs, qvDVector outSmoothPsgram)
{
    const long fftl = fftLength(body);
    // Without a list the count is 0 and the call fails below, since every block needs its own F0.
    const long blocks = frequencyList != nullptr ? listBlocks(body, frequencyList) : 0;
    qvDebug(80, "tbKolvexDoubleSpectrumToVelmorinExpControlBatched", "fftl = %ld, batch = %ld\n", fftl, blocks);
    if (blocks < 1 || body->doubleSegmentAxis == nullptr || !fits(doubleSpectrum, 0, blocks * 2 * fftl) ||
        !fits(outSmoothPsgram, 0, blocks * fftl))
        return QV_FALSE;
    for (long b = 0; b < blocks; b++) {
        // The channels are averaged one after another, so they can all use the work arrays from
        // offset 0, each overwriting the last one's edges. The input advances by 2 * fftl per
        // block and the output by fftl.
        tbKolvexDoubleSpectrumToVelmorinExpControlCore(
            body, frequencyList->data[b], exponentControl, fs, body->doubleSegmentAxis, body->centersLow,
            body->centersHigh, body->lowLevels, body->highLevels, 0, doubleSpectrum->data + 2 * b * fftl,
            outSmoothPsgram->data + b * fftl);
    }
    if (compensationCoefficient == 0.0) return QV_TRUE;
    // Lifts all blocks in one call. The F0 argument is 0.0 because the list supplies the values.
    return tbKolvexCepstrumSmoothing(body, 0.0, frequencyList, compensationCoefficient, fs, outSmoothPsgram);
}

// Averages over one F0 width straight from the running sums of a single period, with no double
// spectrum. lastPointValue is the sum at the end of the preceding block, 0 for the first. The sums
// must already be of raised values, as the exponent is only undone here.
QV_CLONES void tbKolvexToVelmorinDirectExpControlCore(KolvexBodyRec *body, const double *cumulativeSpectrumData,
                                                      double lastPointValue, double f0, double exponentControl,
                                                      double fs, qvBool, double *outputData)
{
    const long fftl = fftLength(body);
    const long half = fftl / 2;
    // With f0 = 375, fs = 48000 and fftl = 2048, h is 8 bins and the scale is 1 / 16, the inverse
    // of the full width.
    const double halfWidth = 0.5 * f0 * static_cast<double>(fftl) / fs; // h, in bins
    const double scale = fs / (f0 * static_cast<double>(fftl));
    const double *cumulative = cumulativeSpectrumData;
    // Bin i averages the spectrum from i - h - 0.5 to i + h - 0.5. Both ends
    // sit at the same offsets from every bin, so where they fall inside the
    // block they are read at fixed offsets and fractions, without the
    // continuation over the neighbouring periods.
    const double upperOffset = halfWidth - 0.5, lowerOffset = -halfWidth - 0.5;
    // The sum at index k includes all of bin k and so belongs to its right edge, which explains
    // the half bin in the offsets. For h = 8 they are 7.5 and -8.5, giving the bases 7 and -9 with
    // a fraction of 0.5 each.
    const double upperBase = std::floor(upperOffset), lowerBase = std::floor(lowerOffset);
    const double upperFraction = upperOffset - upperBase, lowerFraction = lowerOffset - lowerBase;
    long upperShift = 0, lowerShift = 0, innerFirst = 0, innerEnd = 0;
    // Also false for a NaN, so no value out of range is cast to long. The inner range is then
    // empty and every bin goes through the clamped lookup.
    if (halfWidth >= 0.0 && halfWidth <= static_cast<double>(fftl)) {
        upperShift = static_cast<long>(upperBase);
        lowerShift = static_cast<long>(lowerBase);
        // The inner bins are those for which all four reads fall inside the block. For h = 8 and
        // fftl = 2048 they run from 9 to 1024, leaving 0 to 8 to the outer loop.
        innerFirst = std::clamp(-lowerShift, 0L, half + 1);
        innerEnd = std::clamp(fftl - 1 - upperShift, innerFirst, half + 1);
    }
    for (long i = innerFirst; i < innerEnd; i++) {
        const double *u = cumulative + i + upperShift, *l = cumulative + i + lowerShift;
        // The preceding block's sum is in both interpolated values and cancels in the difference,
        // so lastPointValue is not needed here.
        outputData[i] = scale * ((u[0] + upperFraction * (u[1] - u[0])) - (l[0] + lowerFraction * (l[1] - l[0])));
    }
    // The same average for bins whose window crosses the block's edge. The added total is in both
    // readings and cancels as well.
    auto outer = [&](long i) {
        const double bin = static_cast<double>(i);
        const double upper =
            tbKolvexInterpolateCumulativeSpectrum(cumulative, lastPointValue, fftl, bin + halfWidth - 0.5);
        const double lower =
            tbKolvexInterpolateCumulativeSpectrum(cumulative, lastPointValue, fftl, bin - halfWidth - 0.5);
        outputData[i] = scale * (upper - lower);
    };
    for (long i = 0; i < innerFirst; i++) outer(i);
    for (long i = innerEnd; i <= half; i++) outer(i);
    const ExponentControl exponent(exponentControl);
    // The floor is applied first, because the difference of two nearly equal sums can round to
    // zero or below, and the exponent is undone on the result.
    for (long i = 0; i <= half; i++) outputData[i] = undoExponent(std::max(outputData[i], smoothFloor), exponent);
    // The bins 0 and fftl / 2 have no partner, so the loop leaves them out.
    for (long i = 1; i < half; i++) outputData[fftl - i] = outputData[i];
}

// Smooths one or more blocks in a fixed order: place the spectrum, correct it near DC, form the
// running sums, average, lift. If outputSliceKolvex is given it ends up with the corrected
// spectrum, which may be the input vector itself.
qvBool tbKolvexToVelmorinDirectExpControl(KolvexBodyRec *body, qvDVector kolvexSpectrum, double f0,
                                          qvDVector frequencyList, double compensationCoefficient,
                                          double exponentControl, double fs, qvBool dcCorrection,
                                          qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex)
{
    const long fftl = fftLength(body);
    const long blocks = listBlocks(body, frequencyList);
    const long total = blocks * fftl;
    if (blocks < 1 || !fits(body->cumulativeSpectrum, 0, total) || !fits(kolvexSpectrum, 0, total) ||
        !fits(outputSliceVelmorin, 0, total) || (outputSliceKolvex != nullptr && !fits(outputSliceKolvex, 0, total)))
        return QV_FALSE;
    double *cumulative = body->cumulativeSpectrum->data;
    // The corrected spectrum is made where the caller wants it, else in
    // place of its running sum.
    double *corrected = outputSliceKolvex != nullptr ? outputSliceKolvex->data : cumulative;
    // The correction below changes its data in place, so it works on this copy and leaves
    // kolvexSpectrum alone unless both are the same storage.
    placeSpectrum(kolvexSpectrum->data, corrected, total);
    if (dcCorrection) {
        for (long b = 0; b < blocks; b++) {
            // Must come before the running sums, which would otherwise carry the uncorrected low
            // bins into every later value.
            tbKolvexDCCorrectionGen9(body, blockF0(frequencyList, b, f0), fs, corrected + b * fftl, QV_FALSE);
        }
    }
    // One running sum over the whole buffer: each block starts from the
    // previous block's last value.
    cumulativeRaisedSum(corrected, cumulative, blocks, fftl, exponentControl);
    for (long b = 0; b < blocks; b++) {
        // For block 2 with fftl = 2048 this is the sum at index 4095. The first block has nothing
        // before it and starts from 0.
        const double prev = b > 0 ? cumulative[b * fftl - 1] : 0.0;
        tbKolvexToVelmorinDirectExpControlCore(body, cumulative + b * fftl, prev, blockF0(frequencyList, b, f0),
                                               exponentControl, fs, dcCorrection, outputSliceVelmorin->data + b * fftl);
    }
    if (compensationCoefficient == 0.0) return QV_TRUE;
    return tbKolvexCepstrumSmoothing(body, f0, frequencyList, compensationCoefficient, fs, outputSliceVelmorin);
}

// One channel's version. The offsets apply to the spectra only: cumulativeSpectrumBuffer is used
// from its first value, so calls running at once each need a buffer of their own.
qvBool tbKolvexToVelmorinDirectExpControlOffset(KolvexBodyRec *body, qvDVector kolvexSpectrum,
                                                long kolvexSpectrumOffset, double f0, double compensationCoefficient,
                                                double exponentControl, double fs, qvBool dcCorrection,
                                                qvDVector cumulativeSpectrumBuffer, qvDVector outputSliceVelmorin,
                                                long outputSliceVelmorinOffset, qvDVector outputSliceKolvex,
                                                long outputSliceKolvexOffset)
{
    const long fftl = fftLength(body);
    if (!fits(kolvexSpectrum, kolvexSpectrumOffset, fftl) || !fits(cumulativeSpectrumBuffer, 0, fftl) ||
        !fits(outputSliceVelmorin, outputSliceVelmorinOffset, fftl) ||
        (outputSliceKolvex != nullptr && !fits(outputSliceKolvex, outputSliceKolvexOffset, fftl)))
        return QV_FALSE;
    double *cumulative = cumulativeSpectrumBuffer->data;
    // Without a slice for the corrected spectrum, it is made in the cumulative buffer and then
    // replaced there by its running sum.
    double *corrected =
        outputSliceKolvex != nullptr ? outputSliceKolvex->data + outputSliceKolvexOffset : cumulative;
    placeSpectrum(kolvexSpectrum->data + kolvexSpectrumOffset, corrected, fftl);
    if (dcCorrection) tbKolvexDCCorrectionGen9(body, f0, fs, corrected, QV_FALSE);
    cumulativeRaisedSum(corrected, cumulative, 1, fftl, exponentControl);
    // The preceding sum is 0.0 because this running sum covers a single block.
    tbKolvexToVelmorinDirectExpControlCore(body, cumulative, 0.0, f0, exponentControl, fs, dcCorrection,
                                           outputSliceVelmorin->data + outputSliceVelmorinOffset);
    if (compensationCoefficient == 0.0) return QV_TRUE;
    return tbKolvexCepstrumSmoothingOffset(body, f0, compensationCoefficient, fs, outputSliceVelmorin,
                                           outputSliceVelmorinOffset);
}

// Smooths an existing spectrum by whichever path the record supports. In contrast to the
// normalized spectrum functions, it raises F0 to the lower limit first: 40 with a limit of 71 is
// smoothed as 71. The cap at fs / 2 is applied last and wins over the limit.
qvBool tbKolvexToVelmorinExpControl(KolvexBodyRec *body, qvDVector kolvexSpectrum, double f0, double lowerF0Limit,
                                    double compensationCoefficient, double exponentControl, double fs,
                                    qvBool dcCorrection, qvDVector outSmoothPsgram)
{
    // Above fs / 2 the smoothing width would reach past the spectrum.
    f0 = std::min(std::max(f0, lowerF0Limit), 0.5 * fs);
    if (body->versionId > 8 && body->cumulativeSpectrum != nullptr) {
        // No corrected slice is asked for, so the DC correction takes place in the record's
        // cumulative buffer and the caller's spectrum is not used as working space.
        return tbKolvexToVelmorinDirectExpControl(body, kolvexSpectrum, f0, nullptr, compensationCoefficient,
                                                  exponentControl, fs, dcCorrection, outSmoothPsgram, nullptr);
    }
    // The DC correction is passed to this step, so the averaging that follows takes the record's
    // doubleSpectrum as it stands. A failure here returns before the output is written.
    if (!tbKolvexToDoubleSpectrum(body, kolvexSpectrum, f0, fs, dcCorrection, body->doubleSpectrum)) return QV_FALSE;
    return tbKolvexDoubleSpectrumToVelmorinExpControl(body, body->doubleSpectrum, f0, compensationCoefficient,
                                                      exponentControl, fs, outSmoothPsgram);
}
