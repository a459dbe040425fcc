/*
 * Finds plug-in files and gives them numbers. The search path is turned into a row of folders;
 * findPluginFiles lists each, keeps the files that pass the trust rule and load as plug-ins, and
 * stores them in the host data. numberedPlugin puts the listed records after those files, and the
 * searches with a predicate walk that numbering, loading one entry after another. The file list is
 * built once and reused until a negative index to qvSearchPluginFile drops it. xgetExactPluginName
 * uses the same folders, but looks in them afresh for each name.
 */
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/pluginFolder.h"
#include "base/pluginInstalled.h"
#include "base/pluginState.h"
#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvPath.h"

using qv::plugin::HostLock;
using qv::plugin::hostMutex;

namespace {

constexpr const char *pluginSuffix = ".so";
constexpr const char *defaultSearchPath = "~/qv_plugins;~/.qv_plugins;/usr/local/lib/qv/plugins;/usr/lib/qv/plugins";

// Empty means not decided yet: the next qvGetPluginSearchPath fills it from the environment or the
// default.
std::optional<std::string> searchPath;

bool isEmpty(const char *text)
{
    return text == nullptr || text[0] == '\0';
}

char *newString(const std::string &text)
{
    return xqvStrClone(text.c_str());
}

// The folders of the search path's items, in order; empty items are
// skipped, and so are the items searchFolder refuses.
std::vector<std::string> searchFolders(const char *list)
{
    std::vector<std::string> folders;
    for (const char *item = list;;) {
        // Without a further semicolon the item runs to the end of the text and is the last one.
        // "/a;;/b" gives "/a" and "/b".
        const char *end = strchr(item, ';');
        const std::string text = end != nullptr ? std::string(item, end) : std::string(item);
        if (!text.empty()) {
            if (auto folder = qv::plugin::searchFolder(text)) folders.push_back(std::move(*folder));
        }
        if (end == nullptr) return folders;
        item = end + 1;
    }
}

// A name that climbs out of the directory it is looked for in is never
// resolved there.
bool staysInside(const char *name)
{
    const std::string text = name;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of("/\\", start);
        // Compares whole components, split at either kind of slash: "x/../y" is refused, while
        // "a..b" passes.
        if (text.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// Adds a slash only where one is missing: "/a" and "/a/" both give "/a/b" for the name "b".
std::string join(const char *dir, const std::string &name)
{
    std::string path = dir;
    if (path.empty() || path.back() != '/') path += '/';
    return path + name;
}

bool isPluginCandidate(const char *path)
{
    if (isEmpty(path) || !qvIsFile(path)) {
        qvDebug(80, "isPluginCandidate", "not plugin candidate: %s\n", path != nullptr ? path : "");
        return false;
    }
    return qvEqSuffix(path, pluginSuffix) != 0;
}

// The test is a real load. The record it lists stays in memory after the handle is freed, so a
// later load by name finds it there.
bool loadsAsPlugin(const char *path)
{
    qvPlugin plugin = qvLoadPlugin(path);
    if (plugin == nullptr) {
        qvDebug(80, "qvIsPluginFile", "qvLoadPlugin failed: %s\n", path);
        return false;
    }
    qvFreePlugin(plugin);
    return true;
}

// Whether the trust rule lets discovery use a folder or file; else why not
// joins the host's list of skipped plug-ins, unless there is nothing there.
bool trustedForDiscovery(qvPluginHostData *data, bool (*trusted)(const std::string &, std::string *),
                         const std::string &path)
{
    std::string skipped;
    if (trusted(path, &skipped)) return true;
    if (qvIsDir(path.c_str()) || qvIsFile(path.c_str())) data->skippedPlugins.push_back(std::move(skipped));
    return false;
}

void findPluginFiles(qvPluginHostData *data)
{
    // Set before the scan, because the plug-ins loaded below may ask for the list themselves; they
    // then see what has been found so far and do not start a second scan.
    data->pluginFiles.emplace();
    data->skippedPlugins.clear();
    for (int i = 0;; i++) {
        char *dir = xqvGetPluginSearchDir(i);
        if (dir == nullptr) break;
        qvDir *listing = trustedForDiscovery(data, qv::plugin::trustedPluginFolder, dir) ? qvOpenDir(dir) : nullptr;
        while (const char *entry = qvReadDir(listing)) {
            if (strcmp(entry, ".") == 0 || strcmp(entry, "..") == 0) continue;
            const std::string path = join(dir, entry);
            // The order matters: loadsAsPlugin runs code from the file, so the suffix and the
            // trust rule have to be settled before it.
            if (!isPluginCandidate(path.c_str()) || !trustedForDiscovery(data, qv::plugin::trustedPluginFile, path) ||
                !loadsAsPlugin(path.c_str())) {
                continue;
            }
            data->pluginFiles->push_back(path);
            qvDebug(50, "qvSearchPluginFile", "num_plugin_file = %d, buf = %s\n",
                    static_cast<int>(data->pluginFiles->size()), path.c_str());
        }
        qvCloseDir(listing);
        qvDebug(80, "qvSearchPluginFile", "%s dir search finished\n", dir);
        _xqvFree(dir);
    }
}

// Entry index of the numbering: a file path, a linked-in record's name, or
// null for a library's record; empty past the end.
std::optional<const char *> numberedPlugin(qvPluginHostData *data, int index)
{
    if (!data->pluginFiles) findPluginFiles(data);
    const auto &files = *data->pluginFiles;
    qvDebug(80, "qvSearchPluginFile", "index = %d, num_plugin_file = %d\n", index, static_cast<int>(files.size()));
    const auto position = static_cast<size_t>(index);
    if (position < files.size()) return files[position].c_str();
    // Numbers past the files go on into the record list: with 3 files, index 4 is the record at
    // position 1.
    const size_t node = position - files.size();
    if (node >= data->recList.size()) return std::nullopt;
    const auto &entry = data->recList[node];
    // A library found by the scan already has its number among the files, so its record is passed
    // over here.
    return entry.library == nullptr ? entry.name.c_str() : nullptr;
}

// Searches the process-wide numbering from *index on; the found plug-in's
// handle and number, or null.
qvPlugin searchFrom(int start, qvPluginPredicateFunc func, void *data, int *found)
{
    qvDebug(80, "qvSearchSpecificPlugin", "before loop: tindex = %d\n", start);
    qvPluginHostData *hostData = qvGetPluginHostData();
    // The end is looked up anew at each step, since loading an entry can lengthen the record list.
    // A negative start counts as 0.
    for (int i = start < 0 ? 0 : start;; i++) {
        const auto entry = numberedPlugin(hostData, i);
        if (!entry) {
            qvDebug(80, "qvSearchSpecificPlugin", "search end: i = %d\n", i);
            *found = -1;
            return nullptr;
        }
        if (*entry == nullptr) continue;
        qvDebug(80, "qvSearchSpecificPlugin", "i = %d, flename = %s, call qvLoadPlugin\n", i, *entry);
        qvPlugin plugin = qvLoadPlugin(*entry);
        // The predicate has to answer exactly 1. The handle it accepted goes to the caller, and
        // the others are freed below.
        if (plugin != nullptr && func(plugin, data) == 1) {
            qvDebug(80, "qvSearchSpecificPlugin", "found: index = %d\n", i);
            *found = i;
            return plugin;
        }
        qvFreePlugin(plugin);
    }
}

qvBool updateSearchPath(const char *list, char *(*combine)(const char *, const char *), const char *caller)
{
    if (isEmpty(list)) {
        qvDebug(80, caller, "list not updated\n");
        return QV_FALSE;
    }
    HostLock lock(hostMutex());
    // The current path comes first in the call, so a path not decided yet is read from the
    // environment or default and then extended, not replaced. The combined text is complete before
    // searchPath, which it was built from, is overwritten.
    char *combined = combine(qvGetPluginSearchPath(), list);
    searchPath = combined;
    _xqvFree(combined);
    return QV_TRUE;
}

} // namespace

// An empty QV_PLUGIN_PATH counts as unset. The text returned is good until the path is changed.
const char *qvGetPluginSearchPath(void)
{
    HostLock lock(hostMutex());
    if (!searchPath) {
        const char *env = getenv("QV_PLUGIN_PATH");
        searchPath = !isEmpty(env) ? env : defaultSearchPath;
    }
    return searchPath->c_str();
}

// Null returns to the environment or default, while an empty string leaves no path folders at all.
// A file list that was already built is not renewed by this.
void qvSetPluginSearchPath(const char *list)
{
    HostLock lock(hostMutex());
    if (list != nullptr) {
        searchPath = list;
    } else {
        searchPath.reset();
    }
}

qvBool qvAppendPluginSearchPath(const char *list)
{
    return updateSearchPath(list, xqvAppendPathList, "qvAppendPluginSearchPath");
}

qvBool qvPrependPluginSearchPath(const char *list)
{
    return updateSearchPath(list, xqvPrependPathList, "qvPrependPluginSearchPath");
}

// Folders 0 and 1 belong to the application, the path's folders follow, and the installed folder
// comes last if it is not among them. With two path folders these are 2 and 3, the installed one
// is 4, and 5 answers null, which ends the callers' loops. The caller frees the text.
char *xqvGetPluginSearchDir(int index)
{
    if (index <= 0) return xqvStrClone(qvGetApplicationLibDir());
    if (index == 1) return newString(join(qvGetApplicationLibDir(), "plugins"));
    HostLock lock(hostMutex());
    std::vector<std::string> folders = searchFolders(qvGetPluginSearchPath());
    if (auto installed = qv::plugin::installedPluginFolder(folders)) folders.push_back(std::move(*installed));
    const auto position = static_cast<size_t>(index - 2);
    return position < folders.size() ? newString(folders[position]) : nullptr;
}

// Resolves a name to a file, or null; the caller frees the result. The first folder with a match
// wins.
char *xgetExactPluginName(const char *name)
{
    if (isEmpty(name)) return nullptr;
    const std::string withSuffix = std::string(name) + pluginSuffix;
    if (qvIsFullPath(name)) {
        if (qvIsFile(name)) return xqvStrClone(name);
        if (qvIsFile(withSuffix.c_str())) return newString(withSuffix);
        // A full path that leads to no file falls back to its base name: "/x/foo" is tried as it
        // is, then as "/x/foo.so", then as "foo" in the search folders.
        name = qvGetBaseName(name);
        if (name == nullptr) return nullptr;
        return xgetExactPluginName(name);
    }
    if (!staysInside(name)) return nullptr;
    for (int i = 0;; i++) {
        char *dir = xqvGetPluginSearchDir(i);
        if (dir == nullptr) return nullptr;
        // The form with the suffix goes first, so "foo" finds "foo.so" before a file called just
        // "foo".
        for (const std::string &candidate : {join(dir, withSuffix), join(dir, name)}) {
            char *exact = xqvGetExactName(candidate.c_str());
            // A file that fails the trust rule does not end the search; the next candidate or
            // folder gets its turn.
            if (qvIsFile(exact) && qv::plugin::trustedPluginFile(exact)) {
                _xqvFree(dir);
                return exact;
            }
            _xqvFree(exact);
        }
        _xqvFree(dir);
    }
}

// A negative index discards the file list, so the next call scans again. Null can mean the end or
// a library's record in between.
const char *qvSearchPluginFile(qvPluginHostData *host_data, int index)
{
    if (host_data == nullptr) return nullptr;
    HostLock lock(hostMutex());
    if (index < 0) {
        host_data->pluginFiles.reset();
        return nullptr;
    }
    return numberedPlugin(host_data, index).value_or(nullptr);
}

const char *qvSearchPluginFileByIndex(int index)
{
    HostLock lock(hostMutex());
    return qvSearchPluginFile(qvGetPluginHostData(), index);
}

// Copies the name while the lock is held, so the caller's text survives later changes to the list.
char *xqvSearchPluginFileInHost(qvPluginHostData *host_data, int index)
{
    HostLock lock(hostMutex());
    const char *name = qvSearchPluginFile(host_data, index);
    return name != nullptr ? xqvStrClone(name) : nullptr;
}

char *xqvSearchPluginFile(int index)
{
    HostLock lock(hostMutex());
    return xqvSearchPluginFileInHost(qvGetPluginHostData(), index);
}

char *xqvGetPluginSkipReason(int index)
{
    HostLock lock(hostMutex());
    qvPluginHostData *data = qvGetPluginHostData();
    // The reasons are gathered by the scan, so one is run if it has not been yet.
    if (!data->pluginFiles) findPluginFiles(data);
    if (index < 0 || static_cast<size_t>(index) >= data->skippedPlugins.size()) return nullptr;
    return newString(data->skippedPlugins[static_cast<size_t>(index)]);
}

// Loads the file to find out, which also lists its record.
qvBool qvIsPluginFile(const char *path)
{
    HostLock lock(hostMutex());
    return isPluginCandidate(path) && loadsAsPlugin(path) ? QV_TRUE : QV_FALSE;
}

// *index is where to start and receives the number found, or -1. To go on, pass that number plus
// 1. The caller frees the handle.
qvPlugin qvSearchSpecificPlugin(int *index, qvPluginPredicateFunc func, void *data)
{
    if (func == nullptr) return nullptr;
    HostLock lock(hostMutex());
    int found = -1;
    qvPlugin plugin = searchFrom(index != nullptr ? *index : 0, func, data, &found);
    qvDebug(80, "qvSearchSpecificPlugin", "after loop: tindex = %d\n", found);
    if (index != nullptr) *index = found;
    return plugin;
}

// Answers the name in place of the handle. When nothing is found, *index keeps its old value,
// unlike in qvSearchSpecificPlugin.
char *xqvSearchSpecificPluginFile(int *index, qvPluginPredicateFunc func, void *data)
{
    if (func == nullptr) return nullptr;
    HostLock lock(hostMutex());
    int found = -1;
    qvPlugin plugin = searchFrom(index != nullptr ? *index : 0, func, data, &found);
    if (plugin == nullptr) return nullptr;
    char *name = xqvStrClone(*numberedPlugin(qvGetPluginHostData(), found));
    qvFreePlugin(plugin);
    if (index != nullptr) *index = found;
    return name;
}

char *qv::plugin::xfirstLinkedIn(qvPluginPredicateFunc func, void *data)
{
    if (func == nullptr) return nullptr;
    HostLock lock(hostMutex());
    const auto &records = qvGetPluginHostData()->recList;
    // By position: a predicate may register records while it runs.
    for (size_t i = 0; i < records.size(); i++) {
        if (records[i].library != nullptr) continue;
        // A copy, because records added by the predicate can move the list's strings.
        const std::string name = records[i].name;
        qvPlugin plugin = qvLoadPlugin(name.c_str());
        const bool found = plugin != nullptr && func(plugin, data) == 1;
        qvFreePlugin(plugin);
        if (found) return newString(name);
    }
    return nullptr;
}

int qvGetNumSpecificPlugin(qvPluginPredicateFunc func, void *data)
{
    if (func == nullptr) return 0;
    HostLock lock(hostMutex());
    int count = 0;
    int found = -1;
    // Each round starts just after the last match: with matches at 0 and 3 the starts are 0, 1 and
    // 4, and the count is 2.
    for (int start = 0; qvPlugin plugin = searchFrom(start, func, data, &found); start = found + 1) {
        qvFreePlugin(plugin);
        count++;
    }
    return count;
}
