#ifndef QV_IMAGE_PIXBUF_FILE_H
#define QV_IMAGE_PIXBUF_FILE_H

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <vector>

namespace qv::image {

// The image in bytes decoded into a new pixbuf by the loader of the format
// named (a gdk-pixbuf module name such as "png"; null lets gdk-pixbuf guess
// from the content), or null.
inline GdkPixbuf *pixbufOfBytes(const unsigned char *bytes, size_t size, const char *format)
{
    GdkPixbufLoader *loader =
        format != nullptr ? gdk_pixbuf_loader_new_with_type(format, nullptr) : gdk_pixbuf_loader_new();
    if (loader == nullptr) return nullptr;
    const bool fed = gdk_pixbuf_loader_write(loader, bytes, size, nullptr);
    // A loader is closed even after a failure, before it goes.
    const bool decoded = gdk_pixbuf_loader_close(loader, nullptr) && fed;
    GdkPixbuf *pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr) g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

// The image in a file of the program's own (a tool bar's strip), decoded
// into a new pixbuf, or null. Files from outside go through the checked
// decoding of platform/image/checkedImage.h instead. The file's bytes are
// fed to a loader rather than the file handed to gdk-pixbuf: given a file,
// its TIFF decoder closes the descriptor twice, and in a program with other
// threads the second close can take a file one of them has just opened.
inline GdkPixbuf *pixbufOfFile(const char *path)
{
    std::FILE *file = path != nullptr ? std::fopen(path, "rbe") : nullptr;
    if (file == nullptr) return nullptr;
    std::vector<unsigned char> bytes;
    unsigned char chunk[1 << 16];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool read = std::ferror(file) == 0;
    std::fclose(file);
    return read ? pixbufOfBytes(bytes.data(), bytes.size(), nullptr) : nullptr;
}

} // namespace qv::image

#endif
