#include "signal/convolve.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "base/qvBase.h"
#include "base/qvFile.h"
#include "signal/filterDefs.h"
#include "signal/owned.h"
#include "signal/spectrum.h"

namespace {

using qvfilter::isComplex;

// The blocks of x, `block` samples each (one block for an empty x).
long blockCount(long length, long block)
{
    return std::max(1L, (length + block - 1) / block);
}

// Real filter and signal: packed real spectra, half the work of complex ones.
// Filters block j of x into a transform-length scratch: the block's full
// convolution with the filter, to be added at j * block. The scratch is the
// caller's, so repeated filtering can keep it.
class RealBlockFilter {
public:
    RealBlockFilter(qvFFTRec *rec, long fftl, std::span<const double> b, std::span<const double> x, long block,
                    qv::RealFilterScratch &scratch)
        : rec_(rec), fftl_(fftl), x_(x), block_(block), spectrum_(scratch.spectrum), work_(scratch.work)
    {
        spectrum_.assign(static_cast<size_t>(fftl), 0.0);
        work_.resize(static_cast<size_t>(fftl));
        std::copy(b.begin(), b.end(), spectrum_.begin());
        execRealFFT(rec, spectrum_.data(), 0);
    }

    const double *run(long j)
    {
        const long start = j * block_;
        const long count = std::clamp(static_cast<long>(x_.size()) - start, 0L, block_);
        std::copy_n(x_.data() + start, count, work_.begin());
        std::fill(work_.begin() + count, work_.end(), 0.0);
        execRealFFT(rec_, work_.data(), 0);
        multrfft(work_.data(), spectrum_.data(), int(fftl_));
        execRealFFT(rec_, work_.data(), 1);
        return work_.data();
    }

private:
    qvFFTRec *rec_;
    long fftl_;
    std::span<const double> x_;
    long block_;
    std::vector<double> &spectrum_, &work_;
};

std::span<const double> realPart(qvDVector v) { return {v->data, static_cast<size_t>(v->length)}; }

// Adds the first y size points of the filtering into y.
void overlapAddReal(qvFFTRec *rec, long fftl, std::span<const double> b, std::span<const double> x, long block,
                    std::span<double> y, qv::RealFilterScratch &scratch)
{
    RealBlockFilter filter(rec, fftl, b, x, block, scratch);
    const long length = static_cast<long>(y.size());
    const long blocks = blockCount(static_cast<long>(x.size()), block);
    for (long j = 0; j < blocks; j++) {
        const long start = j * block;
        const double *work = filter.run(j);
        const long n = std::min(fftl, length - start);
        for (long i = 0; i < n; i++) y[start + i] += work[i];
    }
}

// The even points of the first x length points of the real filtering, into
// y (x length / 2 points). The blocks' sums build up in a transform-length
// window in the same order as in overlapAddReal, so the points are the same
// bits; the window's first `block` points are final once a block is added.
void overlapAddRealHalved(qvFFTRec *rec, long fftl, qvDVector b, qvDVector x, long block, qvDVector y)
{
    qv::RealFilterScratch scratch;
    RealBlockFilter filter(rec, fftl, realPart(b), realPart(x), block, scratch);
    std::vector<double> sum(fftl, 0.0);
    const long blocks = blockCount(x->length, block);
    for (long j = 0; j < blocks; j++) {
        const long start = j * block;
        const double *work = filter.run(j);
        for (long i = 0; i < fftl; i++) sum[i] += work[i];
        const long end = std::min(start + block, 2 * y->length);
        for (long k = start + (start & 1); k < end; k += 2) y->data[k / 2] = sum[k - start];
        std::copy(sum.begin() + block, sum.end(), sum.begin());
        std::fill(sum.end() - block, sum.end(), 0.0);
    }
}

// Copies count elements of a part that may be missing (zeros then) and clears
// the rest of the array.
void loadPart(const double *part, long count, std::vector<double> &out)
{
    if (part != nullptr) {
        std::copy_n(part, count, out.begin());
    } else {
        std::fill_n(out.begin(), count, 0.0);
    }
    std::fill(out.begin() + count, out.end(), 0.0);
}

void overlapAddComplex(qvFFTRec *rec, long fftl, qvDVector b, qvDVector x, long block, qvDVector y)
{
    std::vector<double> fr(fftl), fi(fftl), wr(fftl), wi(fftl);
    loadPart(b->data, b->length, fr);
    loadPart(b->imag, b->length, fi);
    execFFT(rec, fr.data(), fi.data(), 0);
    const long blocks = blockCount(x->length, block);
    for (long j = 0; j < blocks; j++) {
        const long start = j * block;
        const long count = std::clamp(x->length - start, 0L, block);
        loadPart(x->data + start, count, wr);
        loadPart(x->imag != nullptr ? x->imag + start : nullptr, count, wi);
        execFFT(rec, wr.data(), wi.data(), 0);
        for (long k = 0; k < fftl; k++) {
            const double re = wr[k] * fr[k] - wi[k] * fi[k];
            wi[k] = wr[k] * fi[k] + wi[k] * fr[k];
            wr[k] = re;
        }
        execFFT(rec, wr.data(), wi.data(), 1);
        const long n = std::min(fftl, y->length - start);
        for (long i = 0; i < n; i++) {
            y->data[start + i] += wr[i];
            y->imag[start + i] += wi[i];
        }
    }
}

// The order of a record for filtering x by b: long enough for the filter
// and at least 128 signal samples per block (or the whole convolution, when
// shorter), and for fftl points.
int recordOrder(long bLength, long xLength, long fftl)
{
    long n = xLength < bLength ? xLength + bLength - 1 : bLength + 127;
    // An empty signal still needs a transform as long as the filter.
    n = std::max({n, fftl, bLength});
    return qvNextPow2(int(std::min(n, 1L << 30)));
}

constexpr int recordPrecision = 64;

qv::OwnedFFT ownRecord(qvDVector b, qvDVector x, long fftl)
{
    return qv::OwnedFFT(dvinitfft(recordOrder(b->length, x->length, fftl), recordPrecision));
}

// Whether the caller's record leaves room for 128 samples per block.
bool roomyRecord(qvFFTRec *rec, qvDVector b)
{
    return dvgetfftlength(rec) >= b->length + 127;
}

qvDVector filterOrOwnRecord(qvFFTRec *rec, qvDVector b, qvDVector x, int trim)
{
    if (b == nullptr || x == nullptr) return nullptr;
    if (roomyRecord(rec, b)) return _xdvfftfiltex(rec, b, x, trim);
    return _xdvfftfilt(b, x, dvgetfftlength(rec), trim);
}

// The length of the blocks of a signal that a record of fftl points filters
// by a filter of bLength points, or 0 when the filter does not fit.
long blockFor(long fftl, long bLength) { return bLength >= 1 && fftl >= bLength ? fftl - bLength + 1 : 0; }

// The same with a debug line when the filter does not fit.
long blockLength(const char *name, long fftl, qvDVector b)
{
    const long block = blockFor(fftl, b->length);
    if (block == 0) qvDebug(10, name, "FFT length (%ld) must be larger than filter length (%ld)\n", fftl, b->length);
    return block;
}

qvDVector halvedFilter(qvFFTRec *rec, qvDVector b, qvDVector x)
{
    const long fftl = dvgetfftlength(rec);
    const long block = blockLength("xdvfftfiltmhalfex", fftl, b);
    if (block == 0) return nullptr;
    qvDVector y = xdvalloc(x->length / 2);
    overlapAddRealHalved(rec, fftl, b, x, block, y);
    return y;
}

// Closes the files of convfile on every way out.
struct OpenFile {
    FILE *fp;
    explicit OpenFile(FILE *stream) : fp(stream) {}
    ~OpenFile()
    {
        if (fp != nullptr) qvCloseFile(fp);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
};

std::vector<double> readSamples(const char *path, FILE *fp, int swap)
{
    std::vector<double> samples(size_t(qvGetFileSize(path, 0) / 2));
    samples.resize(size_t(std::max(0L, qvFReadShortToDouble(samples.data(), long(samples.size()), swap, fp))));
    return samples;
}

} // namespace

qvDVector _xdvfftfiltex(qvFFTRec *rec, qvDVector b, qvDVector x, int trim)
{
    if (rec == nullptr || b == nullptr || x == nullptr) return nullptr;
    const long fftl = dvgetfftlength(rec);
    const long block = blockLength("_xdvfftfiltex", fftl, b);
    if (block == 0) return nullptr;
    const bool complex = isComplex(x) || isComplex(b);
    qvDVector y = qv::zeros(trim == 1 ? x->length : x->length + b->length - 1, complex);
    if (complex) {
        overlapAddComplex(rec, fftl, b, x, block, y);
    } else {
        qv::RealFilterScratch scratch;
        overlapAddReal(rec, fftl, realPart(b), realPart(x), block, {y->data, static_cast<size_t>(y->length)},
                       scratch);
    }
    return y;
}

qvDVector _xdvfftfilt(qvDVector b, qvDVector x, long fftl, int trim)
{
    if (b == nullptr || x == nullptr) return nullptr;
    const qv::OwnedFFT rec = ownRecord(b, x, fftl);
    if (!rec) return nullptr;
    return _xdvfftfiltex(rec.get(), b, x, trim);
}

bool qv::RealFFTFilter::run(std::span<const double> b, std::span<const double> x, long fftl, std::span<double> y)
{
    const long bLength = static_cast<long>(b.size());
    if (bLength < 1) return false;
    const int order = recordOrder(bLength, static_cast<long>(x.size()), fftl);
    if (records_.size() <= static_cast<size_t>(order)) records_.resize(static_cast<size_t>(order) + 1);
    qv::OwnedFFT &rec = records_[static_cast<size_t>(order)];
    if (!rec) rec.reset(dvinitfft(order, recordPrecision));
    if (!rec) return false;
    const long length = dvgetfftlength(rec.get());
    const long block = blockFor(length, bLength);
    if (block == 0) return false;
    std::fill(y.begin(), y.end(), 0.0);
    overlapAddReal(rec.get(), length, b, x, block, y, scratch_);
    return true;
}

qvDVector xdvfftfilt(qvDVector b, qvDVector x, long fftl) { return _xdvfftfilt(b, x, fftl, 0); }
qvDVector xdvfftfiltm(qvDVector b, qvDVector x, long fftl) { return _xdvfftfilt(b, x, fftl, 1); }
qvDVector xdvfftfiltex(qvFFTRec *rec, qvDVector b, qvDVector x) { return filterOrOwnRecord(rec, b, x, 0); }
qvDVector xdvfftfiltmex(qvFFTRec *rec, qvDVector b, qvDVector x) { return filterOrOwnRecord(rec, b, x, 1); }

qvDVector xdvfftfiltmhalfex(qvFFTRec *rec, qvDVector b, qvDVector x)
{
    if (b == nullptr || x == nullptr || isComplex(b) || isComplex(x)) return nullptr;
    if (rec != nullptr && roomyRecord(rec, b)) return halvedFilter(rec, b, x);
    const qv::OwnedFFT own = ownRecord(b, x, rec != nullptr ? dvgetfftlength(rec) : 0);
    return own ? halvedFilter(own.get(), b, x) : nullptr;
}

qvDVector xdvconv(qvDVector a, qvDVector b)
{
    if (a == nullptr || b == nullptr) return nullptr;
    const long na = a->length, nb = b->length;
    const bool complex = isComplex(a) || isComplex(b);
    qvDVector y = qv::zeros(na + nb - 1, complex);
    for (long k = 0; k < na; k++) {
        const double ar = a->data[k];
        const double ai = a->imag != nullptr ? a->imag[k] : 0;
        double *yr = y->data + k;
        for (long j = 0; j < nb; j++) yr[j] += ar * b->data[j];
        if (!complex) continue;
        double *yi = y->imag + k;
        for (long j = 0; j < nb; j++) yi[j] += ai * b->data[j];
        if (b->imag == nullptr) continue;
        for (long j = 0; j < nb; j++) {
            yr[j] -= ai * b->imag[j];
            yi[j] += ar * b->imag[j];
        }
    }
    return y;
}

qvBool convfile(const char *xpath, const char *hpath, int swap_in, const char *ypath, int swap_out, double gain)
{
    const OpenFile xf(qvOpenFile(xpath, "rb"));
    if (xf.fp == nullptr) return 0;
    const OpenFile hf(qvOpenFile(hpath, "rb"));
    if (hf.fp == nullptr) return 0;
    const OpenFile yf(qvOpenFile(ypath, "wb"));
    if (yf.fp == nullptr) return 0;

    const std::vector<double> x = readSamples(xpath, xf.fp, swap_in);
    const std::vector<double> h = readSamples(hpath, hf.fp, swap_in);
    const long nx = long(x.size()), nh = long(h.size());
    std::vector<double> y(size_t(std::max(0L, nx + nh - 1)), 0.0);
    for (long k = 0; k < nx; k++) {
        for (long j = 0; j < nh; j++) y[size_t(k + j)] += x[size_t(k)] * h[size_t(j)];
    }
    if (gain != 0) {
        for (double &v : y) v *= gain;
    }
    return qvFWriteDoubleToShort(y.data(), long(y.size()), swap_out, yf.fp) == long(y.size()) ? 1 : 0;
}
