#ifndef QV_ATOMIC_FILE_H
#define QV_ATOMIC_FILE_H

// An output file that appears whole or not at all.
//
// The data goes to a new temporary file in the target's folder (named
// ".<name>.<random>.tmp", with the target's permissions when it exists); the
// commit flushes it, syncs it, closes it and renames it over the target only
// when every step and every earlier write succeeded. A failed commit, or an
// object destroyed without a commit, removes the temporary and leaves the
// target as it was. A target that is a symbolic link is replaced behind the
// link.
//
// Where renaming means nothing the target is written directly: a character
// or block device, a FIFO or a socket, and the names "-" and "stdout" (the
// base name, as the library's streams take it), which write to the standard
// stream given to open (never closed by the commit).
//
// Standard C++ and POSIX only, so plug-in libraries that stand alone can
// build it in.
#include <cstdio>
#include <string>

namespace qv {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { discard(); }
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Opens path for writing ("wb"). standardStream stands for "-" and
    // "stdout"; with null those are names like any other. False, with the
    // reason in error(), when nothing can be written.
    bool open(const char *path, FILE *standardStream);
    // The stream to write to; null when not open.
    FILE *stream() const { return stream_; }
    // True when the target itself is written (a device, a FIFO, a socket or
    // a standard stream): nothing can be taken back, and seeking may fail.
    bool direct() const { return direct_; }
    // Finishes the file: true only when everything written reached it. On
    // failure nothing of this file remains and the target is untouched
    // (apart from what a direct target received).
    bool commit();
    // Gives the file up: the temporary is removed, the target untouched.
    void discard();
    // The system's error number of the first failure, 0 when none; EIO
    // when a write failed without one.
    int error() const { return error_; }

private:
    FILE *stream_ = nullptr;
    bool direct_ = false;
    bool standard_ = false;
    int error_ = 0;
    std::string target_;
    std::string temporary_;

    void fail(int code);
};

} // namespace qv

#endif
