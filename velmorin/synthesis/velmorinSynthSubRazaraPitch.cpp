// The period of a pulse from the F0 between it and the next one, so that
// pulses follow a moving F0 without lagging a period behind.
#include <algorithm>

#include "base/qvBase.h"
#include "velmorin/velmorinSynth.h"

namespace {

double at(qvDVector v, double position)
{
    const long last = v->length - 1;
    return v->data[std::clamp(static_cast<long>(qvRound(position)), 0L, last)];
}

} // namespace

double ssLookAheadF0Correction(qvDVector f0l, qvDVector imap, double ii, double idx, long njj, double current_f0,
                               double lowestF0, double pconv, double fs)
{
    const double tidx = idx + fs / current_f0;
    const double frame = imap != nullptr ? qvRound(at(imap, tidx)) : qvRound(tidx);
    const double tii = std::clamp(frame, 0.0, static_cast<double>(njj - 1));
    const double f0ii = at(f0l, ii);
    const double tf0 = at(f0l, tii);
    double f0 = current_f0;
    if (f0ii > 0.0 && tf0 > 0.0) {
        const double f02 = at(f0l, (ii + tii) * 0.5);
        qvDebug(80, "ssLookAheadF0Correction", "f02 = %f, ii = %f, tii = %f\n", f02, ii, tii);
        // Either way no lower than the pulses' floor: a period is a length
        // the synthesis allocates, and a track edited by hand may hold an
        // F0 of a millionth of a hertz.
        f0 = pconv * std::max(lowestF0 / pconv, f02 > 0.0 ? f02 : f0ii);
    }
    qvDebug(80, "ssLookAheadF0Correction",
            "ii = %f, tidx = %f, tii = %f, f0ii = %f, tf0 = %f, current_f0 = %f, f0 = %f, tnf0 = %f\n", ii, tidx, tii,
            f0ii, tf0, current_f0, f0, fs / f0);
    return f0;
}
