#ifndef QV_FILE_IDENTITY_H
#define QV_FILE_IDENTITY_H

// Whether two names lead to one file, judged as the atomic file
// (qvAtomicFile.h) writes them and as the readers open them: what a program
// compares before it writes, so that no output replaces one of its inputs,
// or another of its outputs, under another name.
#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

namespace qv {

// What tells whether two files are one: the device and inode of an
// existing regular file, else the real path of its folder and its name
// (the file the atomic file will make there), both behind any links.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string newName;

    bool operator==(const FileIdentity &) const = default;
};

// The file a name leads to. standardStream is what "-" and "stdout" stand
// for, as AtomicFile::open takes it: an output's name is judged with the
// stream its writer writes there, so that the standard output under
// whichever name leads to it ("-", "stdout", "/dev/stdout", "/dev/fd/1",
// "/proc/self/fd/1", a link to one of them) is the file the stream holds,
// one judgement of the name with the atomic file's (writesStandardStream).
// An input's name, which a reader opens by itself, takes null. Nothing for
// what is no regular file (a device, a pipe, a socket, a terminal: written
// directly, each file whole, one after another), for a standard stream
// without a descriptor, and for a chain of links without an end (which the
// writers refuse as unwritable).
std::optional<FileIdentity> fileIdentity(const char *path, FILE *standardStream);

// Whether an atomic file opened on output with standardStream would write
// the file that input names (an input read by its name): the output would
// replace or change its own input.
bool writesInput(const char *output, FILE *standardStream, const char *input);

} // namespace qv

#endif
