#ifndef VELMORIN_CHUNK_VALUES_H
#define VELMORIN_CHUNK_VALUES_H

// What the engine needs of the values a parameter file's chunks hand it.
// They reach float-to-integer conversions and sizes, so each value must be a
// finite number, a frame shift and an FFT length must be ones the engine
// can use, and the F0 tracks must hold F0s the engines take
// (velmorin/core/velmorinF0Values.h). Every program that loads a parameter
// file judges its chunks here, so that a file one of them refuses is
// refused by all.
#include <algorithm>
#include <cmath>
#include <string>

#include "matrix/matrix.h"
#include "vector/vector.h"

namespace velmorin {

// True when every value is a finite number (and for no values, vector,
// matrix or set). Every program judges values by these.
template <class Real>
bool finiteValues(const Real *values, long count)
{
    return std::all_of(values, values + count, [](Real v) { return std::isfinite(v); });
}
bool finiteValues(qvDVector vector);
template <class Real>
bool finiteValues(const qvMatrixRecord<Real> *matrix)
{
    for (long i = 0; matrix != nullptr && i < matrix->row; i++) {
        if (!finiteValues(matrix->data[i], matrix->col)) return false;
    }
    return true;
}
// Every member of count sets (null sets and members hold no values).
bool finiteSets(const qvDVectors *sets, long count);
// A frame shift the engine can use: above 0, at most limits::longestFrameMs.
bool usableShift(double shiftMs);
// A usable shift of one sample at least at the rate (Hz): frames of whole
// samples, never more frames than samples. A parameter file's shifts are
// judged at the file's rate.
bool shiftOfSamples(double shiftMs, double rate);

// The values loaded from one chunk; only the member of the chunk's kind is
// set, the others stay null. Nothing is owned.
struct ChunkValues {
    qvDVector track = nullptr;  // "F0  ", "UVF0", "PRLV": a value a frame
    qvDVectors *sets = nullptr; // "F0CN": setCount sets of candidates
    long setCount = 0;
    qvDMatrix frames = nullptr; // "AP  ", "APSG", "SPEC": frames x values
    double shiftMs = 0.0;       // the chunk's frame shift ("F0  " and frames)
    double rate = 0.0;          // the file's sampling frequency (with a shift, and for "F0  " and "UVF0")
    long fftl = 0;              // the chunk's FFT length (frames)
};

// Why the values of chunk `id` cannot be used, or an empty text when they
// can (also for an id the engine does not read). The text follows
// "chunk "id" " in a message, e.g. "holds a value that is not a finite
// number", "holds an F0 above 8000 Hz, half the sampling frequency (frame
// 3: 9000)".
std::string unusableChunk(const char *id, const ChunkValues &values);
// The same judgement of the values alone, without the frame shift and the
// FFT length: what a writer judges before it writes the chunk.
std::string unusableChunkValues(const char *id, const ChunkValues &values);

// Why an F0 track at `rate` cannot be used (the rule of every F0 track,
// velmorin/core/velmorinF0Values.h), or an empty text when it can: "holds
// an F0 above 8000 Hz, half the sampling frequency (frame 3: 9000)", the
// frames counted from 0 (frame k lies at k times the frame shift), as the
// engine API's frame arguments count them.
std::string unusableF0Track(qvDVector track, double rate);

// The frames of the per-frame chunks a file holds; -1 for a chunk it does
// not hold.
struct ChunkFrames {
    long f0 = -1, unvoicedF0 = -1, level = -1, candidates = -1;
};

// Why the per-frame chunks cannot go together, or an empty text when they
// can: the engine indexes them with the F0 track's frames, and counts the
// candidates by that track alone. E.g. "periodicity level of 7 frames do
// not match the F0 track of 20 frames".
std::string disagreeingFrames(const ChunkFrames &frames);

} // namespace velmorin

#endif
