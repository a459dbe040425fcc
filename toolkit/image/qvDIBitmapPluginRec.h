#ifndef QV_DIBITMAP_PLUGIN_REC_H
#define QV_DIBITMAP_PLUGIN_REC_H

/*
 * The record of an image plug-in, kind "dibitmap 0.1". Plain C: an image
 * plug-in includes this header. Slots answer 1 for success and 0 for failure
 * unless said otherwise; any slot may be null. "instance" is the plug-in
 * instance made by the head's init_instance.
 */

#include "base/qvPluginRec.h"
#include "platform/image/qvDIBInfo.h"

#define QV_DIBITMAP_PLUGIN_TYPE "dibitmap 0.1"

typedef struct _qvDIBitmapPluginRec {
    qvPluginRec head;
    void *reserved16;
    const char **file_type_list;        /* null-terminated type names */
    const char **file_description_list; /* their descriptions */
    const char **file_filter_list;      /* their file-name filters */
    /* True when the plug-in reads the file, or, for a bare suffix such as
     * ".bmp", when it writes files of that suffix. */
    int (*is_supported)(const char *name);
    int (*set_file_type)(void *instance, int index);
    int (*get_file_type)(void *instance);
    void *reserved_data;
    int (*integer_slot24)(void *instance, int value);
    int (*integer_slot25)(void *instance, int value);
    const char *(*get_default_suffix)(void *instance); /* with its dot */
    long (*get_capability)(void *instance);
    /* Mode beginning with "w": for writing, else for reading. 1, or -2. */
    int (*open)(void *instance, const char *name, const char *mode);
    int (*close)(void *instance);
    int (*set_file_info)(void *instance, qvDIBInfo *info, long *strict); /* the file layout to write */
    int (*set_info)(void *instance, qvDIBInfo *info);                   /* the layout write will get */
    int (*get_file_info)(void *instance, qvDIBInfo *info);              /* the open file's layout */
    /* From the caller's request in info: the layout read delivers or write wants. */
    int (*get_info)(void *instance, qvDIBInfo *info, long *strict);
    int (*slot34)(void *instance);
    int (*slot35)(void *instance);
    int (*read)(void *instance, qvDIBitmapBuffer *buffer, unsigned char *pixels);
    int (*write)(void *instance, qvDIBitmapBuffer *buffer, unsigned char *pixels);
    int (*slot38)(void *instance, int a, int b, int c, int d);
    int (*slot39)(void *instance, int a, int b, int c, int d);
    void *reserved40;
} qvDIBitmapPluginRec;

#if UINTPTR_MAX == 0xffffffffffffffffu
static_assert(offsetof(qvDIBitmapPluginRec, reserved16) == 112, "qvDIBitmapPluginRec layout");
static_assert(offsetof(qvDIBitmapPluginRec, is_supported) == 144, "qvDIBitmapPluginRec layout");
static_assert(offsetof(qvDIBitmapPluginRec, get_default_suffix) == 192, "qvDIBitmapPluginRec layout");
static_assert(offsetof(qvDIBitmapPluginRec, get_info) == 248, "qvDIBitmapPluginRec layout");
static_assert(offsetof(qvDIBitmapPluginRec, read) == 272, "qvDIBitmapPluginRec layout");
static_assert(sizeof(qvDIBitmapPluginRec) == 312, "qvDIBitmapPluginRec layout");
#endif

#endif
