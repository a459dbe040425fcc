#ifndef QV_SUSIE_H
#define QV_SUSIE_H

/*
 * The four entry points a Susie image plug-in (an ELF library with the
 * suffix ".spi") exports with C linkage, and the memory handles it answers
 * with. Plain C: such a plug-in includes this header.
 *
 * GetPluginInfo(0) answers the interface version, which begins with "00IN"
 * for an input plug-in; GetPluginInfo(2n) a filter list ("*.jpg;*.jpeg"),
 * GetPluginInfo(2n + 1) the name of that file type; 0 or less ends the list.
 * IsSupported gets the first 2048 bytes of the file (zero-filled past its
 * end). GetPicture answers a handle holding a 40-byte bitmap information
 * header and the colour table (blue, green, red, 0), and a handle holding
 * the rows, bottom row first, each padded to 4 bytes.
 *
 * A handle is a block from malloc that begins with its byte count: a
 * uint64_t, then the bytes. The caller frees it with free().
 */

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
typedef struct {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    uint16_t x_density;
    uint16_t y_density;
    int16_t color_depth;
    void *text_handle; /* text information, freed by the caller */
} qvSusiePictureInfo;
#pragma pack(pop)

typedef int (*qvSusieProgressFunc)(int done, int total, intptr_t data);

typedef int (*qvSusieGetPluginInfoFunc)(int number, char *buffer, int buffer_size);
typedef int (*qvSusieIsSupportedFunc)(const char *name, void *data);
typedef int (*qvSusieGetPictureInfoFunc)(const char *name, intptr_t length, unsigned int flag,
                                         qvSusiePictureInfo *info);
typedef int (*qvSusieGetPictureFunc)(const char *name, intptr_t length, unsigned int flag, void **info_handle,
                                     void **bits_handle, qvSusieProgressFunc progress, intptr_t data);

#define QV_SUSIE_HANDLE_HEADER sizeof(uint64_t)

/* The bytes of a handle and their count. */
static inline void *qvSusieLocalLock(void *handle)
{
    return handle != NULL ? (unsigned char *)handle + QV_SUSIE_HANDLE_HEADER : NULL;
}

static inline size_t qvSusieLocalSize(const void *handle)
{
    uint64_t size = 0;
    if (handle != NULL) size = *(const uint64_t *)handle;
    return (size_t)size;
}

#if UINTPTR_MAX == 0xffffffffffffffffu
static_assert(sizeof(qvSusiePictureInfo) == 30, "qvSusiePictureInfo layout");
#endif

#endif
