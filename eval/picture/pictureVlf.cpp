// The analysis held by a parameter file: its F0 track, spectrogram and
// aperiodicity. Every chunk the engine reads is read and judged as every
// program judges it (velmorin/core/velmorinChunkValues.h), so that the
// picture refuses what the tool refuses; the chunks a picture does not show
// are let go after that. The reader checks each size against the file
// before it allocates; what is checked here beside the shared judgement is
// the width the picture can draw.
#include <algorithm>
#include <memory>
#include <string>

#include "eval/picture/pictureAnalysis.h"
#include "velmorin/core/velmorinChunkValues.h"
#include "velmorin/velmorinFileDefs.h"

namespace velmorinpicture {

namespace {

struct FileClose {
    void operator()(VelmorinFile *file) const { vlfClose(file); }
};
using OpenFile = std::unique_ptr<VelmorinFile, FileClose>;

// F0 candidates as the reader hands them out: an array of sets, one a frame.
class CandidateSets {
public:
    CandidateSets(qvDVectors *sets, long count) : sets_(sets), count_(count) {}
    CandidateSets(const CandidateSets &) = delete;
    CandidateSets &operator=(const CandidateSets &) = delete;
    ~CandidateSets()
    {
        for (long i = 0; sets_ != nullptr && i < count_; i++) xdvsfree(sets_[i]);
        xqvFree(sets_);
    }
    qvDVectors *get() const { return sets_; }
    long count() const { return count_; }

private:
    qvDVectors *sets_;
    long count_;
};

bool usableBins(long bins)
{
    return bins >= 2 && bins <= maxBins;
}

// Loads the pending chunk, its values into values (those the picture shows
// kept in a); false when it cannot be read. An unknown chunk is skipped.
bool loadChunk(VelmorinFile *file, const std::string &id, long size, double fs, Analysis &a,
               std::unique_ptr<CandidateSets> &candidates, qv::OwnedDVector &track, velmorin::ChunkValues &values)
{
    long fftl = 0;
    if (id == "F0  ") {
        a.f0.reset(xvlfLoadF0(file, &a.f0ShiftMs, nullptr, nullptr));
        values = {.track = a.f0.get(), .shiftMs = a.f0ShiftMs, .rate = fs};
        return a.f0 != nullptr;
    }
    if (id == "UVF0" || id == "PRLV") {
        track.reset(id == "UVF0" ? xvlfLoadUnvoicedF0(file, nullptr, nullptr, nullptr)
                                 : xvlfLoadPeriodicityLevel(file, nullptr, nullptr, nullptr));
        values = {.track = track.get(), .rate = fs};
        return track != nullptr;
    }
    if (id == "F0CN") {
        long count = 0;
        qvDVectors *sets = xvlfLoadF0Candidates(file, &count, nullptr, nullptr, nullptr);
        candidates = std::make_unique<CandidateSets>(sets, sets != nullptr ? count : 0);
        values = {.sets = sets, .setCount = candidates->count()};
        return sets != nullptr;
    }
    if (id == "SPEC") {
        a.spectrogram.reset(xvlfLoadSpecgram(file, &a.spectrogramShiftMs, &fftl, nullptr, nullptr));
        values = {.frames = a.spectrogram.get(), .shiftMs = a.spectrogramShiftMs, .rate = fs, .fftl = fftl};
        return a.spectrogram != nullptr;
    }
    if (id == "AP  " || id == "APSG") {
        a.aperiodicity.reset(xvlfLoadAperiodicity(file, &a.aperiodicityShiftMs, &fftl, nullptr, nullptr));
        values = {.frames = a.aperiodicity.get(), .shiftMs = a.aperiodicityShiftMs, .rate = fs, .fftl = fftl};
        return a.aperiodicity != nullptr;
    }
    return vlfSkipChunk(file, size) == QV_TRUE;
}

// Whether the chunk just loaded has a width the picture can draw.
bool drawable(const std::string &id, const Analysis &a)
{
    if (id == "SPEC") return usableBins(a.spectrogram->col);
    if (id == "AP  " || id == "APSG") return usableBins(a.aperiodicity->col);
    return true;
}

// The frames of the per-frame chunk just loaded.
void countFrames(const std::string &id, const velmorin::ChunkValues &values, velmorin::ChunkFrames &frames)
{
    const long count = values.track != nullptr ? values.track->length : values.setCount;
    if (id == "F0  ") frames.f0 = count;
    if (id == "UVF0") frames.unvoicedF0 = count;
    if (id == "PRLV") frames.level = count;
    if (id == "F0CN") frames.candidates = count;
}

// Reads and judges the pending chunk, counting the frames of a per-frame
// one; false with the reason when it cannot be read or used.
bool readChunk(VelmorinFile *file, const std::string &id, long size, double fs, Analysis &a,
               velmorin::ChunkFrames &frames, std::string &error)
{
    std::unique_ptr<CandidateSets> candidates;
    qv::OwnedDVector track;
    velmorin::ChunkValues values;
    if (loadChunk(file, id, size, fs, a, candidates, track, values)) {
        countFrames(id, values, frames);
        if (const std::string problem = velmorin::unusableChunk(id.c_str(), values); !problem.empty()) {
            error = "chunk \"" + id + "\" " + problem;
            return false;
        }
        if (drawable(id, a)) return true;
    }
    error = "chunk \"" + id + "\" cannot be read, or has a width the picture cannot use";
    return false;
}

// The seconds a track of frames every shiftMs covers.
double secondsOf(long frames, double shiftMs)
{
    return static_cast<double>(frames) * shiftMs / 1000.0;
}

} // namespace

bool readParameterFile(const std::string &path, Analysis &a, std::string &error)
{
    OpenFile file(vlfOpen(path.c_str(), "r"));
    if (file == nullptr) {
        error = "cannot open the parameter file";
        return false;
    }
    double fs = 0.0;
    if (!vlfLoadHeader(file.get(), &fs)) {
        error = "not a parameter file, or one without data";
        return false;
    }
    // The chunks' frame shifts are judged at the file's rate.
    if (!(fs >= minSamplingFrequency && fs <= maxSamplingFrequency)) {
        error = "the parameter file's sampling frequency is outside 1 kHz to 1 MHz";
        return false;
    }
    char id[5];
    long size = 0;
    velmorin::ChunkFrames frames;
    while (vlfLoadChunkInfo(file.get(), id, &size)) {
        if (!readChunk(file.get(), id, size, fs, a, frames, error)) return false;
    }
    // The reader gave up on chunks it could not follow.
    if (file->failed) {
        error = "the parameter file's chunks cannot be followed";
        return false;
    }
    error = velmorin::disagreeingFrames(frames);
    if (!error.empty()) return false;
    if (a.spectrogram == nullptr || a.spectrogram->row < 1) {
        error = "the parameter file holds no spectrogram (\"SPEC\")";
        return false;
    }
    a.samplingFrequency = fs;
    setDefaultF0Range(a);
    a.seconds = secondsOf(a.spectrogram->row, a.spectrogramShiftMs);
    if (a.f0 != nullptr) a.seconds = std::max(a.seconds, secondsOf(a.f0->length, a.f0ShiftMs));
    if (a.aperiodicity != nullptr) {
        a.seconds = std::max(a.seconds, secondsOf(a.aperiodicity->row, a.aperiodicityShiftMs));
    }
    return true;
}

} // namespace velmorinpicture
