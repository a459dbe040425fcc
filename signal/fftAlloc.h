#ifndef QV_FFT_ALLOC_H
#define QV_FFT_ALLOC_H

#include "signal/fftRecord.h"
#include "vector/vector.h"

// Transforms that answer a new vector and leave their input alone; free the
// result with xdvfree (xfvfree).
//
// A length argument n selects N = 2^qvNextPow2(n) points (at least 2): the
// input's first min(length, N) elements are transformed, zero-padded.
// Forms with a record work on one block of the record's length (batch 1
// records); they answer null for a null record, vector or data, or when the
// transform fails.

// Complex spectrum of N points, and the complex inverse transform.
qvDVector xdvfft(qvDVector x, long n);
qvDVector xdvifft(qvDVector x, long n);
qvFVector xfvfft(qvFVector x, long n);
qvFVector xfvifft(qvFVector x, long n);
// Amplitude, phase and power spectra of N points (real).
qvDVector xdvfftabs(qvDVector x, long n);
qvDVector xdvfftangle(qvDVector x, long n);
qvDVector xdvfftpower(qvDVector x, long n);
qvFVector xfvfftabs(qvFVector x, long n);
qvFVector xfvfftangle(qvFVector x, long n);
qvFVector xfvfftpower(qvFVector x, long n);
// Real and minimum-phase cepstra of N points.
qvDVector xdvrceps(qvDVector x, long n);
qvDVector xdvmceps(qvDVector x, long n);
// The zero-phase response of x's amplitude spectrum, centred (half swapped);
// it keeps its imaginary part (zero up to rounding).
qvDVector xdvzerophase(qvDVector x, long n);
qvFVector xfvzerophase(qvFVector x, long n);
// Real circular convolution of N points.
qvDVector xdvfftconv(qvDVector x, qvDVector y, long n);
qvFVector xfvfftconv(qvFVector x, qvFVector y, long n);
// Real group delay of N points in samples, 0 where the spectrum is 0.
qvDVector xdvfftgrpdly(qvDVector x, long n);
qvFVector xfvfftgrpdly(qvFVector x, long n);
// A vector of exactly n elements (complex when x is) holding x, half
// swapped or conjugate completed over n.
qvDVector xdvfftshift(qvDVector x, long n);
qvDVector xdvfftturn(qvDVector x, long n);
qvFVector xfvfftshift(qvFVector x, long n);
qvFVector xfvfftturn(qvFVector x, long n);

// With a record: complex spectra and inverses, and packed real spectra and
// inverses, of x cut or padded to the record's length.
qvDVector xdvfftex(qvFFTRec *rec, qvDVector x);
qvDVector xdvifftex(qvFFTRec *rec, qvDVector x);
qvDVector xdvrfftex(qvFFTRec *rec, qvDVector x);
qvDVector xdvirfftex(qvFFTRec *rec, qvDVector x);
// Copies of x transformed by dvfftconvex and dvfftgrpdlyex.
qvDVector xdvfftconvex(qvFFTRec *rec, qvDVector x, qvDVector y);
qvDVector xdvfftgrpdlyex(qvFFTRec *rec, qvDVector x);
// Copies of x with every block of the batch half swapped or conjugate
// completed; null also when x is shorter than the batch.
qvDVector xdvfftshiftex(qvFFTRec *rec, qvDVector x);
qvDVector xdvfftturnex(qvFFTRec *rec, qvDVector x);

// Time-stretched pulses (swept sines whose delay grows with frequency) of N
// points and amplitude amp, stretched over m = round(n / (2 ratio)) samples
// (the ex forms take m); the inverse pulse compresses the pulse back to an
// impulse. Complex spectrum, packed spectrum, and time signal (null when no
// record can be made for it).
qvDVector xdvtspspec(double amp, double ratio, long n, qvBool inverse);
qvDVector xdvtspspecex(double amp, long m, long n, qvBool inverse);
qvDVector xdvtsprspec(double amp, double ratio, long n, qvBool inverse);
qvDVector xdvtsprspecex(double amp, long m, long n, qvBool inverse);
qvDVector xdvtsp(double amp, double ratio, long n, qvBool inverse);
qvDVector xdvtspex(double amp, long m, long n, qvBool inverse);

// amp * (cos phase + i sin phase), element by element (|amp| for a complex
// amp); without phase the magnitude of amp; null when both are null.
qvDVector xdvpolar(qvDVector amp, qvDVector phase);
qvFVector xfvpolar(qvFVector amp, qvFVector phase);

// The phase of n bins whose group delay is gd (in samples): the running sum
// of -2 pi gd / n, starting at pi (start_flag 1) or 0, corrected linearly so
// that phase[n-1] + phase[1] - 2 phase[0] is a multiple of 2 pi. Null for a
// null gd, n < 1 or a gd shorter than n.
qvDVector xdvgrpdlytophase(qvDVector gd, long n, long start_flag);
qvFVector xfvgrpdlytophase(qvFVector gd, long n, long start_flag);

// Unwraps a phase in place: jumps beyond the tolerance (pi when it is not
// above 0) are taken as steps of 2 pi.
void dvunwrap(qvDVector phase, double tolerance);
void fvunwrap(qvFVector phase, float tolerance);

// The cepstrum cep of order m1 warped by the first-order all-pass of
// parameter alpha into order m2: m2 + 1 elements. Null for a null cepstrum or
// m2 < 1; orders beyond the cepstrum's length are not read.
qvDVector xdvfreqwarp(qvDVector cep, long m1, long m2, double alpha);

#endif
