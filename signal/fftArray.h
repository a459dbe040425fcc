#ifndef QV_FFT_ARRAY_H
#define QV_FFT_ARRAY_H

// Transforms of plain arrays, without an FFT record.
//
// Lengths must be powers of two, at least 2; any other length prints
// "fft error: fft point must be a power of 2" to the error stream, leaves the
// data untouched and answers 0. Forward transforms use e^(-2*pi*i*kn/N),
// inverse ones scale by 1/N. Real spectra use the packed layout
// [X0, XN/2, Re X1, Im X1, ..., Re X(N/2-1), Im X(N/2-1)].

int fftarray(double re[], double im[], int n, int inverse);
int fftarrayf(float re[], float im[], int n, int inverse);
int rfftarray(double x[], int n, int inverse);
int rfftarrayf(float x[], int n, int inverse);

#endif
