#ifndef QV_FFT_PLUGIN_H
#define QV_FFT_PLUGIN_H

#include "base/qvPlugin.h"
#include "signal/fftPluginRec.h"
#include "signal/fftRecord.h"

// FFT plug-ins: loading, the process-wide default and the host side of the
// plug-in's entries.

// The default FFT plug-in, which records made without a plug-in load for
// themselves. Null, "", "none" and "default" (any case) select the internal
// FFT and answer 1; any other name must load as an FFT plug-in (then 1, the
// name kept, cut to 255 characters), else 0 and the default stays.
int qvSetDefaultFFTPlugin(const char *name);

// Loads an "FFT 1.2" plug-in with an instance; null when it does not load, is
// of another kind or cannot be instantiated.
qvPlugin qvLoadFFTPlugin(const char *name);
// 1 when the plug-in is an FFT plug-in, 0 otherwise (also for null).
int qvIsFFTPlugin(qvPlugin plugin);
// The number of FFT plug-ins on the search path.
int qvGetNumFFTPlugin(void);
// Releases the plug-in's instance and the plug-in; 0 for null.
int qvFreeFFTPlugin(qvPlugin plugin);
// A new copy of the file name of the first FFT plug-in at or after position
// *index (0 for null or negative) of the plug-in search, which *index then
// receives; null (index unchanged) when there is none. Free with _xqvFree.
char *xqvSearchFFTPlugin(int *index);

// Records on a plug-in (null: the default one, else the internal FFT). The
// caller's plug-in stays the caller's and must outlive the record.
qvFFTRec *qvInitBatchedFFTByPlugin(qvPlugin plugin, int order, int batch, int precision);
qvFFTRec *qvInitFFTByPlugin(qvPlugin plugin, int order, int precision);

// The host side of the plug-in entries, for a record on a plug-in: 0 when the
// record has no plug-in, the plug-in no instance or no such entry.
int qvInitFFT_Plugin(qvFFTRec *rec);
int qvFreeFFT_Plugin(qvFFTRec *rec);
// Adapts the record's handle to the record's order; on failure the old
// handle is kept.
int qvResetFFT_Plugin(qvFFTRec *rec);
int qvExecFFT_Plugin(qvFFTRec *rec, double re[], double im[], int inverse);
int qvExecFFTF_Plugin(qvFFTRec *rec, float re[], float im[], int inverse);
int qvExecRealFFT_Plugin(qvFFTRec *rec, double x[], int inverse);
int qvExecRealFFTF_Plugin(qvFFTRec *rec, float x[], int inverse);
int qvExecFFTPower_Plugin(qvFFTRec *rec, double x[], double p);
int qvExecFFTPowerF_Plugin(qvFFTRec *rec, float x[], float p);

#endif
