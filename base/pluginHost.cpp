/*
 * Keeps the process-wide list of plug-in records and hands out handles to them. qvLoadPlugin looks
 * a name up in that list first and opens a library only when the name is not there; allocPlugin
 * then ties the handle to a qvPluginHost, which the handles of one record share and which holds
 * the counts, the buffer, the global data and the callback. An instance is a second step after the
 * load, made by qvInitPluginInstance and released with the handle. A listed record stays loaded
 * after its last handle is freed, until it is removed from the list or the process exits.
 * hostMutex guards the list and the counts.
 */
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/pluginState.h"
#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvPath.h"
#include "base/qvString.h"
#include "base/qvThread.h"

using qv::plugin::HostLock;
using qv::plugin::hostMutex;
using qv::plugin::reducedName;

namespace {

// Plug-in system versions this host accepts.
constexpr int oldestSystemVersion = 1003;
// The upper bound of the version test: a plug-in whose supported version equals this is accepted,
// a higher one is refused.
constexpr int hostVersion = QV_PLUGIN_HOST_VERSION;
// Used when the first request to qvAllocPluginBuffer is for zero bytes or fewer.
constexpr int defaultBufferSize = 8192;

// Created on demand by qvGetPluginHostData and deleted by qvFreePluginHostData; null before and
// after. Hold hostMutex to use it.
qvPluginHostData *hostData = nullptr;
// Outlives the host data, so a name set before the first record is listed, or between two host
// data objects, is not lost.
char defaultHostName[192] = "";

// Reads the host pointer out of p by treating the first member of whatever p points to as a
// qvPluginHost pointer. That member must therefore stay first in the structures passed here. The
// result is null when p is null or no host record is attached yet.
qvPluginHost *hostOf(void *p)
{
    return p != nullptr ? *static_cast<qvPluginHost **>(p) : nullptr;
}

// The answer points into the vector, so it goes stale as soon as a record is added or removed.
qvPluginHostData::Node *findNode(qvPluginHostData *data, const qvPluginRec *rec)
{
    if (data == nullptr) return nullptr;
    auto it = std::find_if(data->recList.begin(), data->recList.end(),
                           [rec](const auto &node) { return node.rec == rec; });
    return it != data->recList.end() ? &*it : nullptr;
}

bool isListed(const qvPluginRec *rec)
{
    return rec != nullptr && findNode(hostData, rec) != nullptr;
}

// Compares reduced names, so "/a/foo.so", "foo.so" and "foo" all find the same record, whatever
// folder it came from. A node without a library is a record registered by the program itself,
// which is what linkedInOnly asks for.
qvPluginRec *searchPluginRecList(qvPluginHostData *data, const char *name, bool linkedInOnly)
{
    if (data == nullptr || data->recList.empty() || name == nullptr) {
        qvDebug(10, "searchPluginRecList", "input arg is invalid\n");
        return nullptr;
    }
    const std::string wanted = reducedName(name);
    for (const auto &node : data->recList) {
        if (reducedName(node.name.c_str()) == wanted && (!linkedInOnly || node.library == nullptr)) {
            return node.rec;
        }
    }
    return nullptr;
}

void pluginExitCB(void *)
{
    qvFreeAllPluginRecList();
    qvDebug(80, "pluginExitCB", "done\n");
}

// Neither a record nor a reduced name can be listed twice; a second attempt answers 0 and leaves
// the first entry as it is. On success the list takes over the library handle, which removeNode
// closes later.
int addPluginRecList(qvPluginHostData *data, qvPluginRec *rec, const char *name, void *library)
{
    if (data == nullptr || rec == nullptr || name == nullptr) return 0;
    const std::string wanted = reducedName(name);
    for (const auto &node : data->recList) {
        if (node.rec == rec || reducedName(node.name.c_str()) == wanted) {
            qvDebug(50, "addPluginRecList", "plugin already added: %s\n", name);
            return 0;
        }
    }
    data->recList.push_back({name, rec, library});
    // One callback serves the whole list, so it is added with the first record and the flag keeps
    // later records from adding it again.
    if (!data->exitCallbackAdded) {
        qvAddExitCallback(pluginExitCB, nullptr);
        data->exitCallbackAdded = true;
    }
    return 1;
}

// Releases what allocPlugin attached to the record, but not the record itself or its place in the
// list. With host_data back at null, a later load builds a new host record and runs init again.
void freePluginRecHost(qvPluginRec *rec, bool callFree)
{
    qvPluginHost *host = rec->host_data;
    if (host == nullptr) return;
    // The plug-in's own free function runs first, while the global data, buffer and mutex it may
    // still use exist.
    if (callFree && rec->free != nullptr) rec->free();
    xqvFree(host->global_data);
    xqvFree(host->buffer);
    qvDestroyMutex(host->mutex);
    for (qvPluginThreadInstance *node = host->thread_instances; node != nullptr;) {
        qvPluginThreadInstance *next = node->next;
        _xqvFree(node);
        node = next;
    }
    xqvFree(host->name);
    _xqvFree(host);
    rec->host_data = nullptr;
}

// Handles to the record must be gone by now, since both the host record they share and the library
// they call into are released here.
void removeNode(qvPluginHostData *data, qvPluginHostData::Node *node)
{
    qvDebug(50, "qvRemovePluginRecList", "removing plugin rec: name = %s\n", node->name.c_str());
    freePluginRecHost(node->rec, true);
    // Taken out before the erase, which invalidates node. The library is closed last because the
    // record and its free function can lie inside it.
    void *library = node->library;
    data->recList.erase(data->recList.begin() + (node - data->recList.data()));
    qvCloseLibrary(library);
}

// Works from the back, so that an erase moves no other node and the records go in the reverse of
// the order they were added.
void removeAllNodes(qvPluginHostData *data)
{
    while (!data->recList.empty()) removeNode(data, &data->recList.back());
}

// Releases the instance, then this handle's share of the host record, then the library. The
// library comes after the others because they call functions in it. A false callFree skips the
// record's free function, for a record whose init did not succeed.
int freePlugin(qvPlugin plugin, bool callFree)
{
    if (plugin == nullptr) return 0;
    if (plugin->instance != nullptr) {
        qvFreePluginInstance(plugin);
        plugin->instance = nullptr;
    }
    // A listed record keeps its host record and library for later loads.
    const bool listed = isListed(plugin->rec);
    if (plugin->rec != nullptr && plugin->rec->host_data != nullptr) {
        qvPluginHost *host = plugin->rec->host_data;
        // The count of a listed record does not drop below 1 here. With two handles it goes from 2
        // to 1, and freeing the second leaves it at 1, so that the host record is kept for the
        // next load.
        if (host->ref_count > 1) {
            host->ref_count--;
        } else if (!listed) {
            freePluginRecHost(plugin->rec, callFree);
        }
    }
    if (!listed) qvCloseLibrary(plugin->library);
    _xqvFree(plugin);
    return 1;
}

// Makes a handle for a record. The first load of a record also builds its host record, runs init
// and lists it; later loads just raise the count. The library may be null, for a record that is
// linked in or already held by the list.
qvPlugin allocPlugin(qvPluginRec *rec, const char *name, void *library)
{
    qvPlugin plugin = qvAllocPlugin();
    plugin->rec = rec;
    plugin->library = library;
    if (rec->host_data != nullptr) {
        rec->host_data->ref_count++;
    } else {
        auto *host = static_cast<qvPluginHost *>(xqvMalloc(sizeof(qvPluginHost)));
        memset(host, 0, sizeof *host);
        host->name = xqvStrClone(name);
        host->version = hostVersion;
        host->ref_count = 1;
        host->mutex = qvCreateMutex(nullptr);
        host->system_data = qvGetPluginHostData();
        rec->host_data = host;
        // The host record is attached before init runs, and freePlugin relies on that to release
        // it when init answers 0. A newly opened library is not listed yet at that point, so
        // freePlugin closes it as well.
        if (rec->init != nullptr && rec->init(qvGetPluginHostName()) == 0) {
            qvDebug(10, "allocPlugin", "init failed\n");
            freePlugin(plugin, false);
            return nullptr;
        }
        // Listing waits until init has succeeded. For a record that was registered beforehand this
        // call finds it in the list and changes nothing.
        addPluginRecList(host->system_data, rec, host->name, library);
    }
    plugin->host = rec->host_data;
    qvDebug(40, "allocPlugin", "%s: ref_count = %ld\n", plugin->host->name,
            static_cast<long>(plugin->host->ref_count));
    return plugin;
}

// Accepts a plug-in built for system version 1003 or later that asks for no more than hostVersion.
// The name is only the label of the debug lines.
bool versionsAccepted(int systemVersion, int supportedVersion, const char *name)
{
    if (systemVersion < oldestSystemVersion) {
        qvDebug(10, name, "old plugin file\n");
        return false;
    }
    if (supportedVersion > hostVersion) {
        qvDebug(10, name, "unsupported plugin file\n");
        return false;
    }
    return true;
}

// Asks a library for its two versions and tests them; a missing system
// version counts as too old, a missing supported version as unsupported.
bool libraryVersionsAccepted(void *library)
{
    auto systemVersion = reinterpret_cast<int (*)(void)>(qvGetSymbolAddress(library, "qvPluginSystemVersion"));
    const int system = systemVersion != nullptr ? systemVersion() : -1;
    qvDebug(80, "checkPluginVersion", "system version = %ld\n", static_cast<long>(system));
    auto supportedVersion = reinterpret_cast<int (*)(void)>(qvGetSymbolAddress(library, "qvPluginSupportedVersion"));
    const int supported = supportedVersion != nullptr ? supportedVersion() : -1;
    qvDebug(80, "checkPluginVersion", "supported version = %ld\n", static_cast<long>(supported));
    // Here -1 would pass, since it is not above hostVersion; INT_MAX is passed instead to make a
    // missing function fail the test.
    return versionsAccepted(system, supportedVersion != nullptr ? supported : INT_MAX, "checkPluginVersion");
}

// Loads a plug-in library and answers its record, or null (library unloaded).
qvPluginRec *openPluginLibrary(const char *fileName, void **library)
{
    *library = qvOpenLibrary(fileName);
    if (*library == nullptr) return nullptr;
    auto getRec = reinterpret_cast<qvPluginRec *(*)(void)>(qvGetSymbolAddress(*library, "qvGetPluginRec"));
    // The versions are tested before getRec is called, so no record is requested from a library
    // that does not fit this host.
    qvPluginRec *rec = getRec != nullptr && libraryVersionsAccepted(*library) ? getRec() : nullptr;
    if (rec == nullptr) {
        qvCloseLibrary(*library);
        *library = nullptr;
    }
    return rec;
}

// Thread-instance bookkeeping of a record in one-instance-per-thread mode.
bool hasThreadInstance(const qvPluginHost *host, int threadId)
{
    for (const qvPluginThreadInstance *node = host->thread_instances; node != nullptr; node = node->next) {
        if (qvEqThreadId(node->thread_id, threadId)) return true;
    }
    return false;
}

// Notes the calling thread as the owner of the instance and appends the node at the end of the
// doubly linked list.
void addThreadInstance(qvPluginHost *host, void *instance)
{
    auto *node = static_cast<qvPluginThreadInstance *>(xqvMalloc(sizeof(qvPluginThreadInstance)));
    *node = {instance, qvGetCurrentThreadId(), nullptr, nullptr};
    qvPluginThreadInstance **link = &host->thread_instances;
    // Walks to the last link and leaves prev at the last node passed; in an empty list prev stays
    // null and the head pointer itself is the link to fill.
    while (*link != nullptr) {
        node->prev = *link;
        link = &(*link)->next;
    }
    *link = node;
}

// Looks for the instance, not for the calling thread, so an instance freed by another thread than
// its maker is still taken off the list. An unknown instance changes nothing.
void removeThreadInstance(qvPluginHost *host, void *instance)
{
    for (qvPluginThreadInstance *node = host->thread_instances; node != nullptr; node = node->next) {
        if (node->instance != instance) continue;
        (node->prev != nullptr ? node->prev->next : host->thread_instances) = node->next;
        if (node->next != nullptr) node->next->prev = node->prev;
        _xqvFree(node);
        return;
    }
}

// Whether one more instance may be made for the calling thread.
bool mayInstantiate(qvPlugin plugin)
{
    if (plugin == nullptr || plugin->host == nullptr || plugin->rec->init_instance == nullptr) {
        qvDebug(10, "qvInitPluginInstance", "not instantiatable\n");
        return false;
    }
    const int capability = plugin->rec->capability;
    qvDebug(80, "qvInitPluginInstance", "num_instance = %ld\n", static_cast<long>(plugin->host->num_instance));
    // The first instance is allowed whatever the capability says; further ones need the
    // multi-instance bit or, below, the per-thread bit.
    if ((capability & QV_PLUGIN_MULTI_INSTANCE) != 0 || plugin->host->num_instance < 1) {
        qvDebug(80, "qvInitPluginInstance", "instantiatable\n");
        return true;
    }
    qvDebug(80, "qvInitPluginInstance", "not thread safe\n");
    if ((capability & QV_PLUGIN_THREAD_INSTANCE) == 0) {
        qvDebug(10, "qvInitPluginInstance", "not instantiatable\n");
        return false;
    }
    // With only the per-thread bit set and one instance made by thread A, thread B gets past this
    // test and may have its own, while A is refused a second one.
    if (hasThreadInstance(plugin->host, qvGetCurrentThreadId())) {
        qvDebug(10, "qvInitPluginInstance",
                "an instance for this thread already exists in thread-by-thread basis mode\n");
        return false;
    }
    return true;
}

} // namespace

namespace qv::plugin {

// Recursive because the public functions call each other while holding it: qvInstantiatePlugin
// locks, then qvLoadPlugin locks again on the same thread. As a function-local static it is ready
// at its first use, even from the constructor of a static object elsewhere.
std::recursive_mutex &hostMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Unlike qvGetPluginHostData this creates nothing, so it may answer null, and it takes no lock
// itself.
qvPluginHostData *existingHostData()
{
    return hostData;
}

// The key under which records are compared: the base name up to its last dot. "/a/foo.so" gives
// "foo", "foo.1.so" gives "foo.1", and a name without a dot is kept whole.
std::string reducedName(const char *name)
{
    const char *base = qvGetBaseName(name);
    if (base == nullptr) return {};
    const char *dot = strrchr(base, '.');
    return dot != nullptr ? std::string(base, dot) : std::string(base);
}

} // namespace qv::plugin

// The caller owns the handle; freePlugin gives the memory back.
qvPlugin qvAllocPlugin(void)
{
    auto plugin = static_cast<qvPlugin>(xqvMalloc(sizeof(_qvPlugin)));
    *plugin = {nullptr, nullptr, nullptr, nullptr};
    return plugin;
}

// Tries the list, then the file the name resolves to, and answers null when neither gives a usable
// record. Each handle returned needs its own qvFreePlugin.
qvPlugin qvLoadPlugin(const char *name)
{
    if (name == nullptr) return nullptr;
    HostLock lock(hostMutex());
    if (qvPluginRec *rec = searchPluginRecList(hostData, name, false)) return allocPlugin(rec, name, nullptr);

    char *fileName = xgetExactPluginName(name);
    if (fileName == nullptr) return nullptr;
    qvDebug(80, "qvLoadPlugin", "filename = %s\n", fileName);
    qvPlugin plugin = nullptr;
    // The resolved file name can reduce to another key than the name asked for, so the list is
    // searched once more before a library is opened.
    if (qvPluginRec *rec = searchPluginRecList(hostData, fileName, false)) {
        plugin = allocPlugin(rec, fileName, nullptr);
    } else {
        void *library = nullptr;
        if (qvPluginRec *loaded = openPluginLibrary(fileName, &library)) {
            // The record may be known although its name was not. The list then has its own hold on
            // the library, so the extra one is closed, and the null library keeps it from being
            // closed twice.
            if (isListed(loaded)) {
                // The same library under another name: the list keeps it loaded.
                qvCloseLibrary(library);
                library = nullptr;
            }
            plugin = allocPlugin(loaded, fileName, library);
            if (plugin == nullptr) qvDebug(10, "qvLoadPlugin", "allocPlugin error\n");
        }
    }
    _xqvFree(fileName);
    return plugin;
}

// Finds records that are already listed and never opens a file.
qvPlugin qvLoadPluginFromHostData(qvPluginHostData *host_data, const char *name)
{
    HostLock lock(hostMutex());
    if (host_data == nullptr) {
        qvDebug(10, "qvLoadPluginFromHostData", "host_data is null\n");
        return nullptr;
    }
    qvPluginRec *rec = searchPluginRecList(host_data, name, false);
    if (rec == nullptr) {
        qvDebug(10, "qvLoadPluginFromHostData", "searchPluginRecList failed\n");
        return nullptr;
    }
    return allocPlugin(rec, name, nullptr);
}

qvPlugin qvLoadPluginFromHost(qvPluginHost *host, const char *name)
{
    return qvLoadPluginFromHostData(host != nullptr ? host->system_data : nullptr, name);
}

// Loads and instantiates under one lock, so that no other thread can use up the permitted instance
// in between. When the instance cannot be made, the handle is freed and the caller has nothing to
// clean up.
qvPlugin qvInstantiatePlugin(const char *name)
{
    HostLock lock(hostMutex());
    qvPlugin plugin = qvLoadPlugin(name);
    if (plugin != nullptr && !qvInitPluginInstance(plugin)) {
        qvFreePlugin(plugin);
        return nullptr;
    }
    return plugin;
}

int qvFreePlugin(qvPlugin plugin)
{
    HostLock lock(hostMutex());
    return freePlugin(plugin, true);
}

// Registers a record that is part of the program. Its init does not run here but at the first
// load.
int _qvRegisterPluginRec(qvPluginRec *rec, const char *name, int system_version, int supported_version)
{
    if (!versionsAccepted(system_version, supported_version, "_qvRegisterPluginRec")) return 0;
    return _qvAddPluginRec(rec, name);
}

// The null library marks the record as linked in, and there is nothing to close when it is
// removed.
int _qvAddPluginRec(qvPluginRec *rec, const char *name)
{
    HostLock lock(hostMutex());
    return addPluginRecList(qvGetPluginHostData(), rec, name, nullptr);
}

// Both versions start at -1, so a function that leaves the system version untouched is refused as
// older than 1003.
qvPluginRec *qvCallUniqueGetPluginRecFunc(qvUniqueGetPluginRecFunc func)
{
    if (func == nullptr) return nullptr;
    int systemVersion = -1;
    int supportedVersion = -1;
    qvPluginRec *rec = func(&systemVersion, &supportedVersion);
    if (systemVersion < oldestSystemVersion || supportedVersion > hostVersion) {
        qvDebug(10, "qvCallUniqueGetPluginRecFunc", "not supported version: %ld, %ld\n",
                static_cast<long>(systemVersion), static_cast<long>(supportedVersion));
        return nullptr;
    }
    return rec;
}

qvBool qvIsPluginInMemory(qvPlugin plugin)
{
    HostLock lock(hostMutex());
    return plugin != nullptr && isListed(plugin->rec) ? QV_TRUE : QV_FALSE;
}

qvPluginRec *qvSearchPluginRec(const char *name, qvBool linked_in_only)
{
    HostLock lock(hostMutex());
    return searchPluginRecList(hostData, name, linked_in_only != 0);
}

// The index counts all listed records. With linked_in_only a library's record answers null at its
// own index, so null does not have to mean the end of the list. The text belongs to the list and
// is good until the list changes.
const char *qvGetPluginRecName(int index, qvBool linked_in_only)
{
    HostLock lock(hostMutex());
    if (hostData == nullptr || index < 0 || static_cast<size_t>(index) >= hostData->recList.size()) return nullptr;
    const auto &node = hostData->recList[static_cast<size_t>(index)];
    if (linked_in_only && node.library != nullptr) return nullptr;
    return node.name.c_str();
}

// Answers 0 when there is nothing to search, and 1 otherwise, whether or not rec was in the list.
int qvRemovePluginRecList(qvPluginRec *rec)
{
    HostLock lock(hostMutex());
    if (rec == nullptr || hostData == nullptr || hostData->recList.empty()) return 0;
    if (qvPluginHostData::Node *node = findNode(hostData, rec)) removeNode(hostData, node);
    return 1;
}

// Drops the host record but leaves a listed record in its place, so it can be loaded again.
void qvFreePluginRec(qvPluginRec *rec)
{
    HostLock lock(hostMutex());
    if (rec != nullptr) freePluginRecHost(rec, true);
}

// Nothing is released when keep is not 0; the call then just confirms that host_data is not null.
int qvFreePluginHostData(qvPluginHostData *host_data, int keep)
{
    if (host_data == nullptr) return 0;
    if (keep != 0) return 1;
    HostLock lock(hostMutex());
    removeAllNodes(host_data);
    // The next host data starts with a clear flag and adds the callback for itself, so this
    // registration must not be left behind.
    if (host_data->exitCallbackAdded) qvRemoveExitCallback(pluginExitCB, nullptr);
    delete host_data;
    if (hostData == host_data) hostData = nullptr;
    return 1;
}

// Also forgets the search path, so the next use reads the environment again.
void qvFreeAllPluginRecList(void)
{
    HostLock lock(hostMutex());
    qvFreePluginHostData(hostData, 0);
    qvSetPluginSearchPath(nullptr);
}

// Creates the host data at the first call and gives it the name set so far.
qvPluginHostData *qvGetPluginHostData(void)
{
    HostLock lock(hostMutex());
    if (hostData == nullptr) {
        hostData = new qvPluginHostData;
        qvStrCopy(hostData->host_name, sizeof hostData->host_name, defaultHostName);
    }
    return hostData;
}

// A type is a name, optionally followed by a version as in "Name 1.2". A record with a version
// matches the bare name or the same name and version: "Name 1.2" fits "Name" and "Name 1.2" but
// not "Name 1.3". The width of 191 leaves room for the terminator in the 192-byte buffers.
qvBool qvEqPluginTypeString(const char *rec_type, const char *type)
{
    if (rec_type == nullptr || type == nullptr) return QV_FALSE;
    char recName[192];
    int recVersion = 0;
    int recRevision = 0;
    const int recParts = sscanf(rec_type, "%191s %d.%d", recName, &recVersion, &recRevision);
    // A record type without a version matches only the identical string, so "Name" does not fit
    // "Name 1.2".
    if (recParts == 1) return strcmp(rec_type, type) == 0 ? QV_TRUE : QV_FALSE;
    // A half-written version such as "Name 1" yields two parts and matches nothing.
    if (recParts != 3) return QV_FALSE;
    char name[192];
    int version = 0;
    int revision = 0;
    const int parts = sscanf(type, "%191s %d.%d", name, &version, &revision);
    if (parts == 1) return strcmp(recName, name) == 0 ? QV_TRUE : QV_FALSE;
    if (parts != 3) return QV_FALSE;
    return strcmp(recName, name) == 0 && recVersion == version && recRevision == revision ? QV_TRUE : QV_FALSE;
}

qvBool qvEqPluginType(qvPlugin plugin, const char *type)
{
    return plugin != nullptr && plugin->rec != nullptr ? qvEqPluginTypeString(plugin->rec->type, type) : QV_FALSE;
}

// Ignores case and accepts three spellings: the name the record was first loaded under, the base
// name of that, and the name in the record.
qvBool qvEqPluginName(qvPlugin plugin, const char *name)
{
    if (plugin == nullptr || name == nullptr) return QV_FALSE;
    const auto same = [name](const char *text) { return text != nullptr && qvStrCaseCmp(text, name) == 0; };
    if (plugin->host != nullptr && (same(plugin->host->name) || same(qvGetBaseName(plugin->host->name)))) {
        return QV_TRUE;
    }
    return plugin->rec != nullptr && same(plugin->rec->name) ? QV_TRUE : QV_FALSE;
}

const char *qvGetPluginName(qvPlugin plugin)
{
    return plugin != nullptr && plugin->rec != nullptr ? plugin->rec->name : nullptr;
}

const char *qvGetPluginLongName(qvPlugin plugin)
{
    return plugin != nullptr && plugin->rec != nullptr ? plugin->rec->long_name : nullptr;
}

const char *qvGetPluginDescription(qvPlugin plugin)
{
    return plugin != nullptr && plugin->rec != nullptr ? plugin->rec->description : nullptr;
}

// The name given at the load that built the host record; later loads under another spelling share
// that host record and do not change it.
const char *qvGetPluginFileName(qvPlugin plugin)
{
    return plugin != nullptr && plugin->host != nullptr ? plugin->host->name : nullptr;
}

int qvGetPluginCapability(qvPlugin plugin)
{
    return plugin != nullptr && plugin->rec != nullptr ? plugin->rec->capability : 0;
}

// One common bit is enough: capability 2 satisfies mask 6.
qvBool qvIsPluginCapable(qvPlugin plugin, int mask)
{
    return (qvGetPluginCapability(plugin) & mask) != 0 ? QV_TRUE : QV_FALSE;
}

// A handle without a record counts as priority 5.
int qvGetPluginPriority(qvPlugin plugin)
{
    return plugin != nullptr && plugin->rec != nullptr ? plugin->rec->priority : 5;
}

int qvGetPluginVersionId(qvPlugin plugin)
{
    return plugin != nullptr && plugin->rec != nullptr ? plugin->rec->version : -1;
}

// Splits the version number by thousands: 1003 gives major 1 and minor 3. Either pointer may be
// null.
qvBool qvGetPluginVersion(qvPlugin plugin, int *major, int *minor)
{
    if (plugin == nullptr || plugin->rec == nullptr) return QV_FALSE;
    if (major != nullptr) *major = plugin->rec->version / 1000;
    if (minor != nullptr) *minor = plugin->rec->version % 1000;
    return QV_TRUE;
}

void *qvGetPluginInstance(qvPlugin plugin)
{
    return plugin != nullptr ? plugin->instance : nullptr;
}

// A result of -1 means that no host record is attached.
int qvGetPluginRefCount(void *p)
{
    HostLock lock(hostMutex());
    qvPluginHost *host = hostOf(p);
    return host != nullptr ? host->ref_count : -1;
}

int qvGetPluginNumInstance(void *p)
{
    HostLock lock(hostMutex());
    qvPluginHost *host = hostOf(p);
    return host != nullptr ? host->num_instance : -1;
}

qvBool qvIsPluginInstantiatable(qvPlugin plugin)
{
    HostLock lock(hostMutex());
    return mayInstantiate(plugin) ? QV_TRUE : QV_FALSE;
}

// Safe to repeat on one handle, which holds at most one instance.
qvBool qvInitPluginInstance(qvPlugin plugin)
{
    HostLock lock(hostMutex());
    // Must come before mayInstantiate, which would refuse a single-instance plug-in because of
    // this handle's own instance.
    if (plugin != nullptr && plugin->instance != nullptr) return QV_TRUE;
    if (!mayInstantiate(plugin)) return QV_FALSE;
    void *instance = plugin->rec->init_instance(qvGetPluginHostName());
    if (instance == nullptr) {
        qvDebug(10, "qvInitPluginInstance", "init_instance failed\n");
        return QV_FALSE;
    }
    // Recorded and counted only after init_instance has succeeded, so a failure leaves the counts
    // as they were.
    plugin->instance = instance;
    plugin->host->num_instance++;
    if ((plugin->rec->capability & QV_PLUGIN_THREAD_INSTANCE) != 0) addThreadInstance(plugin->host, instance);
    qvDebug(80, "qvInitPluginInstance", "num_instance = %ld\n", static_cast<long>(plugin->host->num_instance));
    return QV_TRUE;
}

// Answers what the plug-in's free_instance returned, or 0 when there was nothing it could be
// called for.
int qvFreePluginInstance(qvPlugin plugin)
{
    HostLock lock(hostMutex());
    if (plugin == nullptr || plugin->host == nullptr || plugin->instance == nullptr ||
        plugin->rec->free_instance == nullptr) {
        return 0;
    }
    if ((plugin->rec->capability & QV_PLUGIN_THREAD_INSTANCE) != 0) {
        removeThreadInstance(plugin->host, plugin->instance);
    }
    const int result = plugin->rec->free_instance(plugin->instance);
    plugin->instance = nullptr;
    plugin->host->num_instance--;
    return result;
}

qvOptions qvGetPluginOptions(qvPlugin plugin)
{
    if (plugin == nullptr || plugin->instance == nullptr || plugin->rec->get_options == nullptr) return nullptr;
    return plugin->rec->get_options(plugin->instance, qvGetPluginHostName());
}

int qvSetPluginOptions(qvPlugin plugin, qvOptions options)
{
    if (plugin == nullptr || plugin->instance == nullptr || options == nullptr ||
        plugin->rec->set_options == nullptr) {
        return 0;
    }
    return plugin->rec->set_options(plugin->instance, options);
}

// For plug-ins that take options but offer none of their own. It makes the instance if needed and
// passes null, which qvSetPluginOptions would refuse.
int qvSetPluginNullOptions(qvPlugin plugin)
{
    if (plugin == nullptr || plugin->rec == nullptr || plugin->rec->set_options == nullptr ||
        plugin->rec->get_options != nullptr) {
        return 0;
    }
    if (!qvInitPluginInstance(plugin)) return 0;
    return plugin->rec->set_options(plugin->instance, nullptr);
}

// The callback sits in the shared host record, so it applies to every handle of the record and a
// later call replaces it. A null func clears it.
qvBool qvSetPluginHostCallback(void *p, qvPluginHostCallbackFunc func, void *data)
{
    HostLock lock(hostMutex());
    qvPluginHost *host = hostOf(p);
    if (host == nullptr) return QV_FALSE;
    host->callback = func;
    host->callback_data = data;
    return QV_TRUE;
}

// Answers 0 when no callback is set, which a callback that itself returns 0 looks the same as.
intptr_t qvCallPluginHostCallback(void *p, intptr_t value1, intptr_t value2)
{
    qvPluginHost *host = hostOf(p);
    if (host == nullptr || host->callback == nullptr) return 0;
    return host->callback(p, value1, value2, host->callback_data);
}

qvBool qvIsPluginHostCallbackSet(void *p)
{
    qvPluginHost *host = hostOf(p);
    return host != nullptr && host->callback != nullptr ? QV_TRUE : QV_FALSE;
}

// The old block is freed first, so its contents are not carried over; the new one starts out
// zeroed. All handles of the record share it.
qvBool qvAllocPluginHostGlobalData(qvPluginHost *host, int size)
{
    if (host == nullptr) return QV_FALSE;
    HostLock lock(hostMutex());
    xqvFree(host->global_data);
    if (size > 0) {
        host->global_data = xqvMalloc(size);
        if (host->global_data != nullptr) memset(host->global_data, 0, static_cast<size_t>(size));
    }
    return QV_TRUE;
}

void *qvGetPluginHostGlobalData(qvPluginHost *host)
{
    return host != nullptr ? host->global_data : nullptr;
}

qvBool qvAllocPluginGlobalData(void *p, int size)
{
    return qvAllocPluginHostGlobalData(hostOf(p), size);
}

void *qvGetPluginGlobalData(void *p)
{
    return qvGetPluginHostGlobalData(hostOf(p));
}

// The shared buffer only grows: after a request for 100 bytes, one for 50 keeps the block and one
// for 200 reallocates it. Growing can move it, so pointers to it must be fetched again.
qvBool qvAllocPluginBuffer(void *p, int size)
{
    HostLock lock(hostMutex());
    qvPluginHost *host = hostOf(p);
    if (host == nullptr) return QV_FALSE;
    if (host->buffer == nullptr) {
        host->buffer_size = size > 0 ? size : defaultBufferSize;
        host->buffer = xqvMalloc(host->buffer_size);
    } else if (host->buffer_size < size) {
        void *grown = xqvRealloc(host->buffer, size);
        if (grown == nullptr) xqvFree(host->buffer); // a failed realloc leaves the old block
        host->buffer = grown;
        host->buffer_size = size;
    }
    if (host->buffer != nullptr) return QV_TRUE;
    host->buffer_size = 0;
    return QV_FALSE;
}

// Takes the record's own mutex, made by allocPlugin, and not hostMutex; holding it does not stop
// loads or frees.
qvBool qvLockPlugin(void *p)
{
    qvPluginHost *host = hostOf(p);
    return host != nullptr ? qvLockMutex(host->mutex) : QV_FALSE;
}

qvBool qvUnlockPlugin(void *p)
{
    qvPluginHost *host = hostOf(p);
    return host != nullptr ? qvUnlockMutex(host->mutex) : QV_FALSE;
}

// Null and empty names are ignored. The name goes into the default as well, for host data created
// later.
void qvSetPluginHostName(const char *name)
{
    if (name == nullptr || name[0] == '\0') return;
    HostLock lock(hostMutex());
    qvStrCopy(defaultHostName, sizeof defaultHostName, name);
    if (hostData != nullptr) qvStrCopy(hostData->host_name, sizeof hostData->host_name, name);
}

// Points at live storage that a later qvSetPluginHostName overwrites, and that moves when host
// data is created or deleted.
const char *qvGetPluginHostName(void)
{
    HostLock lock(hostMutex());
    return hostData != nullptr ? hostData->host_name : defaultHostName;
}
