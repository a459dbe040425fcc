#ifndef QV_FFT_VECTOR_H
#define QV_FFT_VECTOR_H

#include "signal/fftRecord.h"
#include "vector/vector.h"

// Spectral conversions of vectors, in place, on their host arrays (a vector
// whose elements a vector plug-in holds is synchronised by the caller).
//
// The forms ending in ex take a record and treat the vector as the record's
// batch of blocks. Those that transform first bring the vector to exactly
// batch x length elements (new elements 0), after checking that the record,
// the vector and its data exist (else 0, nothing changed); complex
// transforms give a real vector a zero imaginary part. Those that only
// convert blocks leave a vector shorter than the batch alone (0 where they
// answer). Real spectra use the packed layout. Results: 1 on success, 0 on
// failure.

int dvfftex(qvFFTRec *rec, qvDVector x);
int dvifftex(qvFFTRec *rec, qvDVector x);
int dvrfftex(qvFFTRec *rec, qvDVector x);
int dvirfftex(qvFFTRec *rec, qvDVector x);
// Each block becomes its power (|X|^2) or amplitude spectrum, or its odd
// phase spectrum, over all bins.
int dvfftpowerex(qvFFTRec *rec, qvDVector x);
int dvfftabsex(qvFFTRec *rec, qvDVector x);
int dvfftangleex(qvFFTRec *rec, qvDVector x);
// Packed spectra to |X|^(2p) and back (zero phase).
void dvrffttopowerex(qvFFTRec *rec, qvDVector x, double p);
void dvpowertorfftex(qvFFTRec *rec, qvDVector x, double p);
// Complex spectra (or real half spectra) to the packed layout, and back.
void dvffttorfftex(qvFFTRec *rec, qvDVector x);
void dvrffttofftex(qvFFTRec *rec, qvDVector x);
int dvfftshiftex(qvFFTRec *rec, qvDVector x);
int dvfftturnex(qvFFTRec *rec, qvDVector x);
// x's packed spectra times y's, block by block.
int dvmultrfftex(qvFFTRec *rec, qvDVector x, qvDVector y);
// The cepstrum chain, block by block.
void dvceptompcex(qvFFTRec *rec, qvDVector x);
int dvceptorfftex(qvFFTRec *rec, qvDVector x);
int dvrffttocepex(qvFFTRec *rec, qvDVector x);
int dvrffttompcex(qvFFTRec *rec, qvDVector x);
int dvrcepsex(qvFFTRec *rec, qvDVector x);
int dvmcepsex(qvFFTRec *rec, qvDVector x);
int dvspectocepex(qvFFTRec *rec, qvDVector x);
int dvspectompcex(qvFFTRec *rec, qvDVector x);
// Cepstrum to complex spectrum: forward complex transform, then the complex
// exponential of every element.
int dvceptospecex(qvFFTRec *rec, qvDVector x);
// Real half spectra to zero-phase signals.
int dvirfftrealex(qvFFTRec *rec, qvDVector x);
// Each block becomes its group delay in samples, Re(FFT(n x[n]) / FFT(x)),
// 0 where the spectrum is 0.
int dvfftgrpdlyex(qvFFTRec *rec, qvDVector x);
// Each block becomes its circular convolution with y (cut or padded to the
// record's length).
int dvfftconvex(qvFFTRec *rec, qvDVector x, qvDVector y);

// Whole vectors, without a record; a length that is not a power of two
// gives the message "fft error: fft point must be a power of 2" and leaves
// the vector as it was.
int dvfft(qvDVector x);
int dvifft(qvDVector x);
int fvfft(qvFVector x);
int fvifft(qvFVector x);
void dvfftshift(qvDVector x);
void fvfftshift(qvFVector x);
void dvfftturn(qvDVector x);
void fvfftturn(qvFVector x);
void dvceptompc(qvDVector x);
void dvrceps(qvDVector x);
// Cepstrum to complex spectrum, and spectrum (its magnitude) to real cepstrum.
void dvceptospec(qvDVector x);
void dvspectocep(qvDVector x);
void dvmceps(qvDVector x);
// Zeroes every index that the lifter of length n and width m removes.
void dvlifter(qvDVector x, int n, int m);

#endif
