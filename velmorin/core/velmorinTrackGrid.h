#ifndef VELMORIN_TRACK_GRID_H
#define VELMORIN_TRACK_GRID_H

// A per-frame track (F0, tuned F0, voicing) read on the frames of another
// grid. The first generation analyses F0 on a frame shift of its own, while
// its spectrogram, and every synthesiser, take one F0 value a spectrogram
// frame: the track is brought onto the spectrogram's grid, so that frame k
// of either lies at the same time.
#include "vector/vector.h"
#include "velmorin/core/velmorinFrameSpans.h"

namespace velmorin {

// The shift of a track that a caller may leave unset (0): the grid's own.
double trackShift(double trackShiftMs, double shiftMs);

// Frames of a grid every shiftMs that cover the track's time:
// round(frames × track shift / shiftMs), one at least (frame 0 lies at time
// 0 on every grid), the track's own count when the shifts are equal. 0 for
// a track of no frames, a shift that is not a positive finite number, or a
// count beyond a long.
long framesOnGrid(FrameSpan track, double shiftMs);

// The frames of a grid every shiftMs that an analysis of `samples` at fs
// reads the track on: those that cover the track's time (framesOnGrid),
// at most those that cover the samples (round(samples / step), 1 at least:
// frame 0 lies on the first sample), so that a track whose time is given
// by the caller asks for no more rows than the samples hold. 0 for a track
// of no frames or no samples.
long framesOnWave(FrameSpan track, double shiftMs, long samples, double fs);

// A new vector (the caller frees it) of `frames` values, value k the track
// at k × shiftMs: between two frames that both hold a value above 0
// interpolated linearly, else the nearer frame's value (the later one
// halfway), so that voicing changes where the track changes it; past the
// track's end its last value. Null for a null or empty track, shifts that
// are not positive, frames below 1, or when memory runs short.
qvDVector xtrackOnGrid(qvDVector track, double trackShiftMs, double shiftMs, long frames);

// Every member of a set of tracks (F0 information) every trackShiftMs,
// replaced in place by itself on the frames of a grid every shiftMs that
// cover its time (framesOnGrid); null members stay null. False, with the
// members not yet replaced as they were, when one cannot be made.
bool tracksOnGrid(qvDVectors tracks, double trackShiftMs, double shiftMs);

} // namespace velmorin

#endif
