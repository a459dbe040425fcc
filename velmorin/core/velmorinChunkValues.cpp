// The judgement of a parameter file's chunk values.
#include <cmath>
#include <cstring>
#include <string>

#include "velmorin/core/velmorinChunkValues.h"
#include "velmorin/core/velmorinF0Values.h"
#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinShownValue.h"

namespace velmorin {

// A null vector counts as finite, so unusableChunkValues can test track, sets and frames alike
// without asking which of them a chunk carries.
bool finiteValues(qvDVector vector)
{
    return vector == nullptr || finiteValues(vector->data, vector->length);
}

bool finiteSets(const qvDVectors *sets, long count)
{
    // The null tests sit in the loop conditions: null sets end the loop whatever count says, and a
    // null entry is skipped.
    for (long i = 0; sets != nullptr && i < count; i++) {
        for (long j = 0; sets[i] != nullptr && j < sets[i]->num_vector; j++) {
            if (!finiteValues(sets[i]->vector[j])) return false;
        }
    }
    return true;
}

bool usableShift(double shiftMs)
{
    return std::isfinite(shiftMs) && shiftMs > 0.0 && shiftMs <= limits::longestFrameMs;
}

bool shiftOfSamples(double shiftMs, double rate)
{
    // The shift must span at least one sample: at 8000 Hz, 0.125 ms is exactly 1 and passes, 0.1
    // ms is 0.8 and fails. A NaN rate fails the comparison too.
    return usableShift(shiftMs) && shiftMs * rate / 1000.0 >= 1.0;
}

namespace {

bool is(const char *id, const char *kind)
{
    // The whole id must match, padding spaces included: "F0" is not "F0  ".
    return std::strcmp(id, kind) == 0;
}

constexpr const char *badShift = "has a frame shift the engine cannot use";

} // namespace

// Needs a non-null track. An empty result means usable, as in the functions below; the frame
// reported counts from 0.
std::string unusableF0Track(qvDVector track, double rate)
{
    F0Fault fault = F0Fault::none;
    const long frame = firstRefusedF0(track->data, track->length, rate, &fault);
    if (frame < 0) return "";
    return "holds " + refusedF0(fault, rate, "F0") + " (frame " + std::to_string(frame) + ": " +
           shownValue(track->data[frame]) + ")";
}

std::string unusableChunkValues(const char *id, const ChunkValues &v)
{
    // Finiteness comes first, so the F0 judgement below only meets finite values.
    if (!finiteValues(v.track) || !finiteSets(v.sets, v.setCount) || !finiteValues(v.frames)) {
        return "holds a value that is not a finite number";
    }
    const bool f0Track = id != nullptr && (is(id, "F0  ") || is(id, "UVF0"));
    return f0Track && v.track != nullptr ? unusableF0Track(v.track, v.rate) : "";
}

std::string unusableChunk(const char *id, const ChunkValues &v)
{
    if (id == nullptr) return "";
    // The F0 track's shift places every per-frame chunk; the others follow it.
    if (is(id, "F0  ") && !shiftOfSamples(v.shiftMs, v.rate)) return badShift;
    std::string values = unusableChunkValues(id, v);
    if (!values.empty()) return values;
    // These kinds have their shift judged after their values, so a non-finite value is the fault
    // reported when both are wrong.
    if (is(id, "AP  ") || is(id, "APSG") || is(id, "SPEC")) {
        if (!shiftOfSamples(v.shiftMs, v.rate)) return badShift;
        if (v.fftl > limits::longestFFT) return "has an FFT length the engine cannot use";
    }
    return "";
}

std::string disagreeingFrames(const ChunkFrames &frames)
{
    // A negative count means absent, while 0 is a real count and must match. Without an F0 track
    // only candidates are refused.
    if (frames.f0 < 0) return frames.candidates < 0 ? "" : "F0 candidates without an F0 track";
    const struct {
        const char *what;
        long count;
    } parts[] = {
        {"unvoiced F0", frames.unvoicedF0},
        {"periodicity level", frames.level},
        {"F0 candidates", frames.candidates},
    };
    for (const auto &part : parts) {
        // With 200 F0 frames, a level count of -1 is skipped but 199 or 0 is reported; the first
        // mismatch in table order wins.
        if (part.count >= 0 && part.count != frames.f0) {
            return std::string(part.what) + " of " + std::to_string(part.count) +
                   " frames do not match the F0 track of " + std::to_string(frames.f0) + " frames";
        }
    }
    return "";
}

} // namespace velmorin
