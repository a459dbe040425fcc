#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/qvAtomicFile.h"
#include "base/temporaryRegistry.h"

namespace {

// The part after the last separator ('/' or '\\', as the library's paths
// take them).
const char *baseName(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p != '\0'; p++) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    return base;
}

bool namesStandardStream(const char *path)
{
    const char *base = baseName(path);
    return std::strcmp(base, "-") == 0 || std::strcmp(base, "stdout") == 0;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A name for the temporary next to the target: hidden, and short enough for
// any file system's name limit.
std::string temporaryName(const std::string &target)
{
    static std::atomic<unsigned long> counter{0};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const unsigned long mixed = (static_cast<unsigned long>(now.tv_nsec) * 2654435761UL) ^
                                (static_cast<unsigned long>(getpid()) << 20) ^ counter.fetch_add(1) * 40503UL;
    char tag[32];
    std::snprintf(tag, sizeof tag, ".%08lx.tmp", mixed & 0xFFFFFFFFUL);
    return folder + "." + base + tag;
}

// Holds back, on this thread, the signals whose handler removes temporaries,
// while a temporary is made and entered in the registry: a temporary made
// and not yet entered would outlive the signal.
class CleanUpSignalsHeld {
public:
    CleanUpSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~CleanUpSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    CleanUpSignalsHeld(const CleanUpSignalsHeld &) = delete;
    CleanUpSignalsHeld &operator=(const CleanUpSignalsHeld &) = delete;

private:
    sigset_t previous_;
};

} // namespace

namespace qv {

// The temporary's stream writes through these, so that the reason of a
// write the system refuses is kept when it happens: a stream's error flag
// keeps no reason, and the buffered bytes that would tell it again are gone.
struct TemporaryStream {
    static ssize_t write(void *cookie, const char *data, size_t size)
    {
        auto *file = static_cast<AtomicFile *>(cookie);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(file->fd_, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                file->fail(n < 0 ? errno : EIO);
                break;
            }
            done += static_cast<size_t>(n);
        }
        return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    static int seek(void *cookie, off64_t *offset, int whence)
    {
        const off64_t at = lseek64(static_cast<AtomicFile *>(cookie)->fd_, *offset, whence);
        if (at < 0) return -1;
        *offset = at;
        return 0;
    }
    static int close(void *cookie)
    {
        auto *file = static_cast<AtomicFile *>(cookie);
        const int closed = ::close(file->fd_);
        if (closed != 0) file->fail(errno);
        file->fd_ = -1;
        return closed;
    }
};

int linkedFile(const char *path, std::string &file)
{
    // As many links as the system follows in one path.
    constexpr int mostLinks = 40;
    file = path;
    for (int step = 0; step <= mostLinks; step++) {
        struct stat info {};
        if (lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = readlink(file.c_str(), target.data(), target.size());
        // No longer a link since the lstat: the file is this path.
        if (length < 0) return 0;
        // Longer than it said (replaced meanwhile): read it again.
        if (static_cast<size_t>(length) >= target.size()) continue;
        target.resize(static_cast<size_t>(length));
        // Taken as the system takes it: a relative target from the link's
        // own folder, without folding "..", which follows the folder's own
        // links.
        file = target.starts_with('/') ? target : folderOf(file) + "/" + target;
    }
    file = path;
    return ELOOP;
}

int whyUnwritable(const char *path)
{
    if (path == nullptr || path[0] == '\0') return EINVAL;
    std::string target;
    if (const int loop = linkedFile(path, target)) return loop;
    struct stat info {};
    if (stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return EISDIR;
        if (access(target.c_str(), W_OK) != 0) return errno;
        if (!S_ISREG(info.st_mode)) return 0;
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    } else if (errno != ENOENT) {
        return errno;
    }
    return access(folderOf(target).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

void AtomicFile::forgetTemporary()
{
    temporaries::release(slot_);
    slot_ = -1;
    temporary_.clear();
}

void AtomicFile::fail(int code)
{
    if (error_ == 0) error_ = code != 0 ? code : EIO;
}

bool AtomicFile::open(const char *path, FILE *standardStream)
{
    discard();
    error_ = 0;
    if (path == nullptr || path[0] == '\0') {
        fail(EINVAL);
        return false;
    }
    if (standardStream != nullptr && namesStandardStream(path)) {
        stream_ = standardStream;
        direct_ = standard_ = true;
        return true;
    }
    if (const int why = whyUnwritable(path)) {
        fail(why);
        return false;
    }
    (void)linkedFile(path, target_);
    struct stat info {};
    const bool exists = stat(target_.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        stream_ = std::fopen(target_.c_str(), "wb");
        if (stream_ == nullptr) fail(errno);
        direct_ = stream_ != nullptr;
        return direct_;
    }
    int fd = -1;
    int code = 0;
    {
        CleanUpSignalsHeld held;
        for (int attempt = 0; attempt < 100 && fd < 0 && (code == 0 || code == EEXIST); attempt++) {
            temporary_ = temporaryName(target_);
            slot_ = temporaries::claim(temporary_.c_str());
            fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            code = fd < 0 ? errno : 0;
            if (fd < 0) forgetTemporary();
        }
        // A signal that ended the process meanwhile leaves this file to us.
        if (fd >= 0 && !temporaries::markLive(slot_)) unlink(temporary_.c_str());
    }
    if (fd < 0) {
        fail(code);
        return false;
    }
    // The new file keeps the old one's permissions (best effort: a file of
    // another owner keeps only what the umask allows).
    if (exists) (void)fchmod(fd, info.st_mode & 07777);
    fd_ = fd;
    stream_ = fopencookie(this, "wb", {nullptr, TemporaryStream::write, TemporaryStream::seek, TemporaryStream::close});
    if (stream_ == nullptr) {
        fail(errno);
        ::close(fd);
        fd_ = -1;
        unlink(temporary_.c_str());
        forgetTemporary();
        return false;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (stream_ == nullptr) {
        fail(EBADF);
        return false;
    }
    FILE *stream = stream_;
    stream_ = nullptr;
    if (std::fflush(stream) != 0) fail(errno);
    if (std::ferror(stream) != 0) fail(EIO);
    if (standard_) {
        standard_ = direct_ = false;
        return error_ == 0;
    }
    // A delayed write failure (a full disk under delayed allocation) shows
    // only at the sync.
    if (!direct_ && error_ == 0 && fsync(fd_) != 0) fail(errno);
    if (std::fclose(stream) != 0) fail(errno);
    if (!direct_ && error_ == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    if (!direct_ && error_ != 0) unlink(temporary_.c_str());
    direct_ = false;
    forgetTemporary();
    return error_ == 0;
}

void AtomicFile::discard()
{
    if (stream_ == nullptr) return;
    if (!standard_) std::fclose(stream_);
    if (!direct_) unlink(temporary_.c_str());
    stream_ = nullptr;
    direct_ = standard_ = false;
    forgetTemporary();
}

} // namespace qv
