#ifndef QV_FFT_PLUGIN_REC_H
#define QV_FFT_PLUGIN_REC_H

/*
 * The record of an FFT plug-in ("FFT 1.2"), shared with plug-in libraries.
 * Plain C: a plug-in includes this header and base/qvPluginRec.h only.
 *
 * The host passes the plug-in's instance first to every entry. init makes an
 * FFT handle for transforms of 2^order points in batches of 'batch' blocks
 * (the precision code is the caller's, e.g. 64 or 33); the other entries
 * take that handle. Transforms work in place: forward e^(-2*pi*i*kn/N),
 * inverse scaled by 1/N, real spectra packed as
 * [X0, XN/2, Re X1, Im X1, ..., Re X(N/2-1), Im X(N/2-1)]. A plug-in with the
 * capability QV_FFT_PLUGIN_BATCH transforms all blocks of the batch in one
 * call; others transform the one block at the pointers given. Transforms and
 * power answer 1 on success. reset (adapt a handle to a new order) and the
 * power entries (|X[k]|^(2p) over all N bins of each block after the forward
 * real transform) may be null; the six reserved slots are not used.
 */

#include "base/qvPluginRec.h"

#define QV_FFT_PLUGIN_TYPE "FFT 1.2"
#define QV_FFT_PLUGIN_BATCH 0x10000

typedef struct _qvFFTPluginRec {
    qvPluginRec head;
    void (*reserved[6])(void);
    void *(*init_fft)(void *instance, int order, int batch, int precision);
    int (*free_fft)(void *instance, void *handle);
    int (*reset_fft)(void *instance, void *handle, int order);
    int (*exec_fft_float)(void *instance, void *handle, float re[], float im[], int inverse);
    int (*exec_fft)(void *instance, void *handle, double re[], double im[], int inverse);
    int (*exec_rfft_float)(void *instance, void *handle, float x[], int inverse);
    int (*exec_rfft)(void *instance, void *handle, double x[], int inverse);
    int (*exec_power_float)(void *instance, void *handle, float x[], float p);
    int (*exec_power)(void *instance, void *handle, double x[], double p);
} qvFFTPluginRec;

#if UINTPTR_MAX == 0xffffffffffffffffu
static_assert(offsetof(qvFFTPluginRec, init_fft) == 160, "qvFFTPluginRec layout");
static_assert(sizeof(qvFFTPluginRec) == 232, "qvFFTPluginRec layout");
#endif

#endif
