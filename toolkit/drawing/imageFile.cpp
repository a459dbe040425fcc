#include "base/qvAtomicFile.h"
#include "platform/image/qvImageArch.h"
#include "toolkit/drawing/qvImageFile.h"

// The platform layer encodes into the stream of an atomic file; the file
// is committed only when the encoding succeeded.

qvBool qvSaveImageFile(const char *path, int type, const qvDIBitmapBuffer *buffer, long size)
{
    const qvDIBitmapArchRec *arch = qvGetDIBitmapArchRec();
    void *instance = arch->init_instance();
    if (instance == nullptr) return 0;
    qv::AtomicFile file;
    if (type >= 0) arch->set_file_type(instance, type);
    const bool written = arch->open(instance, path, "w") == 1 && file.open(path, nullptr) &&
                         qvSetDIBitmapArchOutput(instance, file.stream()) && arch->write(instance, buffer, size) == 1;
    arch->close(instance);
    arch->free_instance(instance);
    return written && file.commit() ? 1 : 0;
}
