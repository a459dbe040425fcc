#ifndef QV_SUSIE_INTERNAL_H
#define QV_SUSIE_INTERNAL_H

// The Susie adapter's own parts: the loaded Susie plug-ins, the file-type
// lists they announce, and the conversion of their pictures.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/image/qvDIBitmap.h"
#include "toolkit/image/qvSusie.h"

// One loaded Susie plug-in.
struct qvSusieSPI {
    std::string fileName;
    void *library = nullptr;
    qvSusieGetPluginInfoFunc getPluginInfo = nullptr;
    qvSusieIsSupportedFunc isSupported = nullptr;
    qvSusieGetPictureInfoFunc getPictureInfo = nullptr;
    qvSusieGetPictureFunc getPicture = nullptr;
    int pairCount = 0;  // file-type pairs announced
    int typeOffset = 0; // its first filter in the shared lists
    int typeCount = 0;  // filters it added
};

// The plug-ins in load order.
const std::vector<std::unique_ptr<qvSusieSPI>> &qvSusieSPIList(void);

// Loads every trusted ".spi" library of the folder (in name order), when
// none is loaded yet; the number loaded. The folder and each library must
// belong to the user or root and be writable by no one else.
int qvScanSusieFolder(const char *folder);
// Loads one library by absolute path; false when it is refused.
bool qvUpdateSusieFileTypeList(const char *path);
// Appends one entry per filter of the ";"-separated list; the number added.
int qvRegisterSusieFileExtensions(const char *filters, const char *type_name);
// Frees the lists and unloads every plug-in; 1.
int qvFreeSusieFileTypeList(void);

// The first plug-in that reads the file, among those whose filters hold the
// type index (any plug-in for a negative index); null when none does.
qvSusieSPI *qvFindSuitableSusieSPI(const char *name, int type_index);

// Converts a decoded picture (information and bits handles' bytes) into the
// buffer's layout; every read stays inside the two byte ranges.
bool qvConvertSusiePicture(const unsigned char *info, size_t info_size, const unsigned char *bits,
                           size_t bits_size, qvDIBitmapBuffer *buffer, unsigned char *pixels);
// The memory layout of a picture of the given size and depth, or false.
bool qvSusieLayout(long width, long height, int depth, qvDIBInfo *info);

#endif
