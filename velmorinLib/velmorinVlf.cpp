// Parameter files from and into the API's records: the writing wrappers
// hand each record's part to its chunk writer with the engine's frame
// shifts; the reading wrappers place each chunk, and skip any chunk they
// cannot place, so that a reading loop always moves on.
#include <cmath>
#include <cstdio>
#include <mutex>

#include "base/qvBase.h"
#include "base/qvSeek64.h"
#include "velmorin/core/velmorinVoicing.h"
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

// Moves past the pending chunk that a wrapper does not place; a file whose
// chunk cannot be skipped is marked failed, so that the loop ends.
void skipPending(VelmorinFile *file)
{
    if (file == nullptr || file->failed || file->nextChunkId[0] == '\0') return;
    if (qvFSeek64(file->fp, file->nextChunkOffset, SEEK_SET) != 0 || !vlfSkipChunk(file, file->nextChunkSize)) {
        file->nextChunkId[0] = '\0';
        file->failed = QV_TRUE;
    }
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
    return source->config.generic.engineVersionId >= 3001 ? 3 : 2;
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

// Loads one F0-information chunk into member `member`: true also when the
// chunk could not be read (the member is then none), false when it was
// refused.
bool loadMember(VelmorinFile *file, VelmorinSource source, long member, long members, VectorLoader load, const char *id,
                short *bits, double *weight)
{
    double shift = 0.0, chunkWeight = 1.0;
    int chunkBits = 64;
    OwnedVector v(load(file, &shift, &chunkBits, &chunkWeight));
    if (v != nullptr && !agrees(source, member, v->length, id)) return false;
    makeRoom(source, members);
    if (v != nullptr) {
        setF0Shift(source, shift);
        *bits = static_cast<short>(chunkBits);
        *weight = chunkWeight;
    }
    replaceMember(source, member, v.release());
    return true;
}

} // namespace

// ---- Opening and writing ----------------------------------------------------------------

VelmorinFile *velmorinVlfOpen(const char *filename, const char *mode)
{
    if (filename == nullptr || mode == nullptr) return nullptr;
    return vlfOpen(filename, mode);
}

vzBool velmorinVlfClose(VelmorinFile *file)
{
    return file != nullptr ? vlfClose(file) : 0;
}

vzBool velmorinVlfSetChunkList(VelmorinFile *file, const char *chunkList)
{
    return file != nullptr ? vlfSetChunkList(file, chunkList) : 0;
}

vzBool velmorinVlfWriteHeader(VelmorinFile *file, Velmorin velmorin)
{
    if (file == nullptr || velmorin == nullptr) return 0;
    return vlfWriteHeader(file, velmorin::api::configOf(velmorin).samplingFrequency);
}

vzBool velmorinVlfWriteF0Chunk(VelmorinFile *file, VelmorinSource source)
{
    if (file == nullptr || source == nullptr || source->f0() == nullptr) return 0;
    return vlfWriteF0Chunk(file, source->f0(), f0ShiftOf(source), source->f0Bits, source->f0Weight);
}

vzBool velmorinVlfWriteUnvoicedF0Chunk(VelmorinFile *file, VelmorinSource source)
{
    if (file == nullptr || source == nullptr || source->unvoicedF0() == nullptr) return 0;
    return vlfWriteUnvoicedF0Chunk(file, source->unvoicedF0(), f0ShiftOf(source), source->uvf0Bits, source->uvf0Weight);
}

vzBool velmorinVlfWritePeriodicityLevelChunk(VelmorinFile *file, VelmorinSource source)
{
    if (file == nullptr || source == nullptr || source->level() == nullptr) return 0;
    return vlfWritePeriodicityLevelChunk(file, source->level(), f0ShiftOf(source), source->periodicityLevelBits,
                                         source->periodicityLevelWeight);
}

vzBool velmorinVlfWriteF0CandidatesChunk(VelmorinFile *file, VelmorinSource source)
{
    if (file == nullptr || source == nullptr || source->f0() == nullptr || source->f0CandidatesSeq.get() == nullptr ||
        source->f0CandidatesSeq.count() != source->frames()) {
        return 0;
    }
    return vlfWriteF0CandidatesChunk(file, source->f0CandidatesSeq.get(), source->frames(), f0ShiftOf(source),
                                     source->f0CandidatesBits, source->f0CandidatesWeight);
}

vzBool velmorinVlfWriteAperiodicityChunk(VelmorinFile *file, VelmorinSource source)
{
    if (file == nullptr || source == nullptr || source->ap == nullptr) return 0;
    return vlfWriteAperiodicityChunk(file, source->ap.get(), f0ShiftOf(source), source->apBits, source->apWeight);
}

vzBool velmorinVlfWriteSpecgramChunk(VelmorinFile *file, VelmorinSpecgram specgram)
{
    if (file == nullptr || specgram == nullptr || specgram->n2sgram == nullptr) return 0;
    return vlfWriteSpecgramChunk(file, specgram->n2sgram.get(), velmorin::api::configOf(specgram->velmorin).frameShift,
                                 specgram->bits, specgram->weight);
}

// ---- Reading ----------------------------------------------------------------------------------

vzBool velmorinVlfLoadHeader(VelmorinFile *file, Velmorin velmorin)
{
    if (file == nullptr || velmorin == nullptr) return 0;
    double fs = velmorinGetSamplingFrequency(velmorin);
    const qvBool loaded = vlfLoadHeader(file, &fs);
    std::lock_guard guard(velmorin->lock);
    velmorin->config.samplingFrequency = fs;
    return loaded;
}

vzBool velmorinVlfLoadChunkInfo(VelmorinFile *file, char *chunkId, long *chunkSize)
{
    return file != nullptr ? vlfLoadChunkInfo(file, chunkId, chunkSize) : 0;
}

vzBool velmorinVlfSkipChunk(VelmorinFile *file, long chunkSize)
{
    return file != nullptr ? vlfSkipChunk(file, chunkSize) : 0;
}

vzBool velmorinVlfLoadF0(VelmorinFile *file, VelmorinSource source)
{
    if (file == nullptr) return 0;
    if (source == nullptr) {
        skipPending(file);
        return 0;
    }
    if (!loadMember(file, source, 0, defaultMembers(source), xvlfLoadF0, "F0  ", &source->f0Bits, &source->f0Weight)) {
        return 0;
    }
    if (source->unvoicedF0() != nullptr && source->f0() != nullptr) {
        source->vuv.reset(xvelmorinVoicingFromF0(source->f0()));
    }
    return 1;
}

vzBool velmorinVlfLoadUnvoicedF0(VelmorinFile *file, VelmorinSource source)
{
    if (file == nullptr) return 0;
    if (source == nullptr) {
        skipPending(file);
        return 0;
    }
    if (!loadMember(file, source, 2, 3, xvlfLoadUnvoicedF0, "UVF0", &source->uvf0Bits, &source->uvf0Weight)) {
        return 0;
    }
    if (source->f0() != nullptr) source->vuv.reset(xvelmorinVoicingFromF0(source->f0()));
    return 1;
}

vzBool velmorinVlfLoadPeriodicityLevel(VelmorinFile *file, VelmorinSource source)
{
    if (file == nullptr) return 0;
    if (source == nullptr) {
        skipPending(file);
        return 0;
    }
    return loadMember(file, source, 1, defaultMembers(source), xvlfLoadPeriodicityLevel, "PRLV",
                      &source->periodicityLevelBits, &source->periodicityLevelWeight)
               ? 1
               : 0;
}

vzBool velmorinVlfLoadF0Candidates(VelmorinFile *file, VelmorinSource source)
{
    if (file == nullptr) return 0;
    if (source == nullptr || source->f0info == nullptr) {
        skipPending(file);
        return 0;
    }
    long frames = 0;
    int bits = 64;
    double weight = 1.0;
    velmorin::api::CandidateSeq sets;
    {
        qvDVectors *loaded = xvlfLoadF0Candidates(file, &frames, nullptr, &bits, &weight);
        sets.reset(loaded, loaded != nullptr ? frames : 0);
    }
    if (sets.get() == nullptr || !agrees(source, -1, frames, "F0CN")) return 0;
    const qvDVector first = frames > 0 ? velmorin::api::f0Member(sets.get()[0], 0) : nullptr;
    source->numF0Candidates = first != nullptr ? first->length : 0;
    source->f0CandidatesSeq.reset(sets.release(), frames);
    source->f0CandidatesBits = static_cast<short>(bits);
    source->f0CandidatesWeight = weight;
    return 1;
}

vzBool velmorinVlfLoadAperiodicity(VelmorinFile *file, VelmorinSource source)
{
    if (file == nullptr) return 0;
    if (source == nullptr) {
        skipPending(file);
        return 0;
    }
    source->ap.reset();
    double shift = 0.0, weight = 1.0;
    long fftl = 0;
    int bits = 64;
    OwnedMatrix read(xvlfLoadAperiodicity(file, &shift, &fftl, &bits, &weight));
    if (read == nullptr) return 0;
    source->apInternalShift = shift;
    source->apBits = static_cast<short>(bits);
    source->apWeight = weight;
    VelmorinConfig e;
    {
        Velmorin velmorin = source->velmorin;
        std::lock_guard guard(velmorin->lock);
        // Sigmoid parameters carry fftl 2 and leave the FFT length alone.
        if (fftl >= 4 && fftl > velmorin->config.FFTLength) velmorin->config.FFTLength = fftl;
        e = velmorin->config;
    }
    if (shift == e.f0FrameShift) {
        source->ap = std::move(read);
        return 1;
    }
    // Onto the F0 grid; without an F0 track yet, a grid that covers the
    // aperiodicity's rows.
    const long frames = source->f0() != nullptr
                            ? source->frames()
                            : static_cast<long>(std::ceil(static_cast<double>(read->row) * shift / e.f0FrameShift));
    source->ap.reset(xvelmorinComputeAperiodicity(read.get(), shift, frames, e.f0FrameShift, e.FFTLength));
    return source->ap != nullptr ? 1 : 0;
}

vzBool velmorinVlfLoadSpecgram(VelmorinFile *file, VelmorinSpecgram specgram)
{
    if (file == nullptr) return 0;
    if (specgram == nullptr) {
        skipPending(file);
        return 0;
    }
    specgram->n2sgram.reset();
    double shift = 0.0, weight = 1.0;
    long fftl = 0;
    int bits = 64;
    specgram->n2sgram.reset(xvlfLoadSpecgram(file, &shift, &fftl, &bits, &weight));
    if (specgram->n2sgram == nullptr) return 0;
    specgram->bits = static_cast<short>(bits);
    specgram->weight = weight;
    Velmorin velmorin = specgram->velmorin;
    std::lock_guard guard(velmorin->lock);
    velmorin->config.frameShift = shift;
    velmorin->config.FFTLength = fftl;
    qvDebug(50, apiName, "spectrogram of %ld frames, fftl = %ld\n", specgram->n2sgram->row, fftl);
    return 1;
}
