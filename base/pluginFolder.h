#ifndef QV_PLUGIN_FOLDER_H
#define QV_PLUGIN_FOLDER_H

// Which folders and files the plug-in host may load code from.

#include <optional>
#include <string>

namespace qv::plugin {

// The folder a search-path item names: "~" and "~/x" are below $HOME;
// other items must be absolute. A relative item is ignored with a warning
// (once per item); so is "~" when $HOME is not set.
std::optional<std::string> searchFolder(const std::string &item);

// True when the file (and the folder holding it) may be loaded from: owned
// by the caller or root, and writable by neither its group nor others; and
// so is every folder above, except that one of them may be writable by
// others when it has the sticky bit (as /tmp has), since no one else can
// then rename what the caller or root owns in it. Symbolic links are
// followed, and the rule holds for what they lead to: the real file and its
// real folder, and the folder of every link on the way (a link in a trusted
// folder that leads into a folder others can write to is refused). Anything
// else is skipped with a debug line that says why ("plug-in folder skipped:
// /h/p is inside /h, which is writable by group or others"), which *skipped
// (unless null) receives without its line end.
bool trustedPluginFile(const std::string &path, std::string *skipped = nullptr);
// The same rule for a folder searched for plug-ins.
bool trustedPluginFolder(const std::string &folder, std::string *skipped = nullptr);

} // namespace qv::plugin

#endif
