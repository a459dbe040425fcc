/*
 * Presents the back end as one constant record of functions and name lists, and keeps the lookups
 * between type indexes, suffixes and format names. Callers take the record from
 * qvGetDIBitmapArchRec and pass the instance it creates to its other functions. The output stream
 * and the refusal text are reached through separate functions, as the record has no entry for
 * them.
 */
#include <cctype>
#include <cstring>
#include <strings.h>

#include "platform/image/archInstance.h"
#include "platform/image/qvImageArch.h"

namespace qv::image {
namespace {

// Each list here follows the order of the type enum, since the index is used directly; a null ends
// those handed out whole.
const char *const typeNames[] = {"png", "bmp", "jpeg", "gif", "tiff", nullptr};
const char *const descriptions[] = {"PNG (GDI+)", "BMP (GDI+)", "JPEG (GDI+)", "GIF (GDI+)", "TIFF (GDI+)", nullptr};
const char *const filters[] = {"*.png", "*.bmp", "*.jpg", "*.gif", "*.tif", nullptr};
const char *const defaultSuffixes[] = {".png", ".bmp", ".jpg", ".gif", ".tif"};

void *initInstance(void) { return new ArchInstance; }

// ArchInstance has no destructor that unrefs its pixbuf, so archClose must run before the delete.
int freeInstance(void *instance)
{
    auto *arch = static_cast<ArchInstance *>(instance);
    if (arch != nullptr) archClose(arch);
    delete arch;
    return 1;
}

int priority(void) { return 2; }
const char *const *typeList(void) { return typeNames; }
const char *const *descriptionList(void) { return descriptions; }
const char *const *filterList(void) { return filters; }

// The index is stored unchecked; archOpen falls back to the suffix when it is out of range. It
// must be set before opening for writing, because the encoder is fixed there.
int setFileType(void *instance, int index)
{
    if (instance == nullptr) return 0;
    static_cast<ArchInstance *>(instance)->typeIndex = index;
    return 1;
}

int getFileType(void *instance)
{
    return instance != nullptr ? static_cast<ArchInstance *>(instance)->typeIndex : -1;
}

const char *defaultSuffix(int index)
{
    return index >= 0 && index < kTypeCount ? defaultSuffixes[index] : nullptr;
}

long capability(int index) { return index == kPng || index == kTiff ? 0x4C1E37 : 0x441E37; }

// The entries are matched by position, so each null holds the place of an operation not offered.
const qvDIBitmapArchRec archRec = {
    initInstance, freeInstance, priority, typeList, descriptionList, filterList, archIsSupported,
    setFileType, getFileType, nullptr, nullptr, nullptr, defaultSuffix, capability, archOpen, archClose,
    nullptr, nullptr, nullptr, archGetInfo, archRead, archWrite, nullptr, nullptr,
    typeNames, descriptions, filters,
};

} // namespace

// Null is accepted because archOpen passes on suffixOf's answer, which is null for a name without
// a suffix.
int typeOfSuffix(const char *suffix)
{
    static const struct {
        const char *suffix;
        int type;
    } table[] = {{".png", kPng}, {".bmp", kBmp}, {".jpg", kJpeg}, {".jpeg", kJpeg},
                 {".gif", kGif}, {".tif", kTiff}, {".tiff", kTiff}};
    if (suffix == nullptr) return -1;
    for (const auto &entry : table) {
        if (strcasecmp(suffix, entry.suffix) == 0) return entry.type;
    }
    return -1;
}

const char *pixbufFormatName(int type)
{
    static const char *const names[] = {"png", "bmp", "jpeg", "gif", "tiff"};
    return type >= 0 && type < kTypeCount ? names[type] : nullptr;
}

} // namespace qv::image

const qvDIBitmapArchRec *qvGetDIBitmapArchRec(void) { return &qv::image::archRec; }

// The text belongs to the instance: the pointer holds until the next archOpen or until the
// instance is freed.
const char *qvGetDIBitmapArchRefusal(void *instance)
{
    return instance != nullptr ? static_cast<qv::image::ArchInstance *>(instance)->refusal.c_str() : nullptr;
}

// The stream stays the caller's: archClose forgets the pointer without closing it.
int qvSetDIBitmapArchOutput(void *instance, FILE *stream)
{
    if (instance == nullptr) return 0;
    static_cast<qv::image::ArchInstance *>(instance)->output = stream;
    return 1;
}
