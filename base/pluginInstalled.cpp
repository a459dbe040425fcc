#include "base/pluginInstalled.h"

#include <filesystem>
#include <system_error>

#include "platform/dynamicLibrary.h"
#include "platform/folders.h"

// Set by the build from the installation layout: the plug-in folder relative
// to the library folder and to the program folder.
#ifndef QV_PLUGIN_FOLDER_FROM_LIBRARY
#error "QV_PLUGIN_FOLDER_FROM_LIBRARY must be defined by the build"
#endif
#ifndef QV_PLUGIN_FOLDER_FROM_PROGRAM
#error "QV_PLUGIN_FOLDER_FROM_PROGRAM must be defined by the build"
#endif

namespace qv::plugin {

namespace fs = std::filesystem;

std::string installedPluginFolderOf(const std::string &libraryPath, const std::string &programPath)
{
    if (!libraryPath.empty()) {
        return (fs::path(libraryPath).parent_path() / QV_PLUGIN_FOLDER_FROM_LIBRARY).lexically_normal();
    }
    if (!programPath.empty()) {
        return (fs::path(programPath).parent_path() / QV_PLUGIN_FOLDER_FROM_PROGRAM).lexically_normal();
    }
    return {};
}

std::optional<std::string> unsearchedFolder(const std::string &folder, const std::vector<std::string> &searched)
{
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return std::nullopt;
    for (const std::string &other : searched) {
        if (fs::equivalent(folder, other, error)) return std::nullopt;
    }
    return folder;
}

std::optional<std::string> installedPluginFolder(const std::vector<std::string> &searched)
{
    // Where the code was loaded from does not change while the process runs.
    static const std::string folder = installedPluginFolderOf(
        platform::sharedObjectPath(reinterpret_cast<const void *>(&installedPluginFolder)), platform::executablePath());
    return unsearchedFolder(folder, searched);
}

} // namespace qv::plugin
