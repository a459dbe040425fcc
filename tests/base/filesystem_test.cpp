/*
 * Checks the file and directory calls against real files in scratch directories, along with the
 * special names for standard streams and the handing of a URL to the desktop's handler. Most tests
 * make a small tree, call the library, then look at the result through the library or
 * std::filesystem. The standard streams and the print function are settings of the whole process,
 * so a test that changes them restores them before it ends.
 */
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "tests/support/base_test_util.h"

namespace fs = std::filesystem;

TEST(FileSystem, FileInfo)
{
    ScratchDir scratch;
    std::ofstream(scratch / "five") << "12345";
    // Both start at values no successful call gives here, so an output left unwritten would show.
    int isDir = -1;
    int64_t size = -1;
    EXPECT_TRUE(qvGetFileInfo((scratch / "five").c_str(), &isDir, &size));
    EXPECT_EQ(isDir, 0);
    EXPECT_EQ(size, 5);
    // The size pointer may be null when only the kind of entry is wanted.
    EXPECT_TRUE(qvGetFileInfo(scratch.path().c_str(), &isDir, nullptr));
    EXPECT_EQ(isDir, 1);
    EXPECT_FALSE(qvGetFileInfo((scratch / "missing").c_str(), &isDir, &size));
    EXPECT_FALSE(qvGetFileInfo("", nullptr, nullptr));
    EXPECT_FALSE(qvGetFileInfo(nullptr, nullptr, nullptr));

    EXPECT_TRUE(qvIsExist((scratch / "five").c_str()));
    EXPECT_TRUE(qvExistPath(scratch.path().c_str()));
    EXPECT_TRUE(qvIsFile((scratch / "five").c_str()));
    EXPECT_FALSE(qvIsDir((scratch / "five").c_str()));
    EXPECT_TRUE(qvIsDir(scratch.path().c_str()));
    EXPECT_FALSE(qvIsFile(scratch.path().c_str()));
}

TEST(FileSystem, CreateDirsMakesParentsFirst)
{
    ScratchDir scratch;
    // The relative names below resolve inside the scratch directory from here on.
    scratch.enter();
    EXPECT_TRUE(qvCreateDirs("a/b/c/"));
    EXPECT_TRUE(qvIsDir("a/b/c"));
    EXPECT_TRUE(qvCreateDirs("a/b/c"));
    EXPECT_TRUE(qvCreateDirs((scratch / "x/y").c_str()));
    EXPECT_TRUE(qvIsDir("x/y"));

    // A file in the middle stops the walk there: the parents before it are
    // made, nothing after it.
    fs::create_directories("q");
    std::ofstream("q/p") << "";
    // The walk makes n and n/m, climbs back by the two \"..\" steps, enters q and stops at p,
    // which is a file.
    EXPECT_FALSE(qvCreateDirs("n/m/../../q/p/r/s"));
    EXPECT_TRUE(qvIsDir("n/m"));
    EXPECT_FALSE(qvIsExist("q/p/r"));

    EXPECT_TRUE(qvCreateDirs("/"));
    // A bare name without a separator is refused, although a last part without a trailing
    // separator is made when parents precede it, as with x/y.
    EXPECT_FALSE(qvCreateDirs("z"));
    EXPECT_FALSE(qvCreateDirs(""));
    EXPECT_FALSE(qvCreateDirs(nullptr));
}

TEST(FileSystem, CreateDirsNestsAtEitherSeparator)
{
    for (const char *tail : {"/p/q/r", "\\p\\q\\r", "/p\\q/r\\"}) {
        SCOPED_TRACE(tail);
        ScratchDir scratch;
        EXPECT_TRUE(qvCreateDirs((scratch.path() + tail).c_str()));
        EXPECT_TRUE(fs::is_directory(scratch / "p/q/r"));
        // Nothing beside the nested folders: no name holding a backslash.
        int entries = 0;
        for (const auto &entry : fs::recursive_directory_iterator(scratch.path())) {
            EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
            ++entries;
        }
        // Exactly p, q and r: a separator taken as part of a name would change the count.
        EXPECT_EQ(entries, 3);
    }
}

TEST(FileSystem, CreateRemoveRename)
{
    ScratchDir scratch;
    scratch.enter();
    EXPECT_TRUE(qvCreateDir("d"));
    // A directory that already exists counts as success, but a missing parent, as in the next
    // call, is not made.
    EXPECT_TRUE(qvCreateDir("d"));
    EXPECT_FALSE(qvCreateDir("missing/d"));
    EXPECT_FALSE(qvCreateDir(""));
    std::ofstream("d/f") << "x";
    // A directory that still holds a file is not removed; the same call succeeds below once the
    // file has been moved out.
    EXPECT_FALSE(qvRemoveDir("d"));
    EXPECT_TRUE(qvRenameFile("d/f", "g"));
    EXPECT_TRUE(qvIsFile("g"));
    EXPECT_TRUE(qvRemoveDir("d"));
    EXPECT_TRUE(qvRemoveFile("g"));
    EXPECT_FALSE(qvRemoveFile("g"));
    EXPECT_FALSE(qvRenameFile("g", "h"));
    EXPECT_FALSE(qvRenameFile("", "h"));
    EXPECT_FALSE(qvRemoveDir(nullptr));
}

TEST(FileSystem, StandardStreamNames)
{
    // For \"-\" the mode picks the stream: reading gives stdin, writing gives stdout.
    EXPECT_EQ(qvOpenFile("-", "r"), qvGetStdin());
    EXPECT_EQ(qvOpenFile("-", "wb"), qvGetStdout());
    // For a path ending in stdin or stdout the last part decides, after either separator, and the
    // mode is ignored.
    EXPECT_EQ(qvOpenFile("out\\stdout", "r"), qvGetStdout());
    EXPECT_EQ(qvOpenFile("dir/stdin", "w"), qvGetStdin());
    EXPECT_EQ(qvOpenFile(nullptr, "r"), nullptr);
    EXPECT_EQ(qvOpenFile("-", ""), nullptr);
    // Closing a standard stream reports success but leaves it open, which the fileno check below
    // relies on.
    EXPECT_EQ(qvCloseFile(qvGetStdin()), 0);
    EXPECT_EQ(qvCloseFile(qvGetStdout()), 0);
    EXPECT_NE(fileno(qvGetStdout()), -1);
}

TEST(FileSystem, StandardStreamNamesGiveOnlyInstalledStreams)
{
    // Unset: the names give null, not the process's streams.
    qvSetStdFiles(nullptr, nullptr, nullptr);
    for (const auto &[path, mode] : {std::pair{"-", "r"}, {"-", "w"}, {"stdin", "r"}, {"dir/stdout", "w"}}) {
        EXPECT_EQ(qvOpenFile(path, mode), nullptr) << path << " " << mode;
    }
    FILE *in = tmpfile();
    FILE *out = tmpfile();
    qvSetStdFiles(in, out, stderr);
    EXPECT_EQ(qvOpenFile("-", "r"), in);
    EXPECT_EQ(qvOpenFile("-", "w"), out);
    EXPECT_EQ(qvOpenFile("dir/stdout", "r"), out);
    // The process's streams go back in before the temporary ones are closed, so the library is not
    // left holding closed files.
    qvSetStdFiles(stdin, stdout, stderr);
    fclose(in);
    fclose(out);
}

TEST(FileSystem, OpenWriteReadBack)
{
    ScratchDir scratch;
    const std::string path = scratch / "text";
    FILE *out = qvOpenFile(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    fputs("line\n", out);
    EXPECT_EQ(qvCloseFile(out), 0);
    FILE *in = qvOpenFile(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char line[16];
    ASSERT_NE(fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "line\n");
    EXPECT_EQ(qvCloseFile(in), 0);

    // Static because the print function is a plain function pointer: its lambda can capture
    // nothing and reaches only static storage.
    static std::string warning;
    warning.clear();
    qvSetPrintFunc([](const char *text) { warning += text; });
    EXPECT_EQ(qvOpenFile((scratch / "missing").c_str(), "r"), nullptr);
    qvSetPrintFunc(nullptr);
    EXPECT_EQ(warning, "Can't open file: " + (scratch / "missing") + " (error code = 2)\n");
}

// A stand-in for the desktop's handler records its arguments, so the test
// sees exactly what would be opened, and that no shell read the text.
TEST(FileSystem, ExecBrowserHandsTheTargetOverAsOneArgument)
{
    ScratchDir scratch;
    const std::string log = scratch / "log";
    {
        // The inner scope closes the script before it is run; Linux refuses to execute a file that
        // is still open for writing.
        std::ofstream script(scratch / "xdg-open");
        // The script logs its argument count and first argument to a .part file, then renames it,
        // so the waiting loop below cannot read a half-written log.
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > \"" << log << ".part\"\nmv \"" << log
               << ".part\" \"" << log << "\"\n";
    }
    fs::permissions(scratch / "xdg-open", fs::perms::owner_all);
    const char *systemPath = getenv("PATH");
    ScopedEnv path("PATH", scratch.path() + ":" + (systemPath != nullptr ? systemPath : "/usr/bin:/bin"));
    // A shell would split this at the space and the semicolon and run touch. Passed on whole, it
    // arrives as one argument with the page name appended.
    const std::string url = "http://example.invalid/a b;touch " + (scratch / "pwned") + "/";
    ASSERT_TRUE(qvExecBrowser(url.c_str(), "page.html"));
    // The handler runs on its own; its log appears whole, by a rename. One
    // that never runs is stopped by the test runner's limit.
    while (!fs::exists(log)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1|http://example.invalid/a b;touch " + (scratch / "pwned") + "/page.html\n");
    EXPECT_FALSE(fs::exists(scratch / "pwned"));

    EXPECT_FALSE(qvExecBrowser("", nullptr));
    EXPECT_FALSE(qvExecBrowser(nullptr, "page"));
}
