#include <cstring>

#include <sys/stat.h>

#include "base/qvFilePosition.h"
#include "base/qvPath.h"
#include "base/qvSeek64.h"

namespace {

// One byte at a time, as far as the stream lets the position move.
long skipByteWise(long count, FILE *stream)
{
    const long step = count > 0 ? 1 : -1;
    long moved = 0;
    while (moved != count && fseek(stream, step, SEEK_CUR) == 0) moved += step;
    return moved;
}

} // namespace

long qvFSkipByte(long count, FILE *stream)
{
    if (stream == nullptr || count == 0) return 0;
    // A seekable stream moves in one seek: forward as far as asked, back as
    // far as the start.
    const int64_t position = qvFTell64(stream);
    if (position >= 0) {
        const int64_t move = count > 0 || count >= -position ? count : -position;
        if (qvFSeek64(stream, move, SEEK_CUR) == 0) return move;
    }
    return skipByteWise(count, stream);
}

int qvFSeekSet(int64_t offset, FILE *stream)
{
    if (stream == nullptr || offset < 0) return -1;
    return qvFSeek64(stream, offset, SEEK_SET);
}

int64_t qvGetFileSize(const char *path, int64_t offset)
{
    int64_t size = 0;
    const char *name = qvGetBaseName(path);
    if (name != nullptr && (strcmp(name, "-") == 0 || strcmp(name, "stdin") == 0)) {
        struct stat info;
        if (fstat(0, &info) == 0) size = info.st_size;
    } else if (!qvGetFileInfo(path, nullptr, &size)) {
        size = 0;
    }
    return size > offset ? size - offset : 0;
}
