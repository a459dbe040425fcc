/*
 * Serves BMP files through a table of callbacks around an instance that holds one open file at a
 * time. For reading, openFile reads and checks the headers, getInfo offers a memory layout and
 * readPixels decodes into it. For writing, openFile starts the output, setFileInfo must then fill
 * in the header, writePixels writes headers and pixels, and closeFile gives the file its name.
 * Whichever of the two streams is non-null tells the mode, and the pixel calls refuse the wrong
 * one.
 */
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/qvAtomicFile.h"
#include "base/qvDebug.h"
#include "toolkit/image/qvBmp.h"
#include "toolkit/image/qvDIBitmap.h"

// The built-in image plug-in "bmp": the BMP routines behind the plug-in slots.
// A file written appears at its close, whole, or not at all.
namespace {

struct BmpInstance {
    int typeIndex = 0;
    FILE *stream = nullptr; // the file being read
    qv::AtomicFile output;  // the file being written
    // True only after headers, pixels and the final flush have all succeeded; closeFile commits
    // nothing without it.
    bool pixelsWritten = false;
    long fileSize = 0;
    long pixelOffset = 0;
    qvBmpV5Header header{};
    qvDIBInfo fileInfo{};
    long strict = 0;
};

const char *typeList[] = {"bmp", nullptr};
const char *descriptionList[] = {"BMP", nullptr};
const char *filterList[] = {"*.bmp", nullptr};

BmpInstance *bmpOf(void *instance) { return static_cast<BmpInstance *>(instance); }

bool writing(const BmpInstance *bmp) { return bmp->output.stream() != nullptr; }

// Reads both headers and checks that the file's pixels are there to read.
bool readHeaders(FILE *stream, long *fileSize, long *pixelOffset, qvBmpV5Header *header)
{
    qvDIBInfo info{};
    // The order counts: the file header yields the pixel offset that later calls need. Filling
    // info serves only to check that the layout can be read, and its values are dropped.
    return qvReadBmpFileHeader(fileSize, pixelOffset, stream) != 0 &&
           qvReadBmpV5Header(header, *pixelOffset, stream) != 0 && qvGetFileDIBInfoFromBmpV5HeaderToRead(header, &info) &&
           qvBmpPixelsInsideFile(header, *pixelOffset, stream);
}

int initRec(const char *) { return 1; }
void freeRec(void) {}
void *initInstance(const char *) { return new BmpInstance; }

int closeFile(void *instance)
{
    // Gives 1 when nothing was open or a file was being read, but 0 for an output that did not get
    // its name, so a writer must look at this result.
    BmpInstance *bmp = bmpOf(instance);
    if (bmp == nullptr) return 0;
    if (bmp->stream != nullptr) fclose(bmp->stream);
    bmp->stream = nullptr;
    if (!writing(bmp)) return 1;
    // The file takes its name only with all its pixels written and flushed;
    // otherwise the previous file of that name stays as it was.
    const bool complete = bmp->pixelsWritten && bmp->output.commit();
    bmp->output.discard();
    bmp->pixelsWritten = false;
    return complete ? 1 : 0;
}

int freeInstance(void *instance)
{
    // Closing first means a fully written file is still committed when the caller frees the
    // instance without closing it. Null passes through, as closeFile returns early and delete
    // ignores it.
    closeFile(instance);
    delete bmpOf(instance);
    return 1;
}

int isSupported(const char *name)
{
    if (name == nullptr) return 0;
    // A name such as ".BMP" is judged as a suffix alone, whatever its case, while "./a.bmp"
    // contains a slash and is opened as a file.
    if (name[0] == '.' && strchr(name, '/') == nullptr) return strcasecmp(name, ".bmp") == 0;
    FILE *stream = fopen(name, "rb");
    if (stream == nullptr) return 0;
    long fileSize = 0;
    long pixelOffset = 0;
    qvBmpV5Header header;
    const int supported = readHeaders(stream, &fileSize, &pixelOffset, &header) ? 1 : 0;
    fclose(stream);
    qvDebug(10, "qvIsSupportedByPluginBmp", "supported = %d\n", supported);
    return supported;
}

int setFileType(void *instance, int index)
{
    if (instance == nullptr || index != 0) return 0;
    bmpOf(instance)->typeIndex = 0;
    return 1;
}

int getFileType(void *instance) { return instance != nullptr ? bmpOf(instance)->typeIndex : -1; }
const char *defaultSuffix(void *) { return ".bmp"; }
long capability(void *) { return 0x4E1E31; }

int openFile(void *instance, const char *name, const char *mode)
{
    BmpInstance *bmp = bmpOf(instance);
    if (bmp == nullptr || name == nullptr) return -2;
    // Ends earlier work on this instance, so the two streams are never open together. An output
    // whose pixels are all written is committed at this point.
    closeFile(bmp);
    if (mode != nullptr && mode[0] == 'w') {
        if (bmp->output.open(name, nullptr)) return 1;
        qvDebug(10, "qvOpenPluginBmp", "can't open file: %s\n", name);
        return -2;
    }
    FILE *stream = fopen(name, "rb");
    if (stream == nullptr) {
        qvDebug(10, "qvOpenPluginBmp", "can't open file: %s\n", name);
        return -2;
    }
    if (!readHeaders(stream, &bmp->fileSize, &bmp->pixelOffset, &bmp->header)) {
        fclose(stream);
        qvDebug(10, "qvOpenPluginBmp", "can't read bmp header\n");
        return -2;
    }
    // Stored only once the headers have passed, so after a failed open readPixels finds no stream
    // and refuses.
    bmp->stream = stream;
    return 1;
}

int setFileInfo(void *instance, qvDIBInfo *info, long *strict)
{
    BmpInstance *bmp = bmpOf(instance);
    if (bmp == nullptr || !writing(bmp)) {
        qvDebug(10, "qvSetPluginFileDIBInfoBmp", "not write mode\n");
        return 0;
    }
    if (!qvSetFileDIBInfoToBmpV5HeaderToWrite(&bmp->header, info, strict)) return 0;
    // Copied after the call above, which can change the pixel format. writePixels checks against
    // this height because header.height is negative for rows stored top first.
    bmp->fileInfo = *info;
    bmp->strict = strict != nullptr ? *strict : 0;
    return 1;
}

int setInfo(void *, qvDIBInfo *info)
{
    if (info == nullptr) return 0;
    if (info->bit_size != 8) {
        qvDebug(10, "qvSetPluginDIBInfoBmp", "dibinfo->bit_size != 8\n");
        return 0;
    }
    if (info->pixel_format & 0x7A0) {
        qvDebug(10, "qvSetPluginDIBInfoBmp", "unsupported pixel format: %lx\n", info->pixel_format);
        return 0;
    }
    if (info->pixel_format & QV_DIB_FORMAT_ALPHA) {
        if (info->pixel_stride != 4) {
            qvDebug(10, "qvSetPluginDIBInfoBmp", "pixel_stride (%ld) must be 4 for alpha included file\n",
                    info->pixel_stride);
            return 0;
        }
    } else if (info->pixel_stride != 3 && info->pixel_stride != 4) {
        qvDebug(10, "qvSetPluginDIBInfoBmp", "pixel_stride (%ld) must be 3 or 4\n", info->pixel_stride);
        return 0;
    }
    return 1;
}

int getFileInfo(void *instance, qvDIBInfo *info)
{
    BmpInstance *bmp = bmpOf(instance);
    if (bmp == nullptr || bmp->stream == nullptr) return 0;
    return qvGetFileDIBInfoFromBmpV5HeaderToRead(&bmp->header, info);
}

int getInfo(void *instance, qvDIBInfo *info, long *strict)
{
    BmpInstance *bmp = bmpOf(instance);
    if (bmp == nullptr) return 0;
    return qvGetDIBInfoFromBmpV5Header(&bmp->header, info, strict, writing(bmp) ? 1 : 0);
}

int slotZero(void *) { return 0; }

int readPixels(void *instance, qvDIBitmapBuffer *buffer, unsigned char *pixels)
{
    BmpInstance *bmp = bmpOf(instance);
    if (bmp == nullptr || bmp->stream == nullptr || buffer == nullptr) return 0;
    const qvDIBInfo &info = buffer->info;
    const long rows = bmp->header.height < 0 ? -static_cast<long>(bmp->header.height) : bmp->header.height;
    // The decoder takes its size from the header, so a buffer made for a smaller image could be
    // overrun. The seek that follows lets the same pixels be read more than once.
    if (info.width != bmp->header.width || info.height != rows) return 0;
    if (fseek(bmp->stream, bmp->pixelOffset, SEEK_SET) != 0) return 0;
    return qvReadBmpV50Data(&bmp->header, info.pixel_format, info.line_stride, info.upside_down, pixels,
                            bmp->stream) > 0;
}

int writePixels(void *instance, qvDIBitmapBuffer *buffer, unsigned char *pixels)
{
    BmpInstance *bmp = bmpOf(instance);
    if (bmp == nullptr || !writing(bmp) || buffer == nullptr) return 0;
    const qvDIBInfo &info = buffer->info;
    // A size of 0 means that no header has been filled in yet, so setFileInfo has to come first.
    if (bmp->header.size == 0 || info.width != bmp->header.width || info.height != bmp->fileInfo.height) return 0;
    long pixelOffset = 0;
    const long fileSize = qvGetBmpFileSizes(&bmp->header, &pixelOffset);
    FILE *stream = bmp->output.stream();
    // The parts go out in file order, and the chain stops at the first failure. The flush belongs
    // to it because a full disk may show only when buffered bytes leave the process.
    bmp->pixelsWritten = qvWriteBmpFileHeader(fileSize, pixelOffset, stream) != 0 &&
                         qvWriteBmpV5Header(&bmp->header, pixelOffset, stream) != 0 &&
                         qvWriteBmpV5Data(&bmp->header, info.pixel_format, info.line_stride, info.upside_down,
                                          pixels, stream) != 0 &&
                         fflush(stream) == 0;
    return bmp->pixelsWritten ? 1 : 0;
}

// Entries are matched by position, so they must follow the order of the record's members. A null
// function slot is one this plug-in does not offer, and the wrappers that use slotOf test for it.
qvDIBitmapPluginRec bmpRec = {
    {nullptr, nullptr, QV_DIBITMAP_PLUGIN_TYPE, "bmp", 1, 0, QV_PLUGIN_MULTI_INSTANCE, initRec, freeRec,
     "BMP I/O Plugin", nullptr, initInstance, freeInstance, nullptr, nullptr},
    nullptr, typeList, descriptionList, filterList, isSupported, setFileType, getFileType, nullptr, nullptr,
    nullptr, defaultSuffix, capability, openFile, closeFile, setFileInfo, setInfo, getFileInfo, getInfo,
    slotZero, slotZero, readPixels, writePixels, nullptr, nullptr, nullptr,
};

} // namespace

qvDIBitmapPluginRec *qvGetBmpPluginRec(void) { return &bmpRec; }
