// The group-delay randomisation of synthesised pulses and its tables.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/qvBase.h"
#include "vector/vmath.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/synthesis/velmorinSynthPulse.h"
#include "velmorin/velmorinSynth.h"

using velmorin::OwnedVector;

namespace {

// Makes the random all-pass filters that spread a synthesised pulse in time, and the tables they
// need. Random values on the lower half of the spectrum are weighted by frequency, smoothed along
// frequency, scaled to phase steps per bin and mirrored; summing the steps gives a phase, and its
// cosine and sine give the filter. The window, weight and filter functions must be given the same
// fftl, and the same fs where they take one. The versions without a Draws argument make a new one
// for the call, while the others advance the caller's.
constexpr double pi = std::numbers::pi;

// Mirrors values 1 .. fftl/2 - 1 to fftl - 1 .. fftl/2 + 1 (real parts).
void mirrorHalf(double *values, long fftl)
{
    // The lower half holds fftl/2 + 1 values; bins 0 and fftl/2 have no partner and keep theirs.
    for (long k = 1; k < fftl / 2; k++) values[fftl - k] = values[k];
}

} // namespace

qvLVector xssMakeFrequencyStretchTable(double fconv, long fftl)
{
    const long half = fftl / 2;
    qvLVector table = xlvalloc(half + 1);
    for (long k = 0; k <= half; k++) {
        // Entry k names the source bin round(k / fconv), held at fftl/2: with fconv = 0.5 and fftl
        // = 8 the table is 0, 2, 4, 4, 4. The limit is tested on the double, so a huge quotient is
        // not cast to long.
        const double source = qvRound(static_cast<double>(k) / fconv);
        table->data[k] = source < static_cast<double>(half) ? static_cast<long>(source) : half;
    }
    return table;
}

qvDVector xssGetPhaseTransitionSmoothWindow(long fftl)
{
    qvDVector w = xdvalloc(fftl);
    const double half = static_cast<double>(fftl / 2);
    for (long i = 0; i < fftl; i++) {
        // A logistic step over the whole spectrum: about 2e-9 at bin 0, 0.5 at fftl/2 and nearly 1
        // at the top.
        w->data[i] = 1.0 / (1.0 + std::exp(-40.0 * (static_cast<double>(i) - half) / static_cast<double>(fftl)));
    }
    return w;
}

qvDVector xssGetGroupDelaySmoothWindow(double gdbw, double fs, long fftl)
{
    qvDebug(100, "xssGetGroupDelaySmoothWindow", "fftl = %ld, gdbw = %f, fs = %f\n", fftl, gdbw, fs);
    qvDVector w = xdvalloc(fftl);
    const double half = static_cast<double>(fftl / 2);
    double sum = 0.0;
    for (long i = 0; i < fftl; i++) {
        // b is the distance from the centre bin in units of gdbw; at b = 1 the Gaussian has fallen
        // to exp(-pi/4), about 0.46.
        const double b = (static_cast<double>(i) - half) * fs / static_cast<double>(fftl) / gdbw;
        w->data[i] = std::exp(-(pi / 4.0) * b * b);
        sum += w->data[i];
    }
    // With a sum of 1 the window acts as a weighted average, whatever gdbw is.
    for (long i = 0; i < fftl; i++) w->data[i] /= sum;
    return w;
}

qvDVector xssGetGroupDelayWindow(qvFFTRec *fftrec, double gdbw, double fs, long fftl)
{
    qvDVector w = xssGetGroupDelaySmoothWindow(gdbw, fs, fftl);
    // The peak moves from fftl/2 to index 0, so the window is even about zero and its transform is
    // real. Without the shift, smoothing with it would also displace the result by half the
    // spectrum.
    dvfftshift(w);
    dvfftex(fftrec, w);
    dvreal(w);
    return w;
}

qvDVector xssGetGroupDelayWeight(double trbw, double cornf, double fs, long fftl)
{
    const long half = fftl / 2;
    qvDVector w = xdvalloc(half + 1);
    for (long i = 0; i <= half; i++) {
        const double f = static_cast<double>(i + 1) * fs / static_cast<double>(fftl);
        // The weight passes 0.5 where f equals cornf and is about 0.73 one trbw above it, so low
        // frequencies get little randomisation.
        w->data[i] = 1.0 / (1.0 + std::exp(-(f - cornf) / trbw));
    }
    return w;
}

qvDVector velmorin::synthesis::groupDelay(qvFFTRec *fftrec, qvDVector fgdsw, qvDVector rho, double gdbw, double gdsd,
                                          double fs, long fftl, Draws &draws)
{
    qvDebug(100, "xssGetGroupDelay", "fftl = %ld, gdbw = %f, gdsd = %f, fs = %f\n", fftl, gdbw, gdsd, fs);
    const long half = fftl / 2;
    OwnedVector draw(xdvalloc(half + 1));
    draws.fill(draw.get());
    qvDVector gd = velmorin::zeros(fftl);
    // A missing rho, or bins beyond its end, count as weight 1.
    for (long i = 0; i <= half; i++) {
        gd->data[i] = draw->data[i] * (rho != nullptr && i < rho->length ? rho->data[i] : 1.0);
    }
    if (fgdsw != nullptr) {
        // Smoothing along frequency: a circular convolution with the
        // window whose transform fgdsw is.
        mirrorHalf(gd->data, fftl);
        dvfftex(fftrec, gd);
        const long count = std::min(fftl, fgdsw->length);
        for (long i = 0; i < count; i++) {
            gd->data[i] *= fgdsw->data[i];
            gd->imag[i] *= fgdsw->data[i];
        }
        dvifftex(fftrec, gd);
        dvreal(gd);
    }
    // A delay of gdsd ms becomes a phase step per bin: at fs = 8000 and fftl = 1024, 1 ms gives
    // about 0.049 rad. The square root is that of gdbw in bins; it offsets the loss of spread from
    // averaging over about that many independent values.
    const double scale = gdsd * (2.0 * pi * fs / static_cast<double>(fftl)) / 1000.0 *
                         std::sqrt(static_cast<double>(fftl) * gdbw / fs);
    for (long i = 0; i <= half; i++) gd->data[i] *= scale;
    // Scaling touched the lower half alone, so the upper half is written afresh from it.
    mirrorHalf(gd->data, fftl);
    return gd;
}

qvDVector xssGetGroupDelay(qvFFTRec *fftrec, qvDVector fgdsw, qvDVector rho, double gdbw, double gdsd, double fs,
                           long fftl)
{
    velmorin::synthesis::Draws now;
    return velmorin::synthesis::groupDelay(fftrec, fgdsw, rho, gdbw, gdsd, fs, fftl, now);
}

qvDVector xssGroupDelayToPhase(qvDVector gd, qvDVector adjd, long fftl)
{
    const long half = fftl / 2;
    qvDVector phase = velmorin::complexZeros(fftl);
    double *phi = phase->data;
    // The phase starts at 0 in bin 0 and adds up the steps from bin 1; gd->data[0] is not used.
    for (long k = 1; k <= half; k++) phi[k] = phi[k - 1] + gd->data[k];
    for (long k = 1; k < half; k++) phi[fftl - k] = 2.0 * phi[half] - phi[k];
    // The phase is odd about fftl/2 up to a multiple of 2 pi; the residual
    // wrap r is taken out smoothly over the upper half of the spectrum.
    const double r = qvRem(phi[fftl - 1] + phi[1], 2.0 * pi) - 2.0 * pi;
    qvDebug(100, "xssGroupDelayToPhase", "rem result: %f\n", r);
    // One call gives both (the same values as separate sine and cosine
    // calls, for one argument reduction).
    for (long i = 0; i < fftl; i++) sincos(-(phi[i] - adjd->data[i] * r), &phase->imag[i], &phase->data[i]);
    return phase;
}

qvDVector velmorin::synthesis::randomizePhaseFilter(qvFFTRec *fftrec, qvDVector adjd, qvDVector fgdsw, qvDVector rho,
                                                    double gdbw, double gdsd, double fs, long fftl, Draws &draws)
{
    OwnedVector gd(groupDelay(fftrec, fgdsw, rho, gdbw, gdsd, fs, fftl, draws));
    return xssGroupDelayToPhase(gd.get(), adjd, fftl);
}

qvDVector xssGetRandomizePhaseFilter(qvFFTRec *fftrec, qvDVector adjd, qvDVector fgdsw, qvDVector rho, double gdbw,
                                     double gdsd, double fs, long fftl)
{
    velmorin::synthesis::Draws now;
    return velmorin::synthesis::randomizePhaseFilter(fftrec, adjd, fgdsw, rho, gdbw, gdsd, fs, fftl, now);
}

void ssRandomizePhase(qvFFTRec *fftrec, qvDVector spc, qvDVector adjd, qvDVector fgdsw, qvDVector rho, double gdbw,
                      double gdsd, double fs, long fftl)
{
    qvDebug(100, "ssRandomizePhase", "gdbw = %f, gdsd = %f, fs = %f\n", gdbw, gdsd, fs);
    OwnedVector filter(xssGetRandomizePhaseFilter(fftrec, adjd, fgdsw, rho, gdbw, gdsd, fs, fftl));
    if (spc->imag == nullptr) qv::VectorStorage<double>::allocImag(spc, 0);
    const long count = std::min(spc->length, fftl);
    for (long i = 0; i < count; i++) {
        // Both parts are read before either is written, since each product needs both.
        const double re = spc->data[i], im = spc->imag[i];
        const double fr = filter->data[i], fi = filter->imag[i];
        spc->data[i] = re * fr - im * fi;
        spc->imag[i] = re * fi + im * fr;
    }
}
