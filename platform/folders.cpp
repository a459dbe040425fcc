/*
 * Finds the user's folders from environment variables, /proc and the XDG settings file, and wraps
 * a few system calls as plain success flags. The settings and documents folders fall back on
 * homeFolder, and an empty home is passed on as empty, so a missing HOME never turns into a path
 * under the root.
 */
#include "platform/folders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qv::platform {

namespace {

bool isAbsolute(const std::string &path)
{
    return !path.empty() && path[0] == '/';
}

void removeTrailingSlash(std::string &path)
{
    // A lone "/" is kept, since without it the root would become an empty string.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
}

std::string underHome(const char *name)
{
    std::string home = homeFolder();
    if (home.empty()) return home;
    // A home of "/" already ends in the separator, so the result is "/.config" and not
    // "//.config".
    if (home.back() != '/') home += '/';
    return home + name;
}

// The documents entry of the XDG user-directories file: a line
// XDG_DOCUMENTS_DIR="$HOME/Documents" or with an absolute path.
std::string documentsFromUserDirs()
{
    const std::string config = appDataFolder();
    if (config.empty()) return {};
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string key = "XDG_DOCUMENTS_DIR=";
    std::string line;
    while (std::getline(file, line)) {
        // A line shorter than the key simply compares unequal, and comment lines are passed over
        // the same way.
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        const std::string homeVariable = "$HOME";
        // With a home of /home/u, "$HOME/Documents" becomes /home/u/Documents.
        if (value.compare(0, homeVariable.size(), homeVariable) == 0) {
            const std::string home = homeFolder();
            if (home.empty()) return {};
            value = home + value.substr(homeVariable.size());
        }
        removeTrailingSlash(value);
        // The first line with the key decides. A relative value gives an empty string, which sends
        // documentsFolder to its fallback.
        return isAbsolute(value) ? value : std::string();
    }
    return {};
}

}  // namespace

std::string environmentValue(const char *name)
{
    const char *value = getenv(name);
    return value != nullptr ? value : "";
}

std::string executablePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        // readlink cuts a long path silently and adds no terminator. A completely filled buffer
        // may therefore hold a cut path, and the call is repeated with twice the room.
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::string currentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE alone means the buffer was too small; other errors would not go away with a
        // larger one.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string homeFolder()
{
    std::string home = environmentValue("HOME");
    removeTrailingSlash(home);
    return home;
}

std::string appDataFolder()
{
    std::string config = environmentValue("XDG_CONFIG_HOME");
    // A relative value is to be ignored.
    if (!isAbsolute(config)) return underHome(".config");
    removeTrailingSlash(config);
    return config;
}

std::string documentsFolder()
{
    std::string documents = documentsFromUserDirs();
    return !documents.empty() ? documents : underHome("Documents");
}

std::string tempFolder()
{
    std::string temp = environmentValue("TMPDIR");
    // An unset TMPDIR reads as empty, which is not absolute, so it takes this path too.
    if (!isAbsolute(temp)) temp = P_tmpdir;
    removeTrailingSlash(temp);
    return temp;
}

bool canReadWrite(const char *path)
{
    return path != nullptr && path[0] != '\0' && access(path, R_OK | W_OK) == 0;
}

bool fileInfo(const char *path, bool &isDirectory, std::int64_t &size)
{
    struct stat status;
    // Symbolic links are followed, so the answer describes the target. On failure both outputs
    // keep their old values.
    if (stat(path, &status) != 0) return false;
    isDirectory = S_ISDIR(status.st_mode);
    size = status.st_size;
    return true;
}

bool makeDirectory(const char *path)
{
    // The process's umask narrows the mode, and the parent directory must already exist.
    return mkdir(path, 0777) == 0 || errno == EEXIST;
}

bool removeDirectory(const char *path)
{
    return rmdir(path) == 0;
}

bool removeFile(const char *path)
{
    return unlink(path) == 0;
}

bool renameFile(const char *from, const char *to)
{
    return rename(from, to) == 0;
}

}  // namespace qv::platform
