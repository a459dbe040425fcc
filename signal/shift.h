#ifndef QV_SHIFT_H
#define QV_SHIFT_H

#include "signal/fftRecord.h"
#include "vector/vector.h"

// In-place shifts by s: the element at index i moves to index i + s.
// The circular shift rotates (s taken modulo n); the data shift fills the
// vacated cells with zeros (an amount of n or more clears the array).
// Null arrays and n <= 0 are left alone; in the pair forms either array may
// be null.

void circshift(double a[], int n, int s);
void circshiftf(float a[], int n, int s);
void circshiftl(long a[], int n, int s);
void circshifts(short a[], int n, int s);
void datashift(double a[], int n, int s);
void datashiftf(float a[], int n, int s);
void datashiftl(long a[], int n, int s);
void datashifts(short a[], int n, int s);

void ricircshift(double re[], double im[], int n, int s);
void ricircshiftf(float re[], float im[], int n, int s);
void ricircshiftl(long re[], long im[], int n, int s);
void ricircshifts(short re[], short im[], int n, int s);
void ridatashift(double re[], double im[], int n, int s);
void ridatashiftf(float re[], float im[], int n, int s);
void ridatashiftl(long re[], long im[], int n, int s);
void ridatashifts(short re[], short im[], int n, int s);

// Vectors: the real part and, when present, the imaginary part.
void dvcircshift(qvDVector x, int s);
void fvcircshift(qvFVector x, int s);
void lvcircshift(qvLVector x, int s);
void svcircshift(qvSVector x, int s);
void dvdatashift(qvDVector x, int s);
void fvdatashift(qvFVector x, int s);
void lvdatashift(qvLVector x, int s);
void svdatashift(qvSVector x, int s);

// Rotates the vector so that the element at index q = n/2 + a (flag not 0)
// or n/2 - a (flag 0) comes to the front; the ratio form takes
// a = round(n / (2 r)).
void dvcentershift(qvDVector x, int a, int flag);
void dvcentershiftratio(qvDVector x, double r, int flag);

// Every block of a record's batch shifted by itself; 0 for a null record
// (or a length below 1), else 1.
int qvCircShiftFFT(const qvFFTRec *rec, double re[], double im[], int s);
int qvCircShiftFFTF(const qvFFTRec *rec, float re[], float im[], int s);
int qvDataShiftFFT(const qvFFTRec *rec, double re[], double im[], int s);
int qvDataShiftFFTF(const qvFFTRec *rec, float re[], float im[], int s);

#endif
