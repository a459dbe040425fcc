#ifndef QV_RESAMPLE_H
#define QV_RESAMPLE_H

#include <cstdint>

#include "base/qvBase.h"
#include "signal/fftRecord.h"
#include "vector/vector.h"

// Sampling-rate conversion by a rational factor up/down: up - 1 zeros after
// every sample, a Kaiser low-pass, every down-th sample kept.

// The ratio up/down of two sampling frequencies, reduced; when either term
// is 10 or more and tolerance (a fraction) is not 0, the first smaller pair
// (i, j) with |i·down - j·up| <= tolerance·down replaces it. Answers the
// output frequency the ratio gives.
double getsfcratio(double i_samp_freq, double o_samp_freq, double tolerance, long *up, long *down);
// The same with the tolerance in percent, given first.
double qvResampleCalcRatioFromFrequency(double tolerance_percent, double i_samp_freq, double o_samp_freq, long *up,
                                        long *down);

// Process-wide parameters of the whole-vector and file conversions, behind
// a lock (any thread may set or read them; a conversion uses the values of
// its start): cutoff relative to the lower Nyquist frequency (0.95), sidelobe
// attenuation in dB (60), transition width (0.05), tolerance in percent (2),
// and an FFT length (512, at least 128) that is kept for callers but changes
// nothing: these conversions compute each output directly from its filter
// phase. Negative or NaN values become 0.
void setsfcparam(double cutoff, double sidelobe, double transition, double tolerance, long fftl);
void getsfcparam(double *cutoff, double *sidelobe, double *transition, double *tolerance, long *fftl);
// The frame length in milliseconds of the framed conversions (30, at least 1).
double setsfcframelength(double ms);
void getsfcframelength(double *ms);

// The default conversion filter: a Kaiser-windowed (beta 5) low-pass of
// 2·q·max(up, down) + 1 taps at 1/max(up, down), its taps summing to up.
qvDVector xdvresamplefilter(long up, long down, double q);
// x converted by up/down through filter (the default one when null); the
// filter's delay is skipped and the length is up·length/down.
qvDVector xdvresample(qvDVector x, qvDVector filter, long up, long down);
// x converted from one frequency to the other with the process-wide
// parameters; the frequency reached goes through new_samp_freq when given.
qvDVector xdvsfconv(qvDVector x, double i_samp_freq, double o_samp_freq, double *new_samp_freq);

namespace qv {
// The first steps of every conversion that uses the process-wide
// parameters: the ratio with the process-wide tolerance, announced as
// "New Sampling Frequency"; answers the frequency reached.
double conversionRatio(double i_samp_freq, double o_samp_freq, long *up, long *down);
// The conversion filter for up/down from the process-wide cutoff, sidelobe
// and transition, its taps times up; null when it cannot be made.
qvDVector conversionFilter(long up, long down);
} // namespace qv

// The streaming converter: several channels filtered at once through one
// batched FFT record, raw samples of 16 (scaled by 2^15), 24-31 (2^23), 32
// (2^31) bits, float (33-63) or double (64 and more) in and out.

// Option bits.
#define QV_RESAMPLE_DELAY_COMPENSATION 0x100  // output starts at the first input sample
#define QV_RESAMPLE_INTERLEAVED_INPUT 0x200   // input frame by frame, not channel after channel
#define QV_RESAMPLE_INTERLEAVED_OUTPUT 0x400  // the same for the output

typedef struct {
    int version;               // at most 1000
    int num_channel;           // at least 1
    int input_samp_bit;        // at least 16
    int output_samp_bit;       // at least 16
    int max_input_buf_length;  // most input samples a call, all channels together
    int options;
    double cutoff;             // before division by max(up, down)
    double sidelobe;           // dB
    double transition;         // before division by max(up, down)
    double tolerance;          // percent, for qvResampleSetFrequency
} qvResampleConfig;

typedef struct {
    qvResampleConfig *config;  // the record's own copy
    int upratio;
    int downratio;
    int offset;                // next output's position, relative to the next call's block, up-sampled
    int64_t total_length;      // up-sampled input samples consumed
    int64_t frame_count;       // process calls
    qvFFTRec *fftrec;          // batch num_channel
    qvDVector filter;
    qvDVector filterspec;      // the filter's spectrum in every channel block
    qvDVector work;
    qvDVector overlap;         // the running sum of filtered blocks
    qvDVector inbuf;
    qvDVector outbuf;
} qvResampleRec;

// 0 for a null config or a version above 1000; else the defaults (1 channel,
// 64-bit samples, 256 input samples, no options, 0.95, 60, 0.05, 2).
qvBool qvResampleInitConfig(qvResampleConfig *config, unsigned version);
// Null for a null config or a version above 1000. No ratio is set yet.
qvResampleRec *qvResampleOpen(const qvResampleConfig *config);
// Builds the filter and the buffers for up/down and restarts the stream; the
// longest output of a call and the filter's delay in output samples go
// through the pointers given. 0 when up or down is below 1 or the filter or
// FFT record cannot be made.
qvBool qvResampleSetRatio(qvResampleRec *rec, long up, long down, long *max_output_buf_length, long *delay);
// The ratio from two frequencies and the configured tolerance; answers the
// frequency reached, 0 on failure.
double qvResampleSetFrequency(qvResampleRec *rec, double i_samp_freq, double o_samp_freq,
                              long *max_output_buf_length, long *delay);
// The input length (all channels) that gives about output_length samples.
long qvResampleGetNextMaxInputBufferLength(qvResampleRec *rec, long output_length);
// Converts input_buf_length raw samples (all channels); answers the samples
// written (all channels), or -1 without a ratio or for an input length
// outside 0 … max_input_buf_length.
long qvResampleProcess(qvResampleRec *rec, const void *input, long input_buf_length, void *output, long *delay);
// Writes what the filter still holds (when output is given) and restarts the
// stream; answers the samples it has (all channels).
long qvResampleFlush(qvResampleRec *rec, void *output);
qvBool qvResampleReset(qvResampleRec *rec);
qvBool qvResampleClose(qvResampleRec *rec);

#endif
