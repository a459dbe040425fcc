#ifndef VELMORIN_LIB_VELMORIN_H
#define VELMORIN_LIB_VELMORIN_H

/* The engine API: one header for C (C11) and C++ applications, linked with
   the static library velmorinapi.

   Calling order: fill a VelmorinConfig (_velmorinInitConfig), create the
   engine object (_velmorinInitialize), read audio into it
   (velmorinReadAudioFile), then make a source record (F0 information and
   aperiodicity), a spectrogram record and a synthesis record, compute them
   in that order, synchronously or as jobs of a VelmorinAsync record, and
   destroy the records before the engine object.

   Every function answers false, -1, -1.0, 0.0 or null for a missing
   argument, a missing part or an index out of range, and then changes
   nothing. Records are opaque. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int vzBool;
typedef int vzState;
typedef unsigned long vzCallbackType;

/* The states of the records. A computation enters its computing state, and
   on success its computed state before its done callback; a failed F0,
   aperiodicity or spectrogram computation keeps the computing state. A
   synthesis always ends at VZ_STATE_SYNTH_COMPUTED. */
#define VZ_STATE_UNKNOWN (-1)
#define VZ_STATE_INITIAL 0
#define VZ_STATE_F0_COMPUTING 10
#define VZ_STATE_F0_COMPUTED 15
#define VZ_STATE_AP_COMPUTING 20
#define VZ_STATE_AP_COMPUTED 25
#define VZ_STATE_SPECGRAM_COMPUTING 30
#define VZ_STATE_SPECGRAM_COMPUTED 35
#define VZ_STATE_SYNTH_COMPUTING 40
#define VZ_STATE_SYNTH_COMPUTED 45

/* Callback types. Progress types carry a percentage, start and done types
   the record, audio types a sample count; all travel in the argument
   pointer (integers through intptr_t). */
#define VZ_CALLBACK_F0_PROGRESS 0x1UL
#define VZ_CALLBACK_F0_DONE 0x2UL
#define VZ_CALLBACK_AP_PROGRESS 0x4UL
#define VZ_CALLBACK_AP_DONE 0x8UL
#define VZ_CALLBACK_SPECGRAM_PROGRESS 0x10UL
#define VZ_CALLBACK_SPECGRAM_DONE 0x20UL
#define VZ_CALLBACK_SYNTH_PROGRESS 0x40UL
#define VZ_CALLBACK_SYNTH_DONE 0x80UL
#define VZ_CALLBACK_F0_START 0x100UL
#define VZ_CALLBACK_AP_START 0x200UL
#define VZ_CALLBACK_SPECGRAM_START 0x400UL
#define VZ_CALLBACK_SYNTH_START 0x800UL
#define VZ_CALLBACK_READ_START 0x10000UL
#define VZ_CALLBACK_READ_PROGRESS 0x20000UL
#define VZ_CALLBACK_READ_DONE 0x40000UL
#define VZ_CALLBACK_WRITE_START 0x80000UL
#define VZ_CALLBACK_WRITE_PROGRESS 0x100000UL
#define VZ_CALLBACK_WRITE_DONE 0x200000UL
/* All progress types; progress and done types. */
#define VZ_CALLBACK_MASK_PROGRESS 85UL
#define VZ_CALLBACK_MASK_PROGRESS_DONE 255UL

/* The records. */
typedef struct _Velmorin *Velmorin;
typedef struct _VelmorinSpecgram *VelmorinSpecgram;
typedef struct _VelmorinSynth *VelmorinSynth;
typedef struct _VelmorinAsync *VelmorinAsync;
/* An open parameter file. */
typedef struct _VelmorinFile VelmorinFile;

/* The engine callback: false asks the running computation to stop. */
typedef vzBool (*vzCallbackFunc)(Velmorin velmorin, vzCallbackType type, void *arg, void *userData);
/* A job's callback, run on the job's thread; its answer is not used. */
typedef vzBool (*vzAsyncCallbackFunc)(VelmorinAsync async, vzCallbackType type, void *arg, void *userData);

/* The engine configuration. Engine ids: 1008 and 2000 (first generation),
   3000 to 3003 (second generation: Gen8x, Gen9x, Exp2Test, Exp4Test). */
typedef struct {
    unsigned long versionId;              /* layout version: 1001 */
    unsigned long defaultEngineVersionId; /* the records' engine id */
    double samplingFrequency;             /* Hz; replaced by the audio file's */
    double frameShift;                    /* spectrogram frame shift, ms */
    double frameLength;                   /* first-generation frame length, ms */
    double f0FrameShift;                  /* F0 and aperiodicity frame shift, ms */
    double f0Floor;                       /* Hz */
    double f0Ceil;                        /* Hz */
    long FFTLength;                       /* raised by the spectrogram when it needs more */
} VelmorinConfig;

/* The spectrogram configuration: the head, then the layout of the engine
   generation. */
typedef struct {
    unsigned long versionId;
    unsigned long engineVersionId;
} VelmorinSpecgramConfigGeneric;

typedef struct {
    unsigned long versionId;
    unsigned long engineVersionId;
    int fastFlag;
    double eta;
    double pc;
    double mag;
} VelmorinSpecgramConfigLx2;

typedef struct {
    unsigned long versionId;
    unsigned long engineVersionId;
    double compensationCoefficient;
    double correctionForBlackman;
    int dcRemoval;
    double exponentControl;
    int kevraniSmoothing;
    double kevraniSmoothingCoefficient;
} VelmorinSpecgramConfigKolvex;

typedef union {
    VelmorinSpecgramConfigGeneric generic;
    VelmorinSpecgramConfigLx2 lx2;
    VelmorinSpecgramConfigKolvex kolvex;
} VelmorinSpecgramConfig;

typedef struct {
    unsigned long versionId;
    unsigned long engineVersionId;
    double defaultF0; /* Hz, where the F0 contour has none */
    int zeroPhase;
    int noRandomPhase;
    double groupDelayStandardDeviation; /* ms */
    double groupDelayBandwidth;         /* Hz */
    double cornerFrequency;             /* Hz */
    int proportionalGroupDelay;
    double groupDelayFraction;
} VelmorinSynthConfig;

/* ---- Engine object ------------------------------------------------------ */

vzBool _velmorinInitConfig(VelmorinConfig *config, unsigned long versionId, unsigned long engineVersionId);
Velmorin _velmorinInitialize(VelmorinConfig *config);
vzBool _velmorinReset(Velmorin velmorin, VelmorinConfig *config);
vzBool velmorinDestroy(Velmorin velmorin);

vzBool velmorinReadAudioFile(Velmorin velmorin, const char *filename, const char *pluginName);
vzBool velmorinIsSupportedAudioFile(const char *filename, const char *pluginName);
double *velmorinGetAudioData(Velmorin velmorin, long *length);
double velmorinGetSamplingFrequency(Velmorin velmorin);
/* A new copy of the engine's samples, freed with free(). */
double *xvelmorinGetWave(Velmorin velmorin, long *length);

vzBool velmorinSetCallbackFunc(Velmorin velmorin, vzCallbackType mask, vzCallbackFunc func, void *userData);
vzBool velmorinSetParallelProcessingFlag(Velmorin velmorin, vzBool flag);
/* "default" (the internal FFT) first, then the FFT plug-ins found. */
char **velmorinGetFFTEngineList(Velmorin velmorin, int *num);
vzBool velmorinSetFFTEngine(Velmorin velmorin, const char *name);

unsigned long velmorinGetEngineVersionIdFromString(const char *string);
long velmorinConvertEngineVersionToInternal(unsigned long engineVersionId);
int velmorinFindString(char **list, int num, const char *string);
/* Milliseconds of a monotonic clock; seconds since such a reading. */
double velmorinGetStartTime(void);
double velmorinGetElapsedTime(double start);

/* ---- Spectrogram record ------------------------------------------------- */

vzBool _velmorinSpecgramInitConfig(VelmorinSpecgramConfig *config, unsigned long versionId,
                                   unsigned long engineVersionId);
VelmorinSpecgram _velmorinSpecgramInitialize(Velmorin velmorin, VelmorinSpecgramConfig *config);
vzBool _velmorinSpecgramReset(VelmorinSpecgram specgram, VelmorinSpecgramConfig *config);
vzState velmorinSpecgramGetState(VelmorinSpecgram specgram);
double velmorinSpecgramGetComputeTime(VelmorinSpecgram specgram);
/* Waits for a job that uses the record; false from that job's callback. */
vzBool velmorinSpecgramDestroy(VelmorinSpecgram specgram);

/* A zero spectrogram as wide as a computed one, and its rows. */
vzBool velmorinSpecgramCreate(Velmorin velmorin, VelmorinSpecgram specgram, long nframes);
long velmorinSpecgramGetNumFrames(VelmorinSpecgram specgram);
long velmorinSpecgramGetFrequencyLength(VelmorinSpecgram specgram);
double *velmorinSpecgramGetPointer(Velmorin velmorin, VelmorinSpecgram specgram, long frame);

/* ---- Synthesis record --------------------------------------------------- */

VelmorinSynth _velmorinSynthInitialize(Velmorin velmorin, VelmorinSynthConfig *config);
vzState velmorinSynthGetState(VelmorinSynth synth);
vzBool velmorinSynthDestroy(VelmorinSynth synth);
vzBool velmorinNormalizeSynthWave(Velmorin velmorin, VelmorinSynth synth, double limit);
vzBool velmorinWriteSynthAudioFile(Velmorin velmorin, VelmorinSynth synth, const char *filename, const char *pluginName,
                                   int bits);

/* ---- Asynchronous jobs --------------------------------------------------
   Create the job record after reading the audio. Each start runs one
   computation on a thread of its own; the callback runs there, and the done
   types arrive also when a computation failed (the state then stays at its
   computing value). Destroying the job record joins its jobs; called from
   a job's callback it answers false. */

VelmorinAsync velmorinAsyncInitialize(Velmorin velmorin, vzCallbackType mask, vzAsyncCallbackFunc callbackFunc,
                                      void *userData);
vzBool velmorinAsyncDestroy(VelmorinAsync async);
Velmorin velmorinAsyncGetEngine(VelmorinAsync async);
vzBool velmorinAsyncResetEvent(VelmorinAsync async);
vzBool velmorinAsyncSetEvent(VelmorinAsync async);
vzBool velmorinAsyncWaitEvent(VelmorinAsync async);

#ifdef __cplusplus
}
#endif

#include "velmorinSource.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Computations needing the source record ----------------------------- */

vzBool velmorinSpecgramCompute(Velmorin velmorin, VelmorinSource source, VelmorinSpecgram specgram, double *wave,
                               long waveLength);
vzBool velmorinSpecgramComputeAsync(VelmorinAsync async, VelmorinSource source, VelmorinSpecgram specgram);
vzBool velmorinSynthCompute(Velmorin velmorin, VelmorinSource source, VelmorinSpecgram specgram, VelmorinSynth synth,
                            double pitchConversionRate, double frequencyAxisConversionRate,
                            double timeAxisConversionRate);
vzBool velmorinSynthComputeAsync(VelmorinAsync async, VelmorinSource source, VelmorinSpecgram specgram,
                                 VelmorinSynth synth, double pitchConversionRate, double frequencyAxisConversionRate,
                                 double timeAxisConversionRate);

/* ---- Parameter files ----------------------------------------------------
   Writing: open with "w", set the chunk list, write the header, then the
   chunks, close. Reading: open with "r", load the header, then while a
   chunk is pending call the loader of its id (or skip it), close. */

VelmorinFile *velmorinVlfOpen(const char *filename, const char *mode);
vzBool velmorinVlfClose(VelmorinFile *file);
vzBool velmorinVlfSetChunkList(VelmorinFile *file, const char *chunkList);
vzBool velmorinVlfWriteHeader(VelmorinFile *file, Velmorin velmorin);
vzBool velmorinVlfWriteF0Chunk(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfWriteUnvoicedF0Chunk(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfWritePeriodicityLevelChunk(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfWriteF0CandidatesChunk(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfWriteAperiodicityChunk(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfWriteSpecgramChunk(VelmorinFile *file, VelmorinSpecgram specgram);

vzBool velmorinVlfLoadHeader(VelmorinFile *file, Velmorin velmorin);
/* chunkId holds at least 5 characters; false when no chunk is pending. */
vzBool velmorinVlfLoadChunkInfo(VelmorinFile *file, char *chunkId, long *chunkSize);
vzBool velmorinVlfSkipChunk(VelmorinFile *file, long chunkSize);
/* A loader that cannot place its chunk skips it. */
vzBool velmorinVlfLoadF0(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfLoadUnvoicedF0(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfLoadPeriodicityLevel(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfLoadF0Candidates(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfLoadAperiodicity(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfLoadSpecgram(VelmorinFile *file, VelmorinSpecgram specgram);

#ifdef __cplusplus
}
#endif

#endif
