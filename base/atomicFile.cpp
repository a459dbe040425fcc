#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "base/atomicTarget.h"
#include "base/qvAtomicFile.h"
#include "base/temporaryRegistry.h"

namespace {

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

// Keeps a write into a pipe or socket whose reader has gone from ending the
// process, which a library must never do: SIGPIPE is held on this thread
// while the object lives, and the one a write raised is taken back, so the
// write only fails with EPIPE. Signals are held and taken per thread, and
// the write's own signal is the thread's, taken before one sent to the
// process; a SIGPIPE already pending when the hold began belongs to someone
// else and is left for them (the write's merges into it).
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
        sigset_t pending;
        pendingBefore_ = sigpending(&pending) != 0 || sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    PipeSignalHeld(const PipeSignalHeld &) = delete;
    PipeSignalHeld &operator=(const PipeSignalHeld &) = delete;

    // After a write that failed with code.
    void failed(int code)
    {
        if (code != EPIPE || pendingBefore_) return;
        const timespec noWait{};
        while (sigtimedwait(&pipe_, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool pendingBefore_ = false;
};

} // namespace

namespace qv {

bool namesStandardStream(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p != '\0'; p++) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    return std::strcmp(base, "-") == 0 || std::strcmp(base, "stdout") == 0;
}

// The file's stream writes through these, so that the reason of a write
// the system refuses is kept when it happens: a stream's error flag keeps
// no reason, and the buffered bytes that would tell it again are gone.
// A descriptor (the temporary, or the target written directly) is written
// by the system's calls; the caller's standard stream, taken as it is, by
// its own. A write answers the bytes it took, 0 when it took none: the C
// library reads a negative answer as a count, and would go past the data.
struct StreamCalls {
    static AtomicFile &of(void *cookie) { return *static_cast<AtomicFile *>(cookie); }

    static ssize_t write(void *cookie, const char *data, size_t size)
    {
        AtomicFile &file = of(cookie);
        // Only what is written in place can be a pipe.
        std::optional<PipeSignalHeld> held;
        if (file.direct_) held.emplace();
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(file.fd_, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int code = n < 0 ? errno : EIO;
                if (held) held->failed(code);
                file.fail(code);
                break;
            }
            done += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(done);
    }
    // Where every write lands at the end, a place to go back to means
    // nothing: a header written back would follow the data.
    static int seek(void *cookie, off64_t *offset, int whence)
    {
        const int fd = of(cookie).fd_;
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_APPEND) != 0) {
            errno = ESPIPE;
            return -1;
        }
        const off64_t at = lseek64(fd, *offset, whence);
        if (at < 0) return -1;
        *offset = at;
        return 0;
    }
    static int close(void *cookie)
    {
        AtomicFile &file = of(cookie);
        const int closed = ::close(file.fd_);
        if (closed != 0) file.fail(errno);
        file.fd_ = -1;
        return closed;
    }

    static ssize_t writeStandard(void *cookie, const char *data, size_t size)
    {
        AtomicFile &file = of(cookie);
        PipeSignalHeld held;
        errno = 0;
        const size_t done = std::fwrite(data, 1, size, file.standard_);
        if (done < size) {
            held.failed(errno);
            file.fail(errno);
        }
        return static_cast<ssize_t>(done);
    }
    // The standard stream stays open; what it holds is pushed out, so that
    // its failure is this file's.
    static int closeStandard(void *cookie)
    {
        AtomicFile &file = of(cookie);
        PipeSignalHeld held;
        errno = 0;
        if (std::fflush(file.standard_) != 0) {
            held.failed(errno);
            file.fail(errno);
        }
        if (std::ferror(file.standard_) != 0) file.fail(EIO);
        return file.error_ == 0 ? 0 : -1;
    }
};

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

int AtomicFile::makeTemporary(int permissions)
{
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
        return -1;
    }
    // The new file keeps the old one's permissions (best effort: a file of
    // another owner keeps only what the umask allows).
    if (permissions >= 0) (void)fchmod(fd, static_cast<mode_t>(permissions));
    return fd;
}

bool AtomicFile::open(const char *path, FILE *standardStream)
{
    discard();
    error_ = 0;
    const AtomicTarget target = atomicTargetOf(path, standardStream);
    if (target.error != 0) {
        fail(target.error);
        return false;
    }
    cookie_io_functions_t calls{nullptr, StreamCalls::writeStandard, nullptr, StreamCalls::closeStandard};
    if (target.standard) {
        standard_ = standardStream;
    } else {
        target_ = target.file;
        if (!target.direct) {
            fd_ = makeTemporary(target.permissions);
        } else if (target.descriptor >= 0) {
            fd_ = fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
        } else {
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        }
        if (fd_ < 0) {
            fail(errno);
            forgetTemporary();
            return false;
        }
        calls = {nullptr, StreamCalls::write, StreamCalls::seek, StreamCalls::close};
    }
    direct_ = target.direct;
    stream_ = fopencookie(this, "wb", calls);
    if (stream_ == nullptr) {
        fail(errno);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!direct_) unlink(temporary_.c_str());
        forgetTemporary();
        direct_ = false;
        standard_ = nullptr;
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
    // A delayed write failure (a full disk under delayed allocation) shows
    // only at the sync.
    if (!direct_ && error_ == 0 && fsync(fd_) != 0) fail(errno);
    if (std::fclose(stream) != 0) fail(errno);
    if (!direct_ && error_ == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    if (!direct_ && error_ != 0) unlink(temporary_.c_str());
    direct_ = false;
    standard_ = nullptr;
    forgetTemporary();
    return error_ == 0;
}

void AtomicFile::discard()
{
    if (stream_ == nullptr) return;
    std::fclose(stream_);
    if (!direct_) unlink(temporary_.c_str());
    stream_ = nullptr;
    direct_ = false;
    standard_ = nullptr;
    forgetTemporary();
}

} // namespace qv
