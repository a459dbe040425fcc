/*
 * Loads image plug-ins from a folder and gathers the file types they announce into parallel lists
 * that the "susie" record exposes as C string arrays. A scan sorts the folder's entries and passes
 * accepted paths to the loader, which checks the version text, resolves the entry points and
 * registers each announced pair of filters and type name. The lists and the loaded plug-ins are
 * state shared by all these calls. Once a plug-in is loaded, later scans only report the count,
 * until the lists are freed.
 */
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "base/pluginFolder.h"
#include "base/qvDebug.h"
#include "base/qvLibrary.h"
#include "toolkit/image/susieInternal.h"

namespace {

// The shared file-type lists, published null-terminated in the "susie" record.
struct TypeLists {
    // Entry i of the three vectors describes one file type, so they grow together. The pointer
    // arrays below borrow the characters of these texts and own nothing.
    std::vector<std::string> names, descriptions, filters;
    // Starting with a lone null makes even an empty list a properly terminated array.
    std::vector<const char *> namePointers{nullptr}, descriptionPointers{nullptr}, filterPointers{nullptr};
};

TypeLists typeLists;
std::vector<std::unique_ptr<qvSusieSPI>> spiList;

// Version texts and file types are asked into buffers of these sizes.
constexpr int kVersionBuffer = 256;
constexpr int kInfoBuffer = 1024;
// A plug-in announcing more pairs than this is cut there.
constexpr int kMaxPairs = 256;

// Rebuilds the pointer arrays from the texts and stores their addresses in the record. It has to
// run after any change to the texts: a growing vector may move its strings, and the pointer arrays
// may move too. Pointers read from the record earlier are stale afterwards.
void publish()
{
    auto pointers = [](const std::vector<std::string> &texts, std::vector<const char *> &out) {
        out.clear();
        for (const std::string &text : texts) out.push_back(text.c_str());
        out.push_back(nullptr);
    };
    pointers(typeLists.names, typeLists.namePointers);
    pointers(typeLists.descriptions, typeLists.descriptionPointers);
    pointers(typeLists.filters, typeLists.filterPointers);
    qvDIBitmapPluginRec *rec = qvGetSusiePluginRec();
    rec->file_type_list = typeLists.namePointers.data();
    rec->file_description_list = typeLists.descriptionPointers.data();
    rec->file_filter_list = typeLists.filterPointers.data();
}

// Asks an entry of GetPluginInfo into the buffer, terminated inside it.
int askInfo(qvSusieGetPluginInfoFunc func, int number, char *buffer, int size)
{
    memset(buffer, 0, static_cast<size_t>(size));
    const int answer = func(number, buffer, size);
    // The answer is used as a text length but clamped first: with a 1024-byte buffer, -1 ends the
    // text at index 0 and 2000 at index 1023. The raw answer is still returned, so callers can
    // tell failure from success.
    buffer[std::clamp(answer, 0, size - 1)] = '\0';
    return answer;
}

bool hasSpiSuffix(const char *name)
{
    const size_t length = strlen(name);
    // The length test keeps the pointer inside the string and demands a character before the
    // suffix: "a.SPI" passes, ".spi" alone does not.
    return length > 4 && strcasecmp(name + length - 4, ".spi") == 0;
}

} // namespace

const std::vector<std::unique_ptr<qvSusieSPI>> &qvSusieSPIList(void) { return spiList; }

// Splits a semicolon-separated filter list into one entry per filter and returns how many were
// added. "*.bmp;*.dib" with the type name "Bitmap" adds the names "bmp" and "dib" and the
// descriptions "Bitmap *.bmp" and "Bitmap *.dib".
int qvRegisterSusieFileExtensions(const char *filters, const char *type_name)
{
    if (filters == nullptr || type_name == nullptr) return 0;
    int added = 0;
    const std::string list = filters;
    // The last piece sets start to size + 1, which ends the loop. A trailing semicolon yields one
    // more, empty piece, which is skipped.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string filter = list.substr(start, end - start);
        start = end + 1;
        if (filter.empty()) continue;
        const size_t dot = filter.find('.');
        typeLists.filters.push_back(filter);
        typeLists.descriptions.push_back(std::string(type_name) + " " + filter);
        // The name is all that follows the first dot, so "*.tar.gz" gives "tar.gz"; a filter
        // without a dot is taken whole.
        typeLists.names.push_back(dot == std::string::npos ? filter : filter.substr(dot + 1));
        added++;
    }
    publish();
    return added;
}

// All checks come before the shared lists are touched, so a refused library is closed and leaves
// no entries behind. An accepted one stays open, since the stored function pointers lead into it.
bool qvUpdateSusieFileTypeList(const char *path)
{
    void *library = qvOpenLibrary(path);
    if (library == nullptr) {
        qvDebug(10, "qvUpdateSusieFileTypeList", "qvOpenLibrary failed\n");
        return false;
    }
    auto getPluginInfo = reinterpret_cast<qvSusieGetPluginInfoFunc>(qvGetSymbolAddress(library, "GetPluginInfo"));
    char version[kVersionBuffer];
    // Entry 0 is the version text. The symbol test comes first because askInfo calls the function;
    // an answer below 4 is refused as too short to hold the four characters compared.
    if (getPluginInfo == nullptr || askInfo(getPluginInfo, 0, version, kVersionBuffer) < 4 ||
        strncmp(version, "00IN", 4) != 0) {
        qvDebug(10, "qvUpdateSusieFileTypeList", "get symbol address failed\n");
        qvCloseLibrary(library);
        return false;
    }
    auto spi = std::make_unique<qvSusieSPI>();
    spi->isSupported = reinterpret_cast<qvSusieIsSupportedFunc>(qvGetSymbolAddress(library, "IsSupported"));
    spi->getPictureInfo = reinterpret_cast<qvSusieGetPictureInfoFunc>(qvGetSymbolAddress(library, "GetPictureInfo"));
    spi->getPicture = reinterpret_cast<qvSusieGetPictureFunc>(qvGetSymbolAddress(library, "GetPicture"));
    if (spi->isSupported == nullptr || spi->getPictureInfo == nullptr || spi->getPicture == nullptr) {
        qvDebug(10, "qvUpdateSusieFileTypeList", "cannot obtain some symbols\n");
        qvCloseLibrary(library);
        return false;
    }
    spi->fileName = path;
    spi->library = library;
    spi->getPluginInfo = getPluginInfo;
    // The offset and count mark this plug-in's slice of the shared lists: with 5 types already
    // there and 3 added, its types are 5, 6 and 7.
    spi->typeOffset = static_cast<int>(typeLists.filters.size());
    // Entries 2 and 3 form the first pair, 4 and 5 the next: filters, then type name. The first
    // answer of 0 or less ends the list. A pair such as "*.jpg;*.jpeg" raises pairCount by one but
    // typeCount by two.
    for (int n = 2; spi->pairCount < kMaxPairs; n += 2) {
        char filters[kInfoBuffer];
        char typeName[kInfoBuffer];
        if (askInfo(getPluginInfo, n, filters, kInfoBuffer) <= 0 ||
            askInfo(getPluginInfo, n + 1, typeName, kInfoBuffer) <= 0) {
            break;
        }
        spi->typeCount += qvRegisterSusieFileExtensions(filters, typeName);
        spi->pairCount++;
    }
    spiList.push_back(std::move(spi));
    return true;
}

int qvScanSusieFolder(const char *folder)
{
    // Scanning again would register the same types twice, so a filled list is returned as it is,
    // whatever folder is named.
    if (!spiList.empty()) return static_cast<int>(spiList.size());
    if (folder == nullptr || folder[0] != '/' || !qv::plugin::trustedPluginFolder(folder)) return 0;
    qvDir *dir = qvOpenDir(folder);
    if (dir == nullptr) return 0;
    std::vector<std::string> entries;
    for (const char *entry; (entry = qvReadDir(dir)) != nullptr;) entries.emplace_back(entry);
    qvCloseDir(dir);
    // Name order, so that which plug-in answers first does not depend on the file system.
    std::sort(entries.begin(), entries.end());
    for (const std::string &entry : entries) {
        if (entry == "." || entry == "..") continue;
        if (!hasSpiSuffix(entry.c_str())) {
            qvDebug(10, "qvInitPluginSusie", "not susie plugin: %s\n", entry.c_str());
            continue;
        }
        const std::string path = std::string(folder) + "/" + entry;
        // The loader's answer is ignored, so one refused plug-in does not stop the rest.
        if (qv::plugin::trustedPluginFile(path)) qvUpdateSusieFileTypeList(path.c_str());
    }
    return static_cast<int>(spiList.size());
}

int qvFreeSusieFileTypeList(void)
{
    typeLists = TypeLists{};
    qvDIBitmapPluginRec *rec = qvGetSusiePluginRec();
    rec->file_type_list = nullptr;
    rec->file_description_list = nullptr;
    rec->file_filter_list = nullptr;
    // The handles live in the records, so the libraries are closed before the list is cleared.
    for (auto &spi : spiList) qvCloseLibrary(spi->library);
    spiList.clear();
    return 1;
}
