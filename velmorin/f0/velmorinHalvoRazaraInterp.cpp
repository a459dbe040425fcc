// F0 read between two frames (nearest or interpolated within limits), and
// the frame that F0 debug output shows.
#include "base/qvBase.h"
#include "velmorin/f0/velmorinRazaraF0.h"

// Reads an F0 track at a time between its points: the vector reader finds the pair of points
// around that time and the pair reader blends or picks their values, with 0 for no usable F0,
// while the frame number kept here plays no part in either.
std::atomic<long> vz_current_frame{0};

void vzSetCurrentFrame(long frame)
{
    vz_current_frame.store(frame, std::memory_order_relaxed);
    qvDebug(100, "vzSetCurrentFrame", "frame = %ld\n", frame);
}

double vzGetInterpF0(double x1, double x1_f0, double x2, double x2_f0, double xi, double lower_f0, double upper_f0,
                     int use_nearer)
{
    const auto inRange = [&](double f) { return f >= lower_f0 && f <= upper_f0; };
    if (!inRange(x1_f0)) x1_f0 = 0.0;
    if (!inRange(x2_f0)) x2_f0 = 0.0;
    // Two points at one time: the first is the nearer.
    const double fract = x2 != x1 ? (xi - x1) / (x2 - x1) : 0.0;
    // Blending with a 0 would give an F0 neither point has, so the nearer value is taken whole;
    // exactly half way the second one wins.
    if (x1_f0 <= 0.0 || x2_f0 <= 0.0 || use_nearer == 1) return fract < 0.5 ? x1_f0 : x2_f0;
    const double f0 = x1_f0 + fract * (x2_f0 - x1_f0);
    return f0 > 0.0 && inRange(f0) ? f0 : 0.0;
}

double vzGetInterpF0FromVector(qvDVector points, long points_offset, qvDVector f0list, long f0list_offset, double pos,
                               double lower_f0, double upper_f0, int use_nearer)
{
    if (f0list == nullptr) return 0.0;
    // Takes a point's index to its F0's index: with offsets 2 and 5, point 4 pairs with F0 7.
    const long shift = f0list_offset - points_offset;
    const auto f0At = [&](long k) { return k >= 0 && k < f0list->length ? f0list->data[k] : 0.0; };
    if (points == nullptr || points->length < 2) return f0At(shift);
    long k = points->length - 1;
    for (long i = std::max(0L, points_offset); i < points->length; i++) {
        if (pos <= points->data[i] + 1e-10) {
            k = i;
            break;
        }
    }
    // A time before the first point uses the first pair, as one past the end uses the last.
    if (k == 0) k = 1;
    return vzGetInterpF0(points->data[k - 1], f0At(k - 1 + shift), points->data[k], f0At(k + shift), pos, lower_f0,
                         upper_f0, use_nearer);
}
