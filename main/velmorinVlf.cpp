// Loading the analysis of a run from a parameter file, and saving it to one.
#include <string>
#include <vector>

#include "base/qvBase.h"
#include "main/velmorinTool.h"
#include "velmorin/core/velmorinChunkValues.h"
#include "velmorin/core/velmorinVoicing.h"
#include "velmorin/core/velmorinWritableChunk.h"
#include "velmorin/velmorinFileDefs.h"

namespace {

// What a parameter file holds, owned until it is handed out.
struct LoadedChunks {
    qvDVector f0 = nullptr;
    qvDVector uvf0 = nullptr;
    qvDVector level = nullptr;
    qvDVectors *candidates = nullptr;
    // Number of sets in candidates. freeCandidates walks the array by this count, so the two must
    // change together.
    long candidateFrames = 0;
    qvDMatrix ap = nullptr;
    qvDMatrix n2sgram = nullptr;

    LoadedChunks() = default;
    // A copy would hold the same pointers, and both destructors would then free them.
    LoadedChunks(const LoadedChunks &) = delete;
    LoadedChunks &operator=(const LoadedChunks &) = delete;
    // Frees whatever is still held here, which covers the early returns of loadVLF. A part that
    // has been handed out must be set to null first, or the caller would be left with freed
    // memory.
    ~LoadedChunks()
    {
        xdvfree(f0);
        xdvfree(uvf0);
        xdvfree(level);
        freeCandidates();
        xdmfree(ap);
        xdmfree(n2sgram);
    }
    void freeCandidates()
    {
        // The sets are freed before the array that holds them. The null test also matters after
        // loadVLF has handed the array out, because candidateFrames then still has its old count.
        for (long i = 0; candidates != nullptr && i < candidateFrames; i++) xdvsfree(candidates[i]);
        xqvFree(candidates);
        candidateFrames = 0;
    }
};

// The new value is an argument, so it has been read from the file before the old one is released.
// When a chunk id occurs twice the later chunk wins and the earlier values are freed; a failed
// read leaves null in the slot.
template <class T, class Free>
void replace(T *&slot, T *value, Free release)
{
    release(slot);
    slot = value;
}

// Reads the pending chunk into its place; false when it cannot be read or
// its values cannot be used.
bool readChunk(VelmorinFile *file, const std::string &id, long size, VelmorinCond *settings, LoadedChunks &loaded,
               std::string &problem)
{
    double shift = 0.0;
    long fftl = 0;
    if (id == "F0  ") {
        replace(loaded.f0, xvlfLoadF0(file, &shift, nullptr, nullptr), xdvfree);
        if (loaded.f0 == nullptr) return false;
        // Unusable values do not make the result false here: the reason goes into problem, the
        // result is true, and loadChunk turns the pair into a failure. The rate comes from the
        // header, which loadVLF reads before the first chunk.
        problem =
            velmorin::unusableChunk(id.c_str(), {.track = loaded.f0, .shiftMs = shift, .rate = settings->samp_freq});
        // Stored before loadChunk looks at problem, so after a failed load settings may already
        // hold the shift of the refused chunk. The other chunks that store a shift behave alike.
        settings->f0shift = shift;
        return true;
    }
    if (id == "UVF0") {
        // No shift is taken from this chunk or from the level and candidate chunks;
        // settings->f0shift comes from "F0  " alone.
        replace(loaded.uvf0, xvlfLoadUnvoicedF0(file, nullptr, nullptr, nullptr), xdvfree);
        if (loaded.uvf0 == nullptr) return false;
        problem = velmorin::unusableChunk(id.c_str(), {.track = loaded.uvf0, .rate = settings->samp_freq});
        return true;
    }
    if (id == "PRLV") {
        replace(loaded.level, xvlfLoadPeriodicityLevel(file, nullptr, nullptr, nullptr), xdvfree);
        if (loaded.level == nullptr) return false;
        problem = velmorin::unusableChunk(id.c_str(), {.track = loaded.level});
        return true;
    }
    if (id == "F0CN") {
        // Must come before the load, which overwrites candidateFrames: the old sets have to be
        // freed by the old count.
        loaded.freeCandidates();
        loaded.candidates = xvlfLoadF0Candidates(file, &loaded.candidateFrames, nullptr, nullptr, nullptr);
        if (loaded.candidates == nullptr) return false;
        problem = velmorin::unusableChunk(id.c_str(), {.sets = loaded.candidates, .setCount = loaded.candidateFrames});
        return true;
    }
    // Both ids fill the same slot, so a file with both keeps the later one, and no_sigmoid_ap
    // tells which kind that was: 1 for "AP  ", 0 for "APSG".
    if (id == "AP  " || id == "APSG") {
        replace(loaded.ap, xvlfLoadAperiodicity(file, &shift, &fftl, nullptr, nullptr), xdmfree);
        if (loaded.ap == nullptr) return false;
        problem = velmorin::unusableChunk(
            id.c_str(), {.frames = loaded.ap, .shiftMs = shift, .rate = settings->samp_freq, .fftl = fftl});
        settings->apshift = shift;
        settings->ap_fft_length = fftl;
        settings->no_sigmoid_ap = id == "AP  " ? 1 : 0;
        return true;
    }
    if (id == "SPEC") {
        replace(loaded.n2sgram, xvlfLoadSpecgram(file, &shift, &fftl, nullptr, nullptr), xdmfree);
        if (loaded.n2sgram == nullptr) return false;
        problem = velmorin::unusableChunk(
            id.c_str(), {.frames = loaded.n2sgram, .shiftMs = shift, .rate = settings->samp_freq, .fftl = fftl});
        settings->shift = shift;
        settings->fft_length = fftl;
        return true;
    }
    // A chunk with another id is passed over by its size, so it does not stop the load, and the
    // next chunk header can be read after it.
    return vlfSkipChunk(file, size) == QV_TRUE;
}

// Joins the two ways in which readChunk reports failure. The warning here is for values that were
// read but refused; a chunk that could not be read returns false without a message from this
// function.
bool loadChunk(VelmorinFile *file, const std::string &id, long size, VelmorinCond *settings, LoadedChunks &loaded,
               const char *path)
{
    std::string problem;
    if (!readChunk(file, id, size, settings, loaded, problem)) return false;
    if (problem.empty()) return true;
    qvWarning("velmorin: chunk \"%s\" %s: %s\n", id.c_str(), problem.c_str(), path);
    return false;
}

// The per-frame parts must cover the F0 track's frames.
bool framesAgree(const LoadedChunks &loaded, const char *path)
{
    // A missing part counts as -1, which keeps it apart from a part that is present with 0 frames.
    const auto count = [](qvDVector v) { return v != nullptr ? v->length : -1L; };
    const std::string problem = velmorin::disagreeingFrames(
        {.f0 = count(loaded.f0),
         .unvoicedF0 = count(loaded.uvf0),
         .level = count(loaded.level),
         .candidates = loaded.candidates != nullptr ? loaded.candidateFrames : -1});
    if (problem.empty()) return true;
    qvWarning("velmorin: %s: %s\n", problem.c_str(), path);
    return false;
}

} // namespace

// The results are set to null first, so a false return leaves the caller nothing to free. On
// success the caller owns what the pointers hold. Parts are gathered in loaded and moved out at
// the end, after the whole file has been read and the frame counts have been compared.
qvBool loadVLF(const char *path, VelmorinCond *settings, qvDVectors *f0info, qvDVector *vuv,
               qvDVectors **f0CandidatesSeq, qvDMatrix *ap, qvDMatrix *n2sgram)
{
    *f0info = nullptr;
    *vuv = nullptr;
    *f0CandidatesSeq = nullptr;
    *ap = nullptr;
    *n2sgram = nullptr;
    VelmorinFile *file = vlfOpen(path, "r");
    if (file == nullptr) {
        qvWarning("velmorin: cannot open VLF file: %s\n", path);
        return QV_FALSE;
    }
    qvMessage("Input VLF File: %s\n", path);
    if (!vlfLoadHeader(file, &settings->samp_freq)) {
        qvWarning("velmorin: cannot load VLF header: %s\n", path);
        vlfClose(file);
        *f0info = xdvsalloc(2);
        // An unreadable header is not reported as a failure: the caller gets a container for two
        // tracks, with the voicing, candidates and matrices still null.
        return QV_TRUE;
    }
    // The chunks' frame shifts are judged at the file's rate.
    velmorinCheckRate(settings->samp_freq, path);

    LoadedChunks loaded;
    // Four characters and a terminator, since the id is turned into a std::string for the
    // comparisons in readChunk.
    char id[5];
    long size = 0;
    // Every pass has to use up the body of its chunk, by loading or skipping it, because the next
    // call expects to stand at a chunk header.
    while (vlfLoadChunkInfo(file, id, &size)) {
        qvDebug(10, "loadVLF", "chunk_id = %s, chunk_size = %ld\n", id, size);
        if (!loadChunk(file, id, size, settings, loaded, path)) {
            vlfClose(file);
            return QV_FALSE;
        }
    }
    // The reader warned already when the chunks could not be followed.
    const bool complete = !file->failed;
    // The failed flag was copied out above because file must not be used after this call.
    vlfClose(file);
    if (!complete || !framesAgree(loaded, path)) return QV_FALSE;

    *f0info = xdvsalloc(loaded.uvf0 != nullptr ? 3 : 2);
    if (loaded.uvf0 != nullptr) {
        // The voicing is derived from the F0 track, and just for files that also bring unvoiced
        // F0. Without either of the two tracks vuv stays null.
        if (loaded.f0 != nullptr) *vuv = xvelmorinVoicingFromF0(loaded.f0);
        (*f0info)->vector[2] = loaded.uvf0;
        // Ownership has moved to f0info; without this reset the destructor of loaded would free
        // the track as well. The resets below serve the same purpose.
        loaded.uvf0 = nullptr;
    }
    (*f0info)->vector[0] = loaded.f0;
    (*f0info)->vector[1] = loaded.level;
    loaded.f0 = loaded.level = nullptr;
    *f0CandidatesSeq = loaded.candidates;
    // The number of sets is not handed out. writeVLF takes the length of the F0 track for it,
    // which is why framesAgree has to pass first.
    loaded.candidates = nullptr;
    *ap = loaded.ap;
    *n2sgram = loaded.n2sgram;
    loaded.ap = loaded.n2sgram = nullptr;
    return QV_TRUE;
}

namespace {

// A chunk writeVLF writes: its id and values.
struct ChunkToWrite {
    // Points to a string literal, so the entry has nothing to free.
    const char *id;
    velmorin::ChunkValues values;
};

// Returns QV_FALSE so that a caller can warn and fail in one return statement.
qvBool cannotWrite(const char *path)
{
    qvWarning("velmorin: cannot write VLF file: %s\n", path);
    return QV_FALSE;
}

} // namespace

// Works in three stages: collect the parts that exist, judge them, then open the file and write.
// The write calls further down must keep the order in which chunks is filled, since the chunk list
// in the file is built from it.
qvBool writeVLF(const char *path, const VelmorinCond *settings, qvDVectors f0info, qvDVectors *f0CandidatesSeq,
                qvDMatrix ap, qvDMatrix n2sgram)
{
    if (f0info == nullptr) return QV_FALSE;
    // First-generation analyses have neither unvoiced F0, periodicity level
    // nor candidates.
    const bool secondGeneration = settings->razara_flag == 0;
    const qvDVector f0 = f0info->num_vector >= 1 ? f0info->vector[0] : nullptr;
    const qvDVector level = secondGeneration && f0info->num_vector >= 2 ? f0info->vector[1] : nullptr;
    const qvDVector uvf0 = secondGeneration && f0info->num_vector >= 3 ? f0info->vector[2] : nullptr;
    // Candidates need the F0 track, because its length is the number of sets to write.
    qvDVectors *candidates = secondGeneration && f0 != nullptr ? f0CandidatesSeq : nullptr;

    std::vector<ChunkToWrite> chunks;
    if (f0 != nullptr) chunks.push_back({"F0  ", {.track = f0, .rate = settings->samp_freq}});
    if (uvf0 != nullptr) chunks.push_back({"UVF0", {.track = uvf0, .rate = settings->samp_freq}});
    if (level != nullptr) chunks.push_back({"PRLV", {.track = level}});
    if (candidates != nullptr) chunks.push_back({"F0CN", {.sets = candidates, .setCount = f0->length}});
    // The column count alone decides the id: two columns mean "APSG", any other width "AP  ".
    if (ap != nullptr) chunks.push_back({ap->col == 2 ? "APSG" : "AP  ", {.frames = ap}});
    if (n2sgram != nullptr) chunks.push_back({"SPEC", {.frames = n2sgram}});
    // Judged before the file is opened: a refused chunk leaves nothing.
    for (const ChunkToWrite &chunk : chunks) {
        if (!velmorin::writableChunk("velmorin", chunk.id, chunk.values)) return cannotWrite(path);
    }

    VelmorinFile *file = vlfOpen(path, "w");
    if (file == nullptr) {
        qvWarning("velmorin: cannot open VLF file: %s\n", path);
        return QV_FALSE;
    }
    qvMessage("Output VLF File: %s\n", path);
    std::string list;
    // "AP  " stands for the aperiodicity also when it is stored as "APSG".
    for (const ChunkToWrite &chunk : chunks) list += std::string(chunk.id) == "APSG" ? "AP  " : chunk.id;
    // The ids are joined without a separator, four characters each: F0, level and a two-column
    // aperiodicity give "F0  PRLVAP  ". The list is set before the header is written.
    vlfSetChunkList(file, list.c_str());

    // From here on written guards each step, so the first failure skips the remaining chunks.
    bool written = vlfWriteHeader(file, settings->samp_freq);
    if (written && f0 != nullptr) written = vlfWriteF0Chunk(file, f0, settings->f0shift, 0, 0);
    if (written && uvf0 != nullptr) written = vlfWriteUnvoicedF0Chunk(file, uvf0, settings->f0shift, 0, 0);
    if (written && level != nullptr) written = vlfWritePeriodicityLevelChunk(file, level, settings->f0shift, 0, 0);
    if (written && candidates != nullptr) {
        written = vlfWriteF0CandidatesChunk(file, candidates, f0->length, settings->f0shift, 0, 0);
    }
    if (written && ap != nullptr) written = vlfWriteAperiodicityChunk(file, ap, settings->apshift, 0, 0);
    if (written && n2sgram != nullptr) written = vlfWriteSpecgramChunk(file, n2sgram, settings->shift, 0, 0);
    // vlfClose stands on the left of the && so that the file is closed after a failed write too,
    // and a failing close makes the whole result a failure.
    written = vlfClose(file) && written;
    return written ? QV_TRUE : cannotWrite(path);
}
