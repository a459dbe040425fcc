#ifndef QV_IMAGE_ARCH_H
#define QV_IMAGE_ARCH_H

/*
 * The platform back end of the image layer: PNG, BMP, JPEG, GIF and TIFF
 * files decoded and encoded by the system's imaging libraries. A program
 * reaches it only through its table; the slots follow the image plug-in
 * layer's table from that table's third slot on, with empty places where the
 * plug-in record has slots this back end does not need.
 *
 * Reading: open(name, "r") decodes the file when its content is one of the
 * five formats and the picture it declares passes the checks of
 * platform/image/checkedImage.h (else it fails, and
 * qvGetDIBitmapArchRefusal tells why), get_info fills the memory layout
 * the pixels come in (top row first, blue first, BGR or BGRA), read copies
 * them into a caller's buffer of the given size. Writing: open(name, "w")
 * chooses the format by the type index or else by the name's suffix, and
 * write encodes a caller's buffer into the stream given with
 * qvSetDIBitmapArchOutput (this layer opens no file for writing: the caller
 * makes the file, and commits it whole once write succeeded). Every buffer
 * is checked against its size first.
 */

#include <stdio.h>

#include "platform/image/qvDIBInfo.h"

typedef struct {
    void *(*init_instance)(void);
    int (*free_instance)(void *instance);
    int (*priority)(void);
    const char *const *(*file_type_list)(void);
    const char *const *(*file_description_list)(void);
    const char *const *(*file_filter_list)(void);
    int (*is_supported)(const char *name);
    int (*set_file_type)(void *instance, int index);
    int (*get_file_type)(void *instance);
    void *unused10;
    void *unused11;
    void *unused12;
    const char *(*get_default_suffix)(int index);
    long (*get_capability)(int index);
    int (*open)(void *instance, const char *name, const char *mode);
    int (*close)(void *instance);
    void *unused17;
    void *unused18;
    void *unused19;
    int (*get_info)(void *instance, qvDIBInfo *info, long *strict);
    long (*read)(void *instance, qvDIBitmapBuffer *buffer, long size);
    int (*write)(void *instance, const qvDIBitmapBuffer *buffer, long size);
    void *unused23;
    void *unused24;
    const char *const *type_names;
    const char *const *descriptions;
    const char *const *filters;
} qvDIBitmapArchRec;

#ifdef __cplusplus
extern "C" {
#endif
const qvDIBitmapArchRec *qvGetDIBitmapArchRec(void);
/* Why the instance's last open for reading failed ("x.svg is not a PNG, BMP,
 * JPEG, GIF or TIFF file", ...), or an empty text; owned by the instance,
 * valid until its next open or free. Null for a null instance. */
const char *qvGetDIBitmapArchRefusal(void *instance);
/* The stream the instance's write encodes into, until its close; the
 * caller's, which it flushes and closes (write only writes to it). Without
 * one, write fails. 0 for a null instance, else 1. */
int qvSetDIBitmapArchOutput(void *instance, FILE *stream);
#ifdef __cplusplus
}
#endif

#endif
