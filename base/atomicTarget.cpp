#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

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

// The folder's path with every link resolved; empty when it has none. Text,
// not inode numbers: the system may number its process folders anew
// between two looks.
std::string realFolder(const std::string &folder)
{
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
    return real != nullptr ? std::string(real.get()) : std::string();
}

// The descriptor of this process that a path names: a number, written as
// the system writes it, in this process's descriptor folder
// ("/proc/self/fd", where "/dev/fd" leads, or the thread's
// "/proc/thread-self/fd"); -1 for any other path. The descriptor need not
// be open.
int descriptorNamed(const std::string &file)
{
    const size_t slash = file.rfind('/');
    const std::string_view name = std::string_view(file).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || name[0] < '0' || name[0] > '9' || (name.size() > 1 && name[0] == '0')) return -1;
    int descriptor = -1;
    const auto [stop, failure] = std::from_chars(name.data(), name.data() + name.size(), descriptor);
    if (failure != std::errc() || stop != name.data() + name.size()) return -1;
    const std::string folder = realFolder(folderOf(file));
    if (folder.empty()) return -1;
    for (const char *own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        if (realFolder(own) == folder) return descriptor;
    }
    return -1;
}

// Why the caller's descriptor takes no writes: closed, or open for reading
// only, which the system's write refuses with the same reason.
int descriptorRefusal(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0) return errno;
    return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}

} // namespace

namespace qv {

int linkedFile(const char *path, std::string &file)
{
    // As many links as the system follows in one path.
    constexpr int mostLinks = 40;
    file = path;
    for (int step = 0; step <= mostLinks; step++) {
        // The caller's descriptor is what the caller gave, whatever it
        // holds: it is written through, never replaced.
        if (descriptorNamed(file) >= 0) return 0;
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
        // Another link that the system resolves by itself, not by its text,
        // ends the chain: one to what has no path ("pipe:[123]") or no
        // longer this one (a deleted file). The link then opens the thing
        // itself.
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

AtomicTarget atomicTargetOf(const char *path, FILE *standardStream)
{
    AtomicTarget target;
    if (path == nullptr || path[0] == '\0') {
        target.error = EINVAL;
        return target;
    }
    if (standardStream != nullptr && namesStandardStream(path)) {
        target.file = path;
        target.direct = target.standard = true;
        // A stream without a descriptor (one in memory) is judged by its
        // writes alone.
        const int descriptor = fileno(standardStream);
        if (descriptor >= 0) target.error = descriptorRefusal(descriptor);
        return target;
    }
    if ((target.error = linkedFile(path, target.file)) != 0) return target;
    if (const int descriptor = descriptorNamed(target.file); descriptor >= 0) {
        // Written at the descriptor's offset and in its mode, as the shell
        // that opened it would; the standard stream's own descriptor through
        // that stream, so that "/dev/stdout" and "-" are one road.
        target.direct = true;
        target.descriptor = descriptor;
        target.standard = standardStream != nullptr && fileno(standardStream) == descriptor;
        target.error = descriptorRefusal(descriptor);
        return target;
    }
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
    // No socket opens by name; one this process holds is its descriptor.
    if (S_ISSOCK(info.st_mode)) {
        target.error = ENXIO;
        return target;
    }
    // A chain that ended on a link ended on one the system resolves by
    // itself (another process's descriptor): what it holds has no name to
    // rename over.
    struct stat own {};
    target.direct = !S_ISREG(info.st_mode) || (lstat(file, &own) == 0 && S_ISLNK(own.st_mode));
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

bool writesStandardStream(const char *path, FILE *standardStream)
{
    return standardStream != nullptr && atomicTargetOf(path, standardStream).standard;
}

int whyUnwritable(const char *path, FILE *standardStream)
{
    return atomicTargetOf(path, standardStream).error;
}

} // namespace qv
