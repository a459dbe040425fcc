// Output files that appear whole or not at all: the committed file replaces
// the old one with its permissions, a failed or abandoned one leaves the old
// file and no temporary, and devices, FIFOs and standard streams are written
// directly.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
// reason is kept whether the writer still commits or gives the file up.
TEST(AtomicFile, FailedWriteIsNeverCommitted)
{
    ScratchDir dir;
    const std::string target = dir / "out.bin";
    std::ofstream(target) << "old";
    for (const bool commits : {true, false}) {
        SCOPED_TRACE(commits ? "commit" : "discard");
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            qv::AtomicFile file;
            if (!file.open(target.c_str(), nullptr)) _exit(2);
            (void)write(file, std::string(100000, 'x'));
            if (commits && file.commit()) _exit(3);
            if (!commits) file.discard();
            _exit(file.error() == EFBIG ? 0 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(text(target), "old");
        EXPECT_EQ(entries(dir), 1);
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
    EXPECT_EQ(qv::whyUnwritable((dir / "round1").c_str()), ELOOP);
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

    // A full device fails at the commit at the latest.
    qv::AtomicFile full;
    ASSERT_TRUE(full.open("/dev/full", nullptr));
    (void)write(full, "nothing fits");
    EXPECT_FALSE(full.commit());
    EXPECT_EQ(full.error(), ENOSPC);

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
        EXPECT_EQ(file.stream(), standard);
        ASSERT_TRUE(write(file, "x"));
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(ftell(standard), 3);
    fclose(standard);
    dir.enter();
    qv::AtomicFile named;
    ASSERT_TRUE(named.open("-", nullptr));
    ASSERT_TRUE(write(named, "dash"));
    ASSERT_TRUE(named.commit());
    EXPECT_EQ(text(dir / "-"), "dash");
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
        EXPECT_EQ(qv::whyUnwritable(c.path.c_str()), c.error) << c.path;
        qv::AtomicFile file;
        EXPECT_FALSE(file.open(c.path.c_str(), nullptr)) << c.path;
        EXPECT_EQ(file.error(), c.error) << c.path;
        EXPECT_EQ(file.stream(), nullptr);
    }
    EXPECT_EQ(entries(dir), 2);
    EXPECT_EQ(text(dir / "protected.txt"), "kept");
    EXPECT_EQ(qv::whyUnwritable((dir / "new.txt").c_str()), 0);
    EXPECT_EQ(qv::whyUnwritable("/dev/null"), 0);
}

} // namespace
