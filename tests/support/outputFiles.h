#ifndef QV_TESTS_SUPPORT_OUTPUT_FILES_H
#define QV_TESTS_SUPPORT_OUTPUT_FILES_H

// Files written as the programs write them, and a full disk made by a
// file-size limit.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/qvAtomicFile.h"

namespace qvtest {

// A file's bytes; empty when it cannot be read.
inline std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the file path through the library's atomic file: fill writes into
// the stream; true when it did and the file was committed.
inline bool writeFile(const std::string &path, const std::function<bool(FILE *)> &fill)
{
    qv::AtomicFile file;
    return file.open(path.c_str(), nullptr) && fill(file.stream()) && file.commit();
}

// While it lives, no file of the process grows past bytes and SIGXFSZ is
// ignored: a write past the limit fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
};

// The names in a folder.
inline int entriesIn(const std::string &folder)
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder)) count++;
    return count;
}

} // namespace qvtest

#endif
