/*
 * Lets callers list, load and use image plug-ins without handling the plug-in records themselves.
 * The first functions register the built-in plug-ins, collect names and create instances; the
 * wrappers after them look up a slot or list in the record and pass on the handle's instance where
 * the slot takes one. When the handle is not an image plug-in or the slot is empty, a wrapper
 * answers with a fixed value instead of calling. The last function hands out the whole set as one
 * table.
 */
#include <vector>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "toolkit/image/qvDIBitmap.h"

namespace {

qvDIBitmapPluginRec *recOf(qvPlugin plugin)
{
    // The cast holds only for records that begin with the plug-in head and belong to image
    // plug-ins, so callers test the type before using the result.
    return plugin != nullptr ? reinterpret_cast<qvDIBitmapPluginRec *>(plugin->rec) : nullptr;
}

// The record slot of a handle on an image plug-in, or null.
template <typename Slot>
Slot slotOf(qvPlugin plugin, Slot qvDIBitmapPluginRec::*slot)
{
    qvDIBitmapPluginRec *rec = qvIsDIBitmapPlugin(plugin) ? recOf(plugin) : nullptr;
    return rec != nullptr ? rec->*slot : nullptr;
}

// The name list, built once per process.
std::vector<char *> *pluginNames = nullptr;

void registerBuiltins()
{
    // Runs from both qvInitDIBitmapPlugins and buildNames, so names can be listed without an
    // earlier init call.
    _qvAddPluginRec(&qvGetBmpPluginRec()->head, "bmp");
    _qvAddPluginRec(&qvGetSusiePluginRec()->head, "susie");
}

void freeNames(void *)
{
    // Runs as an exit callback. Names handed out by qvGetDIBitmapPluginName are freed here, and
    // clearing the pointer makes a second run do nothing.
    if (pluginNames == nullptr) return;
    for (char *name : *pluginNames) xqvFree(name);
    delete pluginNames;
    pluginNames = nullptr;
    qvRemovePluginRecList(&qvGetBmpPluginRec()->head);
    qvRemovePluginRecList(&qvGetSusiePluginRec()->head);
}

void buildNames()
{
    // Has to come before the count, so that the built-in plug-ins can be part of it.
    registerBuiltins();
    const int count = qvGetNumSpecificPlugin(qvSearchDIBitmapPluginFunc, nullptr);
    pluginNames = new std::vector<char *>;
    // The search gets index by address and can move it, so the loop is bounded by the names
    // collected and not by index. The increment steps past the last match, and a null name or
    // negative index ends the loop early.
    for (int index = 0; static_cast<int>(pluginNames->size()) < count; index++) {
        char *name = xqvSearchSpecificPluginFile(&index, qvSearchDIBitmapPluginFunc, nullptr);
        if (name == nullptr || index < 0) {
            xqvFree(name);
            break;
        }
        pluginNames->push_back(name);
    }
    qvAddExitCallback(freeNames, nullptr);
}

} // namespace

qvBool qvIsDIBitmapPlugin(qvPlugin plugin)
{
    return plugin != nullptr && qvEqPluginType(plugin, QV_DIBITMAP_PLUGIN_TYPE) ? QV_TRUE : QV_FALSE;
}

// One filter serves both counting and searching, so the two go by the same test.
int qvSearchDIBitmapPluginFunc(qvPlugin plugin, void *) { return qvIsDIBitmapPlugin(plugin) ? 1 : 0; }

int qvInitDIBitmapPlugins(void)
{
    registerBuiltins();
    return qvGetNumSpecificPlugin(qvSearchDIBitmapPluginFunc, nullptr);
}

const char *qvGetDIBitmapPluginName(int index)
{
    // The list is built on first use. It owns the returned string, which the caller must not free.
    if (pluginNames == nullptr) buildNames();
    return index >= 0 && index < static_cast<int>(pluginNames->size()) ? (*pluginNames)[index] : nullptr;
}

qvPlugin qvInitDIBitmapInstancePlugin(const char *name)
{
    qvPlugin plugin = qvLoadPlugin(name);
    if (plugin == nullptr) {
        qvDebug(10, "qvInitDIBitmapInstancePlugin", "qvLoadPlugin failed\n");
        return nullptr;
    }
    // The type is tested first, so no instance is made for another kind of plug-in. Either failure
    // releases the handle loaded above.
    if (!qvIsDIBitmapPlugin(plugin) || !qvInitPluginInstance(plugin)) {
        qvDebug(10, "qvInitDIBitmapInstancePlugin", "qvIsDIBitmapPlugin or qvInitPluginInstance failed\n");
        qvFreePlugin(plugin);
        return nullptr;
    }
    return plugin;
}

int qvFreeDIBitmapInstancePlugin(qvPlugin plugin)
{
    qvFreePlugin(plugin);
    return 1;
}

int qvGetDIBitmapPriorityPlugin(qvPlugin plugin) { return qvGetPluginPriority(plugin); }

const char **qvGetDIBitmapFileTypeListPlugin(qvPlugin plugin)
{
    return qvIsDIBitmapPlugin(plugin) ? recOf(plugin)->file_type_list : nullptr;
}

const char **qvGetDIBitmapFileDescriptionListPlugin(qvPlugin plugin)
{
    return qvIsDIBitmapPlugin(plugin) ? recOf(plugin)->file_description_list : nullptr;
}

const char **qvGetDIBitmapFileFilterListPlugin(qvPlugin plugin)
{
    return qvIsDIBitmapPlugin(plugin) ? recOf(plugin)->file_filter_list : nullptr;
}

qvBool qvIsDIBitmapSupportedPlugin(qvPlugin plugin, const char *name)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::is_supported);
    // The slot takes no instance, only the name. A missing slot means unsupported here.
    return slot != nullptr && name != nullptr && slot(name) ? QV_TRUE : QV_FALSE;
}

qvBool qvSetDIBitmapFileTypePlugin(qvPlugin plugin, int index)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::set_file_type);
    // A missing slot counts as success, as it does in the close and info wrappers; open, read and
    // write fail without theirs.
    return slot != nullptr ? (slot(plugin->instance, index) ? QV_TRUE : QV_FALSE) : QV_TRUE;
}

int qvGetDIBitmapFileTypePlugin(qvPlugin plugin)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::get_file_type);
    // 0 is a valid index, so -1 stands for no type.
    return slot != nullptr ? slot(plugin->instance) : -1;
}

void *qvGetDIBitmapReservedDataPlugin(qvPlugin plugin)
{
    return qvIsDIBitmapPlugin(plugin) ? recOf(plugin)->reserved_data : nullptr;
}

int qvDIBitmapIntegerSlot24Plugin(qvPlugin plugin, int value)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::integer_slot24);
    return slot != nullptr ? slot(plugin->instance, value) : 0;
}

int qvDIBitmapIntegerSlot25Plugin(qvPlugin plugin, int value)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::integer_slot25);
    return slot != nullptr ? slot(plugin->instance, value) : 0;
}

const char *qvGetDIBitmapDefaultSuffixPlugin(qvPlugin plugin)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::get_default_suffix);
    return slot != nullptr ? slot(plugin->instance) : nullptr;
}

long qvGetDIBitmapCapabilityPlugin(qvPlugin plugin)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::get_capability);
    return slot != nullptr ? slot(plugin->instance) : 0;
}

qvBool qvOpenDIBitmapFilePlugin(qvPlugin plugin, const char *name, const char *mode)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::open);
    // Compared with 1 because a failure can be non-zero: the BMP plug-in returns -2, which would
    // pass as true.
    return slot != nullptr && name != nullptr && slot(plugin->instance, name, mode) == 1 ? QV_TRUE : QV_FALSE;
}

qvBool qvCloseDIBitmapFilePlugin(qvPlugin plugin)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::close);
    // For an output file this is where failure shows: the BMP plug-in gives 0 if the file did not
    // get its name.
    return slot != nullptr ? (slot(plugin->instance) ? QV_TRUE : QV_FALSE) : QV_TRUE;
}

qvBool qvSetDIBitmapFileInfoPlugin(qvPlugin plugin, qvDIBInfo *info, long *strict)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::set_file_info);
    return slot != nullptr ? (slot(plugin->instance, info, strict) ? QV_TRUE : QV_FALSE) : QV_TRUE;
}

qvBool qvSetDIBitmapInfoPlugin(qvPlugin plugin, qvDIBInfo *info)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::set_info);
    return slot != nullptr ? (slot(plugin->instance, info) ? QV_TRUE : QV_FALSE) : QV_TRUE;
}

qvBool qvGetDIBitmapFileInfoPlugin(qvPlugin plugin, qvDIBInfo *info)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::get_file_info);
    return slot != nullptr ? (slot(plugin->instance, info) ? QV_TRUE : QV_FALSE) : QV_TRUE;
}

qvBool qvGetDIBitmapInfoPlugin(qvPlugin plugin, qvDIBInfo *info, long *strict)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::get_info);
    return slot != nullptr ? (slot(plugin->instance, info, strict) ? QV_TRUE : QV_FALSE) : QV_TRUE;
}

long qvReadDIBitmapPlugin(qvPlugin plugin, qvDIBitmapBuffer *buffer, long size)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::read);
    // The buffer is checked against size here because the slot is not given the size. On success
    // the caller gets its own size back, not a count of the bytes read.
    if (slot == nullptr || !qvDIBBufferFits(buffer, size)) return 0;
    return slot(plugin->instance, buffer, buffer->pixels) == 1 ? size : 0;
}

qvBool qvWriteDIBitmapPlugin(qvPlugin plugin, qvDIBitmapBuffer *buffer, long size)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::write);
    if (slot == nullptr || !qvDIBBufferFits(buffer, size)) return QV_FALSE;
    // Any non-zero result counts as success, whereas the read wrapper accepts only 1.
    return slot(plugin->instance, buffer, buffer->pixels) ? QV_TRUE : QV_FALSE;
}

int qvDIBitmapSlot38Plugin(qvPlugin plugin, int a, int b, int c, int d)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::slot38);
    return slot != nullptr ? slot(plugin->instance, a, b, c, d) : 0;
}

int qvDIBitmapSlot39Plugin(qvPlugin plugin, int a, int b, int c, int d)
{
    auto slot = slotOf(plugin, &qvDIBitmapPluginRec::slot39);
    return slot != nullptr ? slot(plugin->instance, a, b, c, d) : 0;
}

const qvDIBitmapPluginFuncRec *qvGetDIBitmapPluginFuncRec(void)
{
    // Filled by position, so the order must match the members of qvDIBitmapPluginFuncRec. The
    // table is static: every call returns the same address, and the caller must not free it.
    static const qvDIBitmapPluginFuncRec table = {
        qvInitDIBitmapPlugins, qvGetDIBitmapPluginName, qvInitDIBitmapInstancePlugin,
        qvFreeDIBitmapInstancePlugin, qvGetDIBitmapPriorityPlugin, qvGetDIBitmapFileTypeListPlugin,
        qvGetDIBitmapFileDescriptionListPlugin, qvGetDIBitmapFileFilterListPlugin, qvIsDIBitmapSupportedPlugin,
        qvSetDIBitmapFileTypePlugin, qvGetDIBitmapFileTypePlugin, qvGetDIBitmapReservedDataPlugin,
        qvDIBitmapIntegerSlot24Plugin, qvDIBitmapIntegerSlot25Plugin, qvGetDIBitmapDefaultSuffixPlugin,
        qvGetDIBitmapCapabilityPlugin, qvOpenDIBitmapFilePlugin, qvCloseDIBitmapFilePlugin,
        qvSetDIBitmapFileInfoPlugin, qvSetDIBitmapInfoPlugin, qvGetDIBitmapFileInfoPlugin,
        qvGetDIBitmapInfoPlugin, qvReadDIBitmapPlugin, qvWriteDIBitmapPlugin, qvDIBitmapSlot38Plugin,
        qvDIBitmapSlot39Plugin,
    };
    return &table;
}
