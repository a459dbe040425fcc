/*
 * Offers the loaded Susie plug-ins to the toolkit as a single read-only image plug-in. Opening a
 * file probes it against the plug-ins in load order and stores the first match and the file name
 * in the instance. The layout query and the read then call that plug-in by name, and the decoded
 * picture goes through qvConvertSusiePicture into the caller's buffer. An instance must therefore
 * be opened before either call, and closing it drops the match.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/qvDebug.h"
#include "base/qvPath.h"
#include "toolkit/image/susieInternal.h"

// The built-in image plug-in "susie": reads pictures through the Susie
// plug-ins in the "plugins" folder beside the program.
namespace {

// The spi pointer is borrowed from the shared plug-in list, so it is valid only until freeRec
// unloads the plug-ins. A typeIndex of -1 means no type was chosen, and openFile then considers
// every plug-in.
struct SusieInstance {
    int typeIndex = -1;
    qvSusieSPI *spi = nullptr;
    std::string name;
};

// isSupported is given no length, so it must be handed a block of this full size even for a
// shorter file.
constexpr size_t kProbeBytes = 2048;

SusieInstance *susieOf(void *instance) { return static_cast<SusieInstance *>(instance); }

// The picture's information, with its text handle freed; true for a picture
// of positive size.
bool pictureInfo(qvSusieSPI *spi, const char *name, qvSusiePictureInfo *info, int *answer)
{
    // Zeroing first leaves text_handle null when the plug-in does not set it, so the free below is
    // harmless. It also gives callers defined values to log after a failure.
    memset(info, 0, sizeof *info);
    *answer = spi->getPictureInfo(name, 0, 0, info);
    free(info->text_handle);
    info->text_handle = nullptr;
    return *answer == 0 && info->width > 0 && info->height > 0;
}

int initRec(const char *)
{
    const std::string folder = std::string(qvGetDefaultDir()) + "/plugins";
    return qvScanSusieFolder(folder.c_str()) > 0 ? 1 : 0;
}

void freeRec(void) { qvFreeSusieFileTypeList(); }
void *initInstance(const char *) { return new SusieInstance; }

int freeInstance(void *instance)
{
    delete susieOf(instance);
    return 1;
}

int isSupported(const char *name)
{
    if (name == nullptr) return 0;
    // Nothing is written through Susie plug-ins.
    if (name[0] == '.' && strchr(name, '/') == nullptr) return 0;
    // A path such as "./a.jpg" contains a slash and so gets here, whereas a bare ".jpg" was
    // answered above. The file must exist and be readable, since the search opens it.
    const int supported = qvFindSuitableSusieSPI(name, -1) != nullptr ? 1 : 0;
    qvDebug(10, "qvIsSupportedByPluginSusie", "done: supported = %d\n", supported);
    return supported;
}

// Succeeds only for index 0, and only once the record's filter list has an entry. After that,
// openFile is limited to plug-ins whose filter range contains 0.
int setFileType(void *instance, int index)
{
    const char **filters = qvGetSusiePluginRec()->file_filter_list;
    if (instance == nullptr || index != 0 || filters == nullptr || filters[0] == nullptr) return 0;
    susieOf(instance)->typeIndex = 0;
    return 1;
}

int getFileType(void *instance) { return instance != nullptr ? susieOf(instance)->typeIndex : -1; }

const char *defaultSuffix(void *instance)
{
    const char **filters = qvGetSusiePluginRec()->file_filter_list;
    if (instance == nullptr || susieOf(instance)->typeIndex != 0 || filters == nullptr || filters[0] == nullptr) {
        return nullptr;
    }
    // For the filter "*.jpg" this answers ".jpg". The result points into the filter string itself,
    // so it lasts no longer than the list.
    return strchr(filters[0], '.');
}

long capability(void *) { return 0x1811; }

int openFile(void *instance, const char *name, const char *mode)
{
    SusieInstance *susie = susieOf(instance);
    if (susie == nullptr || name == nullptr || (mode != nullptr && mode[0] == 'w')) return -2;
    // No stream stays open after this; plug-ins reach the file through the stored name. A failed
    // open returns before touching the instance, so an earlier match survives it.
    qvSusieSPI *spi = qvFindSuitableSusieSPI(name, susie->typeIndex);
    if (spi == nullptr) {
        qvDebug(10, "qvOpenPluginSusie", "can't find suitable Susie plug-in\n");
        return -2;
    }
    susie->spi = spi;
    susie->name = name;
    return 1;
}

int closeFile(void *instance)
{
    SusieInstance *susie = susieOf(instance);
    if (susie == nullptr) return 0;
    susie->spi = nullptr;
    susie->name.clear();
    return 1;
}

// On entry info holds the caller's request, and on success it holds the layout that readPixels
// will deliver. The picture is queried again here rather than remembered from openFile.
int getInfo(void *instance, qvDIBInfo *info, long *strict)
{
    SusieInstance *susie = susieOf(instance);
    if (susie == nullptr || susie->spi == nullptr || info == nullptr) return 0;
    qvSusiePictureInfo picture;
    int answer = 0;
    if (!pictureInfo(susie->spi, susie->name.c_str(), &picture, &answer)) {
        qvDebug(10, "qvGetPluginDIBInfoSusie", "getPictureInfo failed: %d, colorDepth = %d\n", answer,
                picture.color_depth);
        return 0;
    }
    const long demand = strict != nullptr ? *strict : 0;
    const long request = info->pixel_format;
    // The request has to be tested before qvSusieLayout overwrites it. A strict bit turns the
    // matching wish into a condition: with QV_DIB_STRICT_BIT_SIZE set, a bit_size of 16 is
    // refused, and without it the answer is simply 8.
    if (qvDIBStrictFormatRefused(request, demand) || ((demand & QV_DIB_STRICT_ALPHA) && (request & QV_DIB_FORMAT_ALPHA)) ||
        ((demand & QV_DIB_STRICT_BLUE_FIRST) && !(request & QV_DIB_FORMAT_BLUE_FIRST)) ||
        ((demand & QV_DIB_STRICT_UPSIDE_DOWN) && info->upside_down == 0) ||
        ((demand & QV_DIB_STRICT_BIT_SIZE) && info->bit_size != 8)) {
        qvDebug(10, "qvGetPluginDIBInfoSusie", "unsupported strict mask exists\n");
        return 0;
    }
    if (!qvSusieLayout(picture.width, picture.height, picture.color_depth, info)) return 0;
    if (strict != nullptr) *strict |= 0xFFFF0000L;
    return 1;
}

int susieProgress(int done, int total, intptr_t)
{
    qvDebug(80, "qvSusieProgressFunc", "nNum = %d, nDenom = %d\n", done, total);
    return 0;
}

int readPixels(void *instance, qvDIBitmapBuffer *buffer, unsigned char *pixels)
{
    SusieInstance *susie = susieOf(instance);
    if (susie == nullptr || susie->spi == nullptr || buffer == nullptr) return 0;
    void *infoHandle = nullptr;
    void *bitsHandle = nullptr;
    const int answer = susie->spi->getPicture(susie->name.c_str(), 0, 0, &infoHandle, &bitsHandle, susieProgress,
                                              reinterpret_cast<intptr_t>(susie));
    if (answer != 0) {
        qvDebug(10, "qvReadPluginDIBDataSusie", "GetPicture failed: ret = %d\n", answer);
        return 0;
    }
    // A handle left null yields a null pointer and size 0, which the conversion refuses for the
    // information block. The pixels are copied out, so both handles can be freed afterwards
    // whether or not it succeeded.
    const bool converted = qvConvertSusiePicture(
        static_cast<const unsigned char *>(qvSusieLocalLock(infoHandle)), qvSusieLocalSize(infoHandle),
        static_cast<const unsigned char *>(qvSusieLocalLock(bitsHandle)), qvSusieLocalSize(bitsHandle), buffer,
        pixels);
    free(infoHandle);
    free(bitsHandle);
    return converted ? 1 : 0;
}

// The initialisers are positional and must follow the slot order of qvDIBitmapPluginRec. The write
// and file-layout slots are null, in keeping with openFile refusing mode "w".
qvDIBitmapPluginRec susieRec = {
    {nullptr, nullptr, QV_DIBITMAP_PLUGIN_TYPE, "susie", 1, 3, QV_PLUGIN_MULTI_INSTANCE, initRec, freeRec,
     "Susie Input Plugin", nullptr, initInstance, freeInstance, nullptr, nullptr},
    nullptr, nullptr, nullptr, nullptr, isSupported, setFileType, getFileType, nullptr, nullptr, nullptr,
    defaultSuffix, capability, openFile, closeFile, nullptr, nullptr, nullptr, getInfo, nullptr, nullptr,
    readPixels, nullptr, nullptr, nullptr, nullptr,
};

} // namespace

qvDIBitmapPluginRec *qvGetSusiePluginRec(void) { return &susieRec; }

qvSusieSPI *qvFindSuitableSusieSPI(const char *name, int type_index)
{
    if (name == nullptr) return nullptr;
    FILE *stream = fopen(name, "rb");
    if (stream == nullptr) return nullptr;
    // Zero-filled, so the bytes past the end of a short file are defined when a plug-in inspects
    // them.
    unsigned char probe[kProbeBytes] = {};
    const size_t got = fread(probe, 1, sizeof probe, stream);
    fclose(stream);
    if (got == 0) {
        qvDebug(10, "qvFindSuitableSusieSPI", "fread error: size = %d\n", static_cast<int>(got));
        return nullptr;
    }
    for (const auto &entry : qvSusieSPIList()) {
        qvSusieSPI *spi = entry.get();
        // The range is half-open: an offset of 3 with a count of 2 covers indexes 3 and 4. A
        // plug-in that added no filters is reached only with a negative index.
        if (type_index >= 0 && (type_index < spi->typeOffset || type_index >= spi->typeOffset + spi->typeCount)) {
            continue;
        }
        if (spi->isSupported(name, probe) == 0) {
            qvDebug(10, "qvFindSuitableSusieSPI", "not supported by %s\n", spi->fileName.c_str());
            continue;
        }
        qvDebug(10, "qvFindSuitableSusieSPI", "**** Suppored by %s ****\n", spi->fileName.c_str());
        qvSusiePictureInfo info;
        int answer = 0;
        // Recognising the first bytes is not enough: the plug-in must also report a positive size.
        // Otherwise the search moves on, so a later plug-in can still take the file.
        if (pictureInfo(spi, name, &info, &answer)) {
            qvDebug(10, "qvFindSuitableSusieSPI", "%s: support %s\n", spi->fileName.c_str(), name);
            return spi;
        }
        qvDebug(10, "qvFindSuitableSusieSPI",
                "%s: getPictureInfo failed: ret = %d, width = %ld, height = %ld, colorDepth = %d\n",
                spi->fileName.c_str(), answer, static_cast<long>(info.width), static_cast<long>(info.height),
                info.color_depth);
    }
    return nullptr;
}
