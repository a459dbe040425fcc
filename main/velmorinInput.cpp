// The files a run names, and the inputs it may read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/qvBase.h"
#include "main/velmorinTool.h"

namespace {

// No name, or a standard stream's, which its reader opens.
bool unnamedOrStandard(const char *path)
{
    return !velmorinNamed(path) || std::strcmp(path, "-") == 0 || std::strcmp(path, "stdin") == 0;
}

} // namespace

bool velmorinNamed(const char *file) { return file != nullptr && file[0] != '\0'; }

bool velmorinIsVLFName(const char *name)
{
    const size_t n = std::strlen(name);
    return n >= 4 && qvStrCaseCmp(name + n - 4, ".vlf") == 0;
}

void velmorinRequireReadable(const char *path, const char *what)
{
    if (unnamedOrStandard(path)) return;
    // Without waiting for a writer, should the name be a FIFO.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qvError(1, "velmorin: can't read %s: %s: %s\n", what, path, std::strerror(errno));
        return;
    }
    close(fd);
}

void velmorinRequireRegularFile(const char *path)
{
    if (unnamedOrStandard(path)) return;
    struct stat info{};
    // A name that does not exist is left to the reader, which says so.
    if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        qvError(1, "velmorin: not a regular file: %s\n", path);
    }
}

void velmorinRequireFrames(const char *what, long frames, long f0Frames, const char *path)
{
    if (frames == f0Frames) return;
    qvError(1, "velmorin: %s of %ld frames do not match the F0 track of %ld frames: %s\n", what, frames, f0Frames,
            path);
}
