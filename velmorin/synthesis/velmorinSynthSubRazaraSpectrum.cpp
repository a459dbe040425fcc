// The pulse spectrum of the graded-excitation synthesiser: the cepstrum of a
// spectrogram row, its minimum- or zero-phase spectrum, the fractional
// delay, and the wave of a spectrum.
#include <algorithm>
#include <cmath>

#include "base/qvBase.h"
#include "vector/vmath.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinSynth.h"

qvDVector xssGetFractionalPitchFilter(qvDVector frphs, double fract, long fftl)
{
    qvDVector filter = velmorin::complexZeros(fftl);
    for (long i = 0; i < fftl; i++) sincos(-fract * frphs->data[i], &filter->imag[i], &filter->data[i]);
    return filter;
}

void ssGetFractionalPitchSpectrum(qvDVector spc, qvDVector frphs, double fract, long fftl)
{
    if (fract == 0.0) return;
    if (spc->imag == nullptr) qv::VectorStorage<double>::allocImag(spc, 0);
    // The filter's values are formed one at a time rather than stored.
    for (long i = 0; i < fftl; i++) {
        double s = 0.0, c = 1.0;
        sincos(-fract * frphs->data[i], &s, &c);
        const double re = spc->data[i], im = spc->imag[i];
        spc->data[i] = re * c - im * s;
        spc->imag[i] = re * s + im * c;
    }
}

qvDVector xssExtractCepstrumTB06(qvFFTRec *fftrec, qvDVector spc, qvLVector ftbl, qvDVector wlcut, double bias,
                                 long fftl)
{
    // The log spectrum is real and even: its inverse transform is the real
    // transform of the packed half spectrum (imaginary parts 0), the same
    // cepstrum as the complex transform's real part at half the work.
    const long half = fftl / 2;
    const long lastBin = spc->length - 1;
    qvDVector cep = velmorin::zeros(fftl);
    for (long k = 0; k <= half; k++) {
        double p = spc->data[std::min(ftbl->data[k], lastBin)];
        if (wlcut != nullptr) p *= wlcut->data[k];
        const double logAmplitude = std::log(bias + p);
        if (k == 0) {
            cep->data[0] = logAmplitude;
        } else if (k == half) {
            cep->data[1] = logAmplitude;
        } else {
            cep->data[2 * k] = logAmplitude;
        }
    }
    dvirfftex(fftrec, cep);
    return cep;
}

qvDVector xssCepstrumToSpectrum(qvFFTRec *fftrec, qvDVector cep, qvDVector lft, qvDVector lcutw, long fftl,
                                qvBool zp_flag)
{
    if (zp_flag != 1) dvceptompc(cep);
    // The liftered cepstrum is real: a real transform, unpacked to fftl
    // complex bins, then the complex exponential.
    qvDVector spc = velmorin::complexZeros(fftl);
    for (long i = 0; i < fftl; i++) spc->data[i] = cep->data[i] * lft->data[i];
    dvrfftex(fftrec, spc);
    dvrffttofftex(fftrec, spc);
    dvexp(spc);
    if (lcutw != nullptr) {
        for (long i = 0; i < fftl; i++) {
            spc->data[i] *= lcutw->data[i];
            spc->imag[i] *= lcutw->data[i];
        }
    }
    return spc;
}

// The record's length is the wave's.
qvDVector xssSpectrumToWave(qvFFTRec *fftrec, qvDVector spc, long)
{
    qvDVector wave = xdvifftex(fftrec, spc);
    dvreal(wave);
    dvfftshift(wave);
    return wave;
}
