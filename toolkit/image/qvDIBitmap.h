#ifndef QV_DIBITMAP_H
#define QV_DIBITMAP_H

// The image plug-in layer: image plug-ins ("dibitmap 0.1") found along the
// plug-in search path and the two built into the toolkit, "bmp" and "susie",
// reached through one table of functions. The platform imaging layer has a
// table of its own (platform/image/qvImageArch.h) whose slots run parallel
// to this one's from the third slot on.
//
// read and write take the size of the caller's pixel buffer: a buffer whose
// |height| rows of line_stride bytes do not fit it, or whose line_stride is
// below width * pixel_stride, is refused before the plug-in sees it.

#include "base/qvPlugin.h"
#include "base/qvTypes.h"
#include "toolkit/image/qvDIBitmapPluginRec.h"

qvBool qvIsDIBitmapPlugin(qvPlugin plugin);
int qvSearchDIBitmapPluginFunc(qvPlugin plugin, void *data);
// Registers "bmp" and "susie"; the number of image plug-ins found.
int qvInitDIBitmapPlugins(void);
// The index-th image plug-in's name, null past the end.
const char *qvGetDIBitmapPluginName(int index);
qvPlugin qvInitDIBitmapInstancePlugin(const char *name);
int qvFreeDIBitmapInstancePlugin(qvPlugin plugin);

int qvGetDIBitmapPriorityPlugin(qvPlugin plugin);
const char **qvGetDIBitmapFileTypeListPlugin(qvPlugin plugin);
const char **qvGetDIBitmapFileDescriptionListPlugin(qvPlugin plugin);
const char **qvGetDIBitmapFileFilterListPlugin(qvPlugin plugin);
qvBool qvIsDIBitmapSupportedPlugin(qvPlugin plugin, const char *name);
qvBool qvSetDIBitmapFileTypePlugin(qvPlugin plugin, int index);
int qvGetDIBitmapFileTypePlugin(qvPlugin plugin); // -1 without the slot
void *qvGetDIBitmapReservedDataPlugin(qvPlugin plugin);
int qvDIBitmapIntegerSlot24Plugin(qvPlugin plugin, int value);
int qvDIBitmapIntegerSlot25Plugin(qvPlugin plugin, int value);
const char *qvGetDIBitmapDefaultSuffixPlugin(qvPlugin plugin);
long qvGetDIBitmapCapabilityPlugin(qvPlugin plugin);
qvBool qvOpenDIBitmapFilePlugin(qvPlugin plugin, const char *name, const char *mode);
qvBool qvCloseDIBitmapFilePlugin(qvPlugin plugin);
qvBool qvSetDIBitmapFileInfoPlugin(qvPlugin plugin, qvDIBInfo *info, long *strict);
qvBool qvSetDIBitmapInfoPlugin(qvPlugin plugin, qvDIBInfo *info);
qvBool qvGetDIBitmapFileInfoPlugin(qvPlugin plugin, qvDIBInfo *info);
qvBool qvGetDIBitmapInfoPlugin(qvPlugin plugin, qvDIBInfo *info, long *strict);
// size on success, else 0.
long qvReadDIBitmapPlugin(qvPlugin plugin, qvDIBitmapBuffer *buffer, long size);
qvBool qvWriteDIBitmapPlugin(qvPlugin plugin, qvDIBitmapBuffer *buffer, long size);
int qvDIBitmapSlot38Plugin(qvPlugin plugin, int a, int b, int c, int d);
int qvDIBitmapSlot39Plugin(qvPlugin plugin, int a, int b, int c, int d);

// The plug-in back-end table.
typedef struct {
    int (*init_plugins)(void);
    const char *(*get_name)(int index);
    qvPlugin (*init_instance)(const char *name);
    int (*free_instance)(qvPlugin plugin);
    int (*priority)(qvPlugin plugin);
    const char **(*file_type_list)(qvPlugin plugin);
    const char **(*file_description_list)(qvPlugin plugin);
    const char **(*file_filter_list)(qvPlugin plugin);
    qvBool (*is_supported)(qvPlugin plugin, const char *name);
    qvBool (*set_file_type)(qvPlugin plugin, int index);
    int (*get_file_type)(qvPlugin plugin);
    void *(*reserved_data)(qvPlugin plugin);
    int (*integer_slot24)(qvPlugin plugin, int value);
    int (*integer_slot25)(qvPlugin plugin, int value);
    const char *(*get_default_suffix)(qvPlugin plugin);
    long (*get_capability)(qvPlugin plugin);
    qvBool (*open)(qvPlugin plugin, const char *name, const char *mode);
    qvBool (*close)(qvPlugin plugin);
    qvBool (*set_file_info)(qvPlugin plugin, qvDIBInfo *info, long *strict);
    qvBool (*set_info)(qvPlugin plugin, qvDIBInfo *info);
    qvBool (*get_file_info)(qvPlugin plugin, qvDIBInfo *info);
    qvBool (*get_info)(qvPlugin plugin, qvDIBInfo *info, long *strict);
    long (*read)(qvPlugin plugin, qvDIBitmapBuffer *buffer, long size);
    qvBool (*write)(qvPlugin plugin, qvDIBitmapBuffer *buffer, long size);
    int (*slot38)(qvPlugin plugin, int a, int b, int c, int d);
    int (*slot39)(qvPlugin plugin, int a, int b, int c, int d);
} qvDIBitmapPluginFuncRec;

const qvDIBitmapPluginFuncRec *qvGetDIBitmapPluginFuncRec(void);

// The two built-in records.
qvDIBitmapPluginRec *qvGetBmpPluginRec(void);
qvDIBitmapPluginRec *qvGetSusiePluginRec(void);

#endif
