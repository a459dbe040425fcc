// cairo's PNG encoder feeding an atomic file.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/qvAtomicFile.h"
#include "eval/picture/picturePng.h"

namespace velmorinpicture {

namespace {

// Where the encoder's bytes go, and the system's reason when a write failed
// (a full disk, a file-size limit), which the encoder's own status does not
// carry.
struct PngSink {
    FILE *stream;
    int error = 0;
};

cairo_status_t writeBytes(void *closure, const unsigned char *data, unsigned int length)
{
    auto *sink = static_cast<PngSink *>(closure);
    errno = 0;
    if (std::fwrite(data, 1, length, sink->stream) == length) return CAIRO_STATUS_SUCCESS;
    if (sink->error == 0) sink->error = errno != 0 ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
}

std::string cannotMake(int code)
{
    return std::string("cannot make the file: ") + std::strerror(code);
}

} // namespace

bool canWritePng(const std::string &path, std::string &error)
{
    const int why = qv::whyUnwritable(path.c_str(), stdout);
    if (why != 0) error = cannotMake(why);
    return why == 0;
}

bool writePng(qvDrawSurface *surface, const std::string &path, std::string &error)
{
    qv::AtomicFile file;
    if (!file.open(path.c_str(), stdout)) {
        error = cannotMake(file.error());
        return false;
    }
    PngSink sink{file.stream()};
    const cairo_status_t status = cairo_surface_write_to_png_stream(qvDrawSurfaceCairo(surface), writeBytes, &sink);
    if (sink.error != 0) {
        error = std::string("cannot write the file: ") + std::strerror(sink.error);
        return false;
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot write the picture: ") + cairo_status_to_string(status);
        return false;
    }
    if (!file.commit()) {
        error = std::string("cannot write the file: ") + std::strerror(file.error());
        return false;
    }
    return true;
}

} // namespace velmorinpicture
