#ifndef QV_IMAGE_PIXBUF_FILE_H
#define QV_IMAGE_PIXBUF_FILE_H

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>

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

} // namespace qv::image

#endif
