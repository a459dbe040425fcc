#ifndef QV_PLATFORM_DIRECTORY_H
#define QV_PLATFORM_DIRECTORY_H

#include <dirent.h>

namespace qv::platform {

// Lists the entries of a directory one by one in the system's order, every
// kind of entry alike, including "." and "..".
class DirectoryReader {
public:
    DirectoryReader() = default;
    ~DirectoryReader() { close(); }
    DirectoryReader(const DirectoryReader &) = delete;
    DirectoryReader &operator=(const DirectoryReader &) = delete;

    bool open(const char *path);
    bool isOpen() const { return dir_ != nullptr; }
    // The next entry's name (valid until the next call), or null at the end
    // or when the directory cannot be read.
    const char *next();
    void close();

private:
    DIR *dir_ = nullptr;
};

} // namespace qv::platform

#endif
