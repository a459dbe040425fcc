// The ERB-rate scale and the peak and dip envelopes that the ERB method
// forms on it, with the bound that the periodicity level puts on the dips.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/qvBase.h"
#include "signal/filter.h"
#include "velmorin/aperiodicity/velmorinRazaraApWork.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinAperiodicity.h"

using velmorin::OwnedVector;
using velmorin::razaraAperiodicity::interpolateExtending;

// Converts frequencies to ERB rate, spans picked spectral values with a linear-power envelope on
// an ERB grid, smooths it there and reads it back in dB on a frequency axis. The envelope step
// must come before the smoothing step, which takes the logarithm itself. The dip limit then works
// in place on two dB curves. The envelope functions return newly allocated vectors.
double saFreqToERB(double f)
{
    return 21.4 * std::log10(1.0 + 0.00437 * f);
}

void saFreqToERBVector(qvDVector v)
{
    for (long i = 0; i < v->length; i++) v->data[i] = saFreqToERB(v->data[i]);
}

double velmorin::razaraAperiodicity::erbGridFrequency(double erbRate)
{
    // The grid was always built with these rounded constants; the exact
    // inverse would move every inner grid point slightly.
    return (std::pow(10.0, 0.0467 * erbRate) - 1.0) * 228.8;
}

qvDVector saPeakEnvelopeOnERB(double f0Ratio, qvDVector spectrum, qvDVector freqs, qvDVector values, long count,
                              qvDVector erbGrid, double fs)
{
    // Two anchors, at 0 and at the scaled half sampling rate, enclose the picks so that the
    // envelope spans the whole band.
    const long n = count + 2;
    std::vector<double> rates(n), powers(n);
    rates[0] = 0.0;
    rates[n - 1] = saFreqToERB(f0Ratio * fs / 2.0);
    for (long k = 0; k < count; k++) {
        rates[k + 1] = saFreqToERB(f0Ratio * freqs->data[k]);
        powers[k + 1] = std::pow(10.0, values->data[k] / 10.0);
    }
    // The outermost picks are held flat to the anchors; with no picks, bin 0 of the spectrum sets
    // a constant envelope.
    powers[0] = count > 0 ? powers[1] : std::pow(10.0, spectrum->data[0] / 10.0);
    powers[n - 1] = count > 0 ? powers[n - 2] : powers[0];
    qvDVector envelope = xdvalloc(erbGrid->length);
    interpolateExtending(rates.data(), powers.data(), n, erbGrid->data, envelope->data, erbGrid->length);
    return envelope;
}

qvDVector saSmoothEnvelopeOnERB(qvFFTRec *rec, qvDVector envelope, qvDVector smoother, qvDVector gridHz,
                                qvDVector frequencyAxis, long smootherLength)
{
    const long r = smootherLength, n = envelope->length;
    if (n < 2 || r < 1) return nullptr;
    // Mirror images about both ends (the edge values not repeated), so that
    // the smoother sees no step there.
    auto mirrored = [&](long i) {
        // With n = 4 the period is 6: i = -1 wraps to 5 and reads sample 1, and i = 4 reads sample
        // 2. A single sample would make the period 0, hence the early return.
        const long period = 2 * (n - 1);
        long j = ((i % period) + period) % period;
        return envelope->data[j < n ? j : period - j];
    };
    OwnedVector extended(xdvalloc(2 * r + n - 1));
    for (long i = 0; i < extended->length; i++) extended->data[i] = mirrored(i - (r - 1));
    OwnedVector smoothed(xdvfftfiltmex(rec, smoother, extended.get()));
    if (smoothed == nullptr) return nullptr;
    // Sample 0 of the envelope sits at r - 1 in the extended vector, and the smoother delays it by
    // about r / 2. For r = 4 that is 3 + 2 = 5.
    const long start = r + static_cast<long>(qvRound(r / 2.0)) - 1;
    qvDVector out = xdvalloc(frequencyAxis->length);
    interpolateExtending(gridHz->data, smoothed->data + start, std::min(n, gridHz->length), frequencyAxis->data,
                         out->data, out->length);
    for (long i = 0; i < out->length; i++) out->data[i] = 10.0 * std::log10(out->data[i]);
    return out;
}

void saCorrectDPV(qvDVector peak, qvDVector dip, double f0, double ecrt, double fs, long count)
{
    const char *name = "saCorrectDPV";
    qvDebug(80, name, "f0 = %f, ecrt = %f\n", f0, ecrt);
    if (ecrt <= 0.0) {
        qvDebug(50, name, "ecrt value is less than 0 (something is wrong).\n");
        return;
    }
    if (ecrt >= 1.0) {
        qvDebug(50, name, "ecrt value is more than 1. do noting.\n");
        return;
    }
    const double inverse = 1.0 / ecrt;
    const long bins = std::min({count, peak->length, dip->length});
    for (long i = 0; i < bins; i++) {
        const double f = static_cast<double>(i) / static_cast<double>(count - 1) * fs / 2.0;
        // Sigma climbs from near 0 at 0 Hz through 0.5 at 2.5 f0 towards 1. With ecrt = 0.5 the
        // dip must therefore stay about 3.5 dB below the peak at 0 Hz, 1.6 dB at 2.5 f0 and almost
        // 0 dB far above.
        const double sigma = 1.0 / (1.0 + std::exp(-4.0 * (f - 2.5 * f0) / f0));
        dip->data[i] = std::min(dip->data[i], peak->data[i] + 20.0 * std::log10((sigma + inverse) / (1.0 + inverse)));
    }
}
