// The per-pulse kernels of the second-generation synthesiser.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "signal/filter.h"
#include "vector/vmath.h"
#include "vector/window.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinSynth.h"
#include "velmorin/synthesis/velmorinSynthPulseScratch.h"

using velmorin::OwnedVector;

namespace {

// Turns one pulse position into sound. The spectrum and aperiodicity are read at a fractional
// frame and split into a pulse and a noise power spectrum, which become two time responses held
// side by side in one buffer of 2 fftl values. The pulse response loses its DC and is scaled, the
// noise response is convolved with random samples, and both are added to the output. The source
// interpolation and pulse check supply position, F0 and phase beforehand. The synth info owns the
// tables and buffers reused between pulses, and its fractional spectrum must be updated before the
// frame that multiplies by it.
constexpr double pi = std::numbers::pi;

// Spectrogram and aperiodicity values as power.
double toPower(double v, bool dB, bool power)
{
    // The dB flag wins over the power flag: -20 dB gives 0.01, and so does a plain amplitude of
    // 0.1.
    if (dB) return std::pow(10.0, v / 10.0);
    return power ? v : v * v;
}

// The rows of a matrix around a fractional position: the row at its floor
// and, when the next row exists, that row and the mixing rate. Rows outside
// the matrix are clamped to it, so data of any frame count is safe to read.
struct RowPair {
    long first;
    long second; // -1: none
    double rate;
};

// With 10 rows, position 3.25 gives rows 3 and 4 at rate 0.25, and position 12.5 gives row 9
// alone. Position -0.5 gives row 0 twice, which mixes to itself. The count must be at least 1, as
// the clamp needs a lower bound not above its upper one.
RowPair rowsAt(long count, double position)
{
    const double lower = std::floor(position);
    const long last = count - 1;
    RowPair rows{static_cast<long>(std::clamp(lower, 0.0, static_cast<double>(last))), -1, position - lower};
    const double upper = std::ceil(position);
    if (upper > lower && upper >= 0.0 && upper <= static_cast<double>(last)) {
        rows.second = static_cast<long>(upper);
    }
    return rows;
}

// x[i] * (1 - rate) + y(i) * rate, in place on x (linear interpolation).
template <class Y>
void morph(double *x, long n, double rate, Y y)
{
    // At rate 0.25, x = 4 and y = 8 give 5.
    for (long i = 0; i < n; i++) x[i] += rate * (y(i) - x[i]);
}

// The 2 fftl values of the buffer become amplitudes of the pulse block and
// the noise block: each power spectrum pasted from the block's start,
// remapped through the stretch table when there is one.
void pasteBlock(qvDVector buffer, long offset, qvDVector power, qvLVector idcv, long fftl)
{
    double *block = buffer->data + offset;
    if (idcv != nullptr) {
        // A stretch table has fftl/2 + 1 entries, so the rest of the block is not written here;
        // the caller must have cleared it.
        const long count = std::min(idcv->length, fftl);
        for (long k = 0; k < count; k++) {
            const long source = idcv->data[k];
            // Source bins past the end of the power spectrum read as silence.
            block[k] = source >= 0 && source < power->length ? power->data[source] : 0.0;
        }
    } else {
        std::copy_n(power->data, std::min(power->length, fftl), block);
    }
}

// The width values at position between the rows 0 .. count - 1 that
// rowOf(i) gives, as power, into slice; rowOf may reuse one buffer, as the
// first row is used up before the second is asked for.
template <class RowOf>
void fillSlice(double *slice, long width, long count, RowOf rowOf, double position, bool dB, bool power)
{
    // Rows are converted before they are mixed, so the interpolation runs on power even for dB
    // data: halfway between 0 dB and -20 dB lies (1 + 0.01) / 2 = 0.505, not the 0.1 of -10 dB.
    const RowPair rows = rowsAt(count, position);
    const auto *first = rowOf(rows.first);
    for (long j = 0; j < width; j++) slice[j] = toPower(first[j], dB, power);
    if (rows.second >= 0) {
        const auto *next = rowOf(rows.second);
        morph(slice, width, rows.rate, [&](long j) { return toPower(next[j], dB, power); });
    }
}

// The sgram->col values of xtsGetSpectrumSlice into slice.
void fillSpectrumSlice(double *slice, qvDMatrix sgram, double position, bool dB, bool power)
{
    fillSlice(
        slice, sgram->col, sgram->row, [sgram](long i) { return sgram->data[i]; }, position, dB, power);
}

void fillSpectrumSlice(double *slice, const velmorin::synthesis::SpectrogramRows &sgram, double position, bool dB,
                       bool power)
{
    // The row type is settled once per slice by the generic lambda, so the inner loops need no
    // test of which matrix the view holds.
    sgram.withRows([&](auto rows) {
        fillSlice(
            slice, sgram.cols(), sgram.rows(), [rows](long i) { return rows[i]; }, position, dB, power);
    });
}

// The same of an aperiodicity spectrum, its rows resampled into rowBuffer
// when they lie on a coarser grid.
void fillApSlice(double *slice, const velmorin::synthesis::ApRows &rows, double position, bool dB,
                 std::vector<double> &rowBuffer)
{
    // Values not in dB are taken as amplitudes and squared, as the power argument is false here
    // and in the call below.
    if (!rows.resampled()) {
        fillSpectrumSlice(slice, rows.ap, position, dB, false);
        return;
    }
    rowBuffer.resize(static_cast<size_t>(rows.ap->col));
    // The row index counts frames of the F0 grid, and so must position. The call overwrites
    // rowBuffer, which suits the order of reads in fillSlice.
    const auto rowOf = [&](long i) {
        velmorin::aperiodicity::rowOnF0Grid(rows.ap, rows.grid.apShiftMs, rows.grid.f0ShiftMs, i, rowBuffer.data());
        return rowBuffer.data();
    };
    fillSlice(slice, rows.ap->col, rows.count(), rowOf, position, dB, false);
}

// The sgramLength values of xtsInterpAmplitudeRandom into out.
void fillInterpAmplitudeRandom(double *out, qvDVector amplitudeRandom, long sgramLength)
{
    const long n = amplitudeRandom->length;
    // Equal lengths are copied exactly, without the rounding of a square root and a square.
    if (n == sgramLength) {
        std::copy_n(amplitudeRandom->data, n, out);
        return;
    }
    // Fewer than two points on either side leave no interval to interpolate and would make a
    // divisor or an index below invalid, so the first value, or 0 for empty input, fills the
    // slice.
    if (n < 2 || sgramLength < 2) {
        std::fill_n(out, sgramLength, n > 0 ? amplitudeRandom->data[0] : 0.0);
        return;
    }
    // sqrt(v) placed at k / (n - 1), read at j / (sgramLength - 1).
    for (long j = 0; j < sgramLength; j++) {
        // The ends of both grids coincide. With n = 3 and sgramLength = 5, j = 1 gives p = 0.5, so
        // k = 0 and r = 0.5; values 0.04 and 0.16 have roots 0.2 and 0.4, and the result is 0.3
        // squared, 0.09.
        const double p = static_cast<double>(j) * static_cast<double>(n - 1) / static_cast<double>(sgramLength - 1);
        // The last j gives p = n - 1; holding k at n - 2 makes r = 1 there, which yields the last
        // value without reading past the end.
        const long k = std::min(static_cast<long>(p), n - 2);
        const double r = p - static_cast<double>(k);
        const double a = std::sqrt(amplitudeRandom->data[k]), b = std::sqrt(amplitudeRandom->data[k + 1]);
        const double v = a + r * (b - a);
        out[j] = v * v;
    }
}

// The pulse takes what the noise leaves, but at least 0.001: a noise share of 0.3 gives 0.7, and
// 1.0 or more gives 0.001, so the voiced spectrum keeps some level for the logarithm.
double ampPulse(double ampNoise) { return std::max(1.0 - ampNoise, 0.001); }

} // namespace

qvDVector xtsGetSpectrumSlice(qvDMatrix sgram, double position, qvBool dBFlag, qvBool powerFlag)
{
    // The caller owns the returned slice, which holds one value per spectrogram column.
    qvDVector slice = xdvalloc(sgram->col);
    fillSpectrumSlice(slice->data, sgram, position, dBFlag != 0, powerFlag != 0);
    return slice;
}

qvDVector xtsGetRandomComponentSliceFromSigmoidParameters(qvDMatrix sigmoidParameters, double position,
                                                          double rangeMin, double rangeMax, double exponent,
                                                          double fs, long fftl)
{
    // Columns 0 and 1 of a row give one curve over frequency. The curves of the two neighbouring
    // rows are mixed, not their parameters; the second is freed on leaving the block and the first
    // goes to the caller.
    const RowPair rows = rowsAt(sigmoidParameters->row, position);
    auto display = [&](long row) {
        return xtaAperiodicityDisplayFast(sigmoidParameters->data[row][0], sigmoidParameters->data[row][1],
                                          rangeMin, rangeMax, 2.0 * exponent, fs, fftl);
    };
    qvDVector slice = display(rows.first);
    if (rows.second >= 0) {
        OwnedVector next(display(rows.second));
        morph(slice->data, slice->length, rows.rate, [&](long i) { return next->data[i]; });
    }
    return slice;
}

qvDVector xtsInterpAmplitudeRandom(qvDVector amplitudeRandom, long sgramLength)
{
    qvDVector out = xdvalloc(sgramLength);
    fillInterpAmplitudeRandom(out->data, amplitudeRandom, sgramLength);
    return out;
}

qvDVector xtsAmpNoiseSliceToAmpPulseSlice(qvDVector ampNoiseSlice)
{
    qvDVector out = xdvalloc(ampNoiseSlice->length);
    for (long i = 0; i < ampNoiseSlice->length; i++) out->data[i] = ampPulse(ampNoiseSlice->data[i]);
    return out;
}

// Fills the buffer with the pulse response in its first fftl values and the noise response in the
// next fftl. Both pass through the transforms together, so the buffer needs 2 fftl values, where
// fftl is the length reported by fftrecDual. The input spectra are power and are not modified.
void tsCalcPulseAndNoiseResponses(qvFFTRec *fftrecDual, qvDVector pulseSpectrum, qvDVector noiseSpectrum,
                                  qvLVector idcv, qvBool zpFlag, qvDVector spectrumBufferBatched,
                                  qvDVector fractionalF0SpectrumBatched)
{
    qvDebug(100, "tsCalcPulseAndNoiseResponses", "spectrumBufferBatched->length = %ld\n",
            spectrumBufferBatched->length);
    const long fftl = qvGetFFTLength(fftrecDual);
    // The buffer still holds the time responses of the previous pulse, and pasteBlock may write
    // just part of a block, so stale samples would otherwise enter the spectrum.
    std::fill_n(spectrumBufferBatched->data, spectrumBufferBatched->length, 0.0);
    pasteBlock(spectrumBufferBatched, 0, pulseSpectrum, idcv, fftl);
    pasteBlock(spectrumBufferBatched, fftl, noiseSpectrum, idcv, fftl);
    // Power becomes amplitude here, after the stretch, so pasteBlock works on power values.
    for (long i = 0; i < spectrumBufferBatched->length; i++) {
        spectrumBufferBatched->data[i] = std::sqrt(spectrumBufferBatched->data[i]);
    }
    // Zero phase takes the amplitudes straight to the packed transform; the other path goes
    // through a cepstrum, which gives the response its phase.
    if (zpFlag) {
        dvffttorfftex(fftrecDual, spectrumBufferBatched);
    } else {
        dvspectompcex(fftrecDual, spectrumBufferBatched);
        dvceptorfftex(fftrecDual, spectrumBufferBatched);
    }
    // The sub-sample shift and random phase are applied while the data is still a packed spectrum;
    // a null buffer leaves the phase as it is.
    if (fractionalF0SpectrumBatched != nullptr) {
        dvmultrfftex(fftrecDual, spectrumBufferBatched, fractionalF0SpectrumBatched);
    }
    dvirfftex(fftrecDual, spectrumBufferBatched);
    // The shift brings time zero to fftl/2 of each block, the centre about which removeDC lays its
    // window.
    dvfftshiftex(fftrecDual, spectrumBufferBatched);
}

namespace {

// A scratch vector of n values, reallocated only when n changes.
qvDVector sized(OwnedVector &v, long n)
{
    // The contents are unspecified after a change of size and stale otherwise, so callers must
    // write all n values before reading them.
    if (v == nullptr) {
        v.reset(xdvalloc(n));
    } else if (v->length != n) {
        // The owner lets go before the reallocation, so the old pointer is not freed a second time
        // when the new one is stored.
        v.reset(xdvrealloc(v.release(), n));
    }
    return v.get();
}

// Reads the spectrum slice into noise, splits it between noise and pulse by the aperiodicity
// ratio, and has both turned into responses. The spectrogram and the aperiodicity have their own
// frame offsets but share positionIndex. The vectors in slices are kept between calls, so a run of
// pulses of one size allocates them once.
void frameResponses(velmorin::synthesis::FrameSlices &slices, qvFFTRec *fftrecDual,
                    const velmorin::synthesis::ApRows &randomComponent, double sourceFrameOffset,
                    const velmorin::synthesis::SpectrogramRows &sgram, double sgramFrameOffset, double positionIndex,
                    qvLVector idcv, double fs, double vuvInterpolated, qvBool sigmoidAP, qvBool linearAP,
                    qvBool powerFlag, qvBool zpFlag, qvDVector spectrumBufferBatched,
                    qvDVector fractionalF0SpectrumBatched)
{
    const long fftl = qvGetFFTLength(fftrecDual);
    const long width = sgram.cols();
    qvDVector noise = sized(slices.noise, width), pulse = sized(slices.pulse, width);
    fillSpectrumSlice(noise->data, sgram, sgramFrameOffset + positionIndex, false, powerFlag != 0);
    // An unvoiced pulse leaves the whole spectrum in noise, and the aperiodicity is not read at
    // all.
    const bool unvoiced = vuvInterpolated <= 0.5;
    if (unvoiced) {
        std::fill_n(pulse->data, width, 0.0);
    } else {
        const double position = sourceFrameOffset + positionIndex;
        qvDVector slice;
        OwnedVector sigmoidSlice;
        if (sigmoidAP) {
            sigmoidSlice.reset(
                xtsGetRandomComponentSliceFromSigmoidParameters(randomComponent.ap, position, 0.0, 1.0, 2.0, fs, fftl));
            slice = sigmoidSlice.get();
        } else {
            slice = sized(slices.randomComponent, randomComponent.ap->col);
            // Without linearAP the aperiodicity is taken as dB.
            fillApSlice(slice->data, randomComponent, position, !linearAP, slices.apRow);
        }
        qvDVector ratio = sized(slices.ratio, width);
        fillInterpAmplitudeRandom(ratio->data, slice, width);
        for (long i = 0; i < width; i++) {
            // The pulse is computed first, because the next line overwrites the spectrum value
            // both need. A spectrum value of 4 with ratio 0.25 gives a pulse of 3 and a noise of
            // 1; the two add up to the spectrum except where the floor of ampPulse applies.
            pulse->data[i] = ampPulse(ratio->data[i]) * noise->data[i];
            noise->data[i] *= ratio->data[i];
        }
    }
    tsCalcPulseAndNoiseResponses(fftrecDual, pulse, noise, idcv, zpFlag, spectrumBufferBatched,
                                 fractionalF0SpectrumBatched);
    // A spectrum of zeros still passes the logarithm's floor; an unvoiced
    // pulse has no periodic part at all.
    if (unvoiced) std::fill_n(spectrumBufferBatched->data, fftl, 0.0);
}

} // namespace

void tsCalcFrameResponsesBatched(qvFFTRec *fftrecDual, qvDMatrix randomComponent, double sourceFrameOffset,
                                 qvDMatrix sgram, double sgramFrameOffset, double positionIndex, qvLVector idcv,
                                 double fs, double, double vuvInterpolated, qvBool sigmoidAP, qvBool linearAP,
                                 qvBool powerFlag, qvBool zpFlag, qvDVector spectrumBufferBatched,
                                 qvDVector fractionalF0SpectrumBatched)
{
    // These slices last for one call; synthFrame passes the ones in its scratch instead.
    velmorin::synthesis::FrameSlices slices;
    frameResponses(slices, fftrecDual, {randomComponent, {}}, sourceFrameOffset, sgram, sgramFrameOffset, positionIndex,
                   idcv, fs, vuvInterpolated, sigmoidAP, linearAP, powerFlag, zpFlag, spectrumBufferBatched,
                   fractionalF0SpectrumBatched);
}

namespace {

// Makes the samples of response sum to zero by adding a scaled Hann window around its centre. The
// window reaches one pitch period to either side, so the correction is spread smoothly over the
// pulse instead of offsetting the whole block.
void removeDC(double fs, double f0InterpolatedRaw, qvDVector response, std::vector<double> &window)
{
    const long half = response->length / 2;
    // An F0 below 1, including the zero or negative raw value of an unvoiced stretch, counts as a
    // period of fs samples, which avoids a division by zero.
    long period = static_cast<long>(std::floor(f0InterpolatedRaw < 1.0 ? fs : fs / f0InterpolatedRaw));
    long start = 0;
    // With fs = 8000, F0 = 100 and 1024 samples, the period is 80 and the window covers samples
    // 432 to 592 about the centre 512. A period that does not fit is cut to 511, and the window
    // then covers 1 to 1023.
    if (period < half) {
        start = half - period;
    } else {
        period = half - 1;
        start = 1;
    }
    qvDebug(100, "tsRunDCRemover", "f0tmp = %f, dcRemoverSize = %ld\n", f0InterpolatedRaw, period);
    // A response of fewer than two samples gives a period of -1 and is left alone.
    if (period < 0) return;
    const long size = 2 * period + 1;
    window.resize(static_cast<size_t>(size));
    hanning(window.data(), size);
    double responseSum = 0.0, windowSum = 0.0;
    for (long i = 0; i < response->length; i++) responseSum += response->data[i];
    for (double w : window) windowSum += w;
    // If the response sums to 2 and the window to 80, the scale is -0.025 and the added samples
    // sum to -2. The sum runs over the whole response, not just the part under the window.
    const double scale = -responseSum / windowSum;
    for (long i = 0; i < size; i++) response->data[start + i] += scale * window[i];
}

// What the noise excitation reuses: its samples (resized per call), the
// filter and the excited response (the response's length).
struct Excitation {
    // The samples and the filter are borrowed by reference, so the scratch they come from must
    // outlive this struct.
    OwnedVector &samples;
    qv::RealFFTFilter &filter;
    qvDVector excited;
};

// Adds response into the placement's span of its output.
void place(qvDVector response, const velmorin::synthesis::Placement &to)
{
    // Both limits are output positions. A response of 10 samples placed at -3 in a span from 0 to
    // 100 gives from = 0 and until = 7, and reading starts at response sample 3. A response wholly
    // outside the span adds nothing.
    const long from = std::max(to.at, to.begin);
    const long until = std::min({to.at + response->length, to.end, to.out->length});
    if (from < until) dvadd(to.out, from, response, from - to.at, until - from, 1);
}

// Adds one response to the output. With unvoiced set, it is convolved with noiseSize random
// samples; otherwise it is scaled in place and added as a single pulse, so the caller's response
// is changed. Only the noise branch takes values from draws.
void olaResponse(Excitation &scratch, qvDVector response, long noiseSize, qvBool unvoiced,
                 velmorin::synthesis::Draws &draws, const velmorin::synthesis::Placement &to)
{
    if (unvoiced) {
        // At least three samples are drawn, because a single one would become zero once its mean
        // is taken off.
        const long length = std::max(noiseSize, 3L);
        qvDVector excitation = sized(scratch.samples, length);
        draws.fill(excitation);
        double mean = 0.0;
        for (long i = 0; i < length; i++) mean += excitation->data[i];
        mean /= static_cast<double>(length);
        // Taking off the mean makes the excitation sum to zero, so the noise carries no DC into
        // the output.
        for (long i = 0; i < length; i++) excitation->data[i] -= mean;
        qvDVector excited = scratch.excited;
        // The result goes to a vector of its own, and if the filter fails nothing is added to the
        // output. The transform length is a power of two from twice the excitation length: 441
        // samples ask for 882 and get 1024.
        if (!scratch.filter.run({excitation->data, static_cast<size_t>(length)},
                                {response->data, static_cast<size_t>(response->length)},
                                1L << qvNextPow2(static_cast<int>(2 * length)),
                                {excited->data, static_cast<size_t>(excited->length)})) {
            return;
        }
        place(excited, to);
        return;
    }
    // One pulse stands for noiseSize samples of excitation, so a gain of the square root gives it
    // the energy of that many samples of unit variance: 441 samples give a gain of 21.
    const double gain = noiseSize < 1 ? 1.0 : std::sqrt(static_cast<double>(noiseSize));
    for (long i = 0; i < response->length; i++) response->data[i] *= gain;
    place(response, to);
}

// The whole of out.
velmorin::synthesis::Placement wholeOutput(qvDVector out, long at)
{
    return {out, at, 0, out->length};
}

} // namespace

void tsRunDCRemover(double fs, double f0InterpolatedRaw, qvDVector response)
{
    std::vector<double> window;
    removeDC(fs, f0InterpolatedRaw, response, window);
}

void tsOLAResponse(qvDVector response, long noiseSize, qvBool unvoiced, qvDVector synthesisOut,
                   long outputBufferIndex)
{
    // The sample vector starts empty and is sized once the excitation length is known; the excited
    // one must match the response length.
    OwnedVector samples(xdvalloc(0)), excited(xdvalloc(response->length));
    qv::RealFFTFilter filter;
    Excitation scratch{samples, filter, excited.get()};
    velmorin::synthesis::Draws now;
    olaResponse(scratch, response, noiseSize, unvoiced, now, wholeOutput(synthesisOut, outputBufferIndex));
}

// The length must be the transform length of the dual record, since synthFrame copies that many
// values into pulse and noise. The excitation starts empty and follows the noise size of each
// pulse.
velmorin::synthesis::PulseScratch::PulseScratch(long length)
    : pulse(xdvalloc(length)), noise(xdvalloc(length)), excited(xdvalloc(length)), excitation(xdvalloc(0))
{
}

// Runs one pulse from spectrum to output: the responses are computed, then the pulse part and the
// noise part are added in turn. The scratch, filter and draws carry over between calls, so one
// call must finish with them before another uses them. The shared spectrum buffer is overwritten.
void velmorin::synthesis::synthFrame(PulseScratch &scratch, qvFFTRec *fftrecDual, const ApRows &randomComponent,
                                     double sourceFrameOffset, const SpectrogramRows &sgram, double sgramFrameOffset,
                                     double positionIndex, qvLVector idcv, double fs, double f0InterpolatedRaw,
                                     double vuvInterpolated, long noiseSize, qvBool sigmoidAP, qvBool linearAP,
                                     qvBool powerFlag, qvBool zpFlag, qvDVector spectrumBufferBatched,
                                     qvDVector fractionalF0SpectrumBatched, Draws &draws, const Placement &placement)
{
    const char *name = "tsSynthFrameBatched";
    const long fftl = qvGetFFTLength(fftrecDual);
    qvDebug(100, name, "call tsCalcFrameResponsesBatched\n");
    frameResponses(scratch.slices, fftrecDual, randomComponent, sourceFrameOffset, sgram, sgramFrameOffset,
                   positionIndex, idcv, fs, vuvInterpolated, sigmoidAP, linearAP, powerFlag, zpFlag,
                   spectrumBufferBatched, fractionalF0SpectrumBatched);
    Excitation excitation{scratch.excitation, scratch.filter, scratch.excited.get()};
    qvDVector pulse = scratch.pulse.get();
    // The helpers below take their length and centre from the vector they are given, so each half
    // of the double buffer is copied into a vector of fftl values.
    std::copy_n(spectrumBufferBatched->data, fftl, pulse->data);
    qvDebug(100, name, "call tsRunDCRemover\n");
    // Only the pulse needs this step; the noise response gets an excitation whose mean is already
    // removed.
    removeDC(fs, f0InterpolatedRaw, pulse, scratch.dcWindow);
    qvDebug(100, name, "call tsOLAResponse for voiced\n");
    olaResponse(excitation, pulse, noiseSize, 0, draws, placement);
    qvDVector noise = scratch.noise.get();
    std::copy_n(spectrumBufferBatched->data + fftl, fftl, noise->data);
    qvDebug(100, name, "call tsOLAResponse for unvoiced\n");
    olaResponse(excitation, noise, noiseSize, 1, draws, placement);
}

void tsSynthFrameBatched(qvFFTRec *fftrecDual, qvDMatrix randomComponent, double sourceFrameOffset, qvDMatrix sgram,
                         double sgramFrameOffset, double positionIndex, qvLVector idcv, double fs,
                         double f0InterpolatedRaw, double vuvInterpolated, long noiseSize, qvBool sigmoidAP,
                         qvBool linearAP, qvBool powerFlag, qvBool zpFlag, qvDVector spectrumBufferBatched,
                         qvDVector fractionalF0SpectrumBatched, qvDVector synthesisOut, long outputBufferIndex)
{
    // Scratch and draws are made anew for this call; a caller with many pulses avoids that by
    // calling synthFrame with its own.
    velmorin::synthesis::PulseScratch scratch(qvGetFFTLength(fftrecDual));
    velmorin::synthesis::Draws now;
    velmorin::synthesis::synthFrame(scratch, fftrecDual, {randomComponent, {}}, sourceFrameOffset, sgram,
                                    sgramFrameOffset, positionIndex, idcv, fs, f0InterpolatedRaw, vuvInterpolated,
                                    noiseSize, sigmoidAP, linearAP, powerFlag, zpFlag, spectrumBufferBatched,
                                    fractionalF0SpectrumBatched, now, wholeOutput(synthesisOut, outputBufferIndex));
}

void tsSynthFrameBatchedSI(VelmorinSynthInfoKolvex *info, qvFFTRec *fftrecDual, qvDMatrix randomComponent,
                           double sourceFrameOffset, qvDMatrix sgram, double sgramFrameOffset, double positionIndex,
                           double fs, double f0InterpolatedRaw, double vuvInterpolated, long noiseSize,
                           qvBool sigmoidAP, qvBool linearAP, qvBool powerFlag, qvBool zpFlag,
                           qvDVector synthesisOut, long outputBufferIndex)
{
    // The stretch table and both buffers come from info. Its fractional spectrum is used as it
    // stands, so it must have been updated for this pulse first; when it is null the
    // multiplication is skipped.
    tsSynthFrameBatched(fftrecDual, randomComponent, sourceFrameOffset, sgram, sgramFrameOffset, positionIndex,
                        info->idcv, fs, f0InterpolatedRaw, vuvInterpolated, noiseSize, sigmoidAP, linearAP,
                        powerFlag, zpFlag, info->spectrumBufferBatched, info->fractionalF0SpectrumBatched,
                        synthesisOut, outputBufferIndex);
}

// Finds F0, voicing and the running phase at one output sample. Returns 1 with all outputs set, or
// 0 with none of them touched once the source position lies past the contour. The phase is
// accumulated through totalPhasePrev, so samples must be visited in order. The noise size is one
// rounded period plus 1, for example 81 at fs = 8000 and F0 = 100.
int tsInterpolateSource(qvDVector f0, qvDVector vuv, double sourceFrameOffset, long signalPoint, double pconv,
                        double sconv, double shiftm, double fs, double defaultF0, double totalPhasePrev,
                        double *F0Interpolated, double *F0InterpolatedRaw, double *vuvInterpolated,
                        double *totalPhase, double *pulseLocation, long *noiseSize)
{
    const char *name = "tsInterpolateSource";
    // Dividing by sconv maps output time to source time: sample 16000 at fs = 8000 and sconv = 2
    // is 1 s, which is frame 200 at a 5 ms shift with no offset.
    const double signalTime = static_cast<double>(signalPoint) / fs / sconv;
    // A source position before the contour reads its first frame.
    const double q = std::max(signalTime / (shiftm / 1000.0) + sourceFrameOffset, 0.0);
    const long k = static_cast<long>(q);
    const double u = q - static_cast<double>(k);
    qvDebug(100, name,
            "signalPoint = %ld, signalTime = %f, sourceFractionalIndex = %f, sourceIndex = %ld, f0->length = %ld\n",
            signalPoint, signalTime, q, k, f0->length);
    if (k >= f0->length) return 0;

    auto voiced = [&](long i) {
        // When a voicing track is given it decides alone, and frames past its end count as
        // unvoiced; without one, a positive F0 means voiced.
        if (vuv != nullptr) return i < vuv->length && vuv->data[i] > 0.0 ? 1.0 : 0.0;
        return f0->data[i] > 0.0 ? 1.0 : 0.0;
    };
    // Between frame k and k + 1; at the last frame, extrapolated from the
    // two before (a contour of one frame is flat).
    const long last = f0->length - 1;
    // At the last frame the slope of the interval before is carried on: values 100 and 110 with u
    // = 0.5 give 110 + 5 = 115.
    const long a = k < last ? k : std::max(k - 1, 0L);
    const long b = k < last ? k + 1 : k;
    const double f0a = f0->data[a], f0b = f0->data[b];
    const double reference = voiced(k), current = voiced(a), next = voiced(b);
    qvDebug(100, name, "f0Current = %f f0Next = %f, vuvReference = %f vuvCurrent = %f, vuvNext = %f\n", f0a, f0b,
            reference, current, next);

    // An F0 above 0 is at least the lowest the synthesis takes, and so is a
    // voiced one below 0 (a first-generation track's voicing onset).
    const double interpolated = ((f0b - f0a) * u + f0->data[k]) * pconv;
    const double raw = interpolated > 0.0 ? std::max(interpolated, velmorin::limits::lowestSynthesisF0) : interpolated;
    // Voicing is interpolated like F0 and then cut at one half. From a voiced to an unvoiced frame
    // it holds while u is below 0.5; in the other direction it starts once u is above 0.5.
    const double voicing = (next - current) * u + reference > 0.5 ? 1.0 : 0.0;
    // Unvoiced samples, and voiced ones whose F0 is zero, run at defaultF0, so the phase keeps
    // advancing and noise pulses still occur. The raw F0 is reported separately and may be zero or
    // negative.
    double f0Value = voicing > 0.0 ? raw : 0.0;
    if (f0Value == 0.0) f0Value = defaultF0;
    f0Value = std::max(f0Value, velmorin::limits::lowestSynthesisF0);
    // A step covers one output sample: F0 = 100 at fs = 8000 adds about 0.0785 rad, so a full turn
    // takes 80 samples.
    const double phase = totalPhasePrev + 2.0 * pi * f0Value / fs;
    qvDebug(100, name,
            "f0InterpolatedRaw = %f, f0Interpolated = %f, vuvInterpolated = %f, currentPhaseArea = %f, "
            "totalPhase = %f\n",
            raw, f0Value, voicing, phase - totalPhasePrev, phase);
    *F0Interpolated = f0Value;
    *F0InterpolatedRaw = raw;
    *vuvInterpolated = voicing;
    *totalPhase = phase;
    *pulseLocation = signalTime;
    *noiseSize = static_cast<long>(qvRound(fs / f0Value)) + 1;
    return 1;
}

// Reports a pulse when the phase passes a multiple of 2 pi between this sample and the next. The
// fractional index is minus the part of a sample left until the crossing: a phase of 6.26 is
// 0.0232 short of 2 pi, and with a step of 0.0785 the index is about -0.295.
int tsCheckPulse(double fs, double f0Interpolated, double totalPhase, double totalPhaseNext, double *fractionalIndex)
{
    const double a = qvRem(totalPhaseNext, 2.0 * pi);
    const double b = qvRem(totalPhase, 2.0 * pi);
    // Within a turn the remainders differ by one small step, and across a wrap by nearly 2 pi. The
    // test tells them apart as long as the step stays below pi/2, that is, F0 below fs/4.
    if (std::abs(a - b) > pi / 2.0) {
        *fractionalIndex = (qvRem(totalPhase, pi) - pi) / (2.0 * pi * f0Interpolated / fs);
        return 1;
    }
    *fractionalIndex = 0.0;
    return 0;
}

namespace {

// fftl packed values of exp(j 2 pi fractionalIndex i / fftl).
void fillFractionalF0Spectrum(double *packed, long fftl, double fractionalIndex)
{
    // An index of 0 gives 1 in all bins, so multiplying by the spectrum then changes nothing. With
    // the usual sign of the forward transform, a negative index delays the pulse.
    const double theta = 2.0 * pi * fractionalIndex / static_cast<double>(fftl);
    // The first two packed values are the real DC and Nyquist bins. They have no room for an
    // imaginary part, so both stay at 1 whatever the index.
    packed[0] = 1.0;
    packed[1] = 1.0;
    for (long i = 1; i < fftl / 2; i++) {
        packed[2 * i] = std::cos(theta * static_cast<double>(i));
        packed[2 * i + 1] = std::sin(theta * static_cast<double>(i));
    }
}

// A random phase filter in the packed layout. The packed DC and Nyquist
// values are real: each becomes the sign of the filter's real part there,
// so every bin keeps unit magnitude; the other bins keep their complex
// values.
void randomPhasePacked(const VelmorinSynthInfoKolvex *info, double delsp, velmorin::synthesis::Draws &draws,
                       double *packed)
{
    // The adjd table must exist here, as it is read without a test; fgw and rho may be null, which
    // means no smoothing and equal weights.
    OwnedVector filter(velmorin::synthesis::randomizePhaseFilter(info->fftrec, info->adjd, info->fgw, info->rho,
                                                                 info->gdbw, delsp, info->fs, info->fftl, draws));
    const long half = info->fftl / 2;
    packed[0] = filter->data[0] < 0.0 ? -1.0 : 1.0;
    packed[1] = filter->data[half] < 0.0 ? -1.0 : 1.0;
    // Bins above fftl/2 are conjugates of these and have no place in the packed layout.
    for (long k = 1; k < half; k++) {
        packed[2 * k] = filter->data[k];
        packed[2 * k + 1] = filter->imag[k];
    }
}

} // namespace

qvDVector xtsCalcFractionalF0Spectrum(long fftl, double fractionalIndex)
{
    qvDVector spectrum = xdvalloc(fftl);
    fillFractionalF0Spectrum(spectrum->data, fftl, fractionalIndex);
    return spectrum;
}

void tsUpdateFractionalF0SpectrumBuffer(VelmorinSynthInfoKolvex *info, double fractionalIndex, double delsp)
{
    // These draws serve this one call; the caller of updateFractionalBuffer can keep one source
    // across pulses.
    velmorin::synthesis::Draws now;
    velmorin::synthesis::updateFractionalBuffer(info, fractionalIndex, delsp, now);
}

// Prepares the phase spectrum by which the next frame is multiplied: the sub-sample shift, times a
// random phase filter when rpFlag is set. It must run before synthFrame for each pulse whose index
// or random phase differs.
void velmorin::synthesis::updateFractionalBuffer(VelmorinSynthInfoKolvex *info, double fractionalIndex, double delsp,
                                                 Draws &draws)
{
    const char *name = "tsUpdateFractionalF0SpectrumBuffer";
    qvDVector buffer = info->fractionalF0SpectrumBatched;
    // The buffer is null when neither the shift nor the random phase is in use.
    if (buffer == nullptr) return;
    const long fftl = info->fftl;
    // With the shift off, an index of 0 makes the spectrum all ones, so the buffer then carries
    // the random phase alone.
    if (!info->frFlag) fractionalIndex = 0.0;
    qvDebug(100, name, "fractionalIndex = %f, call xtsCalcFractionalF0Spectrum\n", fractionalIndex);
    // Made in the first copy's place, then copied to the second.
    fillFractionalF0Spectrum(buffer->data, fftl, fractionalIndex);
    if (info->rpFlag) {
        qvDebug(100, name, "call ssRandomizePhase\n");
        OwnedVector filter(xdvalloc(fftl));
        randomPhasePacked(info, delsp, draws, filter->data);
        // This product covers one block and so takes the single record of info, not the dual one.
        qvMultRealFFT(info->fftrec, buffer->data, filter->data);
    }
    qvDebug(100, name, "call two dvpaste\n");
    // The second copy lies over the noise block, so pulse and noise get the same shift and the
    // same random phase.
    std::copy_n(buffer->data, fftl, buffer->data + fftl);
}

namespace {

void freeVector(qvDVector &v)
{
    // The pointer is cleared through the reference, because later code tests it for null before
    // allocating, using or freeing it.
    if (v != nullptr) xdvfree(v);
    v = nullptr;
}

void makeStretchTable(VelmorinSynthInfoKolvex *info, double fconv)
{
    // The old table is released before the new one is made. No stretch is stored as null, which
    // makes pasteBlock copy the bins straight across.
    if (info->idcv != nullptr) xlvfree(info->idcv);
    info->idcv = fconv != 1.0 ? xssMakeFrequencyStretchTable(fconv, info->fftl) : nullptr;
}

void makeGroupDelayWindow(VelmorinSynthInfoKolvex *info, double gdbw, qvBool rpFlag)
{
    freeVector(info->fgw);
    // With rpFlag off the window stays null, and groupDelay then skips the smoothing.
    if (rpFlag) info->fgw = xssGetGroupDelayWindow(info->fftrec, gdbw, info->fs, info->fftl);
}

void makeGroupDelayWeight(VelmorinSynthInfoKolvex *info, double cornf, qvBool rpFlag)
{
    freeVector(info->rho);
    // The weight rises around cornf over a transition width of 300, in the unit of fs.
    if (rpFlag) info->rho = xssGetGroupDelayWeight(300.0, cornf, info->fs, info->fftl);
}

void sizeFractionalBuffer(VelmorinSynthInfoKolvex *info, qvBool frFlag, qvBool rpFlag)
{
    // The size depends on fftl alone, which is fixed at creation, so an existing buffer is kept. A
    // new one must be filled by updateFractionalBuffer before a frame uses it.
    if (frFlag || rpFlag) {
        if (info->fractionalF0SpectrumBatched == nullptr) info->fractionalF0SpectrumBatched = xdvalloc(2 * info->fftl);
    } else {
        freeVector(info->fractionalF0SpectrumBatched);
    }
}

} // namespace

// Builds the state that the pulse kernels share. The returned struct owns its tables and buffers
// and is released with xtsDestroySynthInfo; fftrec is only borrowed and must outlive it.
VelmorinSynthInfoKolvex *xtsCreateSynthInfo(qvPlugin, qvFFTRec *fftrec, double fconv, double gdbw, double cornf,
                                            double fs, qvBool frFlag, qvBool rpFlag)
{
    // The memory arrives uninitialised. The value assignment that follows sets the pointers to
    // null, which the helpers below rely on, as they free what they find before making something
    // new.
    auto *info = static_cast<VelmorinSynthInfoKolvex *>(xqvMalloc(sizeof(VelmorinSynthInfoKolvex)));
    *info = VelmorinSynthInfoKolvex{};
    info->fftrec = fftrec;
    // The length and fs must be set before the tables are made, since the helpers read them from
    // info.
    info->fftl = qvGetFFTLength(fftrec);
    info->fs = fs;
    info->fconv = fconv;
    info->gdbw = gdbw;
    info->cornf = cornf;
    info->frFlag = frFlag;
    info->rpFlag = rpFlag;
    makeStretchTable(info, fconv);
    if (rpFlag) info->adjd = xssGetPhaseTransitionSmoothWindow(info->fftl);
    makeGroupDelayWindow(info, gdbw, rpFlag);
    makeGroupDelayWeight(info, cornf, rpFlag);
    // One block for the pulse and one for the noise, so the dual record used with this info must
    // report the same fftl.
    info->spectrumBufferBatched = velmorin::zeros(2 * info->fftl);
    qvDebug(100, "xtsCreateSynthInfo", "fftl = %ld, spectrumBufferBatched->length = %ld\n", info->fftl,
            info->spectrumBufferBatched->length);
    sizeFractionalBuffer(info, frFlag, rpFlag);
    return info;
}

void xtsDestroySynthInfo(VelmorinSynthInfoKolvex *info)
{
    if (info == nullptr) return;
    if (info->idcv != nullptr) xlvfree(info->idcv);
    // The list takes addresses, so freeVector clears the members themselves; null ones are
    // skipped. The borrowed fftrec is not freed.
    for (qvDVector *v : {&info->adjd, &info->fgw, &info->rho, &info->spectrumBufferBatched,
                         &info->fractionalF0SpectrumBatched}) {
        freeVector(*v);
    }
    _xqvFree(info);
}

// Brings the tables in line with new settings, rebuilding only those whose inputs changed. The
// transform length, fs and frFlag stay as they were at creation.
void tsUpdateSynthInfo(VelmorinSynthInfoKolvex *info, double fconv, double gdbw, double cornf, qvBool rpFlag)
{
    // Both flags are reduced to true or false first, so two different nonzero values do not count
    // as a change.
    const bool rpChanged = (rpFlag != 0) != (info->rpFlag != 0);
    if (fconv != info->fconv) makeStretchTable(info, fconv);
    if (gdbw != info->gdbw || rpChanged) makeGroupDelayWindow(info, gdbw, rpFlag);
    if (cornf != info->cornf || rpChanged) makeGroupDelayWeight(info, cornf, rpFlag);
    // This window depends on fftl alone, so it is kept when randomisation is switched off and
    // reused when it comes back.
    if (rpFlag && info->adjd == nullptr) info->adjd = xssGetPhaseTransitionSmoothWindow(info->fftl);
    sizeFractionalBuffer(info, info->frFlag, rpFlag);
    // The new values are stored last, because the comparisons above need the old ones.
    info->fconv = fconv;
    info->gdbw = gdbw;
    info->cornf = cornf;
    info->rpFlag = rpFlag;
}

long velmorin::synthesis::SpectrogramRows::rows() const
{
    // The single-precision matrix takes precedence when both are set; with neither, the view
    // reports 0 rows.
    return singles_ != nullptr ? singles_->row : doubles_ != nullptr ? doubles_->row : 0;
}

long velmorin::synthesis::SpectrogramRows::cols() const
{
    return singles_ != nullptr ? singles_->col : doubles_ != nullptr ? doubles_->col : 0;
}

bool velmorin::synthesis::SpectrogramRows::usable() const
{
    // The row pointers are tested on the same matrix that rows() and cols() report on. At least
    // one row is required because rowsAt clamps to the last one, and at least two columns because
    // the frequency grid is divided by the column count minus 1.
    const bool rowsHeld =
        singles_ != nullptr ? singles_->data != nullptr : doubles_ != nullptr && doubles_->data != nullptr;
    return rowsHeld && rows() >= 1 && cols() >= 2;
}
