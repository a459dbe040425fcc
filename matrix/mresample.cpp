#include "matrix/mresample.h"

#include <algorithm>
#include <vector>

#include "base/qvFile.h"
#include "matrix/mbinary.h"
#include "matrix/mframe.h"
#include "matrix/mstream.h"
#include "signal/filter.h"
#include "vector/vowned.h"

namespace {

using Vector = qv::OwnedDVector;

int kindOf(qvBool doubles)
{
    return doubles ? 1 : 0;
}

// a · b when it fits a long.
bool product(long a, long b, long *out)
{
    return !__builtin_mul_overflow(a, b, out);
}

// Reads consecutive frames of one length, zeros after the end.
class FrameReader {
public:
    FrameReader(FILE *stream, long length, int swap, int kind)
        : frame_(qv::zeros(length)), stream_(stream), swap_(swap), kind_(kind)
    {
    }

    bool ready() const { return frame_ != nullptr; }
    qvDVector frame() const { return frame_.get(); }

    // The samples read into the frame; 0 at the end, -1 when the frame
    // cannot follow the one before.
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

bool writeValues(const double *values, long n, int swap, int kind, FILE *stream)
{
    if (n <= 0) return true;
    const long written = kind != 0 ? qvFWriteDouble(values, n, swap, stream)
                                   : qvFWriteDoubleToShort(values, n, swap, stream);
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
    qv::OutputFile output(opath);
    if (output.get() == nullptr) return QV_FALSE;

    const long half = filter->length / 2;
    const int kind = kindOf(doubles);
    FrameReader reader(input.get(), std::max(2048L, 2 * half), swap_in, kind);
    if (!reader.ready()) return QV_FALSE;
    long places = 0;
    if (!product(up, reader.frame()->length, &places)) return QV_FALSE;
    const qv::PolyphaseFilter convolve(filter, up);

    // Places of the up-sampled, filtered signal count from the first place
    // not yet written out; place 0 is at first the filter's centre on the
    // first sample (its delay of half places is skipped). The next frame
    // starts at place pos (<= 0 when it is added), and every place before
    // pos is complete: a frame reaches at most filter length - 1 places past
    // its end. Only every down-th place is computed: pending[m] is place
    // g + m·down.
    std::vector<double> pending(size_t((places + filter->length - 1) / down + 1), 0.0);
    const long kept = long(pending.size());
    long pos = -half;
    long g = 0;
    bool written = true;
    long n = 0;
    while ((n = reader.next()) > 0) {
        convolve.addConvolved(reader.frame()->data, n, g - pos, down, kept, pending.data());
        pos += n * up;
        if (pos > 0) {
            const long ready = std::max(0L, qv::ceilDiv(pos - g, down));
            written = writeValues(pending.data(), ready, swap_out, kind, output.get()) && written;
            std::copy(pending.begin() + ready, pending.end(), pending.begin());
            std::fill(pending.end() - ready, pending.end(), 0.0);
            g += ready * down - pos;
            pos = 0;
        }
    }
    if (n < 0) return QV_FALSE;
    // The input ends half places after pos (pos is 0 once anything was
    // written; a signal shorter than the delay ends earlier): the rest of
    // its outputs, every one whose time lies within the input.
    written = writeValues(pending.data(), qv::ceilDiv(pos + half - g, down), swap_out, kind, output.get()) && written;
    return output.finish(written);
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
    // At least one sample, and a count a long holds (NaN gives one too).
    const double frameSamples = ms * i_samp_freq / 1000;
    const long frameLength = frameSamples >= 1 ? long(std::min(frameSamples, 1e15)) : 1;
    qvMessage("Frame Length: %ld\n", frameLength);

    long up = 0, down = 0;
    Vector filter;
    if (!ratioAndFilter(i_samp_freq, o_samp_freq, &up, &down, &filter)) return nullptr;
    long upsampledLength = 0, frameStep = 0;
    if (!product(samples, up, &upsampledLength) || !product(frameLength, up, &frameStep)) return nullptr;
    Vector out(qv::zeros(upsampledLength / down));
    if (!out) return nullptr;
    qvMessage("shift = %ld\n", frameStep / down);

    // A frame longer than the file is read as one of the file's length.
    const long readLength = std::min(frameLength, std::max(samples, 1L));
    frameStep = readLength * up;
    FrameReader reader(input.get(), readLength, swap_in, kindOf(doubles));
    if (!reader.ready()) return nullptr;
    const qv::PolyphaseFilter convolve(filter.get(), up);
    // Output k is the filtered signal at up-sampled place k · down + half of
    // the whole stream: each frame adds its part at the places it reaches,
    // so the phase runs on across frames whatever the ratio.
    const long half = filter->length / 2;
    for (long start = 0, n; (n = reader.next()) > 0; start += frameStep) {
        const long k = std::max(0L, qv::ceilDiv(start - half, down));
        if (k >= out->length) break;
        convolve.addConvolved(reader.frame()->data, n, k * down + half - start, down, out->length - k, out->data + k);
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
