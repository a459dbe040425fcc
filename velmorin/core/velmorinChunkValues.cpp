// The judgement of a parameter file's chunk values.
#include <cmath>
#include <cstring>

#include "velmorin/core/velmorinChunkValues.h"
#include "velmorin/core/velmorinLimits.h"

namespace velmorin {

namespace {

bool finite(const double *values, long count)
{
    for (long i = 0; i < count; i++) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

bool finite(qvDVector vector)
{
    return vector == nullptr || finite(vector->data, vector->length);
}

bool finite(qvDMatrix matrix)
{
    for (long i = 0; matrix != nullptr && i < matrix->row; i++) {
        if (!finite(matrix->data[i], matrix->col)) return false;
    }
    return true;
}

bool finite(qvDVectors *sets, long count)
{
    for (long i = 0; sets != nullptr && i < count; i++) {
        for (long j = 0; sets[i] != nullptr && j < sets[i]->num_vector; j++) {
            if (!finite(sets[i]->vector[j])) return false;
        }
    }
    return true;
}

bool usableShift(double shiftMs)
{
    return std::isfinite(shiftMs) && shiftMs > 0.0 && shiftMs <= limits::longestFrameMs;
}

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
    if (is(id, "F0  ")) return !usableShift(v.shiftMs) ? badShift : finite(v.track) ? nullptr : notFinite;
    if (is(id, "UVF0") || is(id, "PRLV")) return finite(v.track) ? nullptr : notFinite;
    if (is(id, "F0CN")) return finite(v.sets, v.setCount) ? nullptr : notFinite;
    if (is(id, "AP  ") || is(id, "APSG") || is(id, "SPEC")) {
        if (!finite(v.frames)) return notFinite;
        if (!usableShift(v.shiftMs)) return badShift;
        if (v.fftl > limits::longestFFT) return "has an FFT length the engine cannot use";
    }
    return nullptr;
}

} // namespace velmorin
