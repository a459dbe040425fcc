#ifndef QV_MSTREAM_H
#define QV_MSTREAM_H

#include <cstdio>

#include "base/qvFile.h"

namespace qv {

// A stream opened through the library's rules ("-" is a standard stream),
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
    // Closes a stream that was written: false when anything written was lost.
    bool closeWritten()
    {
        const bool flushed = fflush(fp_) == 0 && ferror(fp_) == 0;
        const bool closed = qvCloseFile(fp_) == 0;
        fp_ = nullptr;
        return flushed && closed;
    }

private:
    FILE *fp_;
};

} // namespace qv

#endif
