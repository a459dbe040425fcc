// cairo's PNG encoder feeding an atomic file.
#include <cstdio>
#include <cstring>

#include "base/qvAtomicFile.h"
#include "eval/picture/picturePng.h"

namespace velmorinpicture {

namespace {

cairo_status_t writeBytes(void *closure, const unsigned char *data, unsigned int length)
{
    return std::fwrite(data, 1, length, static_cast<FILE *>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

bool writePng(qvDrawSurface *surface, const std::string &path, std::string &error)
{
    qv::AtomicFile file;
    if (!file.open(path.c_str(), stdout)) {
        error = std::string("cannot make the file: ") + std::strerror(file.error());
        return false;
    }
    const cairo_status_t status =
        cairo_surface_write_to_png_stream(qvDrawSurfaceCairo(surface), writeBytes, file.stream());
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
