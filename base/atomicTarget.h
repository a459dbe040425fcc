#ifndef QV_ATOMIC_TARGET_H
#define QV_ATOMIC_TARGET_H

// Where an atomic file opened on a path writes, and how: one judgement that
// both the check before any work (whyUnwritable) and the opening itself
// take, so that nothing passes the one and is refused by the other. Part of
// the atomic file, which plug-in libraries build in: standard C++ and POSIX
// only.
#include <string>

namespace qv {

struct AtomicTarget {
    // The file written: where the path's links lead (see linkedFile).
    std::string file;
    // Why it cannot be written, as a system error number; 0 when it can.
    int error = 0;
    // Written in place rather than replaced: a device, a FIFO, a socket, or
    // a file that has no name of its own to rename over (a deleted file an
    // open descriptor still holds).
    bool direct = false;
    // The descriptor of this process that a socket is written through (a
    // socket cannot be opened by name); -1 for anything else.
    int descriptor = -1;
    // The permissions of the file there now, kept by the file that replaces
    // it; -1 when none is there.
    int permissions = -1;
};

AtomicTarget atomicTargetOf(const char *path);

} // namespace qv

#endif
