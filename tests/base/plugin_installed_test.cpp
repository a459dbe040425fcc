#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/pluginInstalled.h"
#include "tests/support/base_test_util.h"

using qv::plugin::installedPluginFolderOf;
using qv::plugin::unsearchedFolder;

namespace {

// The installation layout the build uses, relative to the prefix.
const std::string libDir = QV_TEST_INSTALL_LIBDIR;
const std::string binDir = QV_TEST_INSTALL_BINDIR;

// The installed library and the installed program of one prefix agree on
// the folder, wherever the prefix was moved to.
TEST(InstalledPluginFolder, IsTheLibdirFolderOfThePrefixThatHoldsTheCode)
{
    struct Case {
        std::string library;
        std::string program;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {"/usr/local/" + libDir + "/libvelmorin.so.2", "", "/usr/local/" + libDir + "/velmorin/plugins"},
        {"", "/usr/local/" + binDir + "/velmorin", "/usr/local/" + libDir + "/velmorin/plugins"},
        {"", "/stage/opt/v/" + binDir + "/GenerateVLF", "/stage/opt/v/" + libDir + "/velmorin/plugins"},
        // Code in a shared library is the library's, whichever program loads it.
        {"/opt/v/" + libDir + "/libvelmorin.so.2", "/home/u/app", "/opt/v/" + libDir + "/velmorin/plugins"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(installedPluginFolderOf(c.library, c.program), c.folder) << c.library << " | " << c.program;
    }
}

TEST(InstalledPluginFolder, IsSearchedOnlyWhenItIsADirectoryNotSearchedAlready)
{
    ScratchDir scratch;
    const std::string folder = scratch / "plugins";
    const std::string other = scratch / "other";
    std::filesystem::create_directory(other);
    EXPECT_EQ(unsearchedFolder(folder, {}), std::nullopt); // missing

    std::filesystem::create_directory(folder);
    EXPECT_EQ(unsearchedFolder(folder, {}), folder);
    EXPECT_EQ(unsearchedFolder(folder, {other, "/no/such/folder"}), folder);
    EXPECT_EQ(unsearchedFolder(folder, {other, folder + "/"}), std::nullopt);
    // The same directory under another name is searched once.
    std::filesystem::create_directory_symlink(folder, scratch / "link");
    EXPECT_EQ(unsearchedFolder(folder, {scratch / "link"}), std::nullopt);
    EXPECT_EQ(unsearchedFolder("", {}), std::nullopt);

    const std::string file = scratch / "file.so";
    std::filesystem::copy_file("/proc/self/exe", file);
    EXPECT_EQ(unsearchedFolder(file, {}), std::nullopt);
}

} // namespace
