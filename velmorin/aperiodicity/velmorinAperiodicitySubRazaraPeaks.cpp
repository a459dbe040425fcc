// Peak and dip picking of the first-generation aperiodicity spectra.
#include <algorithm>

#include "velmorin/velmorinAperiodicity.h"

// Scans the lower half of a spectrum once and records strict local maxima and minima with their
// bin frequencies, in ascending order.
void saFindSpectralPeaksAndDips(qvDVector spectrum, qvDVector peakFreqs, qvDVector peakValues, long *numPeaks,
                                qvDVector dipFreqs, qvDVector dipValues, long *numDips, double fs, long fftl)
{
    const double *s = spectrum->data;
    const long peakRoom = std::min(peakFreqs->length, peakValues->length);
    const long dipRoom = std::min(dipFreqs->length, dipValues->length);
    // Stopping one bin short of the spectrum's end keeps the read of s[b + 1] inside it.
    const long last = std::min(fftl / 2 - 1, spectrum->length - 2);
    long peaks = 0, dips = 0;
    for (long b = 1; b <= last; b++) {
        // A left neighbour of exactly 0 is taken as no data.
        if (s[b - 1] == 0.0) continue;
        const double rise = s[b] - s[b - 1], next = s[b + 1] - s[b];
        const double frequency = static_cast<double>(b) * fs / static_cast<double>(fftl);
        // Both slopes must be nonzero, so a flat top such as 1, 2, 2, 1 gives no peak. Once a list
        // is full, later finds of that kind are dropped.
        if (rise > 0.0 && next < 0.0 && peaks < peakRoom) {
            peakFreqs->data[peaks] = frequency;
            peakValues->data[peaks++] = s[b];
        } else if (rise < 0.0 && next > 0.0 && dips < dipRoom) {
            dipFreqs->data[dips] = frequency;
            dipValues->data[dips++] = s[b];
        }
    }
    *numPeaks = peaks;
    *numDips = dips;
}
