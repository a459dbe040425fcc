#ifndef QV_MSTREAM_H
#define QV_MSTREAM_H

#include <cstdio>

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
    explicit OutputFile(const char *path)
    {
        if (!file_.open(path, qvGetStdout())) {
            qvWarning("Can't open file: %s (error code = %d)\n", path != nullptr ? path : "", file_.error());
        }
    }
    FILE *get() const { return file_.stream(); }
    // Commits a complete file, gives up an incomplete one: true only when
    // the whole file reached its target (else the target is untouched).
    bool finish(bool complete)
    {
        if (complete) return file_.commit();
        file_.discard();
        return false;
    }

private:
    AtomicFile file_;
};

} // namespace qv

#endif
