#ifndef QV_SPECTRUM_H
#define QV_SPECTRUM_H

// Element formulas of the spectral conversions, on plain arrays, in place.
//
// Complex spectra of n points are separate real and imaginary arrays; where
// noted the imaginary array may be null and only real parts are handled.
// Packed spectra use the layout [X0, XN/2, Re X1, Im X1, ...]; h is n/2.
// Logarithms are natural; a squared magnitude that is not above 0 is taken
// as 1e-10 first. Names ending in f are the single-precision twins.

// Half swap: new[i] = old[(i + h) mod n], for re and for im when present.
void fftshift(double re[], double im[], int n);
void fftshiftf(float re[], float im[], int n);

// Conjugate completion: re[n-k] = re[k], im[n-k] = -im[k], k = 1 .. n-h-1.
void fftturn(double re[], double im[], int n);
void fftturnf(float re[], float im[], int n);

// Complex spectrum (its lower half) to the packed layout; out may be re.
void ffttorfftcopy(const double re[], const double im[], double out[], int n);
void ffttorfftcopyf(const float re[], const float im[], float out[], int n);
void ffttorfft(double re[], const double im[], int n);
void ffttorfftf(float re[], const float im[], int n);

// Packed layout to the full complex spectrum; re may be x.
void rffttofftcopy(const double x[], double re[], double im[], int n);
void rffttofftcopyf(const float x[], float re[], float im[], int n);
void rffttofft(double x[], double im[], int n);
void rffttofftf(float x[], float im[], int n);

// x becomes the bin-wise product of the packed spectra x and y.
void multrfft(double x[], const double y[], int n);
void multrfftf(float x[], const float y[], int n);

// A packed spectrum becomes the full, symmetric |X[k]|^(2p), k = 0 .. n-1
// (p = 1 power, p = 0.5 amplitude).
void rffttopower(double x[], double p, int n);
void rffttopowerf(float x[], float p, int n);

// The h+1 values |X[k]|^(2p), k = 0 .. h, into out; x unchanged.
void rffttohalfpower(const double x[], double out[], double p, int n);
void rffttohalfpowerf(const float x[], float out[], float p, int n);

// From v[k] = |X[k]|^(2p), k = 0 .. h, back to the packed layout with zero
// phase.
void powertorfft(double x[], double p, int n);
void powertorfftf(float x[], float p, int n);

// A packed spectrum becomes its full, odd phase spectrum.
void rffttoangle(double x[], int n);
void rffttoanglef(float x[], int n);

// Packed log magnitude (phase cells 0) and packed complex exponential.
void rffttolog(double x[], int n);
void rffttologf(float x[], int n);
void rfftexp(double x[], int n);
void rfftexpf(float x[], int n);

// The cepstrum operations. Those that transform answer 0, after the message
// "fft error: fft point must be a power of 2", for a length that is not a
// power of two, and leave the data untouched; otherwise they answer 1.

// Real cepstrum of a signal in place; power (or null) receives the full
// power spectrum.
int rceps(double x[], double power[], int n);
// Complex spectrum (im may be null) to the real cepstrum in out.
int spectocep(const double re[], const double im[], double out[], int n);
// The same in place on a complex pair, through the complex transform.
int spectocepcplx(double re[], double im[], int n);
// Real cepstrum to minimum-phase cepstrum.
int ceptompc(double cep[], int n);
// Keeps quefrencies 0 .. m and their mirrors (m >= 0), or removes 0 .. -m and
// their mirrors (m < 0).
int ceplifter(double cep[], int n, int m);
// Whether that lifter zeroes index k.
bool lifterRemoves(long k, long n, long m);
// Cepstrum in re to the complex spectrum in re, im.
int ceptospec(double re[], double im[], int n);
int ceptospeccopy(const double cep[], double re[], double im[], int n);
// Zeroes bands of the given width around the multiples of the period (and
// their mirrors), up to bin h.
int harmonicnotch(double x[], int n, int period, int width);

#endif
