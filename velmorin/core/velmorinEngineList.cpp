// The engines offered to users: FFT engines, vector plug-ins and their
// computation units, and the names of the engine versions.
#include <string>
#include <vector>

#include "base/qvBase.h"
#include "base/qvFile.h"
#include "vector/vector.h"
#include "velmorin/velmorinEngine.h"

namespace {

// A null-ended list of new copies of the names.
char **xnameList(const std::vector<std::string> &names)
{
    // One slot more than there are names, for the null that ends the list; no names at all still
    // give a list holding just that null.
    auto **list = static_cast<char **>(xqvMallocArray(names.size() + 1, sizeof(char *)));
    for (size_t i = 0; i < names.size(); i++) list[i] = xqvStrClone(names[i].c_str());
    list[names.size()] = nullptr;
    return list;
}

// Walks to the closing null, so it takes only lists shaped as xnameList makes them. The strings go
// first, since the array is what leads to them.
void freeNameList(char **list)
{
    if (list == nullptr) return;
    for (char **entry = list; *entry != nullptr; entry++) _xqvFree(*entry);
    _xqvFree(list);
}

// The paths of the plug-ins a search finds, in search order.
template <char *(*search)(int *)>
std::vector<std::string> searchPlugins()
{
    // The index moves on by one after each hit and a null path ends the search. Each path is
    // copied into a std::string and the search's own string freed at once, so the caller has
    // nothing to free.
    std::vector<std::string> paths;
    int index = 0;
    while (char *path = search(&index)) {
        paths.emplace_back(path);
        _xqvFree(path);
        index++;
    }
    return paths;
}

// The file name of a path without directory and suffix.
std::string plainName(const std::string &path)
{
    std::string name = qvGetBaseName(path.c_str()) != nullptr ? qvGetBaseName(path.c_str()) : "";
    const size_t dot = name.rfind('.');
    // Only the last suffix is cut: "vec.avx.so" gives "vec.avx". A name without a dot, or whose
    // only dot is its first character, stays whole, so the cut leaves no name empty.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

// Maps ranges of version numbers to fixed names, which the caller must not free. Numbers below 8
// and those from 30000 to 30017 fall in no range and give null, so a caller has to test the result
// before printing it.
const char *velmorinGetEngineVersionString(long versionId)
{
    if (versionId == 8) return "Kolvex-VELMORIN Gen8x";
    if (versionId >= 9 && versionId <= 1001) return "Kolvex-VELMORIN Gen9x";
    if (versionId >= 1002 && versionId <= 1003) return "Kolvex-VELMORIN Exp2Test";
    if (versionId >= 1004 && versionId <= 29999) return "Kolvex-VELMORIN Exp4Test";
    if (versionId >= 30018 && versionId <= 40004) return "Razara-VELMORIN Lx1_r";
    if (versionId >= 40005) return "Razara-VELMORIN Lx2_b";
    return nullptr;
}

// Entry 0 is "default", so the plug-in found at position i of the search stands at entry i + 1,
// and the list has an entry even when no plug-in is found. Each plug-in is loaded just long enough
// to ask its name.
char **xvelmorinGetFFTPluginList(void)
{
    const std::vector<std::string> paths = searchPlugins<xqvSearchFFTPlugin>();
    qvDebug(10, "xvelmorinGetFFTPluginList", "num_fft_plugin = %d\n", static_cast<int>(paths.size()) + 1);
    std::vector<std::string> names = {"default"};
    for (const std::string &path : paths) {
        qvPlugin plugin = qvLoadFFTPlugin(path.c_str());
        const char *name = plugin != nullptr ? qvGetPluginName(plugin) : nullptr;
        // A plug-in that does not load or has no name keeps its place with an empty text, so later
        // entries do not shift. A null must not reach std::string either. The copy is made before
        // the plug-in that gave the name is freed.
        names.emplace_back(name != nullptr ? name : "");
        qvFreeFFTPlugin(plugin);
        qvDebug(100, "xvelmorinGetFFTPluginList", "list[%d] = %s\n", static_cast<int>(names.size()) - 1,
                names.back().c_str());
    }
    return xnameList(names);
}

// Unlike the FFT list this one has no "default" entry, and it is null when no plug-in is found.
// The names come from the file names; loading a plug-in only tells whether it can be loaded, and
// one that cannot leaves an empty text in its place.
char **xvelmorinGetVectorPluginList(void)
{
    const std::vector<std::string> paths = searchPlugins<xqvSearchVectorPlugin>();
    if (paths.empty()) return nullptr;
    qvDebug(10, "xvelmorinGetVectorPluginList", "num_vector_plugin = %d\n", static_cast<int>(paths.size()));
    std::vector<std::string> names;
    for (const std::string &path : paths) {
        qvPlugin plugin = qvLoadVectorPlugin(path.c_str());
        names.emplace_back(plugin != nullptr ? plainName(path) : "");
        qvFreeVectorPlugin(plugin);
    }
    return xnameList(names);
}

// Entry i names unit i, the index velmorinSetVectorUnit takes, so a unit without a name gets an
// empty text instead of being left out.
char **xvelmorinGetVectorPluginUnitList(qvPlugin plugin)
{
    const int count = velmorinGetNumVectorUnit(plugin);
    qvDebug(10, "xvelmorinGetVectorPluginUnitList", "num_vector_unit = %d\n", count);
    // Covers the -1 of a null plug-in or a failed query as well as a plug-in with no units.
    if (count <= 0) return nullptr;
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
        const char *name = qvGetVectorPluginUnitName(plugin, i);
        names.emplace_back(name != nullptr ? name : "");
    }
    return xnameList(names);
}

void xvelmorinFreeFFTPluginList(char **list)
{
    freeNameList(list);
}

void xvelmorinFreeVectorPluginList(char **list)
{
    freeNameList(list);
}

void xvelmorinFreeVectorPluginUnitList(char **list)
{
    freeNameList(list);
}

// Null whatever plug-ins are installed, so callers must be ready for no name.
const char *velmorinGetDefaultFFTPluginName(void)
{
    return nullptr;
}

const char *velmorinGetDefaultVectorPluginName(void)
{
    return nullptr;
}

int velmorinGetNumFFTEngine(void)
{
    // The one added stands for the "default" entry that opens the FFT list; the vector count below
    // adds none, as its list has no such entry.
    return qvGetNumFFTPlugin() + 1;
}

int velmorinGetNumVectorEngine(void)
{
    return qvGetNumVectorPlugin();
}

// -1 tells a null plug-in or a failed query from a plug-in that answers with 0 units.
int velmorinGetNumVectorUnit(qvPlugin plugin)
{
    int count = 0;
    if (plugin == nullptr || !qvGetVectorPluginNumUnit(plugin, &count)) return -1;
    return count;
}

const char *velmorinGetVectorUnitName(qvPlugin plugin, int index)
{
    return plugin != nullptr ? qvGetVectorPluginUnitName(plugin, index) : nullptr;
}

int velmorinSetVectorUnit(qvPlugin plugin, int index)
{
    // This also refuses a null plug-in: its count is -1, which every index from 0 up reaches. With
    // 3 units, indices 0 to 2 pass.
    if (index < 0 || index >= velmorinGetNumVectorUnit(plugin)) return 0;
    return qvSelectVectorPluginUnit(plugin, index);
}

// Flag 0 only loads the plug-in; any other value goes through the call that sets the default one.
qvPlugin velmorinLoadVectorPlugin(const char *name, int flag)
{
    return flag == 0 ? qvLoadVectorPlugin(name) : qvSetDefaultVectorPlugin(name);
}

int velmorinSetVectorFastMode(qvPlugin plugin, int fastFlag)
{
    return qvSetVectorPluginFastMode(plugin, fastFlag);
}

int velmorinGetVectorFastMode(qvPlugin plugin, int *fastFlag)
{
    return qvGetVectorPluginFastMode(plugin, fastFlag);
}

intptr_t velmorinQueryVectorUnit(qvPlugin plugin, intptr_t value)
{
    return qvVectorPluginUnitQuery4(plugin, value);
}
