// The normalized spectrum of one frame (single, batched over channels, or
// one channel per thread) and the Kevrani smoothing.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/qvBase.h"
#include "base/qvClones.h"
#include "velmorin/spectrogram/velmorinKolvexSpectrum.h"
#include "velmorin/spectrogram/velmorinKolvexWork.h"

using namespace velmorin::kolvex;

namespace {

// Above fs / 2 the smoothing width would reach past the spectrum.
double smoothingF0(double f0, double fs) { return std::min(f0, 0.5 * fs); }

// kolvex / velmorin - 1 over count values.
QV_CLONES void normalize(const double *kolvex, const double *velmorin, double *out, long count)
{
    // The result is 0 where the spectrum equals its smoothed envelope: 3 over 2 gives 0.5, 1 over
    // 2 gives -0.5. Both inputs at i are read before out[i] is written, so out may be the same
    // array as one of them.
    for (long i = 0; i < count; i++) out[i] = kolvex[i] / velmorin[i] - 1.0;
}

// Borrowed pointers to the two slices a call writes. They belong to the caller or to the record,
// and nothing here frees them.
struct Outputs {
    qvDVector velmorin;
    qvDVector kolvex;
};

// The caller's slices, or the record's where none is given; null when one is
// missing or shorter than count.
bool chooseOutputs(const KolvexBodyRec *body, qvDVector normalized, qvDVector velmorin, qvDVector kolvex, long count,
                   Outputs &out)
{
    // The two slices are chosen independently, so a caller may pass one and leave the other to the
    // record. A slice taken from the record is overwritten by the next call that falls back on it.
    out.velmorin = velmorin != nullptr ? velmorin : body->sliceVelmorin;
    out.kolvex = kolvex != nullptr ? kolvex : body->sliceKolvex;
    // The record's raw spectrum must hold count values even when the direct smoothing is taken,
    // because this check runs before the path is chosen. Only the normalized output may be absent.
    return body->kolvexSpectrumRaw != nullptr && fits(out.velmorin, 0, count) && fits(out.kolvex, 0, count) &&
           fits(body->kolvexSpectrumRaw, 0, count) && (normalized == nullptr || fits(normalized, 0, count));
}

} // namespace

// Takes the settings as separate arguments, packs them with analysisSettingsOf and hands
// everything to normalizedSpectrum, which does the work.
qvBool tbGetKolvexNormalizedSpectrum(KolvexBodyRec *body, qvDVector x, double tc, double f0, double lowerF0Limit,
                                     double correctionForBlackman, double compensationCoefficient,
                                     double exponentControl, double fs, qvBool dcRemoval, qvBool windowNormalization,
                                     qvBool dcCorrection, qvDVector outputNormalizedSpectrum,
                                     qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex)
{
    return velmorin::spectrogram::normalizedSpectrum(
        body,
        analysisSettingsOf(lowerF0Limit, correctionForBlackman, compensationCoefficient, exponentControl, dcRemoval,
                           windowNormalization),
        fs, x, tc, f0, dcCorrection, outputNormalizedSpectrum, outputSliceVelmorin, outputSliceKolvex);
}

// Makes the spectrum of one frame, smooths it into the Velmorin slice, and divides the one by the
// other. The two slices are results in their own right and are filled even when no normalized
// output is asked for.
qvBool velmorin::spectrogram::normalizedSpectrum(KolvexBodyRec *body, const SpectrogramSettings &s, double fs,
                                                 qvDVector x, double tc, double f0, qvBool dcCorrection,
                                                 qvDVector outputNormalizedSpectrum, qvDVector outputSliceVelmorin,
                                                 qvDVector outputSliceKolvex)
{
    const long fftl = fftLength(body);
    Outputs out{};
    if (!chooseOutputs(body, outputNormalizedSpectrum, outputSliceVelmorin, outputSliceKolvex, fftl, out))
        return QV_FALSE;
    // The direct smoothing corrects the two-window spectrum where the Kolvex
    // slice goes, so the spectrum is made there rather than copied there.
    const bool direct = body->versionId > 8 && body->cumulativeSpectrum != nullptr;
    // On the direct path raw and out.kolvex are the same vector, so the smoothing finds the
    // spectrum already in place and skips its copy. The record's kolvexSpectrumRaw then keeps
    // whatever it held before.
    qvDVector raw = direct ? out.kolvex : body->kolvexSpectrumRaw;
    // The analysis gets f0 as the caller gave it, together with the lower limit. Only the
    // smoothing below uses the capped value.
    if (!tbKolvexGeneralBody(body, x, tc, f0, s.lowerF0Limit, s.correctionForBlackman, fs, s.dcRemoval,
                             s.windowNormalization, raw))
        return QV_FALSE;
    // With fs = 48000, an f0 of 30000 becomes 24000 and one of 200 stays 200. The lower F0 limit
    // is not applied to this value.
    const double smoothF0 = smoothingF0(f0, fs);
    // Both branches leave the smoothed spectrum in out.velmorin and the spectrum it was made from
    // in out.kolvex. The second goes through the record's doubleSpectrum, which the first call of
    // the chain must fill before the other two read it; the chain stops at the first step that
    // fails.
    if (direct) {
        if (!tbKolvexToVelmorinDirectExpControl(body, raw, smoothF0, nullptr, s.compensationCoefficient,
                                                s.exponentControl, fs, dcCorrection, out.velmorin, out.kolvex))
            return QV_FALSE;
    } else if (!tbKolvexToDoubleSpectrum(body, body->kolvexSpectrumRaw, smoothF0, fs, dcCorrection,
                                         body->doubleSpectrum) ||
               !tbKolvexDoubleSpectrumToVelmorinExpControl(body, body->doubleSpectrum, smoothF0,
                                                           s.compensationCoefficient, s.exponentControl, fs,
                                                           out.velmorin) ||
               !tbKolvexDoubleSpectrumToSliceKolvexOffset(fftl, body->doubleSpectrum, 0, out.kolvex, 0)) {
        // A failure this late can leave the slices or the record's buffers already partly
        // rewritten, so their contents mean nothing after QV_FALSE.
        return QV_FALSE;
    }
    if (outputNormalizedSpectrum != nullptr) {
        // Divides all fftl values, so both slices must be complete in full FFT order by now, the
        // mirrored upper half included.
        normalize(out.kolvex->data, out.velmorin->data, outputNormalizedSpectrum->data, fftl);
    }
    return QV_TRUE;
}

// The batched counterpart of the wrapper above: one F0 per channel comes in frequencyList instead
// of a single f0.
qvBool tbGetKolvexNormalizedSpectrumBatched(KolvexBodyRec *body, qvDVector x, double tc, qvDVector frequencyList,
                                            double lowerF0Limit, double correctionForBlackman,
                                            double compensationCoefficient, double exponentControl, double fs,
                                            qvBool dcRemoval, qvBool windowNormalization, qvBool dcCorrection,
                                            qvDVector outputNormalizedSpectrum, qvDVector outputSliceVelmorin,
                                            qvDVector outputSliceKolvex)
{
    return velmorin::spectrogram::normalizedSpectrumBatched(
        body,
        analysisSettingsOf(lowerF0Limit, correctionForBlackman, compensationCoefficient, exponentControl, dcRemoval,
                           windowNormalization),
        fs, x, tc, frequencyList, dcCorrection, outputNormalizedSpectrum, outputSliceVelmorin, outputSliceKolvex);
}

// Runs the same steps as the single frame over all channels at once, at one time tc. The blocks
// lie one after another in the slices, with channel b starting at b * fftl.
qvBool velmorin::spectrogram::normalizedSpectrumBatched(KolvexBodyRec *body, const SpectrogramSettings &s, double fs,
                                                        qvDVector x, double tc, qvDVector frequencyList,
                                                        qvBool dcCorrection, qvDVector outputNormalizedSpectrum,
                                                        qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex)
{
    const long fftl = fftLength(body);
    const long batch = fftBatch(body);
    // With fftl = 2048 and 4 channels this is 8192, the least length for each output slice.
    const long total = batch * fftl;
    Outputs out{};
    // The null test comes first because the list is read directly further down; there is no single
    // F0 to fall back on here.
    if (frequencyList == nullptr || listBlocks(body, frequencyList) < 1 ||
        !chooseOutputs(body, outputNormalizedSpectrum, outputSliceVelmorin, outputSliceKolvex, total, out))
        return QV_FALSE;
    // The path is chosen once for the whole batch, by the same test as for a single frame.
    const bool direct = body->versionId > 8 && body->cumulativeSpectrum != nullptr;
    qvDVector raw = direct ? out.kolvex : body->kolvexSpectrumRaw;
    // The analysis gets the caller's own list, with the lower limit applied separately, while the
    // smoothing gets the capped copy made below.
    if (!tbKolvexGeneralBodyBatched(body, x, tc, frequencyList, s.lowerF0Limit, s.correctionForBlackman, fs,
                                    s.dcRemoval, s.windowNormalization, raw))
        return QV_FALSE;

    // The smoothing takes the list's own F0s (not raised to the lower
    // limit), held to fs / 2.
    thread_local ScratchArray smoothF0Buffer;
    // The capped values go to a buffer of this thread, so the caller's list stays unchanged and
    // concurrent calls do not share it.
    double *smoothF0s = scratch(smoothF0Buffer, static_cast<size_t>(batch));
    for (long b = 0; b < batch; b++) smoothF0s[b] = smoothingF0(frequencyList->data[b], fs);
    // A vector header on the stack around the scratch values. It owns nothing and may be used only
    // until this function returns.
    _qvDVector smoothList{batch, smoothF0s, nullptr, nullptr, nullptr, QV_TRUE};

    if (direct) {
        // The scalar F0 of 0.0 is only a placeholder: with a list given, each block takes its F0
        // from smoothList.
        if (!tbKolvexToVelmorinDirectExpControl(body, raw, 0.0, &smoothList, s.compensationCoefficient,
                                                s.exponentControl, fs, dcCorrection, out.velmorin, out.kolvex))
            return QV_FALSE;
    } else if (!tbKolvexToDoubleSpectrumBatched(body, body->kolvexSpectrumRaw, &smoothList, fs, dcCorrection,
                                                body->doubleSpectrum) ||
               !tbKolvexDoubleSpectrumToVelmorinExpControlBatched(body, body->doubleSpectrum, &smoothList,
                                                                  s.compensationCoefficient, s.exponentControl, fs,
                                                                  out.velmorin) ||
               !tbKolvexDoubleSpectrumToSliceKolvexBatched(body, body->doubleSpectrum, out.kolvex)) {
        return QV_FALSE;
    }
    if (outputNormalizedSpectrum != nullptr) {
        // As the blocks are contiguous and each is complete, one pass over total values serves the
        // whole batch.
        normalize(out.kolvex->data, out.velmorin->data, outputNormalizedSpectrum->data, total);
    }
    return QV_TRUE;
}

qvBool tbGetKolvexNormalizedSpectrumThreaded(KolvexBodyRec *body, qvDVector x, double tc, long threadIndex, double f0,
                                             double lowerF0Limit, double correctionForBlackman,
                                             double compensationCoefficient, double exponentControl, double fs,
                                             qvBool dcRemoval, qvBool windowNormalization, qvBool dcCorrection,
                                             qvDVector outputNormalizedSpectrum, qvDVector outputSliceVelmorin,
                                             qvDVector outputSliceKolvex)
{
    return velmorin::spectrogram::normalizedSpectrumThreaded(
        body,
        analysisSettingsOf(lowerF0Limit, correctionForBlackman, compensationCoefficient, exponentControl, dcRemoval,
                           windowNormalization),
        fs, x, tc, threadIndex, f0, dcCorrection, outputNormalizedSpectrum, outputSliceVelmorin, outputSliceKolvex);
}

// Handles the single channel threadIndex of a batch. The buffers are those of the whole batch, and
// the offsets derived from the index select the part this call works on, so two calls running at
// once need different indexes.
qvBool velmorin::spectrogram::normalizedSpectrumThreaded(KolvexBodyRec *body, const SpectrogramSettings &s, double fs,
                                                         qvDVector x, double tc, long threadIndex, double f0,
                                                         qvBool dcCorrection, qvDVector outputNormalizedSpectrum,
                                                         qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex)
{
    const long fftl = fftLength(body);
    const long hfftl = fftl / 2 + 1;
    const long batch = fftBatch(body);
    // For fftl = 2048 and threadIndex = 3 the block starts at 6144. The double spectrum holds
    // twice as many values per channel, so its block starts at 2 * offset = 12288, and the
    // half-spectrum work arrays start at 3 * 1025 = 3075.
    const long offset = threadIndex * fftl;
    Outputs out{};
    // The slices must be long enough for the whole batch, although this call fills only one block
    // of them.
    if (threadIndex < 0 || threadIndex >= batch ||
        !chooseOutputs(body, outputNormalizedSpectrum, outputSliceVelmorin, outputSliceKolvex, batch * fftl, out))
        return QV_FALSE;
    qvFFTRec *fftrec = sliceFFT(body, offset);
    // The direct path needs a cumulative buffer per thread here, so it depends on the list and not
    // on the single cumulativeSpectrum that the other two functions test.
    qvDVectors cumulativeBuffers = body->cumulativeSpectrumList;
    const bool direct = body->versionId >= 9 && cumulativeBuffers != nullptr;
    qvDVector raw = direct ? out.kolvex : body->kolvexSpectrumRaw;
    // The null test on the FFT must stay in front of the call that uses it. This routine takes
    // that FFT in place of the record, so the version and the power spectrum buffer are passed
    // beside it.
    if (fftrec == nullptr || !tbKolvexGeneralBodyOffset(fftrec, x, tc, f0, s.lowerF0Limit, s.correctionForBlackman, fs,
                                                        s.dcRemoval, s.windowNormalization, body->versionId,
                                                        body->postPowerSpectrum, raw, offset))
        return QV_FALSE;
    const double smoothF0 = smoothingF0(f0, fs);
    if (direct) {
        // When the list has fewer buffers than there are channels, an index past its end fails the
        // call; it does not fall back to the double spectrum.
        if (threadIndex >= cumulativeBuffers->num_vector ||
            !tbKolvexToVelmorinDirectExpControlOffset(body, raw, offset, smoothF0, s.compensationCoefficient,
                                                      s.exponentControl, fs, dcCorrection,
                                                      cumulativeBuffers->vector[threadIndex], out.velmorin, offset,
                                                      out.kolvex, offset))
            return QV_FALSE;
    } else if (!tbKolvexToDoubleSpectrumOffset(body, body->kolvexSpectrumRaw, offset, smoothF0, fs, dcCorrection,
                                               body->doubleSpectrum, 2 * offset) ||
               !tbKolvexDoubleSpectrumToVelmorinExpControlOffset(body, body->doubleSpectrum, 2 * offset, smoothF0,
                                                                 s.compensationCoefficient, s.exponentControl, fs,
                                                                 threadIndex * hfftl, out.velmorin, offset) ||
               !tbKolvexDoubleSpectrumToSliceKolvexOffset(fftl, body->doubleSpectrum, 2 * offset, out.kolvex, offset)) {
        return QV_FALSE;
    }
    if (outputNormalizedSpectrum != nullptr) {
        const double *kolvex = out.kolvex->data + offset;
        const double *velmorin = out.velmorin->data + offset;
        double *normalized = outputNormalizedSpectrum->data + offset;
        // Only the bins 0 to fftl / 2 are divided, and the rest is filled by symmetry. For fftl =
        // 8 the bins 1, 2, 3 are also written to 7, 6, 5, while bin 4 lands on itself.
        for (long i = 0; i < hfftl; i++) {
            const double v = kolvex[i] / velmorin[i] - 1.0;
            normalized[i] = v;
            // Bin 0 has no mirror image: fftl - 0 would be the first value of the next channel's
            // block.
            if (i >= 1) normalized[fftl - i] = v;
        }
    }
    return QV_TRUE;
}

// Smooths by a lifter rather than by a running average: the spectrum is copied, corrected near DC
// if asked, and then lifted in place block by block. F0 comes from the list or from f0 and is
// neither raised nor capped here.
qvBool tbKolvexToVelmorinByKevraniSmoothing(KolvexBodyRec *body, qvDVector kolvexSpectrum, double f0,
                                            qvDVector frequencyList, double q1, double fs, qvBool dcCorrection,
                                            qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex)
{
    qvDebug(100, "tbKolvexToVelmorinByKevraniSmoothing", "in: q1 = %f\n", q1);
    const long fftl = fftLength(body);
    const long blocks = listBlocks(body, frequencyList);
    const long total = blocks * fftl;
    // Either output may be null, but one that is given must hold every block.
    if (blocks < 1 || !fits(kolvexSpectrum, 0, total) ||
        (outputSliceVelmorin != nullptr && !fits(outputSliceVelmorin, 0, total)) ||
        (outputSliceKolvex != nullptr && !fits(outputSliceKolvex, 0, total)))
        return QV_FALSE;
    thread_local ScratchArray workBuffer;
    // The lifting works in place, so it gets a copy: in the caller's output if there is one,
    // otherwise in a buffer of this thread. The input spectrum is not the working area.
    double *work =
        outputSliceVelmorin != nullptr ? outputSliceVelmorin->data : scratch(workBuffer, static_cast<size_t>(total));
    std::copy(kolvexSpectrum->data, kolvexSpectrum->data + total, work);
    if (dcCorrection || outputSliceKolvex != nullptr) {
        for (long b = 0; b < blocks; b++) {
            double *block = work + b * fftl;
            if (dcCorrection) tbKolvexDCCorrectionGen9(body, blockF0(frequencyList, b, f0), fs, block, QV_FALSE);
            // Taken after the DC correction and before the lifting, so this slice holds the
            // spectrum the smoothing starts from.
            if (outputSliceKolvex != nullptr) std::copy(block, block + fftl, outputSliceKolvex->data + b * fftl);
        }
    }
    // The lifter of each block, sinc(theta) (1 - 2 q1 + 2 q1 cos 2 theta) at
    // theta = pi f0 j / fs, which grows by a fixed step with j.
    const long bins = fftl / 2 + 1;
    thread_local ScratchArray lifterBuffer;
    double *lifters = scratch(lifterBuffer, static_cast<size_t>(blocks * bins));
    for (long b = 0; b < blocks; b++) {
        // With fs = 48000 and F0 = 480 the step is 0.01 pi, so theta reaches pi at j = 100, which
        // is one F0 period in samples. The sinc is zero there and at its multiples, which removes
        // the harmonic ripple.
        const double step = std::numbers::pi * blockF0(frequencyList, b, f0) / fs;
        double *lifter = lifters + b * bins;
        forEachRotation(bins, 0.0, step, [&](long j, double c, double s) {
            const double theta = static_cast<double>(j) * step;
            // Theta is 0 at j = 0, where the quotient would be 0 / 0; the limit 1 is used instead.
            // The whole lifter is then 1 whatever q1 is.
            const double sinc = theta == 0.0 ? 1.0 : s / theta;
            // Uses cos 2 theta = 2 c * c - 1 to avoid another cosine. For q1 = -0.15 at theta = pi
            // / 2 the bracket is 1.6 and the sinc 0.637, giving about 1.02.
            lifter[j] = sinc * (1.0 - 2.0 * q1 + 2.0 * q1 * (2.0 * c * c - 1.0));
        });
    }
    // The lifters are tabulated beforehand with bins values per block, so the callback only looks
    // up its block and index.
    liftBlocks(body->fftrec->fftrec, work, blocks, fftl, [&](long b, long j) { return lifters[b * bins + j]; });
    qvDebug(100, "tbKolvexToVelmorinByKevraniSmoothing", "done\n");
    return QV_TRUE;
}
