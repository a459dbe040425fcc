/*
 * Applies one-spectrum routines to a record's whole batch, block after block on the calling
 * thread; what a routine itself returns is dropped, so 1 means only that the record was usable.
 */
#include "signal/fftBlock.h"

#include "signal/fftBlockDefs.h"
#include "signal/spectrum.h"

using qvfft::forEachBlockOf;

int qvFFTShift(const qvFFTRec *rec, double re[], double im[]) { return forEachBlockOf(rec, fftshift, re, im); }
int qvFFTShiftF(const qvFFTRec *rec, float re[], float im[]) { return forEachBlockOf(rec, fftshiftf, re, im); }
int qvFFTTurn(const qvFFTRec *rec, double re[], double im[]) { return forEachBlockOf(rec, fftturn, re, im); }
int qvFFTTurnF(const qvFFTRec *rec, float re[], float im[]) { return forEachBlockOf(rec, fftturnf, re, im); }

int qvRealFFTToFFT(const qvFFTRec *rec, const double x[], double re[], double im[])
{
    // With length 8 and batch 3, x, re and im each advance by 0, 8 and 16 elements.
    return forEachBlockOf(rec, rffttofftcopy, x, re, im);
}

int qvRealFFTToFFTF(const qvFFTRec *rec, const float x[], float re[], float im[])
{
    return forEachBlockOf(rec, rffttofftcopyf, x, re, im);
}

int qvFFTToRealFFT(const qvFFTRec *rec, const double re[], const double im[], double out[])
{
    return forEachBlockOf(rec, ffttorfftcopy, re, im, out);
}

int qvFFTToRealFFTF(const qvFFTRec *rec, const float re[], const float im[], float out[])
{
    return forEachBlockOf(rec, ffttorfftcopyf, re, im, out);
}

// y advances along with x, so it must hold a spectrum for every block, not one shared by the
// batch.
int qvMultRealFFT(const qvFFTRec *rec, double x[], const double y[]) { return forEachBlockOf(rec, multrfft, x, y); }
int qvMultRealFFTF(const qvFFTRec *rec, float x[], const float y[]) { return forEachBlockOf(rec, multrfftf, x, y); }
