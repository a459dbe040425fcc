#include "matrix/mresample.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/qvFile.h"
#include "matrix/mbinary.h"
#include "matrix/mframe.h"
#include "matrix/mstream.h"
#include "signal/fft.h"
#include "signal/filter.h"

namespace {

struct Free {
    void operator()(qvDVector v) const { xdvfree(v); }
    void operator()(qvFFTRec *rec) const { qvFreeFFT(rec); }
};
using Vector = std::unique_ptr<_qvDVector, Free>;
using FFT = std::unique_ptr<qvFFTRec, Free>;

int kindOf(qvBool doubles)
{
    return doubles ? 1 : 0;
}

Vector zeros(long n)
{
    Vector x(xdvalloc(n));
    if (x) std::fill_n(x->data, x->length, 0.0);
    return x;
}

// a · b when it fits a long.
bool product(long a, long b, long *out)
{
    return !__builtin_mul_overflow(a, b, out);
}

// ceil(a / b) for b > 0, exact for every sign of a.
long ceilDiv(long a, long b)
{
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Convolves frames of one length, each up-sampled by up, in full with a
// filter, through one FFT record sized as a single filtering of such a frame
// would size it.
class FrameFilter {
public:
    FrameFilter(qvDVector filter, long frameLength, long up) : filter_(filter), up_(up)
    {
        long upsampledLength = 0;
        if (!product(frameLength, up, &upsampledLength)) return;
        upsampled_ = zeros(upsampledLength);
        if (!upsampled_) return;
        long fftl = 0;
        getsfcparam(nullptr, nullptr, nullptr, nullptr, &fftl);
        const long taps = filter->length;
        long n = upsampledLength < taps ? upsampledLength + taps - 1 : taps + 127;
        n = std::max({n, fftl, taps});
        if (n <= 1L << 30) rec_.reset(dvinitfft(qvNextPow2(int(n)), 64));
    }

    bool ready() const { return rec_ && upsampled_; }

    // up · frame length + filter length − 1 values; null when it fails.
    Vector operator()(qvDVector frame)
    {
        double *z = upsampled_->data;
        for (long i = 0; i < frame->length; i++) z[i * up_] = frame->data[i];
        return Vector(_xdvfftfiltex(rec_.get(), filter_, upsampled_.get(), 0));
    }

private:
    qvDVector filter_;
    long up_;
    Vector upsampled_;
    FFT rec_;
};

// Reads consecutive frames of one length, zeros after the end.
class FrameReader {
public:
    FrameReader(FILE *stream, long length, int swap, int kind)
        : frame_(zeros(length)), stream_(stream), swap_(swap), kind_(kind)
    {
    }

    bool ready() const { return frame_ != nullptr; }
    qvDVector frame() const { return frame_.get(); }

    // The samples read into the frame; 0 at the end.
    long next()
    {
        const long length = frame_->length;
        const long n = first_ ? dvfreadframe(frame_.get(), 0, length, swap_, kind_, stream_)
                              : dvfreadnextframe(frame_.get(), length, length, swap_, kind_, stream_);
        first_ = false;
        return n;
    }

private:
    Vector frame_;
    FILE *stream_;
    int swap_;
    int kind_;
    bool first_ = true;
};

bool writeValues(const std::vector<double> &values, int swap, int kind, FILE *stream)
{
    const long n = long(values.size());
    if (n == 0) return true;
    const long written = kind != 0 ? qvFWriteDouble(values.data(), n, swap, stream)
                                   : qvFWriteDoubleToShort(values.data(), n, swap, stream);
    return written == n;
}

// The ratio of two frequencies from the process-wide parameters and its
// conversion filter; false when either cannot be made.
bool ratioAndFilter(double i_samp_freq, double o_samp_freq, long *up, long *down, Vector *filter)
{
    *up = 0;
    *down = 0;
    qv::conversionRatio(i_samp_freq, o_samp_freq, up, down);
    if (*up < 1 || *down < 1) return false;
    filter->reset(qv::conversionFilter(*up, *down));
    return *filter != nullptr;
}

} // namespace

qvBool resamplefile(const char *ipath, int swap_in, const char *opath, int swap_out, qvDVector filter, long up,
                    long down, qvBool doubles)
{
    const Vector owned(filter);
    if (filter == nullptr || filter->length < 1 || up < 1 || down < 1) return QV_FALSE;
    qv::Stream input(ipath, "rb");
    if (input.get() == nullptr) return QV_FALSE;
    qv::Stream output(opath, "wb");
    if (output.get() == nullptr) return QV_FALSE;

    const long half = filter->length / 2;
    const int kind = kindOf(doubles);
    FrameReader reader(input.get(), std::max(2048L, 2 * half), swap_in, kind);
    if (!reader.ready()) return QV_FALSE;
    FrameFilter convolve(filter, reader.frame()->length, up);
    if (!convolve.ready()) return QV_FALSE;

    // The next frame's filtered samples go into acc from place pos on (the
    // delay of half up-sampled places is skipped by starting at -half); acc
    // is complete before pos, and g is the place of the next output. Every
    // place read lies inside acc: g < pos <= up · frame length.
    std::vector<double> acc(size_t(up * reader.frame()->length + filter->length - 1), 0.0);
    long pos = -half;
    long g = 0;
    std::vector<double> values;
    bool written = true;
    for (long n; (n = reader.next()) > 0;) {
        const Vector y = convolve(reader.frame());
        if (!y) return QV_FALSE;
        // pos <= 0 here, and y is as long as acc.
        for (long j = -pos; j < y->length; j++) acc[size_t(pos + j)] += y->data[j];
        pos += n * up;
        if (pos > 0) {
            values.clear();
            for (; g < pos; g += down) values.push_back(acc[size_t(g)]);
            written = writeValues(values, swap_out, kind, output.get()) && written;
            std::copy(acc.begin() + pos, acc.end(), acc.begin());
            std::fill(acc.end() - pos, acc.end(), 0.0);
            g -= pos;
            pos = 0;
        }
    }
    // The input ends half places after pos (pos is 0 once anything was
    // written; a signal shorter than the delay ends earlier): the rest of
    // its outputs, every one whose time lies within the input.
    values.clear();
    for (; g < pos + half; g += down) values.push_back(acc[size_t(g)]);
    written = writeValues(values, swap_out, kind, output.get()) && written;
    return output.closeWritten() && written;
}

qvBool resampledoublefile(const char *ipath, int swap_in, const char *opath, int swap_out, qvDVector filter,
                          long up, long down)
{
    return resamplefile(ipath, swap_in, opath, swap_out, filter, up, down, QV_TRUE);
}

qvBool resampleshortfile(const char *ipath, int swap_in, const char *opath, int swap_out, qvDVector filter,
                         long up, long down)
{
    return resamplefile(ipath, swap_in, opath, swap_out, filter, up, down, QV_FALSE);
}

qvBool sfconvlongfile_main(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                           double o_samp_freq, qvBool doubles)
{
    long up = 0, down = 0;
    Vector filter;
    if (!ratioAndFilter(i_samp_freq, o_samp_freq, &up, &down, &filter)) return QV_FALSE;
    return resamplefile(ipath, swap_in, opath, swap_out, filter.release(), up, down, doubles);
}

qvBool sfconvlongdoublefile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                            double o_samp_freq)
{
    return sfconvlongfile_main(ipath, swap_in, i_samp_freq, opath, swap_out, o_samp_freq, QV_TRUE);
}

qvBool sfconvlongshortfile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                           double o_samp_freq)
{
    return sfconvlongfile_main(ipath, swap_in, i_samp_freq, opath, swap_out, o_samp_freq, QV_FALSE);
}

namespace {

qvBool convertWholeFile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                        double o_samp_freq, qv::FileKind kind)
{
    const Vector x(qv::BinaryFile<double>::readVector(ipath, 0, swap_in, kind));
    if (!x) return QV_FALSE;
    const Vector y(xdvsfconv(x.get(), i_samp_freq, o_samp_freq, nullptr));
    if (!y) return QV_FALSE;
    return qv::BinaryFile<double>::writeVector(opath, y.get(), swap_out, kind);
}

} // namespace

qvBool sfconvdoublefile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                        double o_samp_freq)
{
    return convertWholeFile(ipath, swap_in, i_samp_freq, opath, swap_out, o_samp_freq, qv::FileKind::doubles);
}

qvBool sfconvshortfile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                       double o_samp_freq)
{
    return convertWholeFile(ipath, swap_in, i_samp_freq, opath, swap_out, o_samp_freq, qv::FileKind::shorts);
}

qvDVector xdvsfconvfile(const char *ipath, int swap_in, double i_samp_freq, double o_samp_freq, qvBool doubles)
{
    qv::Stream input(ipath, "rb");
    if (input.get() == nullptr) return nullptr;
    const long samples = long(qvGetFileSize(ipath, 0) / (doubles ? 8 : 2));

    double ms = 0;
    getsfcframelength(&ms);
    const long frameLength = std::max(1L, long(ms * i_samp_freq / 1000));
    qvMessage("Frame Length: %ld\n", frameLength);

    long up = 0, down = 0;
    Vector filter;
    if (!ratioAndFilter(i_samp_freq, o_samp_freq, &up, &down, &filter)) return nullptr;
    long upsampledLength = 0, frameStep = 0;
    if (!product(samples, up, &upsampledLength) || !product(frameLength, up, &frameStep)) return nullptr;
    Vector out = zeros(upsampledLength / down);
    if (!out) return nullptr;
    qvMessage("shift = %ld\n", frameStep / down);

    FrameReader reader(input.get(), frameLength, swap_in, kindOf(doubles));
    FrameFilter convolve(filter.get(), frameLength, up);
    if (!reader.ready() || !convolve.ready()) return nullptr;
    // Output k is the filtered signal at up-sampled place k · down + half of
    // the whole stream: each frame adds its part at the places it covers, so
    // the phase runs on across frames whatever the ratio.
    const long half = filter->length / 2;
    for (long start = 0; reader.next() > 0; start += frameStep) {
        const Vector v = convolve(reader.frame());
        if (!v) return nullptr;
        for (long k = std::max(0L, ceilDiv(start - half, down)); k < out->length; k++) {
            const long j = k * down + half - start;
            if (j >= v->length) break;
            out->data[k] += v->data[j];
        }
    }
    return out.release();
}

qvDVector xdvsfconvdoublefile(const char *ipath, int swap_in, double i_samp_freq, double o_samp_freq)
{
    return xdvsfconvfile(ipath, swap_in, i_samp_freq, o_samp_freq, QV_TRUE);
}

qvDVector xdvsfconvshortfile(const char *ipath, int swap_in, double i_samp_freq, double o_samp_freq)
{
    return xdvsfconvfile(ipath, swap_in, i_samp_freq, o_samp_freq, QV_FALSE);
}

qvBool sfconvframefile(const char *ipath, int swap_in, double i_samp_freq, const char *opath, int swap_out,
                       double o_samp_freq)
{
    const Vector y(xdvsfconvshortfile(ipath, swap_in, i_samp_freq, o_samp_freq));
    if (!y) return QV_FALSE;
    return dvwriteshortfile(opath, y.get(), swap_out);
}
