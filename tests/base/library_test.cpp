/*
 * Checks loading of shared libraries, symbol lookup and directory listing, using a prebuilt test
 * plugin and a scratch directory. Failures are seen in two ways: by the null result, and by the
 * debug text captured at level 10. Directory handles start lazily, so a missing directory shows
 * itself at the first read and not at the open.
 */
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "base/qvPlugin.h"
#include "tests/support/base_test_util.h"

namespace fs = std::filesystem;

namespace {

// Reads to the end of the listing. Directory order is not fixed, so the names go into a set, each
// copied before the next read.
std::set<std::string> readAll(qvDir *dir)
{
    std::set<std::string> names;
    while (const char *name = qvReadDir(dir)) names.insert(name);
    return names;
}

} // namespace

TEST(Library, LoadLookUpAndUnload)
{
    EXPECT_EQ(qvOpenLibrary(nullptr), nullptr);
    EXPECT_EQ(qvOpenLibrary(""), nullptr);
    {
        DebugCapture debug(10);
        EXPECT_EQ(qvOpenLibrary("/nonexistent/lib.so"), nullptr);
        // Only the prefix is compared, since the rest of the message comes from the system's
        // loader. A result of 0 from rfind at position 0 means the text starts with it.
        EXPECT_EQ(DebugCapture::text().rfind("qvOpenLibrary: load library error: ", 0), 0u) << DebugCapture::text();
    }
    const std::string path = std::string(QV_TEST_PLUGIN_DIR) + "/good.so";
    void *library = qvOpenLibrary(path.c_str());
    ASSERT_NE(library, nullptr);
    // The loader gives an untyped address, so the cast must match the plugin's exported signature
    // exactly.
    auto getRec = reinterpret_cast<qvPluginRec *(*)(void)>(qvGetSymbolAddress(library, "qvGetPluginRec"));
    ASSERT_NE(getRec, nullptr);
    EXPECT_STREQ(getRec()->name, "good");
    {
        DebugCapture debug(10);
        EXPECT_EQ(qvGetSymbolAddress(library, ""), nullptr);
        EXPECT_EQ(qvGetSymbolAddress(library, nullptr), nullptr);
        EXPECT_EQ(DebugCapture::text(), ""); // refused without asking the loader
        EXPECT_EQ(qvGetSymbolAddress(library, "noSuchSymbol"), nullptr);
        EXPECT_EQ(DebugCapture::text(), "qvGetSymbolAddress: GetProcAddress of noSuchSymbol failed\n");
    }
    EXPECT_EQ(qvGetSymbolAddress(nullptr, "qvGetPluginRec"), nullptr);
    qvCloseLibrary(library);
    qvCloseLibrary(nullptr);

    // A bare name goes to the system's library directories.
    void *system = qvOpenLibrary("libc.so.6");
    EXPECT_NE(system, nullptr);
    qvCloseLibrary(system);
}

TEST(Directory, ListsEveryEntryOnce)
{
    EXPECT_EQ(qvOpenDir(nullptr), nullptr);
    EXPECT_EQ(qvCloseDir(nullptr), -1);
    EXPECT_EQ(qvReadDir(nullptr), nullptr);

    ScratchDir root;
    const std::string path = root / "later";
    // Opening succeeds although the directory does not exist yet.
    qvDir *dir = qvOpenDir(path.c_str());
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(qvReadDir(dir), nullptr); // missing: nothing to read yet
    // A failed start is tried again at the next call.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(readAll(dir), (std::set<std::string>{".", ".."}));
    EXPECT_EQ(qvReadDir(dir), nullptr); // stays at the end
    EXPECT_EQ(qvCloseDir(dir), 0);

    fs::create_directory(path + "/sub");
    fs::copy_file(std::string(QV_TEST_PLUGIN_DIR) + "/good.so", path + "/file.so");
    dir = qvOpenDir(path.c_str());
    EXPECT_EQ(readAll(dir), (std::set<std::string>{".", "..", "sub", "file.so"}));
    EXPECT_EQ(qvCloseDir(dir), 0);

    dir = qvOpenDir((root / "missing").c_str());
    EXPECT_EQ(qvReadDir(dir), nullptr);
    // Closing a handle whose listing never started still succeeds; only a null handle gives -1.
    EXPECT_EQ(qvCloseDir(dir), 0);
}
