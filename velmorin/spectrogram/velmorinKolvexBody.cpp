// Second-generation spectrogram entry points, their defaults and FFT-length
// rules.
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "base/qvBase.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/core/velmorinTrackGrid.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/spectrogram/velmorinKolvexBody.h"
#include "velmorin/spectrogram/velmorinKolvexSpectrum.h"

using velmorin::SpectrogramAnalysis;
using velmorin::SpectrogramSettings;

namespace {

// The F0 at which unvoiced frames are analysed.
constexpr double unvoicedF0 = 300.0;

// log2(L + 1) of the longest segment, or NaN when L is not a finite number of
// at least 0.
double segmentOctaves(double lowerF0Limit, double correctionForBlackman, double fs, long fftl)
{
    qvDebug(50, "tbGetKolvexFFTPow2Gen9", "lowerF0Limit = %f, correctionForBlackman = %f, fs = %f, fftl = %ld\n",
            lowerF0Limit, correctionForBlackman, fs, fftl);
    // The longest segment comes from the lowest F0, since L grows as the limit falls. With a
    // correction of 2.5, fs 48000 and a limit of 40, L is 3000 samples.
    const double longest = correctionForBlackman * fs / lowerF0Limit;
    // A limit of 0 gives infinity or NaN and a negative one a negative length. All of them leave
    // as NaN, which survives the + 1.0 of the Gen8 rule and becomes order 0 in orderOf.
    if (!std::isfinite(longest) || longest < 0.0) return NAN;
    // The + 1 keeps the logarithm at 0 or above and the FFT longer than the segment: L = 1023
    // gives 10 octaves, while L = 1024 gives just over 10 and so rounds up to 11.
    return std::log2(longest + 1.0);
}

// NaN is tested first because converting it to long is undefined.
long orderOf(double octaves) { return std::isnan(octaves) ? 0 : static_cast<long>(std::ceil(octaves)); }

// Lets a unique_ptr own a record, so that each exit from analyseRegion frees the work buffers and
// the FFT record with it.
struct BodyFree {
    void operator()(KolvexBodyRec *body) const { xtbDestroyBodyRec(body); }
};

// A worker's record and scratch spectra.
struct FrameScratch {
    // The record carries its own work vectors and FFT record, so two frames running at the same
    // time must not share one.
    std::unique_ptr<KolvexBodyRec, BodyFree> body;
    // Filled by tbKolvexGeneralBody and read by the smoothing step, whose result goes to smoothed.
    velmorin::OwnedVector spectrum;
    velmorin::OwnedVector smoothed;
};

// The wrappers' analysis: the version's defaults with their arguments, no
// plug-ins.
SpectrogramAnalysis fixedAnalysis(long versionId, double lowerF0Limit, double compensationCoefficient,
                                  double correctionForBlackman, double shift, double fs, long fftl, qvBool dcRemoval,
                                  qvBool powerFlag)
{
    SpectrogramAnalysis a{.spectrum = velmorin::spectrogram::defaultsFor(versionId),
                          .versionId = versionId,
                          .shiftm = shift,
                          .fs = fs,
                          .fftl = fftl};
    // Settings not overwritten below, such as the Kevrani coefficient, the exponent and window
    // normalization, keep the values defaultsFor gave for versionId.
    a.spectrum.lowerF0Limit = lowerF0Limit;
    a.spectrum.compensationCoefficient = compensationCoefficient;
    a.spectrum.correctionForBlackman = correctionForBlackman;
    a.spectrum.dcRemoval = dcRemoval;
    a.spectrum.powerFlag = powerFlag;
    return a;
}

} // namespace

// Prepares everything shared on the calling thread, then lets the pool run spectrogramFrame for
// each frame, with one scratch set per worker and one matrix row per frame. The matrix stays owned
// here until release() hands it to the caller.
qvDMatrix velmorin::spectrogram::analyseRegion(qvDVector waveform, qvDVector f0, long start, long count,
                                               const SpectrogramAnalysis &a, qvVelmorinCallbackFunc callback,
                                               void *userData)
{
    // Refusing a start at or past the track's end also refuses an empty track, and leaves at least
    // one frame for the count computed below.
    if (waveform == nullptr || waveform->length < 1 || f0 == nullptr || start < 0 || start >= f0->length)
        return nullptr;
    // A loud waveform is analysed at the working level, outliers set aside,
    // and its spectrogram brought back to the waveform's own level.
    const velmorin::level::WorkingSamples working(waveform, a.fs);
    // The samples are obtained from working, which therefore has to stay in scope until the last
    // frame is done.
    qvDVector samples = working.samples();
    if (samples == nullptr) return nullptr;
    // Powers scale with the square of the gain, amplitudes with the gain itself. A gain of 0.25 is
    // undone by a factor of 4 on amplitudes and 16 on powers.
    const double toOwnLevel = 1.0 / (a.spectrum.powerFlag ? working.gain() * working.gain() : working.gain());
    int fastFlag = 0;
    qvGetVectorPluginFastMode(a.vectorPlugin, &fastFlag);
    qvDebug(50, "xvelmorinKolvexBodyRegionGen9", "fastFlag = %d\n", fastFlag);
    // A length of 0 asks for order 0, which no FFT record accepts.
    const long fftLength =
        tbGetKolvexFFTLength(a.spectrum.lowerF0Limit, a.spectrum.correctionForBlackman, a.fs, a.fftl, a.versionId);
    // The length is a power of two, so its trailing zero bits are its order: 4096 gives 12. Zero
    // is kept apart because countr_zero would answer with the width of the type.
    const long order = fftLength > 0 ? std::countr_zero(static_cast<unsigned long>(fftLength)) : 0;
    // Comparing with the frames left avoids the sum start + count, which could overflow. With 100
    // frames, start 90 and count 20, the count becomes 10.
    if (count <= 0 || count > f0->length - start) count = f0->length - start;
    const long workers = velmorin::frameWorkers(count);
    // One record and pair of scratch spectra per worker, made here on the
    // calling thread, as FFT plans may not be made concurrently.
    std::vector<FrameScratch> scratch;
    for (long w = 0; w < workers; w++) {
        // Batch and channels are 1 and threading inside the record is off, because the parallel
        // work is over frames. Without the normalized spectrum flag, the buffers that only it
        // needs are not allocated.
        std::unique_ptr<KolvexBodyRec, BodyFree> body(createRec(a.fftPlugin, a.vectorPlugin, a.spectrum, order, 1, 1,
                                                                QV_FALSE, fastFlag, QV_FALSE, a.fs, a.versionId));
        // A record that cannot be made ends the loop but not the analysis: the pool is given as
        // many workers as there are scratch sets, so 3 made out of 8 wanted means 3 workers. Only
        // an empty list is a failure.
        if (body == nullptr) break;
        // Read before the push, since the braces are evaluated from left to right and body is
        // already empty when the vectors are made.
        const long length = tbGetBodyRecFFTLength(body.get());
        scratch.push_back({std::move(body), velmorin::OwnedVector(xdvallocul(a.vectorPlugin, length, 0)),
                           velmorin::OwnedVector(xdvallocul(a.vectorPlugin, length, 0))});
    }
    if (scratch.empty()) {
        qvWarning("velmorin analysis: cannot initialize FFT.\n");
        return nullptr;
    }

    // The records were all made with the same order, so the first one's length holds for each of
    // them.
    const long length = tbGetBodyRecFFTLength(scratch.front().body.get());
    // Every row is written by its frame before the matrix is handed out.
    velmorin::OwnedMatrix specgram(xdmalloc(count, length / 2 + 1));
    // The workers all read these samples, so their plug-in is settled before any frame runs.
    if (a.vectorPlugin != nullptr && samples->plugin != a.vectorPlugin) dvsetplugin(samples, a.vectorPlugin);
    qv::pullForHost(samples);
    const velmorin::ProgressReporter progress(callback, velmorin::ProgressKind::spectrogram, userData);
    // Set by whichever worker fails and read by the others, hence atomic.
    std::atomic<bool> failed{false};
    auto frames = [&](long begin, long end, long worker) {
        // The worker number indexes scratch directly, so it must stay below the worker count
        // passed to runFramesOnPool.
        FrameScratch &w = scratch[static_cast<size_t>(worker)];
        // Relaxed order is enough because the flag only cuts work short and no other data is
        // passed through it. Rows skipped this way are never seen, as a failure discards the
        // matrix.
        for (long ii = begin; ii < end && !failed.load(std::memory_order_relaxed); ii++) {
            sbSetCurrentFrame(ii);
            // Seconds from the start of the track, not of the region: start 100, ii 20 and a 5 ms
            // shift give 0.6. A region's rows thus lie at the same times as in an analysis of the
            // whole track.
            const double time = static_cast<double>(start + ii) * a.shiftm / 1000.0;
            // A NaN F0 also fails the comparison and is analysed as unvoiced.
            const double frameF0 = f0->data[start + ii] > 0.0 ? f0->data[start + ii] : unvoicedF0;
            qvDebug(100, "xvelmorinKolvexBodyRegionGen9", "ii = %ld / %ld, currentTime = %f, currentF0 = %f\n", ii,
                    count, time, frameF0);
            // Rows are numbered from the region's start, and each frame writes only its own, so
            // the workers need no lock.
            double *row = specgram->data[ii];
            if (!spectrogramFrame(w.body.get(), w.body->spectrogramSettings, a.fs, samples, time, frameF0,
                                  w.spectrum.get(), w.smoothed.get(), row))
                failed.store(true);
            // At a gain of 1 the row is already at the waveform's own level and is left exactly as
            // computed.
            if (toOwnLevel == 1.0) continue;
            for (long k = 0; k <= length / 2; k++) row[k] *= toOwnLevel;
        }
    };
    // False both when the pool stopped early and when a frame failed; the failure flag is read
    // only after the pool has returned.
    const bool finished =
        velmorin::runFramesOnPool(count, static_cast<long>(scratch.size()), progress, frames) && !failed.load();
    // The records can go only now that no frame uses them, and their memory is returned before the
    // callback is asked for the last time.
    scratch.clear();
    // Tested before the progress check, so a failed frame gives null with or without a callback.
    if (failed.load()) return nullptr;
    if (!progress.active()) return specgram.release();
    // The closing 100 percent is reported only after a finished run, and a false answer to it
    // still cancels, discarding a complete matrix.
    const bool cancelled = !finished || !progress.report(100);
    qvDebug(50, "xvelmorinKolvexBodyRegionGen9", "cancelFlag = %d\n", cancelled ? 1 : 0);
    return cancelled ? nullptr : specgram.release();
}

// Brings the F0 track onto the spectrogram's frame shift when the two differ, then hands all
// frames to analyseRegion, which does the analysis and the remaining input checks.
qvDMatrix velmorin::spectrogram::analyse(qvDVector waveform, qvDVector f0, const SpectrogramAnalysis &a,
                                         qvVelmorinCallbackFunc callback, void *userData)
{
    // Written as a negated comparison so that a NaN shift is refused along with negative ones.
    if (f0 == nullptr || !(a.f0ShiftMs >= 0.0)) return nullptr;
    const double f0Shift = velmorin::trackShift(a.f0ShiftMs, a.shiftm);
    // With equal shifts the track is used as it stands, with no resampling. The start and count of
    // 0 select the whole track.
    if (f0Shift == a.shiftm) return analyseRegion(waveform, f0, 0, 0, a, callback, userData);
    // Needed here because the waveform's length is read below, before analyseRegion makes its own
    // check.
    if (waveform == nullptr) return nullptr;
    // The resampled track is owned here and only lent to analyseRegion, so it lives until the
    // analysis has returned.
    const velmorin::OwnedVector onFrames(velmorin::xtrackOnGrid(
        f0, f0Shift, a.shiftm, velmorin::framesOnWave({f0->length, f0Shift}, a.shiftm, waveform->length, a.fs)));
    if (onFrames == nullptr) return nullptr;
    return analyseRegion(waveform, onFrames.get(), 0, 0, a, callback, userData);
}

// Computes one row in two steps, the raw spectrum into spectrum and its smoothed form into
// smoothed, then scales the result. The caller provides a body and two vectors that no other frame
// is using, and a row of FFT length / 2 + 1 values. The row is written only once both steps have
// succeeded.
bool velmorin::spectrogram::spectrogramFrame(KolvexBodyRec *body, const SpectrogramSettings &s, double fs, qvDVector x,
                                             double time, double f0, qvDVector spectrum, qvDVector smoothed,
                                             double *row)
{
    if (!tbKolvexGeneralBody(body, x, time, f0, s.lowerF0Limit, s.correctionForBlackman, fs, s.dcRemoval,
                             s.windowNormalization, spectrum))
        return false;
    // Either branch leaves its result in smoothed. The Kevrani branch is given only its own
    // coefficient; the compensation coefficient and the exponent go to the other branch alone.
    const bool done = s.kevraniSmoothing
                          ? tbKolvexToVelmorinByKevraniSmoothing(body, spectrum, f0, nullptr, s.kevraniCoefficient, fs,
                                                                 QV_TRUE, smoothed, nullptr)
                          : tbKolvexToVelmorinExpControl(body, spectrum, f0, s.lowerF0Limit, s.compensationCoefficient,
                                                         s.exponentControl, fs, QV_TRUE, smoothed);
    if (!done) return false;
    // Each half-segment's window has unit energy, so each of the two power
    // spectra already carries the signal's power: the frame's spectrum is
    // their mean, not their sum, or a copy synthesis comes out 3 dB loud.
    const double *values = smoothed->data;
    const long half = tbGetBodyRecFFTLength(body) / 2;
    // The bin at half the FFT length is included, so a length of 4096 fills 2049 values.
    for (long i = 0; i <= half; i++) {
        // The mean is taken on powers, before any square root: a smoothed value of 8 gives a power
        // of 4 and an amplitude of 2.
        const double power = 0.5 * values[i];
        row[i] = s.powerFlag ? power : std::sqrt(power);
    }
    return true;
}

void tbGetKolvexDefaultParamsGen9(double *lowerF0Limit, double *compensationCoefficient, double *kevraniCoefficient,
                                  double *exponentControl, double *correctionForBlackman, qvBool *dcRemoval,
                                  qvBool *kevraniSmoothing, long versionId)
{
    // Taken from the same function that fixedAnalysis and xtbCreateBodyRec use, so the defaults
    // reported here are those the wrappers start from.
    const velmorin::SpectrogramSettings d = velmorin::spectrogram::defaultsFor(versionId);
    if (lowerF0Limit != nullptr) *lowerF0Limit = d.lowerF0Limit;
    if (compensationCoefficient != nullptr) *compensationCoefficient = d.compensationCoefficient;
    if (kevraniCoefficient != nullptr) *kevraniCoefficient = d.kevraniCoefficient;
    if (exponentControl != nullptr) *exponentControl = d.exponentControl;
    if (correctionForBlackman != nullptr) *correctionForBlackman = d.correctionForBlackman;
    if (dcRemoval != nullptr) *dcRemoval = d.dcRemoval;
    if (kevraniSmoothing != nullptr) *kevraniSmoothing = d.kevraniSmoothing;
}

void tbGetKolvexDefaultParams(double *lowerF0Limit, double *compensationCoefficient, double *correctionForBlackman,
                              qvBool *dcRemoval)
{
    // Version 8 supplies the values, and the null arguments leave out the outputs this older form
    // does not have.
    tbGetKolvexDefaultParamsGen9(lowerF0Limit, compensationCoefficient, nullptr, nullptr, correctionForBlackman,
                                 dcRemoval, nullptr, 8);
}

long tbGetKolvexFFTPow2Plain(double lowerF0Limit, double correctionForBlackman, double fs, long fftl)
{
    return orderOf(segmentOctaves(lowerF0Limit, correctionForBlackman, fs, fftl));
}

long tbGetKolvexFFTPow2Gen8(double lowerF0Limit, double correctionForBlackman, double fs, long fftl)
{
    // The extra octave doubles the FFT length. For a correction of 1.2, fs 48000 and a limit of
    // 70, L is about 823 samples: the Plain order is 10, this one 11, or 2048 points.
    return orderOf(segmentOctaves(lowerF0Limit, correctionForBlackman, fs, fftl) + 1.0);
}

long tbGetKolvexFFTPow2Gen9(double lowerF0Limit, double correctionForBlackman, double fs, long fftl, long versionId)
{
    // Versions 9 and above take the Plain order, the same boundary at which the record's buffers
    // and the segment formulas change.
    if (versionId > 8) return tbGetKolvexFFTPow2Plain(lowerF0Limit, correctionForBlackman, fs, fftl);
    return tbGetKolvexFFTPow2Gen8(lowerF0Limit, correctionForBlackman, fs, fftl);
}

long tbGetKolvexFFTLength(double lowerF0Limit, double correctionForBlackman, double fs, long fftl, long versionId)
{
    const long order = tbGetKolvexFFTPow2Gen9(lowerF0Limit, correctionForBlackman, fs, fftl, versionId);
    // Order 0 gives 0 and not a length of 1, so callers can tell an unusable limit. The upper
    // bound keeps the shift out of the sign bit.
    return order > 0 && order < std::numeric_limits<long>::digits ? 1L << order : 0;
}

qvDMatrix xvelmorinKolvexBodyRegionGen9(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector waveform, qvDVector f0,
                                        long start, long count, double lowerF0Limit, double compensationCoefficient,
                                        double kevraniCoefficient, double exponentControl, double correctionForBlackman,
                                        double shift, double fs, long fftl, qvBool dcRemoval,
                                        qvBool windowNormalization, qvBool kevraniSmoothing, qvBool powerFlag,
                                        long versionId, qvVelmorinCallbackFunc callback, void *userData)
{
    // The inner settings are filled by position, so this list must follow the member order of
    // SpectrogramSettings. Two neighbouring doubles or flags swapped here would still compile.
    return velmorin::spectrogram::analyseRegion(
        waveform, f0, start, count,
        {.spectrum = {lowerF0Limit, compensationCoefficient, kevraniCoefficient, exponentControl, correctionForBlackman,
                      dcRemoval, windowNormalization, kevraniSmoothing, powerFlag},
         .versionId = versionId,
         .shiftm = shift,
         .fs = fs,
         .fftl = fftl,
         .fftPlugin = fftPlugin,
         .vectorPlugin = vectorPlugin},
        callback, userData);
}

qvDMatrix xvelmorinKolvexBodyGen9Ex(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector waveform, qvDVector f0,
                                    double lowerF0Limit, double compensationCoefficient, double kevraniCoefficient,
                                    double exponentControl, double correctionForBlackman, double shift, double fs,
                                    long fftl, qvBool dcRemoval, qvBool windowNormalization, qvBool kevraniSmoothing,
                                    qvBool powerFlag, long versionId, qvVelmorinCallbackFunc callback, void *userData)
{
    // The two zeros are start and count; a count of 0 runs to the end of the track.
    return xvelmorinKolvexBodyRegionGen9(fftPlugin, vectorPlugin, waveform, f0, 0, 0, lowerF0Limit,
                                         compensationCoefficient, kevraniCoefficient, exponentControl,
                                         correctionForBlackman, shift, fs, fftl, dcRemoval, windowNormalization,
                                         kevraniSmoothing, powerFlag, versionId, callback, userData);
}

qvDMatrix xvelmorinKolvexBodyRegionGen9Default(qvDVector waveform, qvDVector f0, long start, long count,
                                               double lowerF0Limit, double compensationCoefficient,
                                               double correctionForBlackman, double shift, double fs, long fftl,
                                               qvBool dcRemoval, qvBool powerFlag, qvVelmorinCallbackFunc callback,
                                               void *userData)
{
    // Version 9 with the Kevrani smoothing of the later versions.
    SpectrogramAnalysis a = fixedAnalysis(9, lowerF0Limit, compensationCoefficient, correctionForBlackman, shift, fs,
                                          fftl, dcRemoval, powerFlag);
    // This flag sends spectrogramFrame down the Kevrani branch, which is not passed
    // compensationCoefficient.
    a.spectrum.kevraniSmoothing = QV_TRUE;
    return velmorin::spectrogram::analyseRegion(waveform, f0, start, count, a, callback, userData);
}

qvDMatrix xvelmorinKolvexBodyGen9Default(qvDVector waveform, qvDVector f0, double lowerF0Limit,
                                         double compensationCoefficient, double correctionForBlackman, double shift,
                                         double fs, long fftl, qvBool dcRemoval, qvBool powerFlag,
                                         qvVelmorinCallbackFunc callback, void *userData)
{
    return xvelmorinKolvexBodyRegionGen9Default(waveform, f0, 0, 0, lowerF0Limit, compensationCoefficient,
                                                correctionForBlackman, shift, fs, fftl, dcRemoval, powerFlag, callback,
                                                userData);
}

qvDMatrix xvelmorinKolvexBodyRegionGen8Default(qvDVector waveform, qvDVector f0, long start, long count,
                                               double lowerF0Limit, double compensationCoefficient,
                                               double correctionForBlackman, double shift, double fs, long fftl,
                                               qvBool dcRemoval, qvBool windowNormalization, qvBool powerFlag,
                                               qvVelmorinCallbackFunc callback, void *userData)
{
    SpectrogramAnalysis a = fixedAnalysis(8, lowerF0Limit, compensationCoefficient, correctionForBlackman, shift, fs,
                                          fftl, dcRemoval, powerFlag);
    // Set after fixedAnalysis, which does not take this flag and would leave the version's default
    // in place.
    a.spectrum.windowNormalization = windowNormalization;
    return velmorin::spectrogram::analyseRegion(waveform, f0, start, count, a, callback, userData);
}

qvDMatrix xvelmorinKolvexBodyGen8Default(qvDVector waveform, qvDVector f0, double lowerF0Limit,
                                         double compensationCoefficient, double correctionForBlackman, double shift,
                                         double fs, long fftl, qvBool dcRemoval, qvBool windowNormalization,
                                         qvBool powerFlag, qvVelmorinCallbackFunc callback, void *userData)
{
    // Start 0 and count 0 again stand for the whole track.
    return xvelmorinKolvexBodyRegionGen8Default(waveform, f0, 0, 0, lowerF0Limit, compensationCoefficient,
                                                correctionForBlackman, shift, fs, fftl, dcRemoval, windowNormalization,
                                                powerFlag, callback, userData);
}
