#ifndef QV_PLATFORM_FOLDERS_H
#define QV_PLATFORM_FOLDERS_H

#include <cstdint>
#include <string>

// Where things live on this system, and the plain file-system calls. Folder
// queries answer an empty string when the system cannot tell; none of them
// creates anything. Results may end with a separator only when they are the
// root directory.
namespace qv::platform {

std::string environmentValue(const char *name);  // empty when unset
std::string executablePath();                    // from /proc/self/exe
std::string currentDirectory();
std::string homeFolder();       // $HOME
std::string appDataFolder();    // $XDG_CONFIG_HOME, else ~/.config
std::string documentsFolder();  // the XDG documents folder, else ~/Documents
std::string tempFolder();       // $TMPDIR, else the system's temporary directory

bool canReadWrite(const char *path);
// True when the path exists; isDirectory and size (bytes) describe it.
bool fileInfo(const char *path, bool &isDirectory, std::int64_t &size);
bool makeDirectory(const char *path);  // true when it was made or already existed
bool removeDirectory(const char *path);
bool removeFile(const char *path);
bool renameFile(const char *from, const char *to);

}  // namespace qv::platform

#endif
