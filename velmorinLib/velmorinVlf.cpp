// Parameter files from and into the API's records: the writing wrappers
// hand each record's part to its chunk writer with the engine's frame
// shifts; the reading wrappers place the pending chunk and move the file
// on, or answer false with the chunk still pending, so that the caller's
// skip moves past that chunk and nothing else.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "base/qvBase.h"
#include "base/qvSeek64.h"
#include "velmorin/core/velmorinShownValue.h"
#include "velmorin/core/velmorinVoicing.h"
#include "velmorin/core/velmorinWritableChunk.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinFileDefs.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorinLib/velmorinPrivate.h"

using velmorin::OwnedMatrix;
using velmorin::OwnedVector;

namespace {

const char *const apiName = "velmorinVlf";

double f0ShiftOf(VelmorinSource source)
{
    return velmorin::api::configOf(source->velmorin).f0FrameShift;
}

// ---- Reading helpers -----------------------------------------------------------------

// The pending chunk as a loader found it.
struct PendingChunk {
    char id[sizeof(VelmorinFile::nextChunkId)];
    long size;
    int64_t offset;
};

// Makes the chunk a loader found pending again, read or not; a file whose
// chunks can no longer be followed stays as it is, with none pending.
void putBack(VelmorinFile *file, const PendingChunk &found)
{
    if (file->failed) return;
    if (qvFSeek64(file->fp, found.offset, SEEK_SET) != 0) {
        file->nextChunkId[0] = '\0';
        file->failed = QV_TRUE;
        return;
    }
    std::memcpy(file->nextChunkId, found.id, sizeof found.id);
    file->nextChunkSize = found.size;
    file->nextChunkOffset = found.offset;
}

// Runs a loader on the pending chunk: false, nothing read, without a file
// or a pending chunk; when the loader answers false (or runs out of
// memory), the chunk is pending again.
template <class Load>
vzBool loadPending(VelmorinFile *file, Load load)
{
    if (file == nullptr || !vlfLoadChunkInfo(file, nullptr, nullptr)) return 0;
    PendingChunk found{};
    std::memcpy(found.id, file->nextChunkId, sizeof found.id);
    found.size = file->nextChunkSize;
    found.offset = file->nextChunkOffset;
    if (velmorin::api::atDoor<bool>(false, load)) return 1;
    putBack(file, found);
    return 0;
}

// Every part of the F0 information has a frame for each F0 frame: a chunk
// that would break that is refused. member is the part the chunk replaces
// (-1: the candidates).
bool agrees(VelmorinSource source, long member, long frames, const char *id)
{
    long loaded = -1;
    const qvDVectors info = source->f0info.get();
    for (long i = 0; info != nullptr && i < info->num_vector; i++) {
        if (i != member && info->vector[i] != nullptr && info->vector[i]->length != frames) {
            loaded = info->vector[i]->length;
        }
    }
    if (member >= 0 && source->f0CandidatesSeq.get() != nullptr && source->f0CandidatesSeq.count() != frames) {
        loaded = source->f0CandidatesSeq.count();
    }
    if (loaded < 0) return true;
    qvWarning("velmorinVlf: chunk \"%s\" of %ld frames does not match the %ld frames loaded\n", id, frames, loaded);
    return false;
}

// F0 information with room for at least `members` vectors.
void makeRoom(VelmorinSource source, long members)
{
    if (source->f0info == nullptr) {
        source->f0info.reset(xdvsalloc(members));
    } else if (source->f0info->num_vector < members) {
        source->f0info.reset(xdvsrealloc(source->f0info.release(), members));
    }
}

long defaultMembers(VelmorinSource source)
{
    return source->config.generic.engineVersionId > VZ_ENGINE_GEN8X ? 3 : 2;
}

void replaceMember(VelmorinSource source, long member, qvDVector v)
{
    xdvfree(source->f0info->vector[member]);
    source->f0info->vector[member] = v;
}

void setF0Shift(VelmorinSource source, double shift)
{
    std::lock_guard guard(source->velmorin->lock);
    source->velmorin->config.f0FrameShift = shift;
}

using VectorLoader = qvDVector (*)(VelmorinFile *, double *, int *, double *);

// Why a member chunk read at the engine's rate cannot be used, or an empty
// text: the values as every program judges them, and the frame shift of
// each member, which becomes the engine's F0 frame shift.
std::string unusableMember(const char *id, qvDVector values, double shift, double rate)
{
    std::string problem = velmorin::unusableChunk(id, {.track = values, .shiftMs = shift, .rate = rate});
    if (problem.empty() && !velmorin::shiftOfSamples(shift, rate)) problem = "has a frame shift the engine cannot use";
    return problem;
}

// Loads one F0-information chunk into member `member`: true also when the
// chunk could not be read (the member is then none), false when it was
// refused (its shift or values unusable, or its frames other than those
// loaded).
bool loadMember(VelmorinFile *file, VelmorinSource source, long member, long members, VectorLoader load, const char *id,
                short *bits, double *weight)
{
    double shift = 0.0, chunkWeight = 1.0;
    int chunkBits = 64;
    OwnedVector v(load(file, &shift, &chunkBits, &chunkWeight));
    const std::string problem =
        v != nullptr ? unusableMember(id, v.get(), shift, velmorinGetSamplingFrequency(source->velmorin)) : "";
    if (!problem.empty()) {
        qvWarning("velmorinVlf: chunk \"%s\" %s\n", id, problem.c_str());
        return false;
    }
    if (v != nullptr && !agrees(source, member, v->length, id)) return false;
    makeRoom(source, members);
    if (v != nullptr) {
        setF0Shift(source, shift);
        source->f0FrameShift = shift;
        *bits = static_cast<short>(chunkBits);
        *weight = chunkWeight;
    }
    replaceMember(source, member, v.release());
    return true;
}

} // namespace

// ---- Opening and writing ----------------------------------------------------------------

namespace {

// A chunk the writing judgement refuses spoils the file, whose close then
// leaves nothing.
bool writable(VelmorinFile *file, const char *id, const velmorin::ChunkValues &values)
{
    if (velmorin::writableChunk(apiName, id, values)) return true;
    if (file->writing) file->failed = QV_TRUE;
    return false;
}

// The F0 information's member chunk of the source: its values, when they
// can be written, with the engine's F0 frame shift.
template <class Write>
vzBool writeMember(VelmorinFile *file, VelmorinSource source, qvDVector member, const char *id, Write write)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (file == nullptr || source == nullptr || member == nullptr) return 0;
        if (!writable(file, id, {.track = member, .rate = velmorinGetSamplingFrequency(source->velmorin)})) return 0;
        return write(member, f0ShiftOf(source));
    });
}

} // namespace

VelmorinFile *velmorinVlfOpen(const char *filename, const char *mode)
{
    return velmorin::api::atDoor<VelmorinFile *>(nullptr, [&]() -> VelmorinFile * {
        if (filename == nullptr || mode == nullptr) return nullptr;
        return vlfOpen(filename, mode);
    });
}

vzBool velmorinVlfClose(VelmorinFile *file)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        return file != nullptr ? vlfClose(file) : 0;
    });
}

vzBool velmorinVlfSetChunkList(VelmorinFile *file, const char *chunkList)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        return file != nullptr ? vlfSetChunkList(file, chunkList) : 0;
    });
}

vzBool velmorinVlfWriteHeader(VelmorinFile *file, Velmorin velmorin)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (file == nullptr || velmorin == nullptr) return 0;
        return vlfWriteHeader(file, velmorin::api::configOf(velmorin).samplingFrequency);
    });
}

vzBool velmorinVlfWriteF0Chunk(VelmorinFile *file, VelmorinSource source)
{
    return writeMember(file, source, source != nullptr ? source->f0() : nullptr, "F0  ", [&](qvDVector f0, double shift) {
        return vlfWriteF0Chunk(file, f0, shift, source->f0Bits, source->f0Weight);
    });
}

vzBool velmorinVlfWriteUnvoicedF0Chunk(VelmorinFile *file, VelmorinSource source)
{
    return writeMember(file, source, source != nullptr ? source->unvoicedF0() : nullptr, "UVF0",
                       [&](qvDVector uvf0, double shift) {
                           return vlfWriteUnvoicedF0Chunk(file, uvf0, shift, source->uvf0Bits, source->uvf0Weight);
                       });
}

vzBool velmorinVlfWritePeriodicityLevelChunk(VelmorinFile *file, VelmorinSource source)
{
    return writeMember(file, source, source != nullptr ? source->level() : nullptr, "PRLV",
                       [&](qvDVector level, double shift) {
                           return vlfWritePeriodicityLevelChunk(file, level, shift, source->periodicityLevelBits,
                                                                source->periodicityLevelWeight);
                       });
}

vzBool velmorinVlfWriteF0CandidatesChunk(VelmorinFile *file, VelmorinSource source)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (file == nullptr || source == nullptr || source->f0() == nullptr || source->f0CandidatesSeq.get() == nullptr ||
            source->f0CandidatesSeq.count() != source->frames()) {
            return 0;
        }
        if (!writable(file, "F0CN",
                      {.sets = source->f0CandidatesSeq.get(), .setCount = source->f0CandidatesSeq.count()})) {
            return 0;
        }
        return vlfWriteF0CandidatesChunk(file, source->f0CandidatesSeq.get(), source->frames(), f0ShiftOf(source),
                                         source->f0CandidatesBits, source->f0CandidatesWeight);
    });
}

vzBool velmorinVlfWriteAperiodicityChunk(VelmorinFile *file, VelmorinSource source)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (file == nullptr || source == nullptr || source->ap == nullptr) return 0;
        const qvDMatrix ap = source->ap.get();
        if (!writable(file, ap->col == 2 ? "APSG" : "AP  ", {.frames = ap})) return 0;
        return vlfWriteAperiodicityChunk(file, source->ap.get(), f0ShiftOf(source), source->apBits, source->apWeight);
    });
}

vzBool velmorinVlfWriteSpecgramChunk(VelmorinFile *file, VelmorinSpecgram specgram)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (file == nullptr || specgram == nullptr || specgram->n2sgram == nullptr) return 0;
        if (!writable(file, "SPEC", {.frames = specgram->n2sgram.get()})) return 0;
        return vlfWriteSpecgramChunk(file, specgram->n2sgram.get(), velmorin::api::configOf(specgram->velmorin).frameShift,
                                     specgram->bits, specgram->weight);
    });
}

// ---- Reading ----------------------------------------------------------------------------------

vzBool velmorinVlfLoadHeader(VelmorinFile *file, Velmorin velmorin)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (file == nullptr || velmorin == nullptr) return 0;
        double fs = 0.0;
        if (!vlfLoadHeader(file, &fs)) return 0;
        if (!velmorin::api::usableRate(fs)) {
            qvWarning("velmorinVlf: sampling frequency %s Hz is outside 1 Hz to 1 MHz\n",
                      velmorin::shownValue(fs).c_str());
            return 0;
        }
        std::lock_guard guard(velmorin->lock);
        velmorin->config.samplingFrequency = fs;
        return 1;
    });
}

vzBool velmorinVlfLoadChunkInfo(VelmorinFile *file, char *chunkId, long *chunkSize)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        return file != nullptr ? vlfLoadChunkInfo(file, chunkId, chunkSize) : 0;
    });
}

vzBool velmorinVlfSkipChunk(VelmorinFile *file, long chunkSize)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        char id[5];
        long pending = 0;
        if (file == nullptr || !vlfLoadChunkInfo(file, id, &pending)) return 0;
        // Another size would land inside a chunk or beyond one, where the
        // rest of the file can no longer be followed.
        if (chunkSize != pending) {
            qvWarning("velmorinVlfSkipChunk: chunk \"%s\" holds %ld bytes, not %ld\n", id, pending, chunkSize);
            return 0;
        }
        return vlfSkipChunk(file, chunkSize);
    });
}

vzBool velmorinVlfLoadF0(VelmorinFile *file, VelmorinSource source)
{
    return loadPending(file, [&] {
        if (source == nullptr || !loadMember(file, source, 0, defaultMembers(source), xvlfLoadF0, "F0  ",
                                             &source->f0Bits, &source->f0Weight)) {
            return false;
        }
        if (source->unvoicedF0() != nullptr && source->f0() != nullptr) {
            source->vuv.reset(xvelmorinVoicingFromF0(source->f0()));
        }
        return true;
    });
}

vzBool velmorinVlfLoadUnvoicedF0(VelmorinFile *file, VelmorinSource source)
{
    return loadPending(file, [&] {
        if (source == nullptr ||
            !loadMember(file, source, 2, 3, xvlfLoadUnvoicedF0, "UVF0", &source->uvf0Bits, &source->uvf0Weight)) {
            return false;
        }
        if (source->f0() != nullptr) source->vuv.reset(xvelmorinVoicingFromF0(source->f0()));
        return true;
    });
}

vzBool velmorinVlfLoadPeriodicityLevel(VelmorinFile *file, VelmorinSource source)
{
    return loadPending(file, [&] {
        return source != nullptr && loadMember(file, source, 1, defaultMembers(source), xvlfLoadPeriodicityLevel,
                                               "PRLV", &source->periodicityLevelBits, &source->periodicityLevelWeight);
    });
}

vzBool velmorinVlfLoadF0Candidates(VelmorinFile *file, VelmorinSource source)
{
    return loadPending(file, [&] {
        if (source == nullptr || source->f0info == nullptr) return false;
        long frames = 0;
        int bits = 64;
        double weight = 1.0;
        velmorin::api::CandidateSeq sets;
        {
            qvDVectors *loaded = xvlfLoadF0Candidates(file, &frames, nullptr, &bits, &weight);
            sets.reset(loaded, loaded != nullptr ? frames : 0);
        }
        if (sets.get() == nullptr || !agrees(source, -1, frames, "F0CN")) return false;
        const std::string problem = velmorin::unusableChunk("F0CN", {.sets = sets.get(), .setCount = frames});
        if (!problem.empty()) {
            qvWarning("velmorinVlf: chunk \"F0CN\" %s\n", problem.c_str());
            return false;
        }
        const qvDVector first = frames > 0 ? velmorin::api::f0Member(sets.get()[0], 0) : nullptr;
        source->numF0Candidates = first != nullptr ? first->length : 0;
        source->f0CandidatesSeq.reset(sets.release(), frames);
        source->f0CandidatesBits = static_cast<short>(bits);
        source->f0CandidatesWeight = weight;
        return true;
    });
}

namespace {

// A matrix chunk with its header's values.
struct MatrixChunk {
    OwnedMatrix values;
    double shift = 0.0, weight = 1.0;
    long fftl = 0;
    int bits = 64;
};

using MatrixLoader = qvDMatrix (*)(VelmorinFile *, double *, long *, int *, double *);

// The pending matrix chunk; no values when it cannot be read, or (with a
// warning) when its frame shift (at the engine's rate), FFT length, width or
// values are ones the engine cannot use.
MatrixChunk readMatrixChunk(VelmorinFile *file, Velmorin velmorin, MatrixLoader load, const char *id)
{
    MatrixChunk chunk;
    chunk.values.reset(load(file, &chunk.shift, &chunk.fftl, &chunk.bits, &chunk.weight));
    const qvDMatrix m = chunk.values.get();
    if (m != nullptr && (!velmorin::shiftOfSamples(chunk.shift, velmorinGetSamplingFrequency(velmorin)) ||
                         chunk.fftl < 1 || chunk.fftl > velmorin::api::longestFFT ||
                         2 * (m->col - 1) > velmorin::api::longestFFT || !velmorin::finiteValues(m))) {
        qvWarning("velmorinVlf: chunk \"%s\" has a frame shift, FFT length or values the engine cannot use\n", id);
        chunk.values.reset();
    }
    return chunk;
}

} // namespace

vzBool velmorinVlfLoadAperiodicity(VelmorinFile *file, VelmorinSource source)
{
    return loadPending(file, [&] {
        if (source == nullptr) return false;
        // "AP  " (a spectrum) or "APSG" (sigmoid parameters), named as the file names it.
        const std::string id = file->nextChunkId;
        MatrixChunk read = readMatrixChunk(file, source->velmorin, xvlfLoadAperiodicity, id.c_str());
        if (read.values == nullptr) return false;
        const double shift = read.shift;
        Velmorin velmorin = source->velmorin;
        VelmorinConfig e = velmorin::api::configOf(velmorin);
        // Sigmoid parameters carry fftl 2 and leave the FFT length alone.
        if (read.fftl >= 4) e.FFTLength = std::max(e.FFTLength, read.fftl);
        // Onto the F0 grid; without an F0 track yet, a grid that covers the
        // aperiodicity's rows.
        const double rows = static_cast<double>(read.values->row);
        const double frames = shift == e.f0FrameShift   ? rows
                              : source->f0() != nullptr ? static_cast<double>(source->frames())
                                                        : std::ceil(rows * shift / e.f0FrameShift);
        if (!qv::fitsInMemory(frames * static_cast<double>(e.FFTLength / 2 + 1) * sizeof(double))) {
            return false;
        }
        OwnedMatrix ap = shift == e.f0FrameShift
                             ? std::move(read.values)
                             : OwnedMatrix(xvelmorinComputeAperiodicity(
                                   read.values.get(), shift, static_cast<long>(frames), e.f0FrameShift, e.FFTLength));
        if (ap == nullptr) return false;
        {
            std::lock_guard guard(velmorin->lock);
            velmorin->config.FFTLength = std::max(velmorin->config.FFTLength, e.FFTLength);
        }
        source->ap = std::move(ap);
        source->apFrameShift = e.f0FrameShift;
        source->apInternalShift = shift;
        source->apBits = static_cast<short>(read.bits);
        source->apWeight = read.weight;
        return true;
    });
}

vzBool velmorinVlfLoadSpecgram(VelmorinFile *file, VelmorinSpecgram specgram)
{
    return loadPending(file, [&] {
        if (specgram == nullptr) return false;
        MatrixChunk read = readMatrixChunk(file, specgram->velmorin, xvlfLoadSpecgram, "SPEC");
        if (read.values == nullptr) return false;
        specgram->n2sgram = std::move(read.values);
        specgram->frameShift = read.shift;
        specgram->bits = static_cast<short>(read.bits);
        specgram->weight = read.weight;
        Velmorin velmorin = specgram->velmorin;
        std::lock_guard guard(velmorin->lock);
        velmorin->config.frameShift = read.shift;
        velmorin->config.FFTLength = read.fftl;
        qvDebug(50, apiName, "spectrogram of %ld frames, fftl = %ld\n", specgram->n2sgram->row, read.fftl);
        return true;
    });
}
