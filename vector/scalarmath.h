#ifndef QV_SCALARMATH_H
#define QV_SCALARMATH_H

#include "base/qvTypes.h"

// Scalar helpers under the vector math: complex exponentials and logarithms
// that work in place on a pair of reals, decibels of plain arrays, the
// process-wide random generator, and the greatest common divisor.
//
// A complex number is passed as the addresses of its real and imaginary
// parts; a null imaginary address means a real number. Logarithms of zero or
// of a negative real warn through qvWarning and take 1e-10 instead.

// e^(re + i im) in place. A null re does nothing; re exactly 0 gives
// (cos im, sin im) (1 without im); a zero (or absent) im is left untouched.
void cexp(double *re, double *im);
void cexpf(float *re, float *im);

// Natural and base-10 logarithms in place; they return the new real part.
// With im present and (re < 0 or im != 0) the result is the complex logarithm
// (phase in im); otherwise the logarithm of re, im left untouched.
double clog(double *re, double *im);
double clog10(double *re, double *im);
float clogf(float *re, float *im);
float clog10f(float *re, float *im);

// Amplitudes (10 log10 x²) or powers (10 log10 x) to decibels in place; an
// element whose power is 0 or less warns and gives -100 dB.
void decibel(double *values, long n);
void decibelp(double *values, long n);

// The random generator: 15-bit integers (0 .. 32767) from one process-wide
// sequence. The first draw of a process seeds it with the process id unless
// qvSRand or qvRandNoAutoSeed came first; so a program that seeds gets the
// same numbers on every run. Draws from several threads share the sequence
// and must be serialised by callers that want them repeatable.

// The sum of twelve uniform draws, less 6, times deviation, plus mean: never
// further than 6 deviations from the mean.
double qvGauss(double mean, double deviation);
float qvGaussf(float mean, float deviation);
// Stores flag != 0 as 1 and returns what it stored; the numbers drawn do not
// depend on it.
int qvSetGaussMode(int flag);

// Uniform numbers in [0, 1) with a step of 2^-15.
double qvRandUn(void);
double qvRandUnD(void);
float qvRandUnF(void);
float qvRandUnFloat(void);

// Marks the sequence seeded without seeding: the draws continue from where
// the sequence stands (at process start, from its fixed initial state).
void qvRandNoAutoSeed(void);
// Seeds the sequence, the standard library's rand and the default vector
// plug-in's generators. Always 1. C linkage: applications of the engine API
// reach it from C (the API's header declares it with its contract).
extern "C" qvBool qvSRand(unsigned int seed);

// A stretch of the sequence kept for one user: its draws are the ones the
// sequence would have given next when it was reserved, whatever other
// threads draw meanwhile. Each Gaussian takes QV_DRAWS_PER_GAUSS draws, so a
// user that reserves the draws of its Gaussians in the order it would have
// drawn them gets the numbers it would have got, and users on several
// threads can each start from a stretch of their own, worked out in advance.
typedef struct {
    unsigned int state;
} qvRandStream;
#define QV_DRAWS_PER_GAUSS 12
// Reserves the next `draws` draws of the sequence (seeding it as a draw
// would), which continues after them.
qvRandStream qvRandReserve(unsigned long draws);
// Moves a stretch on by `draws` draws without making them.
void qvRandSkip(qvRandStream *stream, unsigned long draws);
// qvGauss on a stretch's next draws.
double qvGaussFrom(qvRandStream *stream, double mean, double deviation);

// Shuffles count elements of size bytes each into a random order.
void qvRandSort(void *data, long count, long size);

// Euclid with the truncating remainder: gcd(a, 0) = a, gcd(0, b) = b.
long gcd(long a, long b);

#endif
