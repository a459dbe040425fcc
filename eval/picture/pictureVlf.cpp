// The analysis held by a parameter file: its F0 track, spectrogram and
// aperiodicity, every other chunk skipped. The reader checks each size
// against the file before it allocates; what is checked here is what the
// picture needs of the values.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "eval/picture/pictureAnalysis.h"
#include "velmorin/velmorinFileDefs.h"

namespace velmorinpicture {

namespace {

struct FileClose {
    void operator()(VelmorinFile *file) const { vlfClose(file); }
};
using OpenFile = std::unique_ptr<VelmorinFile, FileClose>;

bool usableShift(double shiftMs)
{
    return std::isfinite(shiftMs) && shiftMs >= minShiftMs && shiftMs <= maxShiftMs;
}

bool usableBins(long bins)
{
    return bins >= 2 && bins <= maxBins;
}

// Reads the pending chunk into its place (an unknown one is skipped); false
// with the reason when it cannot be read or used.
bool readChunk(VelmorinFile *file, const std::string &id, long size, Analysis &a, std::string &error)
{
    double shift = 0.0;
    if (id == "F0  ") {
        a.f0.reset(xvlfLoadF0(file, &shift, nullptr, nullptr));
        a.f0ShiftMs = shift;
        if (a.f0 != nullptr && usableShift(shift)) return true;
    } else if (id == "SPEC") {
        a.spectrogram.reset(xvlfLoadSpecgram(file, &shift, nullptr, nullptr, nullptr));
        a.spectrogramShiftMs = shift;
        if (a.spectrogram != nullptr && usableShift(shift) && usableBins(a.spectrogram->col)) return true;
    } else if (id == "AP  " || id == "APSG") {
        a.aperiodicity.reset(xvlfLoadAperiodicity(file, &shift, nullptr, nullptr, nullptr));
        a.aperiodicityShiftMs = shift;
        if (a.aperiodicity != nullptr && usableShift(shift) && usableBins(a.aperiodicity->col)) return true;
    } else {
        if (vlfSkipChunk(file, size)) return true;
    }
    error = "chunk \"" + id + "\" cannot be read, or has a frame shift or a width the picture cannot use";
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
    char id[5];
    long size = 0;
    while (vlfLoadChunkInfo(file.get(), id, &size)) {
        if (!readChunk(file.get(), id, size, a, error)) return false;
    }
    // The reader gave up on chunks it could not follow.
    if (file->failed) {
        error = "the parameter file's chunks cannot be followed";
        return false;
    }
    if (!(fs >= minSamplingFrequency && fs <= maxSamplingFrequency)) {
        error = "the parameter file's sampling frequency is outside 1 kHz to 1 MHz";
        return false;
    }
    if (a.spectrogram == nullptr || a.spectrogram->row < 1) {
        error = "the parameter file holds no spectrogram (\"SPEC\")";
        return false;
    }
    a.samplingFrequency = fs;
    a.seconds = secondsOf(a.spectrogram->row, a.spectrogramShiftMs);
    if (a.f0 != nullptr) a.seconds = std::max(a.seconds, secondsOf(a.f0->length, a.f0ShiftMs));
    if (a.aperiodicity != nullptr) {
        a.seconds = std::max(a.seconds, secondsOf(a.aperiodicity->row, a.aperiodicityShiftMs));
    }
    return true;
}

} // namespace velmorinpicture
