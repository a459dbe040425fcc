/*
 * Converts signals between sampling rates by a rational factor up/down, either a whole vector at
 * once or a stream of blocks. For a vector, xdvsfconv takes ratio and filter from the process-wide
 * parameters and xdvresample computes each output from one filter phase. A stream keeps its state
 * in a qvResampleRec, which is opened, given a ratio, fed, flushed and closed. Each block is
 * filtered by FFT and added to a running sum, and offset carries the next output's position from
 * call to call.
 */
#include "signal/resample.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "base/qvDebug.h"
#include "base/qvNumber.h"
#include "base/qvSampleConvert.h"
#include "signal/fftBatch.h"
#include "signal/fftBlock.h"
#include "signal/firDesign.h"
#include "signal/kaiser.h"
#include "signal/polyphase.h"
#include "signal/shift.h"
#include "vector/vmath.h"
#include "vector/voperate.h"
#include "vector/vowned.h"

namespace {

struct ConversionParameters {
    double cutoff = 0.95;
    double sidelobe = 60;
    double transition = 0.05;
    double tolerance = 2;
    long fftl = 512;
    double frameMs = 30;
};

// Set by the program, read by every conversion: a conversion takes a copy
// under the lock, so that setters on one thread and conversions on others
// do not race (a conversion under way keeps the values it started with).
std::mutex parametersMutex;
ConversionParameters parameters;

ConversionParameters currentParameters()
{
    const std::lock_guard lock(parametersMutex);
    return parameters;
}

double notBelowZero(double v)
{
    return v >= 0 ? v : 0;  // NaN fails the test too
}

// Clears the caller's pointer as well, so a second release does nothing and hasRatio sees a
// released buffer as absent.
void release(qvDVector &x)
{
    if (x != nullptr) xdvfree(x);
    x = nullptr;
}

// The filter runs at the up-sampled rate, so its edges are divided by the larger factor: at
// 160/147 a cutoff of 0.95 becomes 0.0059375. The gain of up makes good the level lost to the
// inserted zeros.
qvDVector lowpass(const ConversionParameters &p, long up, long down)
{
    const double m = double(std::max(up, down));
    return xdvlowpass(p.cutoff / m, p.sidelobe, p.transition / m, double(up));
}

} // namespace

double getsfcratio(double i_samp_freq, double o_samp_freq, double tolerance, long *up, long *down)
{
    // Frequencies are rounded to hundredths so that the ratio reduces in whole numbers: 44100 to
    // 48000 gives 4800000/4410000, and the common divisor 30000 leaves 160/147.
    long u = long(qvRound(o_samp_freq * 100));
    long d = long(qvRound(i_samp_freq * 100));
    if (const long g = gcd(u, d); g != 0) {
        u /= g;
        d /= g;
    }
    const double t = tolerance * double(d);
    // The first pair within t wins, the one with the smallest i, not the closest. For 160/147 and
    // a tolerance of 0.02, t is 2.94 and the search stops at 37/34, since 37·147 = 5439 and 34·160
    // = 5440; the frequency reached is then about 47991.18, not 48000. With a positive t it ends
    // at i = u, j = d at the latest, where the difference is 0.
    if (t != 0 && (u >= 10 || d >= 10)) {
        bool found = false;
        for (long i = 1; i <= u && !found; i++) {
            for (long j = 1; j <= d && !found; j++) {
                if (std::fabs(double(i) * double(d) - double(j) * double(u)) <= t) {
                    u = i;
                    d = j;
                    found = true;
                }
            }
        }
    }
    qvDebug(80, "getsfcratio", "up = %ld, down = %ld\n", u, d);
    if (up != nullptr) *up = u;
    if (down != nullptr) *down = d;
    // An input frequency that rounds to 0 leaves d at 0 and answers 0, which
    // qvResampleSetFrequency takes as failure.
    return d != 0 ? double(u) * i_samp_freq / double(d) : 0;
}

double qvResampleCalcRatioFromFrequency(double tolerance_percent, double i_samp_freq, double o_samp_freq, long *up,
                                        long *down)
{
    return getsfcratio(i_samp_freq, o_samp_freq, tolerance_percent / 100, up, down);
}

void setsfcparam(double cutoff, double sidelobe, double transition, double tolerance, long fftl)
{
    const std::lock_guard lock(parametersMutex);
    parameters.cutoff = notBelowZero(cutoff);
    parameters.sidelobe = notBelowZero(sidelobe);
    parameters.transition = notBelowZero(transition);
    parameters.tolerance = notBelowZero(tolerance);
    parameters.fftl = std::max(fftl, 128L);
}

void getsfcparam(double *cutoff, double *sidelobe, double *transition, double *tolerance, long *fftl)
{
    const ConversionParameters p = currentParameters();
    if (cutoff != nullptr) *cutoff = p.cutoff;
    if (sidelobe != nullptr) *sidelobe = p.sidelobe;
    if (transition != nullptr) *transition = p.transition;
    if (tolerance != nullptr) *tolerance = p.tolerance;
    if (fftl != nullptr) *fftl = p.fftl;
}

double setsfcframelength(double ms)
{
    const std::lock_guard lock(parametersMutex);
    parameters.frameMs = ms >= 1 ? ms : 1;
    return parameters.frameMs;
}

void getsfcframelength(double *ms)
{
    if (ms != nullptr) *ms = currentParameters().frameMs;
}

qvDVector xdvresamplefilter(long up, long down, double q)
{
    const long m = std::max(up, down);
    if (up < 1 || down < 1) return nullptr;
    // At 160/147 with q = 10 this asks for 2·10·160 + 1 = 3201 taps, centred on tap 1600.
    qvDVector window = xdvkaiser(long(qvRound(2 * q * double(m))) + 1, 5);
    if (window == nullptr) return nullptr;
    qvDVector filter = xdvfir1lpwin(window, 1.0 / double(m));
    xdvfree(window);
    if (filter == nullptr) return nullptr;
    const double sum = dvsum(filter);
    if (sum != 0) dvscoper(filter, "*", double(up) / sum);
    return filter;
}

qvDVector xdvresample(qvDVector x, qvDVector filter, long up, long down)
{
    if (x == nullptr || up < 1 || down < 1) return nullptr;
    // Only a filter built here is released below; one passed in stays the caller's.
    qvDVector own = filter == nullptr ? xdvresamplefilter(up, down, 10) : nullptr;
    qvDVector h = filter != nullptr ? filter : own;
    if (h == nullptr) return nullptr;
    // The filter's delay, half its length in up-sampled places, is skipped.
    qvDVector result = qv::zeros(up * x->length / down);
    // addConvolved adds to what is there, so the result has to start as zeros. Its length is
    // rounded down: 100 samples at 160/147 give 16000/147 = 108.
    if (result != nullptr) {
        qv::PolyphaseFilter(h, up).addConvolved(x->data, x->length, h->length / 2, down, result->length, result->data);
    }
    release(own);
    return result;
}

double qv::conversionRatio(double i_samp_freq, double o_samp_freq, long *up, long *down)
{
    const double reached = getsfcratio(i_samp_freq, o_samp_freq, currentParameters().tolerance / 100, up, down);
    qvMessage("New Sampling Frequency: %f\n", reached);
    return reached;
}

qvDVector qv::conversionFilter(long up, long down)
{
    return up >= 1 && down >= 1 ? lowpass(currentParameters(), up, down) : nullptr;
}

qvDVector xdvsfconv(qvDVector x, double i_samp_freq, double o_samp_freq, double *new_samp_freq)
{
    long up = 1, down = 1;
    const double reached = qv::conversionRatio(i_samp_freq, o_samp_freq, &up, &down);
    if (up < 1 || down < 1) return nullptr;
    qvDVector filter = qv::conversionFilter(up, down);
    qvDVector result = xdvresample(x, filter, up, down);
    release(filter);
    if (new_samp_freq != nullptr) *new_samp_freq = reached;
    return result;
}

// The streaming converter.

namespace {

// Tells whether a ratio is in force: qvResampleSetRatio first clears these pointers, and its
// failure returns come before work is allocated.
bool hasRatio(const qvResampleRec *rec)
{
    return rec->work != nullptr && rec->filterspec != nullptr && rec->overlap != nullptr && rec->filter != nullptr;
}

void releaseBuffers(qvResampleRec *rec)
{
    release(rec->filter);
    release(rec->filterspec);
    release(rec->work);
    release(rec->overlap);
    release(rec->inbuf);
    release(rec->outbuf);
    if (rec->fftrec != nullptr) qvFreeFFT(rec->fftrec);
    rec->fftrec = nullptr;
}

bool compensatesDelay(const qvResampleRec *rec)
{
    return (rec->config->options & QV_RESAMPLE_DELAY_COMPENSATION) != 0;
}

// Back to the start of a stream: the next output is the filter's centre
// (delay compensation) or the start of its response.
void restart(qvResampleRec *rec)
{
    // A reset may come before any ratio is set, so filter and overlap can still be null here.
    const long half = rec->filter != nullptr ? rec->filter->length / 2 : 0;
    rec->offset = int(compensatesDelay(rec) ? half : 0);
    rec->total_length = 0;
    rec->frame_count = 0;
    if (rec->overlap != nullptr) std::fill_n(rec->overlap->data, rec->overlap->length, 0.0);
}

long fftLength(const qvResampleRec *rec)
{
    return qvGetFFTLength(rec->fftrec);
}

// count outputs of every channel, taken every down-th position of the
// running sum from the next output's position, converted into output.
void deliver(qvResampleRec *rec, long count, void *output)
{
    const long channels = rec->config->num_channel;
    const long fftl = fftLength(rec);
    const bool interleaved = channels > 1 && (rec->config->options & QV_RESAMPLE_INTERLEAVED_OUTPUT) != 0;
    double *out = rec->outbuf->data;
    for (long ch = 0; ch < channels; ch++) {
        const double *block = rec->overlap->data + ch * fftl;
        for (long l = 0; l < count; l++) {
            const long at = rec->offset + l * rec->downratio;
            // With 2 channels and 5 outputs each, sample 2 of channel 1 goes to 2·2 + 1 = 5 when
            // interleaved, else to 1·5 + 2 = 7.
            out[interleaved ? l * channels + ch : ch * count + l] = at >= 0 && at < fftl ? block[at] : 0.0;
        }
    }
    if (count * channels > 0) {
        qvConvertDoubleToSampleNormalized(out, count * channels, output, rec->config->output_samp_bit, 1);
    }
}

} // namespace

qvBool qvResampleInitConfig(qvResampleConfig *config, unsigned version)
{
    if (config == nullptr || version > 1000) return QV_FALSE;
    *config = qvResampleConfig{int(version), 1, 64, 64, 256, 0, 0.95, 60, 0.05, 2};
    return QV_TRUE;
}

qvResampleRec *qvResampleOpen(const qvResampleConfig *config)
{
    // The cast turns a negative version into a very large number, so one comparison refuses it
    // too.
    if (config == nullptr || unsigned(config->version) > 1000) return nullptr;
    auto *rec = new qvResampleRec{};
    auto *own = new qvResampleConfig(*config);
    // Later calls divide by num_channel, so it must not be 0.
    own->num_channel = std::max(own->num_channel, 1);
    own->input_samp_bit = std::max(own->input_samp_bit, 16);
    own->output_samp_bit = std::max(own->output_samp_bit, 16);
    own->max_input_buf_length = std::max(own->max_input_buf_length, 0);
    own->cutoff = notBelowZero(own->cutoff);
    own->sidelobe = notBelowZero(own->sidelobe);
    own->transition = notBelowZero(own->transition);
    own->tolerance = notBelowZero(own->tolerance);
    rec->config = own;
    return rec;
}

qvBool qvResampleSetRatio(qvResampleRec *rec, long up, long down, long *max_output_buf_length, long *delay)
{
    if (rec == nullptr) return QV_FALSE;
    qvDebug(80, "qvResampleSetRatio", "up = %ld, down = %ld\n", up, down);
    // The old buffers go first, so a failed call leaves no ratio in force and qvResampleProcess
    // answers -1 until one is set.
    releaseBuffers(rec);
    if (up < 1 || down < 1 || up > INT_MAX || down > INT_MAX) return QV_FALSE;
    const qvResampleConfig &config = *rec->config;
    rec->filter = xdvlowpass(config.cutoff / double(std::max(up, down)), config.sidelobe,
                             config.transition / double(std::max(up, down)), double(up));
    if (rec->filter == nullptr) {
        qvDebug(80, "qvResampleSetRatio", "xdvlowpass failed\n");
        return QV_FALSE;
    }
    const long taps = rec->filter->length;
    const long channels = config.num_channel;
    const long block = up * (config.max_input_buf_length / channels);
    // The next power of two above 2^30 would not fit an int.
    if (taps + block - 1 > (1L << 30)) {
        qvDebug(80, "qvResampleSetRatio", "qvInitBatchedFFT failed\n");
        return QV_FALSE;
    }
    // The FFT must hold a full block convolved with the filter, or the end would wrap round onto
    // the start. With 256 input samples in 1 channel, up = 2 and 101 taps, that is 101 + 512 - 1 =
    // 612 positions.
    rec->fftrec = qvInitBatchedFFT(qvNextPow2(int(taps + block - 1)), int(channels), 33);
    if (rec->fftrec == nullptr) {
        qvDebug(80, "qvResampleSetRatio", "qvInitBatchedFFT failed\n");
        return QV_FALSE;
    }
    const long fftl = fftLength(rec);
    rec->work = qv::zeros(channels * fftl);
    rec->filterspec = qv::zeros(channels * fftl);
    rec->overlap = qv::zeros(channels * fftl);
    rec->inbuf = qv::zeros(config.max_input_buf_length);
    // Sized for the longer of two uses: a full block from qvResampleProcess, or the filter's tail
    // from qvResampleFlush, each taken every down-th position.
    const long outLength = qv::ceilDiv(std::max(taps - 1, block), down) * channels;
    rec->outbuf = qv::zeros(outLength);
    // Each channel block gets its own copy of the filter, padded by the zeros behind it, and is
    // transformed once per ratio rather than in every call.
    for (long ch = 0; ch < channels; ch++) std::copy_n(rec->filter->data, taps, rec->filterspec->data + ch * fftl);
    qvExecRealFFT(rec->fftrec, rec->filterspec->data, 0);
    rec->upratio = int(up);
    rec->downratio = int(down);
    restart(rec);
    if (max_output_buf_length != nullptr) *max_output_buf_length = outLength;
    if (delay != nullptr) *delay = qv::ceilDiv(taps / 2, down);
    qvDebug(80, "qvResampleSetRatio", "done\n");
    return QV_TRUE;
}

double qvResampleSetFrequency(qvResampleRec *rec, double i_samp_freq, double o_samp_freq,
                              long *max_output_buf_length, long *delay)
{
    if (rec == nullptr) return 0;
    long up = 1, down = 1;
    const double reached = getsfcratio(i_samp_freq, o_samp_freq, rec->config->tolerance / 100, &up, &down);
    // When no usable ratio comes out, qvResampleSetRatio is not called and an earlier ratio stays
    // in force.
    if (reached > 0 && qvResampleSetRatio(rec, up, down, max_output_buf_length, delay)) return reached;
    return 0;
}

long qvResampleGetNextMaxInputBufferLength(qvResampleRec *rec, long output_length)
{
    if (rec == nullptr || !hasRatio(rec)) return 0;
    const long channels = rec->config->num_channel;
    const long perChannel = std::max(output_length, 0L) / channels;
    // Rounding down keeps the output within the request: with up = 3, down = 2, offset 0 and 100
    // outputs wanted, 200/3 gives 66 inputs, which yield 99.
    const long n = (rec->offset + rec->downratio * perChannel) / rec->upratio;
    return std::min(n * channels, long(rec->config->max_input_buf_length));
}

long qvResampleProcess(qvResampleRec *rec, const void *input, long input_buf_length, void *output, long *delay)
{
    // An input longer than the buffers were sized for would overrun them.
    if (rec == nullptr || !hasRatio(rec) || input_buf_length < 0 ||
        input_buf_length > rec->config->max_input_buf_length || (input == nullptr && input_buf_length > 0)) {
        return -1;
    }
    const qvResampleConfig &config = *rec->config;
    const long channels = config.num_channel;
    const long fftl = fftLength(rec);
    const long up = rec->upratio, down = rec->downratio;
    double *in = rec->inbuf->data;
    if (input_buf_length > 0) {
        qvConvertSampleToDoubleNormalized(input, input_buf_length, in, config.input_samp_bit, 1);
    }

    const long perChannel = input_buf_length / channels;
    const bool interleaved = channels > 1 && (config.options & QV_RESAMPLE_INTERLEAVED_INPUT) != 0;
    double *work = rec->work->data;
    // The inverse transform left the last call's result here, so everything is cleared before
    // samples are set up places apart; the gaps are the inserted zeros.
    std::fill_n(work, rec->work->length, 0.0);
    for (long ch = 0; ch < channels; ch++) {
        for (long l = 0; l < perChannel; l++) {
            work[ch * fftl + l * up] = in[interleaved ? l * channels + ch : ch * perChannel + l];
        }
    }
    qvExecRealFFT(rec->fftrec, work, 0);
    qvMultRealFFT(rec->fftrec, work, rec->filterspec->data);
    qvExecRealFFT(rec->fftrec, work, 1);

    const long upsampled = perChannel * up;
    // With up = 3, down = 2 and 5 samples per channel the block has 15 positions. From offset 0 it
    // gives 8 outputs (0, 2 ... 14) and leaves offset 16 - 15 = 1; the next block gives 7 (1, 3
    // ... 13) and returns to 0.
    const long count = std::max(qv::ceilDiv(upsampled - rec->offset, down), 0L);
    if (delay != nullptr) *delay = qv::ceilDiv(rec->filter->length / 2 - rec->offset, down);
    double *overlap = rec->overlap->data;
    // The whole block is added, not just its first upsampled positions, because the filter's tail
    // reaches into the calls to come.
    for (long k = 0; k < rec->overlap->length; k++) overlap[k] += work[k];
    deliver(rec, count, output);

    rec->total_length += upsampled;
    rec->offset = int(rec->offset + count * down - upsampled);
    // Later blocks start after these positions, so they are final and can be dropped, with zeros
    // coming in at the end. This must follow deliver, which reads the unshifted sum at the old
    // offset.
    qvDataShiftFFT(rec->fftrec, overlap, nullptr, int(-upsampled));
    rec->frame_count++;
    return count * channels;
}

long qvResampleFlush(qvResampleRec *rec, void *output)
{
    if (rec == nullptr || !hasRatio(rec)) return 0;
    // The running sum holds the filter's tail up to taps - 1 positions (with
    // delay compensation, up to the last input sample's centre); the next
    // output lies at offset, which may already be past it.
    const long taps = rec->filter->length;
    const long end = compensatesDelay(rec) ? taps - taps / 2 : taps - 1;
    const long count = std::max(qv::ceilDiv(end - rec->offset, rec->downratio), 0L);
    // A null output still gets the count, but the restart below drops the tail all the same, so a
    // second call cannot fetch it.
    if (count > 0 && output != nullptr) deliver(rec, count, output);
    restart(rec);
    return count * rec->config->num_channel;
}

// Keeps the ratio, the filter and the buffers, so the next stream can start at once.
qvBool qvResampleReset(qvResampleRec *rec)
{
    if (rec == nullptr) return QV_FALSE;
    restart(rec);
    return QV_TRUE;
}

qvBool qvResampleClose(qvResampleRec *rec)
{
    if (rec == nullptr) return QV_FALSE;
    releaseBuffers(rec);
    delete rec->config;
    delete rec;
    return QV_TRUE;
}
