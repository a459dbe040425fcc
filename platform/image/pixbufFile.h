#ifndef QV_IMAGE_PIXBUF_FILE_H
#define QV_IMAGE_PIXBUF_FILE_H

#include <cstdio>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace qv::image {

// The image in a file, decoded into a new pixbuf, or null. The file's bytes
// are fed to a loader rather than the file handed to gdk-pixbuf: given a
// file, its TIFF decoder closes the descriptor twice, and in a program with
// other threads the second close can take a file one of them has just
// opened.
inline GdkPixbuf *pixbufOfFile(const char *path)
{
    std::FILE *file = path != nullptr ? std::fopen(path, "rbe") : nullptr;
    if (file == nullptr) return nullptr;
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
    bool fed = true;
    guchar chunk[1 << 16];
    for (size_t got = 0; fed && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        fed = gdk_pixbuf_loader_write(loader, chunk, got, nullptr);
    }
    fed = fed && std::ferror(file) == 0;
    std::fclose(file);
    // A loader is closed even after a failure, before it goes.
    const bool decoded = gdk_pixbuf_loader_close(loader, nullptr) && fed;
    GdkPixbuf *pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr) g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

} // namespace qv::image

#endif
