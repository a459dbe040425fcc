#ifndef QV_MSTREAM_H
#define QV_MSTREAM_H

#include <cstdio>
#include <cstring>

#include "base/qvAtomicFile.h"
#include "base/qvDebug.h"
#include "base/qvFile.h"

namespace qv {

// A stream read through the library's rules ("-" is a standard stream),
// closed on every way out.
class Stream {
public:
    Stream(const char *path, const char *mode) : fp_(qvOpenFile(path, mode)) {}
    ~Stream()
    {
        if (fp_ != nullptr) qvCloseFile(fp_);
    }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;
    FILE *get() const { return fp_; }

private:
    FILE *fp_;
};

// A file written whole or not at all (base/qvAtomicFile.h); "-" and
// "stdout" are the library's standard output.
class OutputFile {
public:
    explicit OutputFile(const char *path) : path_(path != nullptr ? path : "")
    {
        if (!file_.open(path, qvGetStdout())) {
            qvWarning("Can't open file: %s (error code = %d)\n", path_, file_.error());
        }
    }
    FILE *get() const { return file_.stream(); }
    // Commits a complete file, gives up an incomplete one: true only when
    // the whole file reached its target (else the target is untouched). A
    // write the system refused is reported with its reason.
    bool finish(bool complete)
    {
        bool written = false;
        if (complete) {
            written = file_.commit();
        } else {
            file_.discard();
        }
        if (!written && file_.error() != 0) {
            qvWarning("Can't write file: %s: %s\n", path_, std::strerror(file_.error()));
        }
        return written;
    }

private:
    const char *path_;
    AtomicFile file_;
};

} // namespace qv

#endif
