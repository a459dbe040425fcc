// Output files that appear whole or not at all: the committed file replaces
// the old one with its permissions, a failed or abandoned one leaves the old
// file and no temporary, and devices, FIFOs, the caller's descriptors and
// standard streams are written directly.
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvAtomicFile.h"
#include "tests/support/base_test_util.h"

namespace {

namespace fs = std::filesystem;

std::string text(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int entries(const ScratchDir &dir)
{
    int n = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir.path())) n++;
    return n;
}

bool write(qv::AtomicFile &file, const std::string &content)
{
    return std::fwrite(content.data(), 1, content.size(), file.stream()) == content.size();
}

// Bytes that end where an unreadable page begins: a stream that reads
// beyond the data it was given meets that page and the process ends.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t pages) : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))), pages_(pages)
    {
        void *mapped = mmap(nullptr, (pages_ + 1) * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return;
        base_ = static_cast<char *>(mapped);
        std::memset(base_, 'x', pages_ * page_);
        if (mprotect(base_ + pages_ * page_, page_, PROT_NONE) != 0) {
            munmap(base_, (pages_ + 1) * page_);
            base_ = nullptr;
        }
    }
    ~GuardedBytes()
    {
        if (base_ != nullptr) munmap(base_, (pages_ + 1) * page_);
    }
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;
    bool ready() const { return base_ != nullptr; }
    // True when the stream took them all.
    bool writeTo(qv::AtomicFile &file) const
    {
        return std::fwrite(base_, 1, pages_ * page_, file.stream()) == pages_ * page_;
    }

private:
    size_t page_;
    size_t pages_;
    char *base_ = nullptr;
};

TEST(AtomicFile, CommitReplacesTheTargetAndKeepsItsPermissions)
{
    ScratchDir dir;
    const std::string target = dir / "out.txt";
    std::ofstream(target) << "old";
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    qv::AtomicFile file;
    ASSERT_TRUE(file.open(target.c_str(), stdout));
    EXPECT_FALSE(file.direct());
    ASSERT_TRUE(write(file, "new content"));
    // Until the commit, the old file is all there is under the name.
    EXPECT_EQ(text(target), "old");
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(text(target), "new content");
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir), 1);
}

TEST(AtomicFile, AbandonedFileLeavesTheTargetAndNoTemporary)
{
    ScratchDir dir;
    const std::string target = dir / "out.txt";
    std::ofstream(target) << "old";
    {
        qv::AtomicFile file;
        ASSERT_TRUE(file.open(target.c_str(), nullptr));
        ASSERT_TRUE(write(file, "half"));
    }
    EXPECT_EQ(text(target), "old");
    EXPECT_EQ(entries(dir), 1);
    qv::AtomicFile file;
    ASSERT_TRUE(file.open((dir / "new.txt").c_str(), nullptr));
    file.discard();
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(entries(dir), 1);
}

// Writing beyond a file-size limit fails (the signal ignored): the commit
// fails, the target is as it was and nothing else is left. The system's
// reason is kept whether the writer still commits or gives the file up, and
// whether the system took a part of the data or none of it.
TEST(AtomicFile, FailedWriteIsNeverCommitted)
{
    ScratchDir dir;
    const std::string target = dir / "out.bin";
    std::ofstream(target) << "old";
    // Whole blocks, which the stream hands on without copying them first.
    const GuardedBytes data(16);
    ASSERT_TRUE(data.ready());
    for (const rlim_t bytes : {rlim_t{4096}, rlim_t{0}}) {
        for (const bool commits : {true, false}) {
            SCOPED_TRACE(std::to_string(bytes) + (commits ? " bytes, commit" : " bytes, discard"));
            const pid_t pid = fork();
            if (pid == 0) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{bytes, bytes};
                setrlimit(RLIMIT_FSIZE, &limit);
                qv::AtomicFile file;
                if (!file.open(target.c_str(), nullptr)) _exit(2);
                (void)data.writeTo(file);
                if (commits && file.commit()) _exit(3);
                if (!commits) file.discard();
                _exit(file.error() == EFBIG ? 0 : 4);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(text(target), "old");
            EXPECT_EQ(entries(dir), 1);
        }
    }
}

// A link, or a chain of them, is written where it leads, whether a file is
// there yet or not; each relative target is taken from its own link's
// folder, and the links stay.
TEST(AtomicFile, LinksAreFollowedToTheirEndAndKept)
{
    ScratchDir dir;
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "real.txt") << "old";
    const struct {
        std::vector<std::pair<std::string, std::string>> links; // name, target
        std::string written;
    } cases[] = {
        {{{"link.txt", dir / "real.txt"}}, "real.txt"},
        {{{"link.txt", "new.txt"}}, "new.txt"},
        {{{"link.txt", "sub/hop"}, {"sub/hop", "../sub/end.txt"}}, "sub/end.txt"},
        {{{"link.txt", "sub/hop"}, {"sub/hop", "end.txt"}}, "sub/end.txt"},
        {{{"link.txt", dir / "sub/hop"}, {"sub/hop", dir / "new.txt"}}, "new.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        for (const auto &[name, target] : c.links) fs::create_symlink(target, dir / name);
        std::string file;
        EXPECT_EQ(qv::linkedFile((dir / "link.txt").c_str(), file), 0);
        EXPECT_TRUE(fs::equivalent(fs::path(file).parent_path(), fs::path(dir / c.written).parent_path()));
        EXPECT_EQ(fs::path(file).filename(), fs::path(c.written).filename());
        qv::AtomicFile atomic;
        ASSERT_TRUE(atomic.open((dir / "link.txt").c_str(), nullptr));
        ASSERT_TRUE(write(atomic, "new"));
        ASSERT_TRUE(atomic.commit());
        EXPECT_EQ(text(dir / c.written), "new");
        for (const auto &[name, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
            fs::remove(dir / name);
        }
        fs::remove(dir / c.written);
    }
    // A chain that goes round has no end.
    fs::create_symlink("round2", dir / "round1");
    fs::create_symlink("round1", dir / "round2");
    std::string file;
    EXPECT_EQ(qv::linkedFile((dir / "round1").c_str(), file), ELOOP);
    EXPECT_EQ(qv::whyUnwritable((dir / "round1").c_str(), nullptr), ELOOP);
    EXPECT_EQ(qv::linkedFile((dir / "plain.txt").c_str(), file), 0);
    EXPECT_EQ(file, dir / "plain.txt");
}

TEST(AtomicFile, DevicesFifosAndStandardStreamsAreWrittenDirectly)
{
    ScratchDir dir;
    qv::AtomicFile null;
    ASSERT_TRUE(null.open("/dev/null", nullptr));
    EXPECT_TRUE(null.direct());
    ASSERT_TRUE(write(null, "gone"));
    EXPECT_TRUE(null.commit());

    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = text(fifo); });
    qv::AtomicFile piped;
    ASSERT_TRUE(piped.open(fifo.c_str(), nullptr));
    EXPECT_TRUE(piped.direct());
    ASSERT_TRUE(write(piped, "through"));
    EXPECT_TRUE(piped.commit());
    reader.join();
    EXPECT_EQ(received, "through");

    // "-" and "stdout" (the base name) are the stream given; without one
    // they are file names.
    FILE *standard = tmpfile();
    ASSERT_NE(standard, nullptr);
    for (const std::string &name : {std::string("-"), std::string("stdout"), dir / "stdout"}) {
        qv::AtomicFile file;
        ASSERT_TRUE(file.open(name.c_str(), standard));
        EXPECT_TRUE(file.direct());
        ASSERT_TRUE(write(file, "x"));
        EXPECT_TRUE(file.commit());
    }
    // The stream stays open, and has it all.
    EXPECT_EQ(std::fputs("!", standard), 1);
    std::rewind(standard);
    char all[8] = {};
    EXPECT_EQ(std::fread(all, 1, sizeof all, standard), 4u);
    EXPECT_STREQ(all, "xxx!");
    fclose(standard);
    dir.enter();
    qv::AtomicFile named;
    ASSERT_TRUE(named.open("-", nullptr));
    ASSERT_TRUE(write(named, "dash"));
    ASSERT_TRUE(named.commit());
    EXPECT_EQ(text(dir / "-"), "dash");
}

// A path that names one of this process's descriptors ("/dev/fd/N",
// "/proc/self/fd/N", a chain of links to one) is the caller's descriptor,
// whatever it holds: it ends the chain of links and is written through, at
// the descriptor's offset and in its mode, one file after another; a file
// behind it keeps what it had. Nothing is made beside it, and the links
// stay.
TEST(AtomicFile, TheCallersDescriptorIsWrittenThroughWhateverItHolds)
{
    ScratchDir dir;
    ScratchDir files;
    // The descriptor written, and what it has received.
    struct Held {
        const char *kind;
        int written = -1;
        int peer = -1;      // the other end of a pipe or socket; -1 for a file
        std::string before = {}; // what a file held
        std::string expected = before;
        std::string received = {};
    };
    std::vector<Held> held;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    held.push_back({"pipe", ends[1], ends[0]});
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    held.push_back({"socket", ends[0], ends[1]});
    const int deleted = open((files / "deleted").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(deleted, 0);
    ASSERT_EQ(unlink((files / "deleted").c_str()), 0);
    held.push_back({"deleted file", deleted});
    // A log the caller appends to (">>"), and a file the caller has begun
    // to write (its offset after that).
    std::ofstream(files / "log.txt") << "earlier\n";
    held.push_back({"file appended to", open((files / "log.txt").c_str(), O_WRONLY | O_APPEND), -1, "earlier\n"});
    const int begun = open((files / "begun.txt").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::write(begun, "head\n", 5), 5);
    held.push_back({"file begun", begun, -1, "head\n"});

    for (Held &h : held) {
        ASSERT_GE(h.written, 0) << h.kind;
        const std::string own = "/dev/fd/" + std::to_string(h.written);
        const std::string proc = "/proc/self/fd/" + std::to_string(h.written);
        fs::create_symlink(own, dir / "link");
        fs::create_symlink("link", dir / "chain");
        fs::create_symlink(proc, dir / "procLink");
        const struct {
            std::string path;
            std::string file; // where the links end
        } names[] = {{own, own}, {proc, proc}, {dir / "link", own}, {dir / "chain", own}, {dir / "procLink", proc}};
        for (const auto &name : names) {
            SCOPED_TRACE(std::string(h.kind) + " as " + name.path);
            std::string file;
            EXPECT_EQ(qv::linkedFile(name.path.c_str(), file), 0);
            EXPECT_EQ(file, name.file);
            EXPECT_EQ(qv::whyUnwritable(name.path.c_str(), nullptr), 0);
            qv::AtomicFile atomic;
            ASSERT_TRUE(atomic.open(name.path.c_str(), nullptr)) << std::strerror(atomic.error());
            EXPECT_TRUE(atomic.direct());
            ASSERT_TRUE(write(atomic, "through " + name.path + "\n"));
            ASSERT_TRUE(atomic.commit()) << std::strerror(atomic.error());
            h.expected += "through " + name.path + "\n";
            char buffer[256];
            const ssize_t n = h.peer >= 0 ? read(h.peer, buffer, sizeof buffer) : 0;
            if (n > 0) h.received.append(buffer, size_t(n));
        }
        if (h.peer < 0) h.received = text(proc);
        EXPECT_EQ(h.received, h.expected) << h.kind;
        for (const char *link : {"link", "chain", "procLink"}) {
            EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
            fs::remove(dir / link);
        }
    }
    // Nothing was made beside the links or behind them.
    EXPECT_EQ(entries(dir), 0);
    EXPECT_EQ(entries(files), 2);
    for (const Held &h : held) {
        close(h.written);
        if (h.peer >= 0) close(h.peer);
    }
}

// Through a descriptor that appends, every write lands at the end: a writer
// that goes back to mend a header is told it cannot, as on a pipe, rather
// than have the header follow the data. One that does not append goes back
// within its file.
TEST(AtomicFile, ADescriptorThatAppendsRefusesToGoBack)
{
    ScratchDir dir;
    for (const bool appending : {true, false}) {
        SCOPED_TRACE(appending ? "appending" : "not appending");
        const std::string log = dir / "log.txt";
        std::ofstream(log) << "earlier\n";
        const int held = open(log.c_str(), O_WRONLY | (appending ? O_APPEND : 0));
        ASSERT_GE(held, 0);
        ASSERT_EQ(lseek(held, 0, SEEK_END), 8);
        qv::AtomicFile file;
        ASSERT_TRUE(file.open(("/dev/fd/" + std::to_string(held)).c_str(), nullptr));
        ASSERT_TRUE(write(file, "head"));
        const off_t start = 8;
        EXPECT_EQ(fseeko(file.stream(), start, SEEK_SET) == 0, !appending);
        ASSERT_TRUE(write(file, appending ? "tail" : "HEAD"));
        EXPECT_TRUE(file.commit()) << std::strerror(file.error());
        EXPECT_EQ(text(log), appending ? "earlier\nheadtail" : "earlier\nHEAD");
        close(held);
    }
}

// "/dev/stdout", or any name of the standard stream's descriptor, is that
// stream when it is the one given, as "-" is: what the stream holds yet
// goes first, what the program writes to it after follows, and the file
// the shell appends the standard output to keeps what it had.
TEST(AtomicFile, TheStandardStreamsDescriptorIsThatStream)
{
    ScratchDir dir;
    const std::string log = dir / "log.txt";
    fs::create_symlink("/dev/stdout", dir / "link");
    for (const std::string &name : {std::string("-"), std::string("/dev/stdout"), std::string("/dev/fd/1"),
                                    std::string("/proc/self/fd/1"), dir / "link"}) {
        SCOPED_TRACE(name);
        std::ofstream(log) << "earlier\n";
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int appending = open(log.c_str(), O_WRONLY | O_APPEND);
            if (appending < 0 || dup2(appending, 1) != 1) _exit(2);
            close(appending);
            std::fputs("text ", stdout);
            qv::AtomicFile file;
            if (!file.open(name.c_str(), stdout)) _exit(3);
            std::fputs("data", file.stream());
            if (!file.commit()) _exit(4);
            std::fputs(" after", stdout);
            _exit(std::fflush(stdout) == 0 ? 0 : 5);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(text(log), "earlier\ntext data after");
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(entries(dir), 2);
}

// A descriptor that takes no writes is refused before anything is made,
// with the reason a write would get: closed, open for reading only, or for
// no access at all; so is "-" when the standard stream stands on such a
// descriptor. A stream without a descriptor is judged by its writes alone.
TEST(AtomicFile, ADescriptorThatTakesNoWritesIsRefused)
{
    ScratchDir dir;
    const std::string kept = dir / "kept.txt";
    std::ofstream(kept) << "kept";
    const int readOnly = open(kept.c_str(), O_RDONLY);
    const int pathOnly = open(kept.c_str(), O_PATH);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_GE(readOnly, 0);
    ASSERT_GE(pathOnly, 0);
    const int closed = dup(readOnly);
    ASSERT_EQ(close(closed), 0);
    fs::create_symlink("/dev/fd/" + std::to_string(readOnly), dir / "link");
    FILE *reading = fdopen(ends[0], "r");
    ASSERT_NE(reading, nullptr);
    const struct {
        std::string path;
        FILE *standard;
    } cases[] = {
        {"/dev/fd/" + std::to_string(closed), nullptr},
        {"/proc/self/fd/" + std::to_string(closed), nullptr},
        {"/dev/fd/" + std::to_string(readOnly), nullptr},
        {dir / "link", nullptr},
        {"/dev/fd/" + std::to_string(pathOnly), nullptr},
        {"/proc/self/fd/" + std::to_string(ends[0]), nullptr},
        {"-", reading},
        {"/dev/fd/" + std::to_string(ends[0]), reading},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(qv::whyUnwritable(c.path.c_str(), c.standard), EBADF);
        qv::AtomicFile file;
        EXPECT_FALSE(file.open(c.path.c_str(), c.standard));
        EXPECT_EQ(file.error(), EBADF);
    }
    EXPECT_EQ(text(kept), "kept");
    EXPECT_EQ(entries(dir), 2);

    char *memory = nullptr;
    size_t size = 0;
    FILE *inMemory = open_memstream(&memory, &size);
    ASSERT_NE(inMemory, nullptr);
    EXPECT_EQ(qv::whyUnwritable("-", inMemory), 0);
    qv::AtomicFile file;
    ASSERT_TRUE(file.open("-", inMemory));
    ASSERT_TRUE(write(file, "kept in memory"));
    EXPECT_TRUE(file.commit());
    std::fclose(inMemory);
    EXPECT_EQ(std::string(memory, size), "kept in memory");
    std::free(memory);
    std::fclose(reading);
    close(ends[1]);
    close(readOnly);
    close(pathOnly);
}

// A pipe or socket whose reader has gone refuses the write with EPIPE, on
// the road of a descriptor as on that of the standard stream, and the
// writer lives on, SIGPIPE at its default: the signal the write raised is
// taken back. The caller's mask is as it was, and a SIGPIPE it held
// pending before is still its own.
TEST(AtomicFile, AReaderThatHasGoneFailsTheWriteAndEndsNothing)
{
    enum class Mask { open, held, heldAndPending };
    for (const char *road : {"pipe", "socket", "standard stream"}) {
        for (const Mask mask : {Mask::open, Mask::held, Mask::heldAndPending}) {
            SCOPED_TRACE(std::string(road) + ", mask " + std::to_string(int(mask)));
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                signal(SIGPIPE, SIG_DFL);
                int ends[2];
                const bool socket = std::strcmp(road, "socket") == 0;
                if ((socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : pipe(ends)) != 0) _exit(2);
                const int writing = socket ? ends[0] : ends[1];
                close(socket ? ends[1] : ends[0]);
                sigset_t pipeSignal;
                sigemptyset(&pipeSignal);
                sigaddset(&pipeSignal, SIGPIPE);
                if (mask != Mask::open) pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
                if (mask == Mask::heldAndPending) raise(SIGPIPE);
                FILE *standard = std::strcmp(road, "standard stream") == 0 ? fdopen(writing, "w") : nullptr;
                const std::string name = standard != nullptr ? "-" : "/dev/fd/" + std::to_string(writing);
                qv::AtomicFile file;
                if (!file.open(name.c_str(), standard)) _exit(3);
                (void)write(file, "lost");
                if (file.commit() || file.error() != EPIPE) _exit(4);
                sigset_t now;
                sigset_t pending;
                if (pthread_sigmask(SIG_BLOCK, nullptr, &now) != 0 || sigpending(&pending) != 0) _exit(5);
                if ((sigismember(&now, SIGPIPE) == 1) != (mask != Mask::open)) _exit(6);
                if ((sigismember(&pending, SIGPIPE) == 1) != (mask == Mask::heldAndPending)) _exit(7);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
}

// A socket opens by no name: one in the file system, which no descriptor
// of this process holds, is refused before anything is made.
TEST(AtomicFile, ASocketNoDescriptorHoldsIsRefused)
{
    ScratchDir dir;
    const std::string path = dir / "socket";
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    fs::create_symlink("socket", dir / "link");
    for (const std::string &name : {path, dir / "link"}) {
        EXPECT_EQ(qv::whyUnwritable(name.c_str(), nullptr), ENXIO) << name;
        qv::AtomicFile file;
        EXPECT_FALSE(file.open(name.c_str(), nullptr)) << name;
        EXPECT_EQ(file.error(), ENXIO) << name;
    }
    EXPECT_EQ(entries(dir), 2);
    close(listening);
}

// A write the device refuses keeps its reason at once, on the road of a
// device by its name as on that of a standard stream: the writer that then
// gives the file up can still say why.
TEST(AtomicFile, AFullDeviceKeepsItsReasonOnEveryRoad)
{
    FILE *standard = std::fopen("/dev/full", "w");
    ASSERT_NE(standard, nullptr);
    // More than any stream buffers: the device refuses it before the end.
    const GuardedBytes lots(64);
    ASSERT_TRUE(lots.ready());
    for (const bool commits : {true, false}) {
        for (const char *name : {"/dev/full", "-"}) {
            SCOPED_TRACE(std::string(name) + (commits ? ", committed" : ", given up"));
            qv::AtomicFile file;
            ASSERT_TRUE(file.open(name, standard));
            EXPECT_FALSE(lots.writeTo(file));
            EXPECT_EQ(file.error(), ENOSPC);
            if (commits) {
                EXPECT_FALSE(file.commit());
            } else {
                file.discard();
            }
            EXPECT_EQ(file.error(), ENOSPC);
        }
    }
    std::fclose(standard);
}

// A write-protected file is refused as the shell refuses it, for any user
// (the tests may run as one whom permissions do not bind), also behind a
// link; whyUnwritable gives the same answer before anything is opened.
TEST(AtomicFile, RefusesWhatCannotBeWritten)
{
    ScratchDir dir;
    std::ofstream(dir / "protected.txt") << "kept";
    ASSERT_EQ(chmod((dir / "protected.txt").c_str(), 0444), 0);
    fs::create_symlink("protected.txt", dir / "link.txt");
    const struct {
        std::string path;
        int error;
    } cases[] = {{"", EINVAL},
                 {dir.path(), EISDIR},
                 {dir / "no/such/folder/out", ENOENT},
                 {dir / "protected.txt/out", ENOTDIR},
                 {dir / "protected.txt", EACCES},
                 {dir / "link.txt", EACCES}};
    for (const auto &c : cases) {
        EXPECT_EQ(qv::whyUnwritable(c.path.c_str(), nullptr), c.error) << c.path;
        qv::AtomicFile file;
        EXPECT_FALSE(file.open(c.path.c_str(), nullptr)) << c.path;
        EXPECT_EQ(file.error(), c.error) << c.path;
        EXPECT_EQ(file.stream(), nullptr);
    }
    EXPECT_EQ(entries(dir), 2);
    EXPECT_EQ(text(dir / "protected.txt"), "kept");
    EXPECT_EQ(qv::whyUnwritable((dir / "new.txt").c_str(), nullptr), 0);
    EXPECT_EQ(qv::whyUnwritable("/dev/null", nullptr), 0);
}

} // namespace
