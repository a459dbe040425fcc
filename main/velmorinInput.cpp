// The files a run names, and the inputs it may read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "base/qvBase.h"
#include "base/qvFilePosition.h"
#include "main/velmorinTool.h"
#include "matrix/matrix.h"
#include "velmorin/core/velmorinF0Values.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinShownValue.h"

namespace {

// No name, or a standard stream's, which its reader opens.
bool unnamedOrStandard(const char *path)
{
    return !velmorinNamed(path) || std::strcmp(path, "-") == 0 || std::strcmp(path, "stdin") == 0;
}

// Why the engine does not take a value of the file, or an empty text.
std::string refusedValue(const VelmorinFrameFile &file, double value, double rate)
{
    switch (file.values) {
    case VelmorinFrameFile::Values::f0: return velmorin::refusedF0(velmorin::f0Fault(value, rate), rate, file.value);
    case VelmorinFrameFile::Values::voicing:
        return value == 0.0 || value == 1.0 ? "" : std::string("a ") + file.value + " other than 0 or 1";
    default: return std::isfinite(value) ? "" : "not a finite number";
    }
}

// Ends the run with the reason a text file of frames was refused.
void refuseNumberLines(const char *path, const VelmorinFrameFile &file, const qv::NumberLinesFault &fault, double rate)
{
    const char *text = fault.text.c_str();
    switch (fault.kind) {
    case qv::NumberLinesFault::unreadable:
        qvError(1, "velmorin: can't read %s: %s: %s\n", file.what, path, std::strerror(fault.error));
        break;
    case qv::NumberLinesFault::empty:
        qvError(1, "velmorin: can't read %s: %s: it holds no values\n", file.what, path);
        break;
    case qv::NumberLinesFault::outOfRange:
        qvError(1, "velmorin: %s:%ld: a number out of range: %s\n", path, fault.line, text);
        break;
    case qv::NumberLinesFault::notFinite:
        qvError(1, "velmorin: %s:%ld: not a finite number: %s\n", path, fault.line, text);
        break;
    case qv::NumberLinesFault::refused:
        qvError(1, "velmorin: %s:%ld: %s: %s\n", path, fault.line, refusedValue(file, fault.value, rate).c_str(), text);
        break;
    default: qvError(1, "velmorin: %s:%ld: not a number: %s\n", path, fault.line, text); break;
    }
}

// The binary files of the road hold doubles and nothing else: bytes past the
// last whole one are a cut or a stray tail, which the reader would pass over.
void requireWholeDoubles(const char *path, const char *what)
{
    const int64_t bytes = qvGetFileSize(path, 0);
    if (bytes <= 0 || bytes % static_cast<int64_t>(sizeof(double)) == 0) return;
    qvError(1, "velmorin: can't read %s: %s: its %lld bytes are no whole number of doubles (8 bytes each)\n", what,
            path, static_cast<long long>(bytes));
}

// The whole rates (Hz) that give one row width.
struct RateRun {
    long lowest = 0;
    long highest = 0;
};

// The whole rates from 1 Hz to 1 MHz at which widthAt gives `width`, none
// when no rate does: the width grows with the rate (a longer FFT for more
// samples a period), so they are one run, found by halving.
RateRun ratesOfWidth(const std::function<long(double)> &widthAt, long width)
{
    const auto lowest = static_cast<long>(velmorinMinSamplingFrequency);
    const auto highest = static_cast<long>(velmorinMaxSamplingFrequency);
    // The first rate whose width is at least `limit`, or highest + 1.
    const auto firstReaching = [&](long limit) {
        long low = lowest, high = highest + 1;
        while (low < high) {
            const long middle = low + (high - low) / 2;
            if (widthAt(static_cast<double>(middle)) >= limit) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    };
    const long first = firstReaching(width);
    if (first > highest || widthAt(static_cast<double>(first)) != width) return {};
    return {first, firstReaching(width + 1) - 1};
}

// Whether the values are whole rows of the file's width that cover the F0
// track's time as the synthesis judges it (a frame more or less).
bool rowsCoverTrack(int64_t values, const VelmorinRowFile &file)
{
    if (file.width <= 0 || values % file.width != 0 || file.track.frames < 1) return false;
    return file.covers({static_cast<long>(values / file.width), file.shiftMs}, file.track);
}

// The frame shift, other than the file's, at which its whole rows cover
// the track's time: of the fewest decimals (a shift as a user gives it), the
// nearest to the track's time over the rows among those, a sample or longer
// at the rate; 0 where the rows' shift is the track's or none does.
double shiftOfRows(int64_t values, const VelmorinRowFile &file, double rate)
{
    if (file.shiftOption == nullptr || file.width <= 0 || values % file.width != 0) return 0.0;
    const int64_t rows = values / file.width;
    if (rows < 1 || file.track.frames < 1) return 0.0;
    const double centre = static_cast<double>(file.track.frames) * file.track.shiftMs / static_cast<double>(rows);
    const auto covers = [&](double shift) {
        return shift != file.shiftMs && velmorin::shiftOfSamples(shift, rate) &&
               file.covers({static_cast<long>(rows), shift}, file.track);
    };
    // A sample at the highest rate is a thousandth of a millisecond.
    for (double scale = 1.0; scale <= 1e6; scale *= 10.0) {
        double best = 0.0;
        const double nearest = std::round(centre * scale);
        for (const double units : {nearest - 1.0, nearest, nearest + 1.0}) {
            const double shift = units / scale;
            if (covers(shift) && (best == 0.0 || std::fabs(shift - centre) < std::fabs(best - centre))) best = shift;
        }
        if (best > 0.0) return best;
    }
    return 0.0;
}

// Rows of another width than the run's that an analysis at other rates
// makes: how many, how wide, and those rates.
struct RowsOfAnotherRate {
    long rows = 0;
    long width = 0;
    RateRun rates;
};

// The rows the values make when they are the F0 track's time in rows of a
// width that an analysis at another rate makes; none otherwise. The rows
// cover the track's time as the synthesis judges it: a frame more or less.
RowsOfAnotherRate rowsOfAnotherRate(int64_t values, const VelmorinRowFile &file)
{
    if (!file.widthAt || file.track.frames < 1 || !(file.shiftMs > 0.0)) return {};
    const double time = static_cast<double>(file.track.frames) * file.track.shiftMs;
    const auto nearest = static_cast<int64_t>(std::llround(time / file.shiftMs));
    for (int64_t rows = std::max<int64_t>(nearest - 1, 1); rows <= nearest + 1; rows++) {
        if (values % rows != 0 || !velmorin::sameSpan({static_cast<long>(rows), file.shiftMs}, file.track)) continue;
        const int64_t width = values / rows;
        if (width == file.width || width > velmorinMaxFFTLength / 2 + 1) continue;
        const RateRun rates = ratesOfWidth(file.widthAt, static_cast<long>(width));
        if (rates.lowest > 0) return {static_cast<long>(rows), static_cast<long>(width), rates};
    }
    return {};
}

qvDVector readBinaryFrames(const char *path, const VelmorinFrameFile &file, int swap, double rate)
{
    requireWholeDoubles(path, file.what);
    velmorin::OwnedVector values(xdvreadfile(path, 0, swap));
    if (values == nullptr) {
        qvError(1, "velmorin: can't read %s: %s: it holds no values\n", file.what, path);
        return nullptr;
    }
    for (long i = 0; i < values->length; i++) {
        const std::string refused = refusedValue(file, values->data[i], rate);
        if (!refused.empty()) {
            qvError(1, "velmorin: %s: value %ld is %s: %s\n", path, i + 1, refused.c_str(),
                    velmorin::shownValue(values->data[i]).c_str());
            return nullptr;
        }
    }
    return values.release();
}

} // namespace

bool velmorinNamed(const char *file) { return file != nullptr && file[0] != '\0'; }

bool velmorinIsVLFName(const char *name)
{
    const size_t n = std::strlen(name);
    return n >= 4 && qvStrCaseCmp(name + n - 4, ".vlf") == 0;
}

void velmorinRequireReadable(const char *path, const char *what)
{
    if (unnamedOrStandard(path)) return;
    // Without waiting for a writer, should the name be a FIFO.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qvError(1, "velmorin: can't read %s: %s: %s\n", what, path, std::strerror(errno));
        return;
    }
    close(fd);
}

void velmorinRequireWaveName(const char *path)
{
    if (std::strcmp(path, "-") == 0) {
        qvError(1, "velmorin: can't read wave file: -: the standard input is not read; name the file\n");
    }
}

void velmorinRequireRows(const char *path, const VelmorinRowFile &file, double rate)
{
    requireWholeDoubles(path, file.what);
    const int64_t values = qvGetFileSize(path, 0) / static_cast<int64_t>(sizeof(double));
    if (file.width <= 0 || values < 0) return;
    const bool wholeRows = values % file.width == 0;
    if (wholeRows && rowsCoverTrack(values, file)) return;
    if (file.other != nullptr && rowsCoverTrack(values, *file.other)) {
        const VelmorinRowFile &other = *file.other;
        // Rows as wide as the other file's are no sign of its kind: rows of
        // the file's own on another shift are named first.
        const double shift = other.width == file.width ? shiftOfRows(values, file, rate) : 0.0;
        const std::string given = shift > 0.0 ? std::string(file.shiftOption) + " " + velmorin::shownValue(shift) : "";
        const std::string madeAt = shift > 0.0 ? ", made at " + given + "? give " + given + "; or" : ",";
        qvError(1,
                "velmorin: can't read %s: %s: its %lld values are %lld rows of %ld for the F0 track's %ld frames%s "
                "the rows of an %s%s give it %s\n",
                file.what, path, static_cast<long long>(values), static_cast<long long>(values / other.width),
                other.width, file.track.frames, madeAt.c_str(), other.what, shift > 0.0 ? "?" : ";", file.otherGiven);
        return;
    }
    // Whole rows that cover another time are left to the check of the
    // parts' times, which names both.
    if (wholeRows) return;
    if (const RowsOfAnotherRate other = rowsOfAnotherRate(values, file); other.rows > 0) {
        const RateRun &run = other.rates;
        const std::string rates = run.lowest == run.highest
                                      ? std::to_string(run.lowest)
                                      : std::to_string(run.lowest) + " to " + std::to_string(run.highest);
        qvError(1,
                "velmorin: can't read %s: %s: its %lld values are %ld rows of %ld for the F0 track's %ld frames, "
                "the rows of an analysis at %s Hz, where one at %s Hz has rows of %ld; -f must be the sampling "
                "frequency of the analysis\n",
                file.what, path, static_cast<long long>(values), other.rows, other.width, file.track.frames,
                rates.c_str(), velmorin::shownValue(rate).c_str(), file.width);
        return;
    }
    qvError(1,
            "velmorin: can't read %s: %s: its %lld values are no whole number of rows of %ld (a cut or foreign file)\n",
            file.what, path, static_cast<long long>(values), file.width);
}

qvDMatrix velmorinReadRowsFile(const char *path, const VelmorinRowFile &file, double rate, int swap)
{
    velmorinRequireRegularFile(path, file.what);
    velmorinRequireReadable(path, file.what);
    velmorinRequireRows(path, file, rate);
    qvDMatrix rows = xdmreadfile(path, file.width, swap);
    // Whole rows or none are left: none means an empty file.
    if (rows == nullptr) qvError(1, "velmorin: can't read %s: %s: it holds no values\n", file.what, path);
    velmorinCheckFinite(rows, path);
    return rows;
}

void velmorinRequireRegularFile(const char *path, const char *what)
{
    if (unnamedOrStandard(path)) return;
    struct stat info{};
    // A name that does not exist is left to the reader, which says so.
    if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        const char *reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        qvError(1, "velmorin: can't read %s: %s: %s\n", what, path, reason);
    }
}

void velmorinRequireFrames(const char *what, long frames, long f0Frames, const char *path)
{
    if (frames == f0Frames) return;
    qvError(1, "velmorin: %s of %ld frames do not match the F0 track of %ld frames: %s\n", what, frames, f0Frames,
            path);
}

qvDVector velmorinReadFrameFile(const char *path, const VelmorinFrameFile &file, bool binary, int swap, double rate)
{
    velmorinRequireRegularFile(path, file.what);
    velmorinRequireReadable(path, file.what);
    if (binary) return readBinaryFrames(path, file, swap, rate);
    qv::NumberLinesFault fault;
    qvDVector values = qv::xdvreadnumberlines(
        path, [&](double value) { return refusedValue(file, value, rate).empty(); }, &fault);
    if (values == nullptr) refuseNumberLines(path, file, fault, rate);
    return values;
}
