// The excitation of the graded-excitation synthesiser: the split of every
// bin into pulse and noise by the aperiodicity, the noise of one period, and
// the windowed waves of a voiced pulse and of an unvoiced stretch.
#include <algorithm>
#include <cmath>

#include "base/qvBase.h"
#include "signal/filter.h"
#include "vector/vmath.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinSynth.h"

using velmorin::OwnedVector;

namespace {

// count standard normal values of zero mean.
qvDVector zeroMeanNoise(long count)
{
    qvDVector noise = xdvrandn(count);
    double mean = 0.0;
    for (long i = 0; i < count; i++) mean += noise->data[i];
    mean /= static_cast<double>(count);
    for (long i = 0; i < count; i++) noise->data[i] -= mean;
    return noise;
}

// Samples a period (or a filter) long: at least one.
long samplesOf(double length)
{
    return std::max(1L, static_cast<long>(qvRound(length)));
}

} // namespace

void ssControlNoiseEnvelope(qvDVector rx, double f0, double ztc, double fs)
{
    const double x = 2.0 / (f0 * ztc);
    const double gain = std::sqrt(x / (1.0 - std::exp(-x)));
    for (long i = 0; i < rx->length; i++) {
        rx->data[i] *= std::exp(-(static_cast<double>(i) / fs) / ztc) * gain;
    }
}

void ssAperiodicityToSpectrumWeight(const double *ap, long apLength, double apff, qvLVector idcv, qvDVector wnz,
                                    qvDVector wpr)
{
    const long fftl = wnz->length;
    const long half = fftl / 2;
    for (long i = 0; i <= half; i++) {
        const double source = static_cast<double>(idcv != nullptr ? idcv->data[i] : i);
        const long index = std::min(apLength - 1, static_cast<long>(qvRound(source * apff)));
        // dB of amplitude: the noise's share of the bin's amplitude.
        const double b = std::pow(10.0, ap[index] / 20.0);
        if (b < 1.0) {
            wnz->data[i] = b;
            wpr->data[i] = std::sqrt(1.0 - b * b);
        } else {
            wnz->data[i] = 1.0;
            wpr->data[i] = 0.0;
        }
    }
    for (long i = 1; i < half; i++) {
        wnz->data[fftl - i] = wnz->data[i];
        wpr->data[fftl - i] = wpr->data[i];
    }
}

qvDVector xssExtractNoiseSpectrum(qvFFTRec *fftrec, qvDVector spc, qvDVector wnz, double f0, double fs,
                                  qvBool control_noise_envelope)
{
    OwnedVector noise(zeroMeanNoise(samplesOf(fs / f0)));
    if (control_noise_envelope == 1) ssControlNoiseEnvelope(noise.get(), f0, 0.01, fs);
    qvDVector out = xdvfftex(fftrec, noise.get());
    for (long i = 0; i < out->length; i++) {
        const double re = out->data[i] * wnz->data[i], im = out->imag[i] * wnz->data[i];
        const double sr = spc->data[i], si = spc->imag != nullptr ? spc->imag[i] : 0.0;
        out->data[i] = sr * re - si * im;
        out->imag[i] = sr * im + si * re;
    }
    return out;
}

qvDVector xssSpectrumToNoiseMixedWave(qvFFTRec *fftrec, qvDVector spc, qvDVector wpr, qvDVector wnz, qvDVector epf,
                                      qvDVector ww, double f0, double fs, qvBool control_noise_envelope)
{
    OwnedVector noise(xssExtractNoiseSpectrum(fftrec, spc, wnz, f0, fs, control_noise_envelope));
    if (spc->imag == nullptr) qv::VectorStorage<double>::allocImag(spc, 0);
    const long fftl = noise->length;
    // The pulse carries the square root of the period so that its energy
    // matches a period of unit-variance noise. Both parts are summed as
    // spectra: one inverse transform gives the sum of their two waves.
    const double pulseGain = std::sqrt(fs / f0);
    for (long i = 0; i < fftl; i++) {
        const double w = wpr->data[i] * (epf != nullptr ? epf->data[i] : 1.0);
        spc->data[i] *= w;
        spc->imag[i] *= w;
        noise->data[i] += pulseGain * spc->data[i];
        noise->imag[i] += pulseGain * spc->imag[i];
    }
    qvDVector wave = xssSpectrumToWave(fftrec, noise.get(), fftl);
    for (long i = 0; i < fftl; i++) wave->data[i] *= ww->data[i];
    return wave;
}

qvDVector xssSpectrumToUnvoicedWave(qvFFTRec *fftrec, qvDVector spc, qvDVector ww, double nf0)
{
    OwnedVector wave(xssSpectrumToWave(fftrec, spc, spc->length));
    OwnedVector filter(zeroMeanNoise(samplesOf(nf0)));
    qvDVector out = xdvfftfiltmex(fftrec, filter.get(), wave.get());
    for (long i = 0; i < out->length; i++) out->data[i] *= ww->data[i];
    return out;
}
