#ifndef QV_PLUGIN_STATE_H
#define QV_PLUGIN_STATE_H

// Process-wide state of the plug-in host, shared by the host and discovery.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/qvPlugin.h"

struct _qvPluginHostData {
    struct Node {
        std::string name;
        qvPluginRec *rec;
        void *library; // null for a linked-in record
    };
    int version = QV_PLUGIN_HOST_VERSION;
    std::optional<std::vector<std::string>> pluginFiles; // built by the first discovery request
    std::vector<std::string> skippedPlugins;             // why that discovery skipped folders and files
    char host_name[192] = "";
    bool exitCallbackAdded = false;
    std::vector<Node> recList; // in order of loading and registering
};

namespace qv::plugin {

// Every function that touches the host state holds this lock. It is
// recursive because plug-ins may call back into the host from their slots.
using HostLock = std::lock_guard<std::recursive_mutex>;
std::recursive_mutex &hostMutex();

// The process-wide host data, or null before the first use.
qvPluginHostData *existingHostData();

// "x", "x.so" and "/p/x.so" all reduce to "x".
std::string reducedName(const char *name);

// A copy of the name of the first linked-in record that satisfies the
// predicate, in list order, or null. Opens no plug-in file and does not walk
// the search directories.
char *xfirstLinkedIn(qvPluginPredicateFunc func, void *data);

} // namespace qv::plugin

#endif
