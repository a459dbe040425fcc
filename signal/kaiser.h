#ifndef QV_KAISER_H
#define QV_KAISER_H

// Kaiser windows and the numbers that choose them.
//
// The window of n points with shape beta is I0(beta sqrt(1 - r^2)) / I0(beta)
// for r from -1 to 1, I0 being the modified Bessel function of order 0
// (summed as its power series until a term falls below 2e-9 of the sum).
// Frequencies are normalised to the Nyquist frequency (1 is half the
// sampling rate); attenuations are positive dB; deviations are linear ripple
// amplitudes. Every function has a single-precision twin (suffix f, or fv in
// place of dv).

#include "vector/vtypes.h"

namespace qv {

template <class T>
struct Kaiser {
    using Vector = qvVectorRecord<T>;

    static T besselI0(T x);
    // False, writing nothing, for n <= 1; rms (may be null) receives the
    // window's root mean square.
    static bool fill(T *w, long n, T beta, T *rms);
    static bool fillNormalised(T *w, long n, T beta);
    // In place on x's real part, through x's plug-in ("kaiser", "nkaiser")
    // when x is unlocked in an instance; a vector of length 1 or less is left
    // as it is.
    static void fill(Vector *x, T beta, bool normalised);
    // A new window; one of a single point is {1}.
    static Vector *make(qvPlugin plugin, long n, T beta, bool normalised, int unlock);
    // Beta and the length for an attenuation of a dB over a transition width
    // delta (0.0001 when not above 0); a length beyond maxlen (when above 0)
    // is cut to maxlen. Returns the attenuation the result reaches.
    static T windowParameters(T a, T delta, long maxlen, T *beta, long *length);
    // Order, cutoff (may be null) and beta of a FIR low-pass between two band
    // edges with two deviations; even makes the order even. Returns the
    // attenuation reached.
    static T order(T cutlow, T cuthigh, T devlow, T devhigh, int even, long maxorder, long *order, T *cutoff,
                   T *beta, const char *traceName);
};

} // namespace qv

double besseli0(double x);
float besseli0f(float x);

qvBool kaiserex(double *w, long n, double beta, double *rms);
qvBool kaiserexf(float *w, long n, float beta, float *rms);
qvBool kaiser(double *w, long n, double beta);
qvBool kaiserf(float *w, long n, float beta);
// The window divided by its root mean square.
qvBool nkaiser(double *w, long n, double beta);
qvBool nkaiserf(float *w, long n, float beta);

void dvkaiser(qvDVector x, double beta);
void dvnkaiser(qvDVector x, double beta);
void fvkaiser(qvFVector x, float beta);
void fvnkaiser(qvFVector x, float beta);
qvDVector xdvkaiser(long n, double beta);
qvDVector xdvkaiserul(qvPlugin plugin, long n, double beta, qvBool unlock);
qvDVector xdvnkaiser(long n, double beta);
qvDVector xdvnkaiserul(qvPlugin plugin, long n, double beta, qvBool unlock);
qvFVector xfvkaiser(long n, float beta);
qvFVector xfvkaiserul(qvPlugin plugin, long n, float beta, qvBool unlock);
qvFVector xfvnkaiser(long n, float beta);
qvFVector xfvnkaiserul(qvPlugin plugin, long n, float beta, qvBool unlock);

double getkaiserparamex(double sidelobe, double transition, long maxlen, double *beta, long *length);
double getkaiserparam(double sidelobe, double transition, double *beta, long *length);
float getkaiserparamexf(float sidelobe, float transition, long maxlen, float *beta, long *length);
float getkaiserparamf(float sidelobe, float transition, float *beta, long *length);

double kaiserordex(double cutlow, double cuthigh, double devlow, double devhigh, int even, long maxorder,
                   long *order, double *cutoff, double *beta);
void kaiserord(double cutlow, double cuthigh, double devlow, double devhigh, int even, long *order,
               double *cutoff, double *beta);
float kaiserordexf(float cutlow, float cuthigh, float devlow, float devhigh, int even, long maxorder,
                   long *order, float *cutoff, float *beta);
void kaiserordf(float cutlow, float cuthigh, float devlow, float devhigh, int even, long *order, float *cutoff,
                float *beta);

#endif
