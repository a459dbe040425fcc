#ifndef VELMORIN_ENGINE_H
#define VELMORIN_ENGINE_H

// Engine-level services: the FFT holder that the kernels transform through,
// the lists of FFT engines, vector plug-ins and computation units offered to
// users, the display names of engine version ids, and the FFT-order helper.
#include <cstdint>

#include "base/qvPlugin.h"
#include "signal/fft.h"

// The engine's progress callback: type 1 (F0), 4 (aperiodicity), 16
// (spectrogram) or 64 (synthesis), the percentage carried as an integer in
// the pointer argument, and the caller's data. False asks the computation to
// stop.
typedef qvBool (*qvVelmorinCallbackFunc)(int type, void *arg, void *userData);

// The FFT holder: one FFT record of `batch` transforms, or, when the work is
// spread over threads, one record of batch 1 per thread (the first being
// `fftrec`).
typedef struct _VelmorinFFTRec {
    qvFFTRec *fftrec;   // the main record
    qvPlugin plugin;    // reserved: records use the process-wide default FFT plug-in
    long fftorder;      // the FFT length is 2^fftorder
    long batch;         // transforms done together, at least 1
    long threads;       // per-thread records: batch with them, else 1
    qvFFTRec **fftrecs; // batch per-thread records (entries may be null), or null
} VelmorinFFTRec;

// The plug-in and channel count are not used; fastFlag is only logged. Null
// (with a warning) when the main record cannot be made.
VelmorinFFTRec *xvelmorinCreateFFTRec(qvPlugin fftPlugin, long fftorder, long batch, long numChannel, int fastFlag,
                                      int useThread);
void xvelmorinDestroyFFTRec(VelmorinFFTRec *rec);
long velmorinGetFFTRecOrder(const VelmorinFFTRec *rec);
long velmorinGetFFTRecBatch(const VelmorinFFTRec *rec);
long velmorinGetFFTRecLength(const VelmorinFFTRec *rec);

// The smallest p of at least 1 with 2^p >= max(a, b).
long velmorinGetMinFFTOrder(long a, long b);

// "Kolvex-VELMORIN Gen8x" for 8, "... Gen9x" for 9 to 1001, "... Exp2Test"
// for 1002 and 1003, "... Exp4Test" for 1004 to 29999, "Razara-VELMORIN
// Lx1_r" for 30018 to 40004, "Razara-VELMORIN Lx2_b" from 40005; null
// otherwise.
const char *velmorinGetEngineVersionString(long versionId);

// Name lists: owned strings ended by a null entry, freed with their free
// function (null allowed). The FFT list starts with "default" (the internal
// FFT) and names each FFT plug-in on the plug-in path; the vector list gives
// each vector plug-in's file name without directory and suffix (null when
// there is none); the unit list a plug-in's computation units. A plug-in
// that does not load has an empty entry.
char **xvelmorinGetFFTPluginList(void);
char **xvelmorinGetVectorPluginList(void);
char **xvelmorinGetVectorPluginUnitList(qvPlugin plugin);
void xvelmorinFreeFFTPluginList(char **list);
void xvelmorinFreeVectorPluginList(char **list);
void xvelmorinFreeVectorPluginUnitList(char **list);

// Built-in default engines: there are none (null).
const char *velmorinGetDefaultFFTPluginName(void);
const char *velmorinGetDefaultVectorPluginName(void);
// FFT plug-ins found plus the internal FFT; vector plug-ins found.
int velmorinGetNumFFTEngine(void);
int velmorinGetNumVectorEngine(void);

// Computation units of a vector plug-in: -1 (count), null (name) or 0
// (selection) for a null plug-in, a failed query or an index out of range.
int velmorinGetNumVectorUnit(qvPlugin plugin);
const char *velmorinGetVectorUnitName(qvPlugin plugin, int index);
int velmorinSetVectorUnit(qvPlugin plugin, int index);
// flag 0: loads the vector plug-in and returns it; otherwise makes it the
// process-wide default vector plug-in and returns that.
qvPlugin velmorinLoadVectorPlugin(const char *name, int flag);
int velmorinSetVectorFastMode(qvPlugin plugin, int fastFlag);
int velmorinGetVectorFastMode(qvPlugin plugin, int *fastFlag);
// The plug-in's fourth unit query with the value; 0 when it has none.
intptr_t velmorinQueryVectorUnit(qvPlugin plugin, intptr_t value);

// The frame that spectrogram debug output shows.
void sbSetCurrentFrame(long frame);
long sbGetCurrentFrame(void);

#endif
