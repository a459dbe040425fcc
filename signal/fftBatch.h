#ifndef QV_FFT_BATCH_H
#define QV_FFT_BATCH_H

#include "signal/fftRecord.h"

// Transforms of a record's whole batch: all of them in one call of a
// plug-in that transforms batches, else block by block, shared out on the
// process's worker pool (base/qvWorkers.h) when the batch is worth it.
// Records start no threads of their own: called from inside a job of the
// pool (a frame loop's worker), a batch runs on the calling thread; batches
// of the internal FFT too small to pay for waking the pool run there too.
// Every way gives the same results. The arrays hold batch x length elements.
// 1 when every block succeeded, else 0. One record serves one call at a
// time.

int qvExecFFT(qvFFTRec *rec, double re[], double im[], int inverse);
int qvExecFFTF(qvFFTRec *rec, float re[], float im[], int inverse);
int qvExecRealFFT(qvFFTRec *rec, double x[], int inverse);
int qvExecRealFFTF(qvFFTRec *rec, float x[], int inverse);

// Every block becomes the full, symmetric |X[k]|^(2p) of its forward real
// transform (p = 1 power, p = 0.5 amplitude).
int qvExecFFTPower(qvFFTRec *rec, double x[], double p);
int qvExecFFTPowerF(qvFFTRec *rec, float x[], float p);

#endif
