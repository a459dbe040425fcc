#ifndef QV_FFT_BLOCK_H
#define QV_FFT_BLOCK_H

#include "signal/fftRecord.h"

// Spectral conversions applied to every block of a record's batch (blocks of
// the record's length, one after another). Each answers 0 for a null record
// or a length below 1, else 1; an imaginary array may be null.

int qvFFTShift(const qvFFTRec *rec, double re[], double im[]);
int qvFFTShiftF(const qvFFTRec *rec, float re[], float im[]);
int qvFFTTurn(const qvFFTRec *rec, double re[], double im[]);
int qvFFTTurnF(const qvFFTRec *rec, float re[], float im[]);
int qvRealFFTToFFT(const qvFFTRec *rec, const double x[], double re[], double im[]);
int qvRealFFTToFFTF(const qvFFTRec *rec, const float x[], float re[], float im[]);
int qvFFTToRealFFT(const qvFFTRec *rec, const double re[], const double im[], double out[]);
int qvFFTToRealFFTF(const qvFFTRec *rec, const float re[], const float im[], float out[]);
int qvMultRealFFT(const qvFFTRec *rec, double x[], const double y[]);
int qvMultRealFFTF(const qvFFTRec *rec, float x[], const float y[]);

#endif
