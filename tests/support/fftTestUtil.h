/*
 * Gives FFT tests one set of names for both precisions, so that a templated test is written once
 * and run for double and float. The overloads pick the library function from the pointer type of
 * the data, and noise fills a vector of the matching element type. Results of the int functions
 * are the library's own, passed on unchanged.
 */
#ifndef QV_TESTS_SIGNAL_FFT_TEST_UTIL_H
#define QV_TESTS_SIGNAL_FFT_TEST_UTIL_H

// Helpers shared by the FFT tests and benchmarks: reproducible noise and the
// double and float transforms under one name each.

#include <random>
#include <vector>

#include "signal/fft.h"

namespace fftTest {

template <class T>
std::vector<T> noise(size_t n, unsigned seed)
{
    // The generator is local and the values are drawn as double before the cast, so one seed gives
    // the same sequence on each call, and the float noise is the double noise rounded.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<T> x(n);
    for (auto &v : x) v = static_cast<T>(dist(gen));
    return x;
}

inline int complexArray(double *re, double *im, int n, int inverse) { return fftarray(re, im, n, inverse); }
inline int complexArray(float *re, float *im, int n, int inverse) { return fftarrayf(re, im, n, inverse); }
inline int realArray(double *x, int n, int inverse) { return rfftarray(x, n, inverse); }
inline int realArray(float *x, int n, int inverse) { return rfftarrayf(x, n, inverse); }
inline void power(double *x, double p, int n) { rffttopower(x, p, n); }
inline void power(float *x, float p, int n) { rffttopowerf(x, p, n); }

inline int execReal(qvFFTRec *rec, double *x, int inverse) { return execRealFFT(rec, x, inverse); }
inline int execReal(qvFFTRec *rec, float *x, int inverse) { return execRealFFTF(rec, x, inverse); }
inline int batchComplex(qvFFTRec *rec, double *re, double *im, int inverse) { return qvExecFFT(rec, re, im, inverse); }
inline int batchComplex(qvFFTRec *rec, float *re, float *im, int inverse) { return qvExecFFTF(rec, re, im, inverse); }
inline int batchReal(qvFFTRec *rec, double *x, int inverse) { return qvExecRealFFT(rec, x, inverse); }
inline int batchReal(qvFFTRec *rec, float *x, int inverse) { return qvExecRealFFTF(rec, x, inverse); }
inline int batchPower(qvFFTRec *rec, double *x, double p) { return qvExecFFTPower(rec, x, p); }
inline int batchPower(qvFFTRec *rec, float *x, float p) { return qvExecFFTPowerF(rec, x, p); }

} // namespace fftTest

#endif
