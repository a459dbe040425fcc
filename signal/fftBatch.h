#ifndef QV_FFT_BATCH_H
#define QV_FFT_BATCH_H

#include "signal/fftRecord.h"

// Transforms of a record's whole batch: block 0 on the calling thread, the
// other blocks on the record's worker threads, or all of them in one call of
// a plug-in that transforms batches. Batches of the internal FFT too small to
// pay for waking the workers run block by block on the calling thread, with
// the same results. The arrays hold batch x length elements. 1 when every
// block succeeded, else 0. One record serves one call at a time.

int qvExecFFT(qvFFTRec *rec, double re[], double im[], int inverse);
int qvExecFFTF(qvFFTRec *rec, float re[], float im[], int inverse);
int qvExecRealFFT(qvFFTRec *rec, double x[], int inverse);
int qvExecRealFFTF(qvFFTRec *rec, float x[], int inverse);

// Every block becomes the full, symmetric |X[k]|^(2p) of its forward real
// transform (p = 1 power, p = 0.5 amplitude).
int qvExecFFTPower(qvFFTRec *rec, double x[], double p);
int qvExecFFTPowerF(qvFFTRec *rec, float x[], float p);

#endif
