// The band-periodicity aperiodicity of version 8: the signal warped to a
// constant F0 of 100 Hz, harmonic-spacing filters along the normalised
// spectrum, and the calibrated mapping from periodicity to aperiodicity.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "vector/vmath.h"
#include "velmorin/aperiodicity/velmorinInputChecks.h"
#include "velmorin/aperiodicity/velmorinPhaseAxis.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/core/velmorinSortedInterp.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"

using velmorin::OwnedMatrix;
using velmorin::OwnedVector;
using velmorin::SortedInterpolator;

namespace {

constexpr double pi = std::numbers::pi;
// After the warp each frame is analysed at this F0, so the harmonics keep one spacing throughout.
// Frames whose F0 is 0 are given it as well, which makes their stretch factor 1.
constexpr double normalisedF0 = 100.0;
constexpr long harmonicsPerKernel = 14;

struct BodyFree {
    void operator()(KolvexBodyRec *rec) const { xtbDestroyBodyRec(rec); }
};

} // namespace

// Interpolates linearly between the table rows around shiftm: 3 ms lies between 2.5 and 5, giving
// (2 * 0.02228 + 0.5 * 0.02236) / 2.5, about 0.0223.
double taGetCR(double shiftm)
{
    static constexpr std::array<std::array<double, 2>, 7> table{{{1.0, 0.021389550016},
                                                                 {2.5, 0.022280320122},
                                                                 {5.0, 0.022356033326},
                                                                 {10.0, 0.022775532521},
                                                                 {15.0, 0.02349876989},
                                                                 {20.0, 0.021784787314},
                                                                 {25.0, 0.022700176125}}};
    // i stops at 5 so that row i + 1 stays inside the seven rows. Shifts of 20 ms and more use the
    // last pair, whose line runs on past 25 ms.
    size_t i = 0;
    while (i < 5 && !(table[i][0] <= shiftm && shiftm < table[i + 1][0])) i++;
    qvDebug(100, "taGetCR", "shiftm = %f, CRs[%ld][0] = %f, CRs[%ld][1] = %f\n", shiftm, static_cast<long>(i),
            table[i][0], static_cast<long>(i), table[i][1]);
    const auto &a = table[i], &b = table[i + 1];
    return ((b[0] - shiftm) * a[1] + (shiftm - a[0]) * b[1]) / (b[0] - a[0]);
}

// Zero is handled before the floor test, which would otherwise turn it into a positive f0floor.
// Values from f0ceil to twice f0ceil pass unchanged: with a ceiling of 400, 700 stays and 900
// becomes 400.
double taSafeF0Value(double value, double defaultF0, double f0floor, double f0ceil)
{
    if (value == 0.0) return defaultF0;
    if (value < f0floor) return f0floor;
    if (value > 2.0 * f0ceil) return f0ceil;
    return value;
}

qvDVector taSafeF0(qvDVector f0, double defaultF0, double f0floor, double f0ceil)
{
    qvDVector safe = xdvalloc(f0->length);
    for (long i = 0; i < f0->length; i++) safe->data[i] = taSafeF0Value(f0->data[i], defaultF0, f0floor, f0ceil);
    return safe;
}

// Resamples x so that its F0 becomes targetF0. The F0 curve is read at the sample times and
// integrated to a phase; a grid of phases then tells where to read the signal. A steady 200 Hz
// second warped to 100 Hz thus keeps its 200 cycles and lasts about two seconds. positions, when
// given, receives the frame times converted to the warped time scale. The caller owns both
// results.
qvDVector xtaGetf0InSamplingRate(qvDVector x, qvDVector f0, qvDVector frameTimes, double targetF0, double f0floor,
                                 double fs, qvDVector *positions)
{
    // Cleared first, so that the refusals below leave null there.
    if (positions != nullptr) *positions = nullptr;
    // An F0 curve needs one frame at least; a grid, a positive step.
    using velmorin::aperiodicity::nonEmpty, velmorin::aperiodicity::positiveFinite;
    if (x == nullptr || !nonEmpty(f0) || !nonEmpty(frameTimes) || !std::isfinite(f0floor) ||
        !positiveFinite(targetF0) || !positiveFinite(fs)) {
        return nullptr;
    }
    const long n = x->length;
    std::vector<double> phase(n), times(n);
    velmorin::aperiodicity::f0AtSamples(frameTimes->data, f0->data, std::min(frameTimes->length, f0->length),
                                        f0floor, fs, phase.data(), n);
    velmorin::aperiodicity::integratePhase(phase.data(), n, fs);
    const velmorin::aperiodicity::UniformAxis sampleTimes{fs};
    for (long k = 0; k < n; k++) times[k] = sampleTimes[k];
    const velmorin::aperiodicity::PhaseGrid grid(targetF0, fs);
    const double points = n > 0 ? grid.points(phase[n - 1]) : 0.0;
    // Tested while still a double: NaN fails the comparison, and a count too large for memory is
    // refused before the conversion to long. The 3 covers the three arrays of this length.
    if (!(points >= 0.0) || !qv::fitsInMemory(points * 3.0 * sizeof(double))) return nullptr;
    const long length = static_cast<long>(points);
    qvDVector warped = xdvalloc(length);
    std::vector<double> unwarpedTimes(length), warpedTimes(length);
    SortedInterpolator signalAt(phase.data(), x->data, n), timeAt(phase.data(), times.data(), n);
    for (long j = 0; j < length; j++) {
        warped->data[j] = signalAt(grid[j]);
        unwarpedTimes[j] = timeAt(grid[j]);
        warpedTimes[j] = sampleTimes[j];
    }
    if (positions != nullptr) {
        *positions = xdvalloc(frameTimes->length);
        SortedInterpolator positionAt(unwarpedTimes.data(), warpedTimes.data(), length);
        for (long i = 0; i < frameTimes->length; i++) {
            (*positions)->data[i] = length > 0 ? positionAt(frameTimes->data[i]) : 0.0;
        }
    }
    return warped;
}

// Maps a mean squared periodicity to m, which is 0 at CP and 1 at CR, then limits m to d..e with
// rounded corners that a larger c sharpens. With c = 20, d = 0 and e = 1, m = 0.5 stays 0.5, a
// large m tends to 1 and a very negative one to 0; at the corner m = 0 the result is ln 2 / 20,
// about 0.035. CP must differ from CR, and c from 0.
double taPeriodicityToAperiodicityValue(double meanSquare, double CP, double CR, double c, double d, double e)
{
    // ln(1 + e^a) - ln(1 + e^b) in a form that does not overflow.
    auto softplus = [](double a) { return std::max(a, 0.0) + std::log1p(std::exp(-std::abs(a))); };
    const double m = (CP - meanSquare) / (CP - CR);
    return (softplus(-c * (m - d)) - softplus(-c * (m - e))) / c + e;
}

double taPeriodicityToAperiodicity(qvDMatrix bandPeriodicity, long frame, long column, long k, double CP, double CR,
                                   double c, double d, double e)
{
    // k = 3 averages five rows ending at frame. Rows outside the matrix add nothing while the
    // divisor stays 2k - 1, so they count as zero periodicity.
    const long rows = 2 * k - 1;
    double sum = 0.0;
    for (long i = frame - rows + 1; i <= frame; i++) {
        if (i >= 0 && i < bandPeriodicity->row) sum += bandPeriodicity->data[i][column] * bandPeriodicity->data[i][column];
    }
    return taPeriodicityToAperiodicityValue(sum / static_cast<double>(rows), CP, CR, c, d, e);
}

// Measures around each bin how strongly the spectrum ripples at the harmonic spacing, by
// convolving it with a complex wave of one period per harmonic under a raised-cosine taper.
// Division by the taper's sum makes the reading independent of the kernel's length: a spectrum 1 +
// cos(2 pi k / spacing) reads about 0.5. extended needs room for 3h values and values for h + 1.
// harmonics must be at least 2, or the taper divides by zero.
void taKolvexAPGB(KolvexBodyRec *body, qvDVector x, double position, double f0, double fs, long harmonics,
                  qvDVector spectrum, qvDVector extended, qvDVector values)
{
    qvDebug(100, "taKolvexAPGB", "in\n");
    const long fftl = velmorinGetFFTRecLength(body->fftrec), h = fftl / 2;
    tbGetKolvexNormalizedSpectrum(body, x, position, f0, 50.0, 2.0, 0.0, 1.0, fs, 1, 0, 1, spectrum, nullptr,
                                  nullptr);
    const double *S = spectrum->data;
    // S mirrored about both ends: S[h] .. S[1], S[0] .. S[h - 1], S[h] .. S[1].
    double *ext = extended->data;
    for (long i = 0; i < h; i++) {
        ext[i] = S[h - i];
        ext[h + i] = S[i];
        ext[2 * h + i] = S[h - i];
    }
    // Harmonic spacing in bins: 100 Hz at fs = 48000 and fftl = 4096 gives 8.53, so 14 harmonics
    // make e = 7, f = 59 and a kernel of 119 points.
    const double spacing = f0 / fs * static_cast<double>(fftl);
    const long e = harmonics / 2;
    const long f = static_cast<long>(std::floor(static_cast<double>(e) * spacing));
    std::vector<std::complex<double>> kernel(2 * f + 1);
    double taperSum = 0.0;
    for (long j = -f; j <= f; j++) {
        const double taper = 0.5 + 0.5 * std::cos(pi * static_cast<double>(j) / (spacing * static_cast<double>(e)));
        const double angle = 2.0 * pi * static_cast<double>(j) / spacing;
        kernel[j + f] = std::complex<double>(std::cos(angle), -std::sin(angle)) * taper;
        taperSum += taper;
    }
    // Bin l reads the linear convolution at f + h + 1 + l.
    const long total = 3 * h;
    for (long l = 0; l <= h; l++) {
        const long m = f + h + 1 + l;
        std::complex<double> acc = 0.0;
        // The limits keep i inside the kernel and m - i inside the 3h points of ext.
        for (long i = std::max(0L, m - total + 1); i <= std::min(2 * f, m); i++) acc += kernel[i] * ext[m - i];
        values->data[l] = std::abs(acc) / taperSum;
    }
    qvDebug(100, "taKolvexAPGB", "done\n");
}

// Measures a frame at the normalised F0, then moves the readings back to the frame's own
// frequencies and samples them on frequencyAxis. Bin frequencies scale by frameF0 /
// normalisedF0Value: for 50 Hz against 100 Hz at fs = 48000 the bins end at 12000 Hz, and axis
// points above that repeat the last reading. The caller frees the result; the work vectors are
// overwritten by each call.
qvDVector xtaStretchedAPGB(KolvexBodyRec *body, qvDVector x, qvDVector frequencyAxis, double position,
                           double frameF0, double normalisedF0Value, double fs, long harmonics, qvDVector spectrum,
                           qvDVector extended, qvDVector values, qvDVector stretchedAxis)
{
    taKolvexAPGB(body, x, position, normalisedF0Value, fs, harmonics, spectrum, extended, values);
    const long fftl = velmorinGetFFTRecLength(body->fftrec), h = fftl / 2;
    for (long l = 0; l <= h; l++) {
        stretchedAxis->data[l] =
            static_cast<double>(l) / static_cast<double>(fftl) * fs * (frameF0 / normalisedF0Value);
    }
    const double top = stretchedAxis->data[h];
    long offset = -1;
    // Looks for the first axis point above the top bin, which needs an ascending axis; offset
    // stays -1 when the bins cover it all.
    for (long i = 0; i < frequencyAxis->length && offset < 0; i++) {
        if (frequencyAxis->data[i] > top) offset = i;
    }
    qvDebug(100, "xtaStretchedAPGB", "offset = %ld, newFrequencyAxis->length = %ld, frequencyAxis->length = %ld\n",
            offset, h + 1, frequencyAxis->length);
    qvDVector out = xdvalloc(frequencyAxis->length);
    SortedInterpolator valueAt(stretchedAxis->data, values->data, h + 1);
    for (long i = 0; i < frequencyAxis->length; i++) {
        const double v = offset >= 0 && i >= offset ? values->data[h] : valueAt(frequencyAxis->data[i]);
        out->data[i] = std::min(v, 1.0);
    }
    return out;
}

// Prepares once what the frames share: the FFT body, the warped signal with the frame positions in
// it, the output axis and the CR for this shift. The loop then measures one periodicity row per
// frame and maps the rows gathered so far to aperiodicity. Owning pointers hold the buffers, so a
// failure or a refused progress report can simply return null.
qvDMatrix velmorin::aperiodicity::bandAperiodicity(qvDVector x, qvDVector f0, const BandAperiodicitySettings &s,
                                                   qvVelmorinCallbackFunc cb, void *ud)
{
    const double f0floor = s.f0floor, f0ceil = s.f0ceil, apShiftMs = s.shiftm, fs = s.fs;
    const long bins = s.bins;
    const char *name = "xvelmorinKolvexAperiodicPart";
    const velmorin::ProgressReporter progress(cb, velmorin::ProgressKind::aperiodicity, ud);
    if (x == nullptr || f0 == nullptr || f0->length < 1 || bins < 2 || !(fs > 0.0) || !(apShiftMs > 0.0)) {
        return nullptr;
    }
    // A loud signal is analysed at the working level, outliers set aside; its
    // periodicity, a ratio, is the same at every level.
    const velmorin::level::WorkingSamples working(x, fs);
    qvDVector samples = working.samples();
    if (samples == nullptr) return nullptr;
    if (!progress.report(0)) return nullptr;
    int fastFlag = 0;
    qvGetVectorPluginFastMode(s.vectorPlugin, &fastFlag);
    const long original = 1L << tbGetKolvexFFTPow2Gen8(50.0, 2.0, fs, 0);
    qvDebug(50, name, "original fftl = %ld\n", original);
    std::unique_ptr<KolvexBodyRec, BodyFree> body(xtbCreateBodyRec(nullptr, s.vectorPlugin,
                                                                   qvNextPow2(static_cast<int>(original)), 1, 1, 1,
                                                                   fastFlag, 0, fs, s.versionId));
    if (body == nullptr) {
        qvWarning("xvelmorinKolvexAperiodicPart: cannot initialize FFT.\n");
        return nullptr;
    }
    // Read back from the body instead of reusing original, because the work vectors below must fit
    // the length the FFT really has.
    const long fftl = velmorinGetFFTRecLength(body->fftrec), h = fftl / 2;
    qvDebug(50, name, "updated fftl = %ld\n", fftl);

    const long frames = f0->length;
    OwnedVector safe(taSafeF0(f0, normalisedF0, f0floor, f0ceil));
    OwnedVector times(xdvalloc(frames));
    for (long i = 0; i < frames; i++) times->data[i] = static_cast<double>(i) * apShiftMs / 1000.0;
    qvDVector positionsRaw = nullptr;
    OwnedVector warped(
        xtaGetf0InSamplingRate(samples, safe.get(), times.get(), normalisedF0, f0floor, fs, &positionsRaw));
    OwnedVector positions(positionsRaw);
    if (warped == nullptr || positions == nullptr) {
        qvWarning("xvelmorinKolvexAperiodicPart: cannot warp the signal to a constant F0.\n");
        return nullptr;
    }

    OwnedVector axis(xdvalloc(bins));
    // Runs from 0 to fs / 2 inclusive. A single bin would divide by zero, hence the demand for at
    // least 2 above.
    for (long i = 0; i < bins; i++) axis->data[i] = static_cast<double>(i) * fs / static_cast<double>(2 * bins - 2);
    const double CP = 0.39481399999999994 * 0.39481399999999994;
    const double CR = taGetCR(apShiftMs);
    qvDebug(50, name, "shiftm  = %f, CP = %f, CR = %f\n", apShiftMs, CP, CR);
    OwnedMatrix periodicity(xdmalloc(frames, bins)), ap(xdmalloc(frames, bins));
    for (long i = 0; i < frames; i++) {
        std::fill_n(periodicity->data[i], bins, 0.0);
        std::fill_n(ap->data[i], bins, 0.0);
    }
    OwnedVector spectrum(xdvalloc(fftl)), extended(xdvalloc(3 * h)), values(xdvalloc(h + 1)),
        stretchedAxis(xdvalloc(h + 1));
    // The two turns past the last frame measure nothing and only map. The mapping reads rows up to
    // ii, so a frame's row has to be stored before it.
    for (long ii = 0; ii < frames + 2; ii++) {
        if (!progress.frame(ii, frames + 2)) return nullptr;
        if (ii < frames) {
            OwnedVector row(xtaStretchedAPGB(body.get(), warped.get(), axis.get(), positions->data[ii],
                                             safe->data[ii], normalisedF0, fs, harmonicsPerKernel, spectrum.get(),
                                             extended.get(), values.get(), stretchedAxis.get()));
            std::copy_n(row->data, bins, periodicity->data[ii]);
        }
        if (ii >= 3) {
            double *out = ap->data[ii - 3];
            for (long j = 0; j < bins; j++) {
                // Rounding can leave a tiny negative where the mapping tends to 0; abs keeps it
                // from sqrt and log10.
                const double v =
                    std::abs(taPeriodicityToAperiodicity(periodicity.get(), ii, j, 3, CP, CR, 20.0, 0.0, 1.0));
                // v is a power ratio, so the two forms agree: 0.25 gives 0.5 linear or -6.02 dB.
                // An exact 0 becomes -200 dB instead of minus infinity.
                out[j] = s.linearFlag ? std::sqrt(v) : (v == 0.0 ? -200.0 : 10.0 * std::log10(v));
            }
        }
    }
    if (!progress.report(100)) return nullptr;
    return ap.release();
}

// The unnamed first argument is ignored; vecplugin and versionId end up in the creation of the FFT
// body.
qvDMatrix xvelmorinKolvexAperiodicPartEx(const char *, qvPlugin vecplugin, qvDVector x, qvDVector f0,
                                         double f0floor, double f0ceil, double apShiftMs, double fs, long bins,
                                         qvBool linearFlag, long versionId, qvVelmorinCallbackFunc cb, void *ud)
{
    return velmorin::aperiodicity::bandAperiodicity(x, f0,
                                                    {.f0floor = f0floor,
                                                     .f0ceil = f0ceil,
                                                     .shiftm = apShiftMs,
                                                     .fs = fs,
                                                     .bins = bins,
                                                     .linearFlag = linearFlag,
                                                     .versionId = versionId,
                                                     .vectorPlugin = vecplugin},
                                                    cb, ud);
}

qvDMatrix xvelmorinKolvexAperiodicPart(qvDVector x, qvDVector f0, double f0floor, double f0ceil, double apShiftMs,
                                       double fs, long bins, qvBool linearFlag, qvVelmorinCallbackFunc cb, void *ud)
{
    return xvelmorinKolvexAperiodicPartEx(nullptr, nullptr, x, f0, f0floor, f0ceil, apShiftMs, fs, bins, linearFlag,
                                          8, cb, ud);
}
