#ifndef QV_ATOMIC_FILE_H
#define QV_ATOMIC_FILE_H

// An output file that appears whole or not at all.
//
// The data goes to a new temporary file in the target's folder (named
// ".<name>.<random>.tmp", with the target's permissions when it exists); the
// commit flushes it, syncs it, closes it and renames it over the target only
// when every step and every earlier write succeeded. A failed commit, or an
// object destroyed without a commit, removes the temporary and leaves the
// target as it was. A target that is a symbolic link (or a chain of them) is
// written where the chain leads, whether a file is there yet or not, and the
// links stay (see linkedFile). A file that cannot be written is refused
// before anything is made (see whyUnwritable), a write-protected one
// included.
//
// Where renaming means nothing the target is written directly: a character
// or block device, a FIFO, and a descriptor of the caller's: a path that
// names one of this process's descriptors ("/dev/fd/N", "/proc/self/fd/N",
// "/dev/stdout" and the like, or a link leading to one) is written through
// a copy of that descriptor, at its offset and in its mode (appended to
// when it appends), whatever it holds: a regular file, a pipe, a socket, a
// device. The names "-" and "stdout" (the base name, as the library's
// streams take it) write to the standard stream given to open (never
// closed by the commit), and so does a path that names that stream's
// descriptor: "/dev/stdout" and "-" are one road. A write the system
// refuses keeps its reason on every road (see error); a pipe or socket
// whose reader has gone refuses a direct write with EPIPE and never ends
// the process with SIGPIPE (the signal is held on the writing thread
// around the write, and the one that write raised is taken back).
//
// The temporaries open now are listed where a signal handler finds them:
// a program that calls qvRemoveTemporariesOnSignals has them removed when
// an interrupt, a termination or a hang-up ends it. Standard C++, POSIX and
// the C library's fopencookie only, so plug-in libraries that stand alone
// can build it in; a library that does keeps a list of its own, which the
// program's handler does not see.
#include <cstdio>
#include <string>

namespace qv {

// Whether an atomic file opened with a standard stream writes that stream
// for the path: its base name (after the last '/' or '\\') is "-" or
// "stdout".
bool namesStandardStream(const char *path);

// The file an atomic file opened on path writes: where the chain of
// symbolic links that path may be leads, each relative target taken from
// its own link's folder as the system takes it, whether a file is there yet
// or not; path itself when it is no link. A path that names one of this
// process's descriptors ("/dev/fd/N", "/proc/self/fd/N") ends the chain and
// is the file ("/dev/stdout" ends at "/proc/self/fd/1"), whatever the
// descriptor holds; so does another link that the system resolves by itself
// rather than by its text, which names no file or another one (another
// process's descriptor of a pipe: "pipe:[123]" is no path).
// Answers 0, or ELOOP (file then path) when the chain goes round or is
// longer than the system follows.
int linkedFile(const char *path, std::string &file);

// Whether an atomic file opened on path with standardStream writes that
// stream, whichever name leads to it: "-" and "stdout" (see
// namesStandardStream), or a path that names the stream's descriptor
// ("/dev/stdout", "/dev/fd/1", a link to one of them). False for a null
// stream.
bool writesStandardStream(const char *path, FILE *standardStream);

// Why an atomic file cannot take the path, as a system error number; 0 when
// it can; ELOOP for a chain of links without an end. This is the judgement
// open makes (standardStream as open takes it), for a check before any
// work. An existing file (behind its links) must be writable by the caller
// and, when it is a regular file, not write-protected: a file without any
// write permission is refused as the shell refuses it, also for a user whom
// permissions do not bind (EACCES). A folder is EISDIR. A regular or new
// file also needs the folder of the file that will take its place (behind a
// link) to be writable, since the temporary is made there. What is written
// directly needs only its own permission. The caller's descriptor, named by
// its path or standing behind the standard stream for "-", must be open for
// writing: closed or open for reading only, it is EBADF, as a write would
// find. A socket opens by no name, so it must be one this process holds,
// named by its descriptor, else ENXIO.
int whyUnwritable(const char *path, FILE *standardStream);

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { discard(); }
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Opens path for writing ("wb"). standardStream stands for "-" and
    // "stdout", and takes what a path naming its descriptor writes; with
    // null those are names like any other. False, with the
    // reason in error(), when nothing can be written (whyUnwritable's
    // answer, or the failure to make the temporary).
    bool open(const char *path, FILE *standardStream);
    // The stream to write to; null when not open. For a standard stream, one
    // that passes every byte on to it at once.
    FILE *stream() const { return stream_; }
    // True when the target itself is written (a device, a FIFO, the
    // caller's descriptor or a standard stream): nothing can be taken back,
    // and seeking may fail (it always does on a standard stream and on a
    // descriptor that appends).
    bool direct() const { return direct_; }
    // Finishes the file: true only when everything written reached it. On
    // failure nothing of this file remains and the target is untouched
    // (apart from what a direct target received).
    bool commit();
    // Gives the file up: the temporary is removed, the target untouched.
    void discard();
    // The system's error number of the first failure, 0 when none; EIO
    // when a write failed without one. A write that the system refused (a
    // full disk or device, a file-size limit, a pipe without a reader:
    // EPIPE) is known from that moment, whether the writer then commits or
    // gives the file up, on every road: the temporary, a target written
    // directly and the standard stream.
    int error() const { return error_; }

private:
    FILE *stream_ = nullptr;
    bool direct_ = false;
    FILE *standard_ = nullptr; // the caller's stream that "-" stands for
    int error_ = 0;
    std::string target_;
    std::string temporary_;
    int slot_ = -1; // the temporary's place in the list the signal handler reads
    int fd_ = -1;   // the descriptor under stream_: the temporary or the target

    friend struct StreamCalls;
    void fail(int code);
    // Makes the temporary with the permissions given (-1: new ones); its
    // descriptor, or -1 with the reason kept.
    int makeTemporary(int permissions);
    void forgetTemporary();
};

} // namespace qv

// For programs that write files, called once at start: SIGINT, SIGTERM and
// SIGHUP remove the temporaries of the atomic files open at that moment and
// then end the process by the same signal, so its status still tells which;
// SIGXFSZ is ignored, so that a write past the file-size limit fails like any
// other failed write (reported, the temporary removed) instead of ending the
// process. A signal that is already ignored or handled keeps its handling (a
// program run under nohup stays deaf to hang-ups). 1 when every disposition
// could be set, else 0.
int qvRemoveTemporariesOnSignals(void);

#endif
