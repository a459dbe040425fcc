// A per-frame track read on another frame grid.
#include "velmorin/core/velmorinTrackGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/qvNumber.h"

// A track is moved in two steps: framesOnGrid turns its duration into a frame count, and
// xtrackOnGrid fills a new vector of that many values. tracksOnGrid chains the two for each
// non-null member of a set, while framesOnWave caps the count by what the waveform holds. A count
// of 0 means the input was refused, and xtrackOnGrid answers it with null.
double velmorin::trackShift(double trackShiftMs, double shiftMs)
{
    return trackShiftMs == 0.0 ? shiftMs : trackShiftMs;
}

long velmorin::framesOnGrid(FrameSpan track, double shiftMs)
{
    const auto usable = [](double shift) { return std::isfinite(shift) && shift > 0.0; };
    if (track.frames < 1 || !usable(track.shiftMs) || !usable(shiftMs)) return 0;
    if (track.shiftMs == shiftMs) return track.frames;
    // Frame 0 lies at time 0 on every grid: a track shorter than half a
    // frame of the grid has it too.
    const double frames = std::max(1.0, std::round(static_cast<double>(track.frames) * track.shiftMs / shiftMs));
    // Where long has 64 bits its maximum rounds up to 2^63 as a double, so the comparison must be
    // strict to keep the cast in range.
    return frames < static_cast<double>(std::numeric_limits<long>::max()) ? static_cast<long>(frames) : 0;
}

long velmorin::framesOnWave(FrameSpan track, double shiftMs, long samples, double fs)
{
    if (samples < 1) return 0;
    const double step = shiftMs * fs / 1000.0;
    // Frame 0 lies on the first sample: samples shorter than half a shift
    // hold it too.
    const double waveFrames = std::max(1.0, qvRound(static_cast<double>(samples) / step));
    // A refused track counts 0, which wins over waveFrames although that is at least 1.
    return static_cast<long>(std::min(static_cast<double>(framesOnGrid(track, shiftMs)), waveFrames));
}

qvDVector velmorin::xtrackOnGrid(qvDVector track, double trackShiftMs, double shiftMs, long frames)
{
    if (track == nullptr || track->length < 1 || !(trackShiftMs > 0.0) || !(shiftMs > 0.0) || frames < 1) {
        return nullptr;
    }
    qv::pullForHost(track);
    const double *v = track->data;
    const long last = track->length - 1;
    qvDVector out = xdvalloc(frames);
    if (out == nullptr) return nullptr;
    for (long i = 0; i < frames; i++) {
        // With a track every 5 ms and a grid every 2 ms, frame 4 gives position 1.6, so k = 1 and
        // r = 0.6. Clamping before the cast keeps k a valid index.
        const double position = std::min(static_cast<double>(i) * shiftMs / trackShiftMs, static_cast<double>(last));
        const long k = static_cast<long>(position);
        const long next = std::min(k + 1, last);
        const double r = position - static_cast<double>(k);
        if (v[k] > 0.0 && v[next] > 0.0) {
            out->data[i] = v[k] + r * (v[next] - v[k]);
        } else {
            // Blending with an unvoiced 0 would invent a low F0: 100 and 0 at r = 0.6 give 0 here,
            // not 40.
            out->data[i] = r < 0.5 ? v[k] : v[next];
        }
    }
    return out;
}

bool velmorin::tracksOnGrid(qvDVectors tracks, double trackShiftMs, double shiftMs)
{
    if (tracks == nullptr) return false;
    for (long i = 0; i < tracks->num_vector; i++) {
        qvDVector &member = tracks->vector[i];
        if (member == nullptr) continue;
        // The replacement is made before the old member is freed, so a failure leaves this member
        // intact, though earlier ones have already moved. An empty member counts 0 frames and so
        // fails the whole call.
        qvDVector moved =
            xtrackOnGrid(member, trackShiftMs, shiftMs, framesOnGrid({member->length, trackShiftMs}, shiftMs));
        if (moved == nullptr) return false;
        xdvfree(member);
        member = moved;
    }
    return true;
}
