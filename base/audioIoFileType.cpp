/*
 * Reads the file types an I/O plug-in offers, sets and asks its current type, and searches the
 * types of the plug-ins a host can find. Type names, descriptions and filters are parallel lists
 * in the plug-in's record: one index serves them together, and the number of type names bounds it.
 * Lookups on a handle read that record directly. Searches run on a process-wide list of copied
 * text, which a search builds when it is empty by loading the plug-ins in turn. A mutex guards the
 * list, and an exit callback empties it.
 */
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/audioIoRec.h"
#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvString.h"

using qv::audio::instanceReady;
using qv::audio::ioRecord;

namespace {

// The number of types a record offers: the entries of its type list before
// the terminating null. The description and filter lists hold as many.
int typeCount(const qvIoPluginRec *rec)
{
    // A record without a type list counts 0 types, so entryOf refuses any index into its other
    // lists too.
    int count = 0;
    if (rec->file_type_list != nullptr) {
        while (rec->file_type_list[count] != nullptr) count++;
    }
    return count;
}

// The record's entry n of a list parallel to the type list, or null.
const char *entryOf(const qvIoPluginRec *rec, const char *const *list, int n)
{
    // The bound comes from the type list, whichever list is read: with two type names, n = 1 is
    // read and n = 2 gives null. An index of -1 ends here as well.
    if (list == nullptr || n < 0 || n >= typeCount(rec)) return nullptr;
    return list[n];
}

// Entry n, or for n < 0 the current type, of one of the record's lists.
const char *nthEntry(qvPlugin plugin, int n, const char *const *qvIoPluginRec::*list, const char *caller)
{
    const qvIoPluginRec *rec = ioRecord(plugin, caller);
    // Without get_file_type the record counts as offering no types, even for a lookup by number,
    // which would not call it.
    if (rec == nullptr || rec->get_file_type == nullptr || rec->*list == nullptr) return nullptr;
    // For n >= 0 the record alone answers, so types can be listed without a ready instance. The
    // current type is the instance's own state and needs one.
    if (n < 0) {
        if (!instanceReady(plugin)) return nullptr;
        n = rec->get_file_type(plugin->instance);
    }
    return entryOf(rec, rec->*list, n);
}

// The record and current type index for the copies of the current type;
// null when the handle lacks a piece they need.
const qvIoPluginRec *currentType(qvPlugin plugin, const char *caller, bool needFilters, int *index)
{
    const qvIoPluginRec *rec = ioRecord(plugin, caller);
    if (rec == nullptr || rec->get_file_type == nullptr) return nullptr;
    // The filter copy can do without a type list but not without filters; the other two copies
    // need the type list.
    if ((needFilters ? rec->file_filter_list : rec->file_type_list) == nullptr) return nullptr;
    if (!instanceReady(plugin)) return nullptr;
    *index = rec->get_file_type(plugin->instance);
    // The index is the plug-in's answer, unchecked here: callers must read the lists through
    // entryOf, which turns one out of range into null.
    qvDebug(80, caller, "index = %d\n", *index);
    return rec;
}

// Guards the cast in qvFindPluginRecFileTypeIndex: a record of another type must not be read as a
// qvIoPluginRec.
bool isIoType(const char *type)
{
    return qvEqPluginTypeString(type, QV_INPUT_PLUGIN_TYPE) || qvEqPluginTypeString(type, QV_OUTPUT_PLUGIN_TYPE) ||
           qvEqPluginTypeString(type, QV_RW_PLUGIN_TYPE);
}

// One entry of the process-wide list of file types.
struct FileTypeNode {
    // The texts are owned copies, because the plug-in they come from is freed before the list is
    // searched.
    std::string pluginName;
    std::string type;
    // -1 for a plug-in that is not an I/O plug-in.
    int deviceType;
    // Unset in the node that closes a plug-in's entries; a search for file types skips such nodes
    // by this.
    std::optional<std::string> fileType;
    std::optional<std::string> description;
    std::optional<std::string> filter;
};

// The nodes and the flag are read and changed with the mutex held; the building functions rely on
// their caller for that.
struct FileTypeList {
    std::mutex mutex;
    std::vector<FileTypeNode> nodes;
    bool exitCallbackAdded = false;
};

FileTypeList &fileTypeList()
{
    // Made on first use, so it exists for a caller that runs during static initialization too.
    static FileTypeList list;
    return list;
}

std::optional<std::string> copyOf(const char *text)
{
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// Adds one node per file type of the plug-in and one without a type.
void addPluginTypes(FileTypeList &list, const char *name, qvPlugin plugin)
{
    const int deviceType = qvIsIoPlugin(plugin) ? qvGetPluginDeviceType(plugin) : -1;
    // A plug-in with the types "wav" and "aiff" adds three nodes: t = 0 and t = 1 with a type,
    // then t = 2 finds null and adds the one without. A plug-in with no types still gets that last
    // node, so it can be found by name.
    for (int t = 0;; t++) {
        // Registered once, just before the first node goes in; the flag keeps the next plug-ins
        // from registering it again.
        if (list.nodes.empty() && !list.exitCallbackAdded) {
            qvAddExitCallback(freePluginFileTypeList, nullptr);
            list.exitCallbackAdded = true;
        }
        FileTypeNode node{name, plugin->rec->type != nullptr ? plugin->rec->type : "", deviceType, {}, {}, {}};
        const char *fileType = qvGetPluginNthFileType(plugin, t);
        if (fileType == nullptr) {
            list.nodes.push_back(std::move(node));
            return;
        }
        qvDebug(100, "qvSearchPluginFileType", "file type = %s\n", fileType);
        node.fileType = fileType;
        node.description = copyOf(qvGetPluginNthFileDescription(plugin, t));
        node.filter = copyOf(qvGetPluginNthFileFilter(plugin, t));
        list.nodes.push_back(std::move(node));
    }
}

// Runs with the list's mutex held, which is not recursive: code reached from loading or freeing a
// plug-in here must not search or free the list.
void buildFileTypeList(FileTypeList &list, qvPluginHostData *host_data)
{
    for (int k = 0;; k++) {
        qvDebug(100, "qvSearchPluginFileType", "current_plugin_index = %d\n", k);
        char *name = xqvSearchPluginFileInHost(host_data, k);
        if (name == nullptr) {
            qvDebug(100, "qvSearchPluginFileType",
                    "current_plugin_index = %d, xqvSearchPluginFile returns NULL\n", k);
            return;
        }
        qvDebug(100, "qvSearchPluginFileType", "current_plugin_name = %s\n", name);
        qvPlugin plugin = qvLoadPluginFromHostData(host_data, name);
        if (plugin == nullptr) {
            // A plug-in that does not load is left out, and the numbering goes on with the next
            // one.
            qvDebug(10, "qvSearchPluginFileType", "qvLoadPlugin failed: %s\n", name);
        } else {
            addPluginTypes(list, name, plugin);
            qvFreePlugin(plugin);
        }
        _xqvFree(name);
    }
}

// A null buffer means the caller does not want this text; a missing text becomes an empty string,
// so a wanted buffer does not keep old contents.
void copyOut(char *out, int size, const std::optional<std::string> &text)
{
    if (out != nullptr) qvStrCopy(out, size, text ? text->c_str() : "");
}

} // namespace

int qvFindPluginRecFileTypeIndex(qvPluginRec *rec, const char *name)
{
    if (rec == nullptr || !isIoType(rec->type)) return -1;
    // No name means the first type, index 0, whereas a name without a match gives -1.
    if (name == nullptr || name[0] == '\0') return 0;
    const auto *io = reinterpret_cast<const qvIoPluginRec *>(rec);
    int index = -1;
    // The first entry that matches by type name or description ends the loop. For the types "wav",
    // "aiff" and the name "aiff", i = 0 fails and i = 1 sets index to 1.
    for (int i = 0; index < 0 && io->file_type_list != nullptr && io->file_type_list[i] != nullptr; i++) {
        qvDebug(100, "qvFindPluginRecFileTypeIndex", "type = %s, file_type_list[%d] = %s\n", name, i,
                io->file_type_list[i]);
        const char *description = io->file_desc_list != nullptr ? io->file_desc_list[i] : nullptr;
        if (qvStrCaseCmp(name, io->file_type_list[i]) == 0 ||
            (description != nullptr && qvStrCaseCmp(name, description) == 0))
            index = i;
    }
    qvDebug(80, "qvFindPluginRecFileTypeIndex", "index = %d\n", index);
    return index;
}

int qvFindPluginFileTypeIndex(qvPlugin plugin, const char *name)
{
    if (plugin == nullptr) return -1;
    return qvFindPluginRecFileTypeIndex(plugin->rec, name);
}

int qvSetPluginFileType(qvPlugin plugin, const char *name)
{
    qvDebug(80, "qvSetPluginFileType", "type = %s\n", name != nullptr ? name : "");
    const qvIoPluginRec *rec = ioRecord(plugin, "qvSetPluginFileType");
    if (rec == nullptr || rec->set_file_type == nullptr || rec->file_type_list == nullptr || !instanceReady(plugin))
        return 0;
    // A name without a match reaches the plug-in as -1, so the plug-in decides whether that is a
    // refusal.
    return rec->set_file_type(plugin->instance, qvFindPluginRecFileTypeIndex(plugin->rec, name));
}

int qvSetPluginFileTypeIndex(qvPlugin plugin, int index)
{
    // The index is not compared with the type list here.
    return qv::audio::callSlot(plugin, "qvSetPluginFileTypeIndex", &qvIoPluginRec::set_file_type, 0, index);
}

int qvGetPluginFileTypeIndex(qvPlugin plugin)
{
    return qv::audio::callSlot(plugin, "qvGetPluginFileTypeIndex", &qvIoPluginRec::get_file_type, -1);
}

const char *qvGetPluginNthFileType(qvPlugin plugin, int n)
{
    return nthEntry(plugin, n, &qvIoPluginRec::file_type_list, "qvGetPluginNthFileType");
}

const char *qvGetPluginNthFileDescription(qvPlugin plugin, int n)
{
    return nthEntry(plugin, n, &qvIoPluginRec::file_desc_list, "qvGetPluginNthFileDescription");
}

const char *qvGetPluginNthFileFilter(qvPlugin plugin, int n)
{
    return nthEntry(plugin, n, &qvIoPluginRec::file_filter_list, "qvGetPluginNthFileFilter");
}

// Gives a copy the caller frees: the type name, or with description_flag 1 the description where
// there is one. Null when the current type has no entry in the type list.
char *xqvGetPluginFileType(qvPlugin plugin, int description_flag)
{
    int index = -1;
    const qvIoPluginRec *rec = currentType(plugin, "xqvGetPluginFileType", false, &index);
    if (rec == nullptr) return nullptr;
    const char *type = entryOf(rec, rec->file_type_list, index);
    if (type == nullptr) return nullptr;
    const char *description = entryOf(rec, rec->file_desc_list, index);
    if (description_flag == 1 && description != nullptr) type = description;
    qvDebug(80, "xqvGetPluginFileType", "file_type = %s\n", type);
    return xqvStrClone(type);
}

char *xqvGetPluginFileDescription(qvPlugin plugin, int with_filter)
{
    int index = -1;
    const qvIoPluginRec *rec = currentType(plugin, "xqvGetPluginFileDescription", false, &index);
    if (rec == nullptr) return nullptr;
    // The type name stands in only when the record has no description list at all; a null entry in
    // an existing list gives null.
    const char *description =
        rec->file_desc_list != nullptr ? entryOf(rec, rec->file_desc_list, index) : entryOf(rec, rec->file_type_list, index);
    if (description == nullptr) return nullptr;
    const char *filter = entryOf(rec, rec->file_filter_list, index);
    if (with_filter != 1 || filter == nullptr) return xqvStrClone(description);
    // A longer text is cut to 191 characters and the terminating null. "Wave" with the filter
    // "*.wav" becomes "Wave (*.wav)".
    char text[192];
    snprintf(text, sizeof text, "%s (%s)", description, filter);
    return xqvStrClone(text);
}

char *xqvGetPluginFileFilter(qvPlugin plugin)
{
    int index = -1;
    const qvIoPluginRec *rec = currentType(plugin, "xqvGetPluginFileFilter", true, &index);
    if (rec == nullptr) return nullptr;
    const char *filter = entryOf(rec, rec->file_filter_list, index);
    // Null means that the record has no filter list or no current type to ask for; a type without
    // a filter of its own matches any name.
    return xqvStrClone(filter != nullptr ? filter : "*");
}

// Finds match number index, counted from 0, and copies its texts out. Buffers that are given must
// hold 256, 32, 128 and 32 characters, in the order of the parameters.
qvBool qvSearchPluginFileType(qvPluginHostData *host_data, unsigned int index, const char *type, int device_type,
                              char *name_out, char *type_out, char *desc_out, char *filter_out,
                              int only_with_file_type)
{
    FileTypeList &list = fileTypeList();
    std::lock_guard lock(list.mutex);
    // The host is read only while the list is empty; a filled list answers as it is, whichever
    // host is passed.
    if (list.nodes.empty() && host_data != nullptr) buildFileTypeList(list, host_data);
    unsigned int found = 0;
    for (const FileTypeNode &node : list.nodes) {
        qvDebug(100, "qvSearchPluginFileType", "num_found = %u, device_type = %d, list->device_type = %d\n", found,
                device_type, node.deviceType);
        if (!qvEqPluginTypeString(node.type.c_str(), type) || node.deviceType != device_type) continue;
        if (only_with_file_type != 0 && !node.fileType) continue;
        qvDebug(100, "qvSearchPluginFileType", "index = %u\n", found);
        // Counts the match before comparing: for index 1, the first match compares 0 and goes on,
        // the second compares 1 and is copied.
        if (found++ != index) continue;
        copyOut(name_out, 256, node.pluginName);
        copyOut(type_out, 32, node.fileType);
        copyOut(desc_out, 128, node.description);
        copyOut(filter_out, 32, node.filter);
        return QV_TRUE;
    }
    qvDebug(60, "qvSearchPluginFileType", "failed\n");
    return QV_FALSE;
}

qvBool qvSearchIoPluginInHost(qvPluginHostData *host_data, unsigned int index, const char *type, int device_type,
                              char *name_out)
{
    // Nodes without a file type count here too, so a plug-in with two types answers at three
    // indexes in a row.
    return qvSearchPluginFileType(host_data, index, type, device_type, name_out, nullptr, nullptr, nullptr, 0);
}

qvBool qvSearchIoPluginFileTypeInHost(qvPluginHostData *host_data, unsigned int index, const char *type,
                                      int device_type, char *name_out, char *type_out, char *desc_out,
                                      char *filter_out)
{
    // The 1 leaves out nodes without a file type, so a successful search has a type to give.
    return qvSearchPluginFileType(host_data, index, type, device_type, name_out, type_out, desc_out, filter_out, 1);
}

qvBool qvSearchIoPlugin(unsigned int index, const char *type, int device_type, char *name_out)
{
    return qvSearchIoPluginInHost(qvGetPluginHostData(), index, type, device_type, name_out);
}

qvBool qvSearchIoPluginFileType(unsigned int index, const char *type, int device_type, char *name_out,
                                char *type_out, char *desc_out, char *filter_out)
{
    return qvSearchIoPluginFileTypeInHost(qvGetPluginHostData(), index, type, device_type, name_out, type_out,
                                          desc_out, filter_out);
}

void freePluginFileTypeList(void *)
{
    FileTypeList &list = fileTypeList();
    std::lock_guard lock(list.mutex);
    list.nodes.clear();
    // clear() keeps the vector's capacity; this asks for the memory back as well.
    list.nodes.shrink_to_fit();
    // Run as the exit callback, it is gone from the exit list: a list built
    // again registers it again.
    list.exitCallbackAdded = false;
}
