#ifndef QV_ATOMIC_TARGET_H
#define QV_ATOMIC_TARGET_H

// Where an atomic file opened on a path writes, and how: one judgement that
// both the check before any work (whyUnwritable) and the opening itself
// take, so that nothing passes the one and is refused by the other. Part of
// the atomic file, which plug-in libraries build in: standard C++ and POSIX
// only.
#include <cstdio>
#include <string>

namespace qv {

struct AtomicTarget {
    // The file written: where the path's links lead (see linkedFile).
    std::string file;
    // Why it cannot be written, as a system error number; 0 when it can.
    int error = 0;
    // Written in place rather than replaced: a device, a FIFO, the caller's
    // descriptor, or the standard stream.
    bool direct = false;
    // Written through the standard stream given: the path is "-" or
    // "stdout", or names that stream's descriptor.
    bool standard = false;
    // The caller's descriptor the path names ("/dev/fd/N" and what leads
    // there), written through a copy of it; -1 for any other path.
    int descriptor = -1;
    // The permissions of the file there now, kept by the file that replaces
    // it; -1 when none is there.
    int permissions = -1;
};

// standardStream as AtomicFile::open takes it: what "-" and "stdout"
// stand for, null when they are names like any other.
AtomicTarget atomicTargetOf(const char *path, FILE *standardStream);

} // namespace qv

#endif
