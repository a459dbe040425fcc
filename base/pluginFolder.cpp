#include "base/pluginFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "base/qvDebug.h"

namespace qv::plugin {

namespace {

const char *const caller = "qvPluginFolder";

std::string joined(const std::string &folder, const std::string &rest)
{
    if (rest.empty()) return folder;
    return folder.ends_with('/') ? folder + rest : folder + "/" + rest;
}

// Warned items, so a path read again and again warns once; guarded by the
// host lock its callers hold.
std::set<std::string> &warnedItems()
{
    static std::set<std::string> items;
    return items;
}

void warnOnce(const char *format, const std::string &item)
{
    if (warnedItems().insert(item).second) qvWarning(format, item.c_str());
}

// Why a file or folder may not be loaded from, or null when it may.
const char *distrust(const std::string &path)
{
    struct stat info{};
    if (stat(path.c_str(), &info) != 0) return "cannot be examined";
    if (info.st_uid != geteuid() && info.st_uid != 0) return "is owned by another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "is writable by group or others";
    return nullptr;
}

bool trusted(const std::string &path, const char *what)
{
    const char *reason = distrust(path);
    if (reason == nullptr) return true;
    qvDebug(10, caller, "plug-in %s skipped: %s %s\n", what, path.c_str(), reason);
    return false;
}

} // namespace

std::optional<std::string> searchFolder(const std::string &item)
{
    if (item == "~" || item.starts_with("~/")) {
        const char *home = getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            warnOnce("plug-in search path: $HOME is not set, item ignored: %s\n", item);
            return std::nullopt;
        }
        return joined(home, item.size() > 2 ? item.substr(2) : "");
    }
    if (!item.starts_with('/')) {
        warnOnce("plug-in search path: relative item ignored: %s\n", item);
        return std::nullopt;
    }
    return item;
}

bool trustedPluginFolder(const std::string &folder)
{
    return trusted(folder, "folder");
}

bool trustedPluginFile(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return trustedPluginFolder(folder) && trusted(path, "file");
}

} // namespace qv::plugin
