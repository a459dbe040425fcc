#include "signal/decimate.h"

#include <algorithm>
#include <climits>
#include <new>

#include "base/qvBase.h"
#include "signal/convolve.h"
#include "signal/fftBatch.h"
#include "signal/fftBlock.h"
#include "signal/filterDefs.h"
#include "signal/firDesign.h"
#include "signal/iirDesign.h"
#include "signal/iirFilter.h"
#include "signal/iirFilterDefs.h"
#include "signal/shift.h"
#include "vector/vmath.h"
#include "vector/voperate.h"
#include "vector/vowned.h"

namespace {

constexpr long firBit = 1;
constexpr long rawBit = 2;
constexpr long defaultFirOrder = 30;
constexpr long defaultIirOrder = 8;

long defaultOrder(long order, bool fir)
{
    if (order > 0) return order;
    return fir ? defaultFirOrder : defaultIirOrder;
}

// The FIR low-pass of cutoff 1 / r with unit sum.
qvDVector firLowPass(long order, long r)
{
    qvDVector filter = xdvfir1(order, 1.0 / double(r));
    if (filter != nullptr) dvscoper(filter, "*", 1 / dvsum(filter));
    return filter;
}

qvDVectors iirLowPass(long order, long r)
{
    return xdvscheby1(order, 0.05, 0.8 / double(r), 0);
}

// x between reflections of its first `head` and last `tail` samples through
// its end values.
qvDVector reflected(qvDVector x, long head, long tail)
{
    const long n = x->length;
    qvDVector z = xdvalloc(head + n + tail);
    for (long i = 0; i < head; i++) z->data[i] = 2 * x->data[0] - x->data[head - i];
    std::copy_n(x->data, n, z->data + head);
    for (long j = 0; j < tail; j++) z->data[head + n + j] = 2 * x->data[n - 1] - x->data[n - 2 - j];
    return z;
}

// The filtered signal and the index of the first output sample in it.
struct Filtered {
    qv::OwnedDVector signal;
    long start = 0;
};

Filtered firFiltered(qvDVector x, long order, long r, bool raw)
{
    const qv::OwnedDVector filter(firLowPass(order, r));
    if (!filter) return {};
    const long fftl = std::max(128L, 2 * filter->length);
    if (raw) return {qv::OwnedDVector(_xdvfftfilt(filter.get(), x, fftl, 0)), 0};
    const long n = x->length;
    const long head = std::clamp(order + 1, 0L, std::max(n - 1, 0L));
    const long tail = std::clamp(2 * order + 2, 0L, std::max(n - 1, 0L));
    const qv::OwnedDVector z(reflected(x, head, tail));
    // The reflected head plus the filter's delay.
    return {qv::OwnedDVector(_xdvfftfilt(filter.get(), z.get(), fftl, 0)), head + order / 2};
}

Filtered iirFiltered(qvDVector x, long order, long r, bool raw, long outputLength)
{
    const qv::OwnedDVectors coefficients(iirLowPass(order, r));
    if (!coefficients) {
        qvWarning("Failed: Chebyshev Filter\n");
        return {};
    }
    qvDVector b = coefficients->vector[0], a = coefficients->vector[1];
    if (raw) {
        const bool complex = qvfilter::isComplex(x);
        const qv::OwnedDVector state(qv::zeros(std::max(b->length, a->length) - 1, complex));
        return {qv::OwnedDVector(_xdvfilter(b, a, state.get(), x, complex)), 0};
    }
    // Zero phase; the last output sample is the last input sample.
    const long start = x->length - 1 - (outputLength - 1) * r;
    return {qv::OwnedDVector(xdvfiltfiltex(b, a, x, 1)), std::max(start, 0L)};
}

void release(qvDecimateRec *rec)
{
    qvFreeFFT(rec->fftrec);
    xdvfree(rec->firfilter);
    xdvfree(rec->firspec);
    xdvfree(rec->work);
    xdvsfree(rec->coefs);
    xdvfree(rec->state);
    xdvfree(rec->buffer);
    delete rec;
}

// Filters one buffer into rec->buffer; answers the number e of reflected
// samples in front of the input and the filter's half length h.
void firProcess(qvDecimateRec *rec, const double *input, long n, bool last, long &e, long &h)
{
    const bool raw = (rec->options & rawBit) != 0;
    const long taps = rec->firfilter->length;
    const long fftl = rec->work->length;
    double *work = rec->work->data;
    long at = 0;
    e = 0;
    if (rec->frame_count == 0 && !raw) {
        e = std::clamp(taps, 0L, std::max(n - 1, 0L));
        for (long i = 0; i < e; i++) work[at++] = 2 * input[0] - input[e - i];
    }
    std::copy_n(input, n, work + at);
    at += n;
    if (last && !raw) {
        const long g = std::clamp(taps, 0L, std::max(n - 1, 0L));
        for (long k = 0; k < g; k++) work[at++] = 2 * input[n - 1] - input[n - 2 - k];
    }
    std::fill(work + at, work + fftl, 0.0);
    qvExecRealFFT(rec->fftrec, work, 0);
    qvMultRealFFT(rec->fftrec, work, rec->firspec->data);
    qvExecRealFFT(rec->fftrec, work, 1);
    double *buffer = rec->buffer->data;
    for (long i = 0; i < fftl; i++) buffer[i] += work[i];
    h = (taps - 1) / 2;
}

void iirProcess(qvDecimateRec *rec, const double *input, long n)
{
    qvfilter::DifferenceEquation<double> equation(rec->coefs->vector[0], rec->coefs->vector[1]);
    equation.loadState(rec->state);
    double *buffer = rec->buffer->data;
    equation.run(n, [input](long i) { return input[i]; }, [buffer](long i, double v) { buffer[i] = v; });
    std::fill(buffer + n, buffer + rec->buffer->length, 0.0);
    if (n > 0) equation.storeState(rec->state);
}

// The largest factor one zero-phase Chebyshev low-pass decimates by with
// its passband intact: beyond it the poles crowd z = 1, rounding takes over
// and the output swells (by orders of magnitude from about 90 on) or the
// design fails (from 114 on).
constexpr long longestIirStage = 60;

// The split r = a b (1 < a <= b) with a the largest divisor up to the
// square root, so that each stage's cutoff is as high as it can be; a is 0
// for a prime r.
struct Split {
    long a = 0, b = 0;
};

Split splitOf(long r)
{
    Split split;
    for (long a = 2; a <= r / a; a++) {
        if (r % a == 0) split = {a, r / a};
    }
    return split;
}

} // namespace

bool qvDecimationIsIntact(long r)
{
    if (r < 1) return false;
    // The stages split r into factors of at most 60 exactly when none of
    // its prime factors lies above 60.
    for (long p = 2; p <= longestIirStage && r > longestIirStage; p++) {
        while (r % p == 0) r /= p;
    }
    return r <= longestIirStage;
}

long qvIntactDecimationFactor(long r)
{
    long factor = std::max(r, 1L);
    while (!qvDecimationIsIntact(factor)) factor--;
    return factor;
}

qvDVector xdvdecimate(qvDVector x, long r)
{
    return xdvdecimateex(x, r, 0, 0);
}

qvDVector xdvdecimateex(qvDVector x, long r, long order, long options)
{
    if (x == nullptr || r <= 0) return nullptr;
    if (r == 1) return xdvclone(x);
    const bool fir = (options & firBit) != 0, raw = (options & rawBit) != 0;
    order = defaultOrder(order, fir);
    const long length = qv::ceilDiv(x->length + (fir && raw ? order : 0), r);
    qvDebug(100, "xdvdecimateex", "r = %ld, order = %ld, options = %ld, length = %ld\n", r, order, options, length);
    // Two stages of smaller factors (split again while too large): both
    // keep the last output at the last input sample, so the outputs fall on
    // the same samples and are as many. A prime factor has one stage only.
    if (const Split split = splitOf(r); !fir && !raw && r > longestIirStage && split.a != 0) {
        qvDebug(100, "xdvdecimateex", "r = %ld in two stages: %ld, then %ld\n", r, split.b, split.a);
        const qv::OwnedDVector first(xdvdecimateex(x, split.b, order, options));
        return first ? xdvdecimateex(first.get(), split.a, order, options) : nullptr;
    }
    const Filtered v = fir ? firFiltered(x, order, r, raw) : iirFiltered(x, order, r, raw, length);
    if (!v.signal) return nullptr;
    qvDVector y = xdvalloc(length);
    for (long i = 0; i < length; i++) {
        const long at = v.start + i * r;
        y->data[i] = at < v.signal->length ? v.signal->data[at] : 0;
    }
    return y;
}

qvDecimateRec *qvDecimateOpen(long r, long order, long max_input_buf_length, long options,
                              long *max_output_buf_length, long *delay)
{
    if (max_output_buf_length == nullptr || r < 1 || r > INT_MAX || max_input_buf_length < 0 ||
        max_input_buf_length > INT_MAX) {
        return nullptr;
    }
    auto *rec = new qvDecimateRec{};
    rec->r = int(r);
    rec->max_input_buf_length = int(max_input_buf_length);
    rec->options = int(options);
    const bool fir = (options & firBit) != 0, raw = (options & rawBit) != 0;
    order = defaultOrder(order, fir);
    long d = -1;
    if (fir) {
        rec->firfilter = firLowPass(order, r);
        if (rec->firfilter == nullptr) {
            qvWarning("qvDecimateOpen: xdvfir1 failed\n");
            release(rec);
            return nullptr;
        }
        const long points = order + 2 * rec->firfilter->length + max_input_buf_length;
        rec->fftrec = qvInitFFT(qvNextPow2(int(std::min(points, 1L << 30))), 64);
        if (rec->fftrec == nullptr) {
            qvDebug(80, "qvDecimateOpen", "qvInitFFT failed\n");
            release(rec);
            return nullptr;
        }
        const long fftl = qvGetFFTLength(rec->fftrec);
        rec->firspec = qv::zeros(fftl, false);
        std::copy_n(rec->firfilter->data, rec->firfilter->length, rec->firspec->data);
        qvExecRealFFT(rec->fftrec, rec->firspec->data, 0);
        rec->buffer = qv::zeros(fftl, false);
        rec->work = qv::zeros(fftl, false);
        d = order / 2;
    } else {
        rec->coefs = iirLowPass(order, r);
        if (rec->coefs == nullptr) {
            qvWarning("qvDecimateOpen: xdvscheby1 failed\n");
            release(rec);
            return nullptr;
        }
        rec->buffer = qv::zeros(max_input_buf_length, false);
        rec->state = qv::zeros(std::max(rec->coefs->vector[0]->length, rec->coefs->vector[1]->length) - 1, false);
    }
    rec->offset = int(fir && raw ? 0 : std::max(d, 0L));
    *max_output_buf_length = qv::ceilDiv(max_input_buf_length + (fir && raw ? order : rec->offset), r);
    if (delay != nullptr) *delay = d <= 0 ? d : qv::ceilDiv(d, r);
    return rec;
}

long qvDecimateProcess(qvDecimateRec *rec, const double *input, long length, double *output, qvBool last_frame,
                       long *delay)
{
    if (rec == nullptr || (rec->firfilter == nullptr && rec->coefs == nullptr)) return -1;
    if (length < 0 || length > rec->max_input_buf_length || (length > 0 && input == nullptr) || output == nullptr) {
        return -1;
    }
    const bool fir = rec->firfilter != nullptr, raw = (rec->options & rawBit) != 0, last = last_frame != 0;
    const long r = rec->r, n = length;
    long e = 0, h = 0;
    if (fir) {
        firProcess(rec, input, n, last, e, h);
        if (delay != nullptr) *delay = qv::ceilDiv(h - rec->offset, r);
    } else {
        iirProcess(rec, input, n);
        if (delay != nullptr) *delay = -1;
    }
    long q = n - rec->offset;
    if (last) q = fir && raw ? rec->firfilter->length + n - rec->offset - 1 : h + n - rec->offset;
    const long count = std::max(0L, qv::ceilDiv(q, r));
    const double *buffer = rec->buffer->data;
    const long buffered = rec->buffer->length;
    for (long i = 0; i < count; i++) {
        const long at = rec->offset + i * r + e;
        output[i] = at >= 0 && at < buffered ? buffer[at] : 0;
    }
    rec->total_output += count;
    rec->total_input += n;
    rec->offset += int(count * r - n);
    if (!last && fir) qvDataShiftFFT(rec->fftrec, rec->buffer->data, nullptr, int(-(n + e)));
    rec->frame_count += 1;
    return count;
}

qvBool qvDecimateClose(qvDecimateRec *rec)
{
    if (rec == nullptr) return 0;
    release(rec);
    return 1;
}
