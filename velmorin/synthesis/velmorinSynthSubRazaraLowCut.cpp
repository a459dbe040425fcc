// The low-cut windows of the graded-excitation synthesiser: a sigmoid over
// frequency scaled by F0, and the response of an impulse less a smooth
// average over two periods.
#include <algorithm>
#include <cmath>

#include "base/qvBase.h"
#include "vector/window.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinSynth.h"

qvDVector xssGetExpLowCutWindow(double f0, double cutoff_weight, double bandwidth_factor, double fs, long fftl)
{
    qvDVector w = xdvalloc(fftl);
    const double binWidth = fs / static_cast<double>(fftl);
    for (long i = 0; i <= fftl / 2; i++) {
        const double f = static_cast<double>(i) * binWidth;
        w->data[i] = 1.0 / (1.0 + std::exp(-bandwidth_factor * (f - cutoff_weight * f0) / f0));
    }
    dvfftturn(w);
    return w;
}

qvDVector xssGetHanningLowCutWindow(qvFFTRec *fftrec, double nf0, long fftl)
{
    // At least one sample a period, so that the average has a centre.
    const long n = std::max(1L, static_cast<long>(qvRound(nf0)));
    velmorin::OwnedVector h(xdvhanning(2 * n));
    qvDVector v = velmorin::zeros(fftl);
    v->data[0] = h->data[n - 1];
    double sum = v->data[0];
    for (long k = 1; k < std::min(n, fftl / 2); k++) {
        v->data[k] = v->data[fftl - k] = h->data[n - 1 - k];
        sum += 2.0 * v->data[k];
    }
    for (long i = 0; i < fftl; i++) v->data[i] = -v->data[i] / sum;
    v->data[0] += 1.0;
    dvfftabsex(fftrec, v);
    return v;
}
