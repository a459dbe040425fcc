#ifndef VELMORIN_FRAME_SPANS_H
#define VELMORIN_FRAME_SPANS_H

// The synthesis reads the parts of an analysis (F0 track, aperiodicity,
// spectrogram) on the F0 track's time. A part that covers less time than
// the others leaves the rest of the output silent or cut short, so every
// caller (the tool, the engine API) judges the parts it is handed here
// before a synthesis.

namespace velmorin {

// A part of an analysis: `frames` frames every `shiftMs` milliseconds.
struct FrameSpan {
    long frames = 0;
    double shiftMs = 0.0;
};

// Whether two parts cover the same time: their spans (frames × shift)
// differ by one frame of the coarser grid at most, as analyses of the same
// samples do (one analysis may end a frame before another). On one grid:
// frame counts one apart at most.
bool sameSpan(FrameSpan a, FrameSpan b);

// Whether an aperiodicity covers the F0 track's time: as any part does
// (sameSpan), or by stopping at the track's frame count on a finer frame
// shift than the track's, as the first generation's analysis of it does
// (the synthesis holds its last row to the track's end).
bool aperiodicityCoversTrack(FrameSpan aperiodicity, FrameSpan track);

} // namespace velmorin

#endif
