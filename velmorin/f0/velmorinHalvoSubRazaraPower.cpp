// The power contours the tracker weighs candidates with: the smoothed power
// of the signal high-passed at 70 Hz, and of what a band-pass up to 3000 Hz
// takes from it (the high band), both on the sample frame grid.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/qvBase.h"
#include "base/qvNumber.h"
#include "signal/filter.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/f0/velmorinRazaraF0.h"
#include "velmorin/f0/velmorinRazaraF0Work.h"

using velmorin::OwnedVector;
using velmorin::OwnedVectors;

namespace {

// v followed by `zeros` zeros.
OwnedVector padded(const double *v, long n, long zeros)
{
    OwnedVector out(velmorin::zeros(n + zeros));
    std::copy_n(v, n, out->data);
    return out;
}

OwnedVector vectorOf(const std::vector<double> &values)
{
    OwnedVector v(xdvalloc(static_cast<long>(values.size())));
    std::copy(values.begin(), values.end(), v->data);
    return v;
}

// The contour read at the frames from `offset`, with the floor added (not
// substituted) where a value lies below it.
qvDVector contourAt(const double *p, long offset, const std::vector<long> &idx, double floor)
{
    qvDVector out = xdvalloc(static_cast<long>(idx.size()));
    for (size_t j = 0; j < idx.size(); j++) {
        const double v = p[idx[j] + offset];
        out->data[j] = v < floor ? v + floor : v;
    }
    return out;
}

} // namespace

qvDVectors plotcpower(qvFFTRec *fftrec, qvDVector x, double fs, double shiftm, qvVelmorinCallbackFunc call_func,
                      void *user_data, int *current_percent, qvBool *cancel_flag)
{
    if (x == nullptr || x->length < 1 || !(fs > 0.0) || !(shiftm > 0.0)) return nullptr;
    auto progress = velmorin::halvo::sharedProgress(call_func, user_data, current_percent, cancel_flag);
    const auto checkpoint = [&progress] { return progress.growAndReport(1) && !progress.cancelled(); };
    const long lmx = x->length;
    const auto fl = static_cast<long>(qvRound(fs * 8.0 / 1000.0));
    const long nw = 2 * fl + 1;
    const OwnedVector hann = vectorOf(velmorin::halvo::unitHann(nw));

    // The high-pass: 1 comes off the tap after the centre, not the centre
    // itself, so the filter keeps a trace of its input one sample late.
    const auto f = static_cast<long>(qvRound(fs * 40.0 / 1000.0));
    OwnedVector hp(xdvfir1(2 * f, 70.0 / (0.5 * fs)));
    hp->data[f + 1] -= 1.0;
    for (long k = 0; k < hp->length; k++) hp->data[k] = -hp->data[k];
    OwnedVector y(xdvfftfiltmex(fftrec, hp.get(), padded(x->data, lmx, 2 * hp->length).get()));
    OwnedVector m(velmorin::zeros(lmx + 2 * nw));
    OwnedVector l(velmorin::zeros(lmx + 2 * nw));
    for (long k = 0; k < lmx; k++) {
        m->data[k] = y->data[f + k];
        l->data[k] = m->data[k] * m->data[k];
    }
    y.reset();
    if (!checkpoint()) return nullptr;

    OwnedVector p(xdvfftfiltmex(fftrec, hann.get(), l.get()));
    const double floor = *std::max_element(p->data, p->data + p->length) / 1e7;
    const std::vector<long> idx = velmorin::halvo::frameColumns(fs * shiftm / 1000.0, lmx);
    OwnedVectors pwinfo(xdvsalloc(2));
    pwinfo->vector[0] = contourAt(p->data, fl, idx, floor);
    if (!checkpoint()) return nullptr;

    // What the band-pass removes: its centre tap less 1. At rates up to
    // 6 kHz the band reaches the Nyquist frequency.
    OwnedVector bp(xdvfir1bp(2 * fl + 1, 1e-4, std::min(1.0, 3000.0 / (0.5 * fs))));
    bp->data[fl] -= 1.0;
    OwnedVector band(xdvfftfiltmex(fftrec, bp.get(), m.get()));
    OwnedVector high(velmorin::zeros(lmx + 10 * nw));
    for (long k = 0; k < lmx; k++) high->data[k] = band->data[fl + k] * band->data[fl + k];
    OwnedVector ph(xdvfftfiltmex(fftrec, hann.get(), high.get()));
    pwinfo->vector[1] = contourAt(ph->data, fl, idx, floor);
    qvDebug(1, "plotcpower", "fl = %ld\n", fl);
    if (!checkpoint()) return nullptr;
    return pwinfo.release();
}
