// The inputs a run may read.
#include <sys/stat.h>

#include <cstring>

#include "base/qvBase.h"
#include "main/velmorinTool.h"

void velmorinRequireRegularFile(const char *path)
{
    if (path == nullptr || path[0] == '\0' || std::strcmp(path, "-") == 0 || std::strcmp(path, "stdin") == 0) return;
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
