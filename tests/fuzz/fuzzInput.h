#ifndef QV_TESTS_FUZZ_INPUT_H
#define QV_TESTS_FUZZ_INPUT_H

// The fuzz input as a file: one in-memory file, rewritten for each input and
// opened by name like any other. The library's messages are kept quiet.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "base/qvBase.h"

// The file's name holding the bytes given, or null when it cannot be made.
inline const char *fuzzInputPath(const uint8_t *data, size_t size)
{
    static const int fd = [] {
        qvSetStdFiles(stdin, stdout, stderr);
        qvSetWarningFlag(0);
        return memfd_create("fuzz_input", 0);
    }();
    static char path[64];
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return nullptr;
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}

#endif
