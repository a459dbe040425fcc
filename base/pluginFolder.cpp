#include "base/pluginFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <vector>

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
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "cannot be examined";
    if (info.st_uid != geteuid() && info.st_uid != 0) return "is owned by another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "is writable by group or others";
    return nullptr;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Why a real folder may not be loaded from, or null when it may: the rule of
// distrust for the folder itself, and for every folder above it, since
// whoever can rename a folder on the way can put another in its place. Above
// it, a folder others can write to is safe only with the sticky bit (there
// an entry is renamed only by its owner or the folder's, the caller or root).
// The folder at fault goes to culprit.
const char *distrustFolder(const std::string &folder, std::string *culprit)
{
    *culprit = folder;
    if (const char *reason = distrust(folder)) return reason;
    for (std::string above = folder; above != "/";) {
        above = folderOf(above);
        *culprit = above;
        struct stat info {};
        if (stat(above.c_str(), &info) != 0) return "cannot be examined";
        if (info.st_uid != geteuid() && info.st_uid != 0) return "is owned by another user";
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
            return "is writable by group or others";
        }
    }
    return nullptr;
}

// The reason of distrustFolder as a debug line's end: "<reason>", or "is
// inside <folder above>, which <reason>".
std::string folderReason(const std::string &folder, const char *reason, const std::string &culprit)
{
    return culprit == folder ? reason : "is inside " + culprit + ", which " + reason;
}

// The path's components, last first, to be taken from the back.
void pushComponents(const std::string &path, std::vector<std::string> *pending)
{
    std::vector<std::string> components;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    pending->insert(pending->end(), components.rbegin(), components.rend());
}

// Follows a path as the system does, one component at a time: the real path
// it leads to when every symbolic link on the way, of a folder or of the
// file, sits in a folder only the caller or root can change (so that no one
// else can turn it elsewhere later); else nothing, with why in *skipped.
std::optional<std::string> resolvedTrusted(const std::string &path, const char *what, std::string *skipped)
{
    const std::string head = std::string("plug-in ") + what + " skipped: " + path;
    std::vector<std::string> pending;
    pushComponents(path, &pending);
    if (!path.starts_with('/')) {
        char *here = getcwd(nullptr, 0);
        if (here == nullptr) {
            *skipped = head + " cannot be examined";
            return std::nullopt;
        }
        pushComponents(here, &pending);
        std::free(here);
    }
    std::string real; // "" is the root
    for (int links = 0; !pending.empty();) {
        const std::string component = std::move(pending.back());
        pending.pop_back();
        if (component == ".") continue;
        if (component == "..") {
            real.resize(std::min(real.size(), real.rfind('/')));
            continue;
        }
        const std::string next = real + "/" + component;
        struct stat info {};
        if (lstat(next.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            real = next;
            continue;
        }
        if (++links > 40) {
            *skipped = head + " leads through too many links";
            return std::nullopt;
        }
        const std::string folder = real.empty() ? "/" : real;
        std::string culprit;
        if (const char *reason = distrustFolder(folder, &culprit)) {
            *skipped =
                head + " leads through the link " + next + ", whose folder " + folderReason(folder, reason, culprit);
            return std::nullopt;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(next.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
            *skipped = head + " leads through the link " + next + ", which cannot be read";
            return std::nullopt;
        }
        const std::string text(target, static_cast<size_t>(length));
        if (text.starts_with('/')) real.clear();
        pushComponents(text, &pending);
    }
    return real.empty() ? "/" : real;
}

std::optional<std::string> fileSkipped(const std::string &path)
{
    const char *reason = distrust(path);
    if (reason == nullptr) return std::nullopt;
    return "plug-in file skipped: " + path + " " + reason;
}

std::optional<std::string> folderSkipped(const std::string &folder)
{
    std::string culprit;
    const char *reason = distrustFolder(folder, &culprit);
    if (reason == nullptr) return std::nullopt;
    return "plug-in folder skipped: " + folder + " " + folderReason(folder, reason, culprit);
}

// True when nothing was skipped; else the debug line that says why, which
// *skipped (unless null) receives too.
bool trustedSaying(const std::optional<std::string> &why, std::string *skipped)
{
    if (!why) return true;
    qvDebug(10, caller, "%s\n", why->c_str());
    if (skipped != nullptr) *skipped = *why;
    return false;
}

std::optional<std::string> whyFolderSkipped(const std::string &folder)
{
    std::string skipped;
    const std::optional<std::string> real = resolvedTrusted(folder, "folder", &skipped);
    return real ? folderSkipped(*real) : skipped;
}

std::optional<std::string> whyFileSkipped(const std::string &path)
{
    std::string skipped;
    const std::optional<std::string> real = resolvedTrusted(path, "file", &skipped);
    if (!real) return skipped;
    if (auto folder = folderSkipped(folderOf(*real))) return folder;
    return fileSkipped(*real);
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

bool trustedPluginFolder(const std::string &folder, std::string *skipped)
{
    return trustedSaying(whyFolderSkipped(folder), skipped);
}

bool trustedPluginFile(const std::string &path, std::string *skipped)
{
    return trustedSaying(whyFileSkipped(path), skipped);
}

} // namespace qv::plugin
