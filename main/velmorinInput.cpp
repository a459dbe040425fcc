// The files a run names, and the inputs it may read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "base/qvBase.h"
#include "base/qvFilePosition.h"
#include "main/velmorinTool.h"
#include "matrix/matrix.h"
#include "velmorin/core/velmorinF0Values.h"
#include "velmorin/core/velmorinOwned.h"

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
    default:
        if (fault.text.empty()) {
            qvError(1, "velmorin: %s:%ld: an empty line where a number should be\n", path, fault.line);
        } else {
            qvError(1, "velmorin: %s:%ld: not a number: %s\n", path, fault.line, text);
        }
        break;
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
            qvError(1, "velmorin: %s: value %ld is %s: %g\n", path, i + 1, refused.c_str(), values->data[i]);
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

void velmorinRequireRows(const char *path, const char *what, long width, const VelmorinCond &settings)
{
    requireWholeDoubles(path, what);
    const int64_t values = qvGetFileSize(path, 0) / static_cast<int64_t>(sizeof(double));
    if (width <= 0 || values < 0 || values % width == 0) return;
    // The widest row of an analysis that fits: rows of other widths fit by
    // chance far less often.
    long fitting = 0;
    for (long fftLength = 4; fftLength <= velmorinMaxFFTLength; fftLength *= 2) {
        if (values % (fftLength / 2 + 1) == 0) fitting = fftLength / 2 + 1;
    }
    const std::string held = fitting > 0 ? "its rows hold " + std::to_string(fitting) + " values"
                                         : "its " + std::to_string(values) + " values make no whole rows";
    qvError(1,
            "velmorin: can't read %s: %s: %s, where an analysis at %g Hz has rows of %ld; -f must be the sampling "
            "frequency of the analysis\n",
            what, path, held.c_str(), settings.samp_freq, width);
}

qvDMatrix velmorinReadRowsFile(const char *path, const char *what, long width, const VelmorinCond &settings, int swap)
{
    velmorinRequireRegularFile(path, what);
    velmorinRequireReadable(path, what);
    velmorinRequireRows(path, what, width, settings);
    qvDMatrix rows = xdmreadfile(path, width, swap);
    // Whole rows or none are left: none means an empty file.
    if (rows == nullptr) qvError(1, "velmorin: can't read %s: %s: it holds no values\n", what, path);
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
