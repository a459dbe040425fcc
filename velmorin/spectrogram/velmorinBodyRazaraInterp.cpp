// A spectrum between two analysed ones, and a spectrogram read at any time
// between its frames.
#include <algorithm>

#include "base/qvBase.h"
#include "velmorin/spectrogram/velmorinRazaraBody.h"

namespace {

qvDVector copyOf(const double *values, long length)
{
    qvDVector out = xdvalloc(length);
    std::copy_n(values, length, out->data);
    return out;
}

// Outside t1..t2 the ratio isn't clamped, so the linear branch extrapolates: t1 = 10, t2 = 20, t =
// 25 gives r = 1.5. The result is a newly allocated vector on each path.
qvDVector interpolate(double t1, const double *spec1, double t2, const double *spec2, long length, double t,
                      qvBool nearestFlag)
{
    // Equal times must return here, or the division below would be by zero.
    if (t == t1 || t1 == t2) return copyOf(spec1, length);
    if (t == t2) return copyOf(spec2, length);
    const double r = (t - t1) / (t2 - t1);
    // A tie at r = 0.5 goes to spec2.
    if (nearestFlag) return copyOf(r < 0.5 ? spec1 : spec2, length);
    qvDVector out = xdvalloc(length);
    for (long i = 0; i < length; i++) {
        out->data[i] = spec1[i] + r * (spec2[i] - spec1[i]);
        qvDebug(100, "xsbGetInterpSpectrum", "xi_spec->data[%ld] = %f\n", i, out->data[i]);
    }
    return out;
}

} // namespace

qvDVector xsbGetInterpSpectrum(double t1, qvDVector spec1, double t2, qvDVector spec2, long length, double t,
                               qvBool nearestFlag)
{
    // The vectors may be longer than length; only their first length values are used.
    if (spec1 == nullptr || spec2 == nullptr || length < 1 || spec1->length < length || spec2->length < length)
        return nullptr;
    qv::pullForHost(spec1);
    qv::pullForHost(spec2);
    return interpolate(t1, spec1->data, t2, spec2->data, length, t, nearestFlag);
}

qvDVector xsbGetInterpSpectrumFromSpecgram(qvDVector points, long pointsOffset, qvDMatrix sgram, long sgramOffset,
                                           double pos, qvBool nearestFlag)
{
    if (sgram == nullptr || sgram->col < 1 || pointsOffset < 0) return nullptr;
    const long count = points != nullptr ? points->length : 0;
    // Interpolation needs two points from pointsOffset on; with fewer, or a null points, a single
    // row is copied and pos is ignored.
    if (count - pointsOffset < 2) {
        const long row = sgramOffset - pointsOffset;
        qvDebug(100, "xsbGetInterpSpectrumFromSpecgram",
                "******** row = %ld, sgram_offset = %ld, points_offset = %ld\n", row, sgramOffset, pointsOffset);
        return row >= 0 && row < sgram->row ? copyOf(sgram->data[row], sgram->col) : nullptr;
    }
    qv::pullForHost(points);
    // Finds the first point not below pos, with 1e-10 of slack for rounding.
    long k = pointsOffset;
    while (k < count && !(pos <= points->data[k] + 1e-10)) k++;
    // Keeps k - 1 and k valid: for points 0, 10, 20 and pos = 25, k runs to 3 and comes back to 2,
    // extrapolating from the last pair.
    k = std::clamp(k, 1L, count - 1);
    // Row paired with point k, at least 1 so that row q - 1 exists: k = 7, sgramOffset = 2,
    // pointsOffset = 5 give rows 3 and 4.
    const long q = std::max(1L, k + sgramOffset - pointsOffset);
    qvDebug(50, "xsbGetInterpSpectrumFromSpecgram",
            "points->data[%ld] = %f, points->data[%ld] = %f, pos = %f, row = %ld, sgram_offset = %ld\n", k - 1,
            points->data[k - 1], k, points->data[k], pos, q, sgramOffset);
    if (q >= sgram->row) return nullptr;
    qvDebug(50, "xsbGetInterpSpectrumFromSpecgram",
            "k = %ld, row = %ld, col = %ld, sgram_pos = %ld, spec->length = %ld\n", k, sgram->row, sgram->col, q,
            sgram->col);
    return interpolate(points->data[k - 1], sgram->data[q - 1], points->data[k], sgram->data[q], sgram->col, pos,
                       nearestFlag);
}
