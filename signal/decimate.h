#ifndef QV_DECIMATE_H
#define QV_DECIMATE_H

// Decimation by an integer factor r: an anti-aliasing low-pass, then every
// r-th sample.
//
// The options word: bit 0 (1) chooses a Hamming-windowed FIR low-pass of
// order + 1 taps, cutoff 1 / r and unit sum (default order 30) instead of a
// Chebyshev type I low-pass of 0.05 dB ripple and cutoff 0.8 / r (default
// order 8); bit 1 (2) turns edge handling off: the FIR filter then runs
// without reflected ends and keeps its delay, and the IIR filter of the
// whole-vector form runs forward only instead of forward and backward.

#include <cstdint>

#include "signal/fftRecord.h"
#include "vector/vtypes.h"

// Null for a null x or r < 1 (a copy for r = 1); the output has
// ceil((x length + (order when bits 0 and 1 are both set)) / r) samples.
// A zero-phase IIR decimation by a factor above 60, where one low-pass
// loses its accuracy, runs as decimations whose factors multiply to r (a
// prime r keeps one low-pass, which fails from 114 on: null).
qvDVector xdvdecimate(qvDVector x, long r);
// Whether that zero-phase IIR decimation by r keeps every low-pass intact:
// r from 1 to 60, or a factor whose stages all are (not so a prime above
// 60, whose one low-pass swells the signal or cannot be made). False for
// r < 1. The intact factors are those whose prime factors are all 60 or
// less, so a product of intact factors is intact.
bool qvDecimationIsIntact(long r);
// The largest intact factor from 1 up to r: r itself when it is intact, the
// nearest smaller one where r is not (100 for 101); 1 for r < 2. A rate
// decimated towards a nominal one takes it in place of the factor asked
// for, and lies a little higher. The search walks down from r, a few steps
// for the factors of sampling rates (up to a million); far larger factors
// lie far apart.
long qvIntactDecimationFactor(long r);
qvDVector xdvdecimateex(qvDVector x, long r, long order, long options);

// A streaming decimator: the signal arrives in buffers of at most
// max_input_buf_length samples; the filter state carries from call to call.
// The FIR form reflects the signal's start on the first call and its end on
// the call flagged last; a record serves one stream.
typedef struct qvDecimateRec {
    int r;
    int max_input_buf_length;
    int options;
    qvFFTRec *fftrec;    // FIR: transforms of the overlap-add
    qvDVector firfilter; // FIR: the filter
    qvDVector firspec;   // FIR: its packed real spectrum
    qvDVector work;      // FIR: one transform's block
    qvDVectors coefs;    // IIR: numerator and denominator
    qvDVector state;     // IIR: the filter's state
    qvDVector buffer;    // FIR: overlap buffer; IIR: this call's filtered samples
    int offset;          // the next output sample's index relative to this call's input
    int64_t frame_count;
    int64_t total_input;
    int64_t total_output;
} qvDecimateRec;

// Null without a max_output_buf_length pointer, for r < 1 or when the filter
// cannot be made. max_output_buf_length receives the most samples one call
// gives; delay (may be null) the output samples by which the output lags the
// input (-1, unknown, for the IIR filter).
qvDecimateRec *qvDecimateOpen(long r, long order, long max_input_buf_length, long options,
                              long *max_output_buf_length, long *delay);
// Decimates one buffer into output; answers the number of samples written,
// or -1 for a null record, a record without a filter, a length outside 0 to
// max_input_buf_length or a missing array.
long qvDecimateProcess(qvDecimateRec *rec, const double *input, long length, double *output, qvBool last_frame,
                       long *delay);
qvBool qvDecimateClose(qvDecimateRec *rec);

#endif
