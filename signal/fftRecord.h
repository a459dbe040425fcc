#ifndef QV_FFT_RECORD_H
#define QV_FFT_RECORD_H

// FFT records: one transform length (2^order points) and a batch count, made
// once and used for any number of transforms. A record with a batch of b
// transforms b consecutive blocks of 2^order elements per call.

typedef struct qvFFTRec qvFFTRec;

// Orders outside 1 to 30 are refused (null). A batch below 1 counts as 1.
// The precision code is handed to an FFT plug-in; the internal FFT ignores it.
// Memory that cannot be had fails by the allocation rule (base/qvMemory.h):
// null with the exit flag at 0, the end of the process with it at 1, a
// throw only inside a qv::ThrowingAllocations scope. The caller owns the
// record (qvFreeFFT).
qvFFTRec *qvInitBatchedFFT(int order, int batch, int precision);
qvFFTRec *qvInitFFT(int order, int precision);
qvFFTRec *dvinitfft(int order, int precision);

// A new record like rec (its plug-in or the internal FFT, order, batch and
// precision), for a thread of its own; null for null or when it cannot be
// made. A record on a plug-in must outlive its copies.
qvFFTRec *qvCopyFFT(const qvFFTRec *rec);

// Gives the record a new order; 0 and the old order kept when it is refused.
int qvResetFFT(qvFFTRec *rec, int order);
int dvresetfft(qvFFTRec *rec, int order);

// 0 for null, else 1.
int qvFreeFFT(qvFFTRec *rec);
int dvfreefft(qvFFTRec *rec);

// 0 for null.
int qvGetFFTOrder(const qvFFTRec *rec);
int qvGetFFTBatch(const qvFFTRec *rec);
int qvGetFFTLength(const qvFFTRec *rec);
int dvgetfftorder(const qvFFTRec *rec);
int dvgetfftbatch(const qvFFTRec *rec);
int dvgetfftlength(const qvFFTRec *rec);

// One block on the calling thread; 1 on success, 0 on failure (a null record
// or array). inverse 0 is forward, anything else inverse.
int execFFT(qvFFTRec *rec, double re[], double im[], int inverse);
int execFFTF(qvFFTRec *rec, float re[], float im[], int inverse);
int execRealFFT(qvFFTRec *rec, double x[], int inverse);
int execRealFFTF(qvFFTRec *rec, float x[], int inverse);

#endif
