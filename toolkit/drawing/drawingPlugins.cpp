/*
 * Lists the drawing plug-ins on the search path and hands out their names by index. The list is
 * built by loading each file found, copying its details and freeing it again. It is then reused
 * until a negative index drops it, after which the next request searches anew.
 */
#include <string>
#include <vector>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "toolkit/drawing/qvPluginCanvas.h"

// The drawing plug-in list: the plug-ins found on the search path.

namespace {

struct Entry {
    std::string name;
    std::string long_name;
    std::string description;
    long capability;
};

// Built once, from its first use to a request with a negative index.
std::vector<Entry> *pluginList = nullptr;

std::string text(const char *s)
{
    return s != nullptr ? s : "";
}

} // namespace

qvBool qvIsDrawingPlugin(qvPlugin plugin)
{
    return plugin != nullptr && qvEqPluginType(plugin, QV_DRAWING_PLUGIN_TYPE);
}

int qvInitDrawingPluginList(void)
{
    if (pluginList != nullptr) return static_cast<int>(pluginList->size());
    pluginList = new std::vector<Entry>();
    pluginList->reserve(8);
    for (int i = 0;; i++) {
        char *name = xqvSearchPluginFile(i);
        if (name == nullptr) break;
        qvPlugin plugin = qvLoadPlugin(name);
        if (plugin != nullptr && qvIsDrawingPlugin(plugin)) {
            const auto *rec = reinterpret_cast<const qvDrawingPluginRec *>(plugin->rec);
            if (pluginList->size() == pluginList->capacity()) pluginList->reserve(pluginList->size() + 8);
            // The strings are copied because the record belongs to the plug-in, which is freed
            // just below.
            pluginList->push_back({name, text(rec->head.long_name), text(rec->head.description), rec->capability});
        }
        if (plugin != nullptr) qvFreePlugin(plugin);
        xqvFree(name);
    }
    return static_cast<int>(pluginList->size());
}

// The index counts matching entries alone: if entries 0 and 2 share a bit with mask, index 1 gives
// entry 2. A mask of 0 matches everything. The returned pointer lives as long as the list.
const char *qvGetDrawingPluginName(int index, long mask)
{
    if (index < 0) {
        delete pluginList;
        pluginList = nullptr;
        return nullptr;
    }
    if (qvInitDrawingPluginList() <= 0) return nullptr;
    int n = 0;
    for (const Entry &e : *pluginList) {
        if (mask != 0 && (e.capability & mask) == 0) continue;
        if (n++ == index) return e.name.c_str();
    }
    return nullptr;
}
