#ifndef QV_PLUGIN_INSTALLED_H
#define QV_PLUGIN_INSTALLED_H

// The plug-in folder of an installed library. It is found at run time from
// where the base library's code was loaded, not fixed when building, so that
// a tree staged under another root and moved keeps finding its plug-ins:
// "<libdir>/velmorin/plugins" of the prefix that holds the shared library, or
// the program when the code is linked into it.

#include <optional>
#include <string>
#include <vector>

namespace qv::plugin {

// The installed plug-in folder for code held by the shared library at
// libraryPath (beside it), or, when libraryPath is empty, by the program at
// programPath (from its bin folder to the libdir of the same prefix); the
// path is lexically normal. Empty when both paths are empty.
std::string installedPluginFolderOf(const std::string &libraryPath, const std::string &programPath);

// The folder when it is a directory and none of the searched folders is that
// same directory; otherwise nothing.
std::optional<std::string> unsearchedFolder(const std::string &folder, const std::vector<std::string> &searched);

// The installed plug-in folder of this process's base library, searched
// after the search path's folders (searched), when it exists and is not one
// of them. Trust is checked where the folder is listed, as for every folder.
std::optional<std::string> installedPluginFolder(const std::vector<std::string> &searched);

} // namespace qv::plugin

#endif
