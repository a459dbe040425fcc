// The judgement of a parameter file's chunk values.
#include <cmath>
#include <cstring>
#include <string>

#include "velmorin/core/velmorinChunkValues.h"
#include "velmorin/core/velmorinLimits.h"

namespace velmorin {

bool finiteValues(qvDVector vector)
{
    return vector == nullptr || finiteValues(vector->data, vector->length);
}

bool finiteSets(const qvDVectors *sets, long count)
{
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
    return usableShift(shiftMs) && shiftMs * rate / 1000.0 >= 1.0;
}

namespace {

bool is(const char *id, const char *kind)
{
    return std::strcmp(id, kind) == 0;
}

constexpr const char *notFinite = "holds a value that is not a finite number";
constexpr const char *badShift = "has a frame shift the engine cannot use";

} // namespace

const char *unusableChunk(const char *id, const ChunkValues &v)
{
    if (id == nullptr) return nullptr;
    // The F0 track's shift places every per-frame chunk; the others follow it.
    if (is(id, "F0  ")) {
        return !shiftOfSamples(v.shiftMs, v.rate) ? badShift : finiteValues(v.track) ? nullptr : notFinite;
    }
    if (is(id, "UVF0") || is(id, "PRLV")) return finiteValues(v.track) ? nullptr : notFinite;
    if (is(id, "F0CN")) return finiteSets(v.sets, v.setCount) ? nullptr : notFinite;
    if (is(id, "AP  ") || is(id, "APSG") || is(id, "SPEC")) {
        if (!finiteValues(v.frames)) return notFinite;
        if (!shiftOfSamples(v.shiftMs, v.rate)) return badShift;
        if (v.fftl > limits::longestFFT) return "has an FFT length the engine cannot use";
    }
    return nullptr;
}

std::string disagreeingFrames(const ChunkFrames &frames)
{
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
        if (part.count >= 0 && part.count != frames.f0) {
            return std::string(part.what) + " of " + std::to_string(part.count) +
                   " frames do not match the F0 track of " + std::to_string(frames.f0) + " frames";
        }
    }
    return "";
}

} // namespace velmorin
