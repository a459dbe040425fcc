/*
 * Wraps one opendir stream: opening first closes an earlier one, and closing nulls the handle so
 * that a repeated close does nothing.
 */
#include "platform/directory.h"

namespace qv::platform {

bool DirectoryReader::open(const char *path)
{
    close();
    dir_ = opendir(path);
    return dir_ != nullptr;
}

const char *DirectoryReader::next()
{
    if (dir_ == nullptr) return nullptr;
    const dirent *entry = readdir(dir_);
    return entry != nullptr ? entry->d_name : nullptr;
}

void DirectoryReader::close()
{
    if (dir_ != nullptr) closedir(dir_);
    dir_ = nullptr;
}

} // namespace qv::platform
