/*
 * Gives a test a FILE * to hand to printing code and returns what was written; the object owns the
 * stream.
 */
#ifndef QV_TESTS_CAPTURED_STREAM_H
#define QV_TESTS_CAPTURED_STREAM_H

#include <cstdio>
#include <string>

// A temporary stream that collects what the library writes to it.
class CapturedStream {
public:
    CapturedStream() : file_(tmpfile()) {}
    ~CapturedStream() { fclose(file_); }
    CapturedStream(const CapturedStream &) = delete;
    CapturedStream &operator=(const CapturedStream &) = delete;

    FILE *get() const { return file_; }

    // Reads from the start to the end, so later writes append and a later call returns everything
    // again.
    std::string text() const
    {
        fflush(file_);
        rewind(file_);
        std::string all;
        char chunk[512];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, file_)) > 0) all.append(chunk, n);
        return all;
    }

private:
    FILE *file_;
};

#endif
