#include "matrix/mframe.h"

#include <algorithm>
#include <climits>

#include "base/qvFile.h"
#include "base/qvThreadScratch.h"
#include "signal/fft.h"
#include "vector/vowned.h"

namespace {

// The valid part of the frame read last on this thread (freed when the
// thread ends): threads that read frames of streams of their own do not
// meet.
thread_local qv::ThreadScratch<qv::OwnedDVector> keptFrame;
// Whether the frame read last on this thread could not be kept, so that no
// next frame follows from it.
thread_local bool keptFrameLost = false;

long workingLength(const qvDVector x, long length)
{
    return length >= 1 && length <= x->length ? length : x->length;
}

long readSamples(double *data, long n, int swap, int kind, FILE *stream)
{
    if (n <= 0) return 0;
    const long read = kind != 0 ? qvFReadDouble(data, n, swap, stream) : qvFReadShortToDouble(data, n, swap, stream);
    return std::max(read, 0L);
}

// Reads and drops n samples: a pipe cannot seek.
void skipSamples(long n, int kind, FILE *stream)
{
    const size_t width = kind != 0 ? sizeof(double) : sizeof(short);
    char scrap[4096];
    for (long left = n; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<long>(left, long(sizeof scrap / width)));
        const size_t got = fread(scrap, width, want, stream);
        if (got == 0) return;
        left -= static_cast<long>(got);
    }
}

// Reads the samples after a head of h valid elements, clears the rest of
// the vector and keeps the frame's valid part.
long finishFrame(qvDVector x, long h, long length, int swap, int kind, FILE *stream)
{
    const long n = h < length ? readSamples(x->data + h, length - h, swap, kind, stream) : 0;
    const long valid = std::min(h + n, x->length);
    std::fill(x->data + valid, x->data + x->length, 0.0);
    qv::OwnedDVector *kept = keptFrame.get();
    if (kept != nullptr) kept->reset(xdvcut(x, 0, h + n));
    keptFrameLost = kept == nullptr || *kept == nullptr;
    return n;
}

} // namespace

long dvfreadframe(qvDVector x, long shift, long length, int swap, int kind, FILE *stream)
{
    if (x == nullptr || stream == nullptr) return 0;
    long h = 0;
    if (shift < 0) {
        if (-static_cast<__int128>(shift) >= x->length) {
            fputs("-shift must be less than input length\n", stderr);
            return 0;
        }
        h = -shift;
    }
    qv::HostWrite<double> write(x);
    std::fill_n(x->data, h, 0.0);
    if (shift > 0) skipSamples(shift, kind, stream);
    return finishFrame(x, h, workingLength(x, length), swap, kind, stream);
}

long dvfreadnextframe(qvDVector x, long shift, long length, int swap, int kind, FILE *stream)
{
    if (x == nullptr || stream == nullptr) return 0;
    if (shift < 0) {
        fputs("shift must be 0 or more\n", stderr);
        return 0;
    }
    if (keptFrameLost) return -1;
    qv::HostWrite<double> write(x);
    long h = 0;
    const qv::OwnedDVector *held = keptFrame.get();
    if (held != nullptr && *held != nullptr) {
        const qvDVector frame = held->get();
        const long kept = frame->length;
        if (shift < kept) {
            dvadd(x, 0, frame, shift, kept - shift, 0);
            h = kept - shift;
        } else {
            skipSamples(shift - kept, kind, stream);
        }
    }
    return finishFrame(x, h, workingLength(x, length), swap, kind, stream);
}

long dvfreaddoubleframe(qvDVector x, long shift, long length, int swap, FILE *stream)
{
    return dvfreadframe(x, shift, length, swap, 1, stream);
}

long dvfreadshortframe(qvDVector x, long shift, long length, int swap, FILE *stream)
{
    return dvfreadframe(x, shift, length, swap, 0, stream);
}

long dvfreadnextdoubleframe(qvDVector x, long shift, long length, int swap, FILE *stream)
{
    return dvfreadnextframe(x, shift, length, swap, 1, stream);
}

long dvfreadnextshortframe(qvDVector x, long shift, long length, int swap, FILE *stream)
{
    return dvfreadnextframe(x, shift, length, swap, 0, stream);
}

long dvfwriteframe(qvDVector x, long shift, long length, int swap, int kind, FILE *stream)
{
    if (x == nullptr || stream == nullptr) return 0;
    qv::pullForHost(x);
    const long n = workingLength(x, length);
    const long written = kind != 0 ? qvFWriteDouble(x->data, n, swap, stream) : qvFWriteDoubleToShort(x->data, n, swap, stream);
    // A shift past either end clears everything, as the largest int shift does.
    dvdatashift(x, static_cast<int>(std::clamp(-static_cast<__int128>(shift), __int128(-INT_MAX), __int128(INT_MAX))));
    return written;
}

long dvfwritedoubleframe(qvDVector x, long shift, long length, int swap, FILE *stream)
{
    return dvfwriteframe(x, shift, length, swap, 1, stream);
}

long dvfwriteshortframe(qvDVector x, long shift, long length, int swap, FILE *stream)
{
    return dvfwriteframe(x, shift, length, swap, 0, stream);
}
