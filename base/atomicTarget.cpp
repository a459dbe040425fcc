#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>

#include "base/atomicTarget.h"
#include "base/qvAtomicFile.h"

namespace {

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool sameObject(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A new file needs a folder it may be made in.
int folderRefusal(const std::string &file)
{
    return access(folderOf(file).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// The descriptor of this process that a path in its descriptor folder names
// ("/proc/self/fd/N", and "/dev/fd/N", which leads there), when that
// descriptor holds the very object the path reaches; -1 otherwise.
int ownDescriptor(const std::string &file, const struct stat &reached)
{
    struct stat folder {};
    struct stat own {};
    if (stat(folderOf(file).c_str(), &folder) != 0 || stat("/proc/self/fd", &own) != 0 || !sameObject(folder, own)) {
        return -1;
    }
    const std::string name = file.substr(file.rfind('/') + 1);
    int descriptor = -1;
    const char *end = name.data() + name.size();
    const auto [stop, failure] = std::from_chars(name.data(), end, descriptor);
    if (failure != std::errc() || stop != end || descriptor < 0) return -1;
    struct stat held {};
    return fstat(descriptor, &held) == 0 && sameObject(held, reached) ? descriptor : -1;
}

} // namespace

namespace qv {

int linkedFile(const char *path, std::string &file)
{
    // As many links as the system follows in one path.
    constexpr int mostLinks = 40;
    file = path;
    for (int step = 0; step <= mostLinks; step++) {
        struct stat info {};
        if (lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        std::string text(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = readlink(file.c_str(), text.data(), text.size());
        // No longer a link since the lstat: the file is this path.
        if (length < 0) return 0;
        // Longer than it said (replaced meanwhile): read it again.
        if (static_cast<size_t>(length) >= text.size()) continue;
        text.resize(static_cast<size_t>(length));
        // Taken as the system takes it: a relative target from the link's
        // own folder, without folding "..", which follows the folder's own
        // links.
        std::string next = text.starts_with('/') ? text : folderOf(file) + "/" + text;
        // A link that the system resolves by itself, not by its text, ends
        // the chain: a descriptor's link ("/proc/self/fd/N", "/dev/fd/N")
        // to what has no path ("pipe:[123]", "socket:[45]") or no longer
        // this one (a deleted file). The link then opens the thing itself.
        struct stat reached {};
        struct stat named {};
        if (stat(file.c_str(), &reached) == 0 && (stat(next.c_str(), &named) != 0 || !sameObject(reached, named))) {
            return 0;
        }
        file = std::move(next);
    }
    file = path;
    return ELOOP;
}

AtomicTarget atomicTargetOf(const char *path)
{
    AtomicTarget target;
    if (path == nullptr || path[0] == '\0') {
        target.error = EINVAL;
        return target;
    }
    if ((target.error = linkedFile(path, target.file)) != 0) return target;
    const char *file = target.file.c_str();
    struct stat info {};
    if (stat(file, &info) != 0) {
        target.error = errno == ENOENT ? folderRefusal(target.file) : errno;
        return target;
    }
    if (S_ISDIR(info.st_mode)) {
        target.error = EISDIR;
        return target;
    }
    // A chain that ended on a link ended on a descriptor's: what it holds has
    // no name to rename over.
    struct stat own {};
    target.direct = !S_ISREG(info.st_mode) || (lstat(file, &own) == 0 && S_ISLNK(own.st_mode));
    if (S_ISSOCK(info.st_mode)) {
        // No socket opens by name; one this process holds is written
        // through its descriptor.
        target.descriptor = ownDescriptor(target.file, info);
        target.error = target.descriptor < 0 ? ENXIO : 0;
        return target;
    }
    if (access(file, W_OK) != 0) {
        target.error = errno;
        return target;
    }
    if (target.direct) return target;
    // Refused as the shell refuses it, also for a user whom permissions do
    // not bind.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        target.error = EACCES;
        return target;
    }
    target.permissions = static_cast<int>(info.st_mode & 07777);
    target.error = folderRefusal(target.file);
    return target;
}

int whyUnwritable(const char *path)
{
    return atomicTargetOf(path).error;
}

} // namespace qv
