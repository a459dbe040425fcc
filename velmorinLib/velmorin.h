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

   Failures. The library never ends its caller. Every function answers
   false (0), -1, -1.0, 0.0 or null for a missing argument, a missing part,
   an index out of range or a value it cannot use, and then changes nothing;
   each function below says which. Values are checked where they come in:
   a configuration when it is applied, a count when parts are made, a
   sample rate when audio or a parameter file is read, and before every
   computation what the values make of the samples (the frame shifts in
   samples, the frames, the FFT lengths, the memory the result needs).
   What the API takes:
   - sampling frequency 1 Hz to 1 MHz;
   - frame shifts and the frame length above 0 up to 1000 ms, and before a
     computation at least one sample;
   - F0 floor and ceiling 10 Hz to 100 kHz, the floor below the ceiling;
   - FFT lengths 1 to 2^20, and before a computation at most that of a
     second (1000 ms) at the sampling frequency, rounded up to a power of
     two (16384 at 16 kHz): a longer one only pads every frame with zeros,
     while the time and memory grow with it. The refusal names the length
     and the rate ("velmorin: FFT length %ld is longer than a second at %g
     Hz; ...");
   - conversion factors (pitch, frequency axis, time axis) 0.01 to 100;
   - F0 and aperiodicity values finite numbers, F0 at most 100 kHz, and
     in a track synthesised or written at most half the sampling
     frequency;
   - samples finite numbers of at most 1e100 (full scale is 1): any other
     sample, of an audio file read or of an array given to a computation,
     is taken as silence, with a warning that counts them ("velmorin: %ld
     samples of %s are not finite numbers; they are taken as silence\n",
     "... are beyond 1e+100 times full scale; ...");
   - one sample at least, read from an audio file or given to a
     computation: every such input is analysed, a frame every frame shift
     (one at least). One shorter than 45 ms in which the F0 analysis finds
     no voice gets unvoiced frames and one warning ("velmorin F0: the input
     (20 ms) is too short to find a pitch, which takes some 45 ms of voice;
     its frames are unvoiced\n");
   - parts and results no larger than the memory the process can have.

   Records are opaque, made by their _...Initialize function and owned by
   the caller until their ...Destroy. A pointer that a function hands back
   says below whose it is and until when it is valid.

   Messages. The library writes its warnings (for instance "Cannot read
   audio file: %s\n") to the process's standard error stream, which the
   engine object's creation hands to it, or to a print function that the
   application installs with qvSetPrintFunc (below). */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int vzBool;
typedef int vzState;
typedef unsigned long vzCallbackType;

/* The layout version of every configuration (versionId): the only one. */
#define VZ_CONFIG_VERSION_ID 1001UL

/* Engine ids (engineVersionId, defaultEngineVersionId): two first-generation
   engines and four second-generation ones. No other id is taken. */
#define VZ_ENGINE_LX1_R 1008UL    /* "Lx1_r", "1.8.0 (Lx1_r)" */
#define VZ_ENGINE_LX2_B 2000UL    /* "Lx2_b", "2.0.2 (Lx2_b)" */
#define VZ_ENGINE_GEN8X 3000UL    /* "Gen8x", the first of the second generation */
#define VZ_ENGINE_GEN9X 3001UL    /* "Gen9x" */
#define VZ_ENGINE_EXP2TEST 3002UL /* "Exp2Test" */
#define VZ_ENGINE_EXP4TEST 3003UL /* "Exp4Test" */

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
   the record (not owned by the callback), audio types a sample count; all
   travel in the argument pointer (integers through intptr_t). */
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

/* The engine callback: false asks the running synchronous computation to
   stop (it then fails). */
typedef vzBool (*vzCallbackFunc)(Velmorin velmorin, vzCallbackType type, void *arg, void *userData);
/* A job's callback, run on the job's thread; its answer is not used. */
typedef vzBool (*vzAsyncCallbackFunc)(VelmorinAsync async, vzCallbackType type, void *arg, void *userData);

/* The engine configuration; the ranges it must keep are listed above. */
typedef struct {
    unsigned long versionId;              /* VZ_CONFIG_VERSION_ID */
    unsigned long defaultEngineVersionId; /* the records' engine id (VZ_ENGINE_...) */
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

/* First generation: the numbers must be finite. */
typedef struct {
    unsigned long versionId;
    unsigned long engineVersionId;
    int fastFlag;
    double eta;
    double pc;
    double mag;
} VelmorinSpecgramConfigLx2;

/* Second generation: the coefficients must be finite, the correction for
   the Blackman window from 0.01 to 20 (it sets the window's length) and,
   with kevraniSmoothing on, the Kevrani smoothing coefficient from -0.3 to
   1.4, as the tool's -cb and -ksc; a configuration with another value is
   refused. Gen8x takes its own exponent, smoothing (off) and coefficient
   whatever the configuration holds. */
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

/* The synthesis configuration. defaultF0 10 Hz to 100 kHz, the group
   delay's standard deviation 0 to 1000 ms, its bandwidth above 0 up to
   1 MHz, the corner frequency 0 to 1 MHz, the fraction 0 to 100. */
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

/* ---- Messages ----------------------------------------------------------- */

/* Installs func to receive every text the library prints (its warnings and
   messages, and its debug lines when a debug level is set) in place of the
   standard error stream; null goes back to the stream. func gets each
   whole text once, already formatted (at most 1023 characters, with its
   own line ends), valid only during the call, and must not keep or free
   it. It is called on the thread that prints: the application's, a job's
   or a worker's, so from several threads at once; it must not call back
   into the library. Texts are printed only after an engine object has
   been created. One function serves the whole process. */
void qvSetPrintFunc(void (*func)(const char *text));

/* ---- Random numbers ----------------------------------------------------- */

/* Seeds the one random sequence of the process, which the analyses and
   syntheses draw from (the synthesis's noise excitation and random group
   delay among them), and the standard library's rand. Unseeded, the
   sequence is seeded from the process id at its first draw, so each run
   synthesises other noise. After the same seed, the same computations on
   the same input in the same order give the same samples. The sequence
   serves the whole process: every engine object and thread draws from it,
   so computations running side by side (jobs, threads of the application)
   draw in an order that may change from run to run. Always true. */
vzBool qvSRand(unsigned int seed);

/* ---- Programs ---------------------------------------------------------- */

/* For an application's main, called once before anything else: the
   library's streams are the process's standard ones, and an interrupt, a
   termination or a hang-up first removes the temporary files of the outputs
   being written (every file the library writes appears whole or not at
   all) and then ends the process by the same signal; a write past the
   file-size limit fails like any failed write instead of ending the
   process. A signal the process already ignores or handles keeps its
   handling. A std::bad_alloc that the application's own C++ code lets out
   uncaught ends the process with "Can't malloc more memory" and status 255
   instead of an abort (the library's functions answer their failure and
   throw nothing). 1 when every signal's handling could be set, else 0. */
int velmorinStartProgram(void);

/* ---- Engine object ------------------------------------------------------ */

/* Fills config with the defaults of the engine id: 8000 Hz, shifts of
   1 ms, a frame of 40 ms, an FFT of 512 and the engine's F0 range. False,
   config untouched, for a null config, a versionId other than
   VZ_CONFIG_VERSION_ID or an unknown engine id. */
vzBool _velmorinInitConfig(VelmorinConfig *config, unsigned long versionId, unsigned long engineVersionId);
/* A new engine object of a copy of config, with no samples; the caller's
   until velmorinDestroy. Null for a null config or one the API cannot use
   (layout, engine id, values). */
Velmorin _velmorinInitialize(VelmorinConfig *config);
/* Replaces the configuration and empties the samples. False, nothing
   changed, for a null argument or a configuration the API cannot use. */
vzBool _velmorinReset(Velmorin velmorin, VelmorinConfig *config);
/* Frees the engine object and what it owns (the records made from it go
   first). False for null. */
vzBool velmorinDestroy(Velmorin velmorin);

/* Reads the first channel of an audio file into the engine, with the
   file's rate as the engine's sampling frequency. The file is opened by its
   type, else by the input plug-in pluginName (may be null). False for a
   null argument, a pluginName that names no input plug-in (nothing
   changed), and for a file that cannot be read (warning "Cannot read audio
   file: %s\n", after the reader's line with the reason, "input_wav:
   nothere.wav: No such file or directory"), whose rate is outside 1 Hz to
   1 MHz (warning "Cannot read audio file: %s: its sampling frequency, %s
   Hz, is outside 1 Hz to 1 MHz\n", the rate written to the digit that
   reads back as it: 2000000, 1000001), or that holds no samples (warning
   "Cannot read audio file: %s: it holds no samples\n"); the engine then
   holds no samples. Samples that are not finite numbers or beyond 1e100
   become silence, with a warning (see above). */
vzBool velmorinReadAudioFile(Velmorin velmorin, const char *filename, const char *pluginName);
/* Whether an input plug-in (pluginName when given, which must name one)
   opens the file; false for a null file name. */
vzBool velmorinIsSupportedAudioFile(const char *filename, const char *pluginName);
/* The engine's samples (the count through length when given): the
   engine's, valid until the next velmorinReadAudioFile, _velmorinReset,
   a computation given an array of its own (which empties the engine's
   samples), or velmorinDestroy. Null for a null engine or no samples. */
double *velmorinGetAudioData(Velmorin velmorin, long *length);
/* The configuration's sampling frequency; 0.0 for a null engine. */
double velmorinGetSamplingFrequency(Velmorin velmorin);
/* A new copy of the engine's samples (the count through length when
   given): the caller's, freed with free(). Null for a null engine or no
   samples. */
double *xvelmorinGetWave(Velmorin velmorin, long *length);

/* Stores the callback, the mask of the types it gets and its user data
   (func may be null: no callback). False for a null engine. */
vzBool velmorinSetCallbackFunc(Velmorin velmorin, vzCallbackType mask, vzCallbackFunc func, void *userData);
/* Lets the second-generation F0 run its channels on worker threads; false
   for a null engine. */
vzBool velmorinSetParallelProcessingFlag(Velmorin velmorin, vzBool flag);
/* The names of the FFT engines, "default" (the internal FFT) first, then
   the FFT plug-ins found (the count through num when given): the
   engine's, valid until velmorinDestroy; not to be changed. Null for a null
   engine. */
char **velmorinGetFFTEngineList(Velmorin velmorin, int *num);
/* Selects an FFT engine of the list by name (ignoring case; an empty name
   is "default"). The one already selected answers true and stays loaded.
   Another one is stored as selected, the previous plug-in released, and
   the named one loaded: true when it loads. "default" names no plug-in to
   load, so choosing it answers false and the internal FFT is used; a
   plug-in that does not load also leaves the internal FFT. False, nothing
   changed, for a null argument or a name not in the list. */
vzBool velmorinSetFFTEngine(Velmorin velmorin, const char *name);

/* The engine id of a short or long engine name (ignoring case); 0 for a
   null, empty or unknown name. */
unsigned long velmorinGetEngineVersionIdFromString(const char *string);
/* The engine's own version number of an engine id: that of the largest
   VZ_ENGINE_... at or below it; 0 below VZ_ENGINE_LX1_R. */
long velmorinConvertEngineVersionToInternal(unsigned long engineVersionId);
/* The index of string in list (num entries, ignoring case, null entries
   skipped); 0 for a null or empty string; -1 when it is not there. */
int velmorinFindString(char **list, int num, const char *string);
/* Milliseconds of a monotonic clock; seconds since such a reading. */
double velmorinGetStartTime(void);
double velmorinGetElapsedTime(double start);

/* ---- Spectrogram record ------------------------------------------------- */

/* Fills config with the defaults of the engine id. False, config
   untouched, for a null config, a versionId other than VZ_CONFIG_VERSION_ID
   or an unknown engine id. */
vzBool _velmorinSpecgramInitConfig(VelmorinSpecgramConfig *config, unsigned long versionId,
                                   unsigned long engineVersionId);
/* A new spectrogram record of the engine with a copy of config (null: the
   defaults of the engine's default engine id); the caller's until
   velmorinSpecgramDestroy. Null for a null engine or a configuration the
   API cannot use. */
VelmorinSpecgram _velmorinSpecgramInitialize(Velmorin velmorin, VelmorinSpecgramConfig *config);
/* Applies config (null: the defaults) and frees the spectrogram; the state
   stays. False, nothing changed, for a null record or a configuration the
   API cannot use. */
vzBool _velmorinSpecgramReset(VelmorinSpecgram specgram, VelmorinSpecgramConfig *config);
/* The state; VZ_STATE_UNKNOWN for null. */
vzState velmorinSpecgramGetState(VelmorinSpecgram specgram);
/* Seconds of the last computation; 0.0 for null. */
double velmorinSpecgramGetComputeTime(VelmorinSpecgram specgram);
/* Frees the record, once no job uses it (it waits for them). False for
   null and when called from the callback of a job that uses it. */
vzBool velmorinSpecgramDestroy(VelmorinSpecgram specgram);

/* Replaces the spectrogram by one of nframes rows of zeros, as wide as a
   computed one. False, nothing changed, for a null argument, nframes below
   1, or a size beyond the process's memory. */
vzBool velmorinSpecgramCreate(Velmorin velmorin, VelmorinSpecgram specgram, long nframes);
/* Rows and columns of the spectrogram; -1 for null or none. */
long velmorinSpecgramGetNumFrames(VelmorinSpecgram specgram);
long velmorinSpecgramGetFrequencyLength(VelmorinSpecgram specgram);
/* Row `frame` of the spectrogram (velmorinSpecgramGetFrequencyLength
   values, to read and write): the record's, valid until its next
   computation, velmorinSpecgramCreate, reset, spectrogram load or destroy.
   Null for null, no spectrogram, or a frame outside 0 to rows - 1. The
   engine argument is not used. */
double *velmorinSpecgramGetPointer(Velmorin velmorin, VelmorinSpecgram specgram, long frame);

/* ---- Synthesis record --------------------------------------------------- */

/* A new synthesis record of the engine with a copy of config (null: the
   defaults for the engine's default engine id); the caller's until
   velmorinSynthDestroy. Null for a null engine or a configuration the API
   cannot use. */
VelmorinSynth _velmorinSynthInitialize(Velmorin velmorin, VelmorinSynthConfig *config);
/* The state; VZ_STATE_UNKNOWN for null. */
vzState velmorinSynthGetState(VelmorinSynth synth);
/* Frees the record and its wave once no job uses it (it waits for them).
   False for null and when called from the callback of a job that uses it. */
vzBool velmorinSynthDestroy(VelmorinSynth synth);
/* Scales the synthesised wave to a peak of limit when its peak reaches it.
   False for a null argument, no wave, or a limit that is not a positive
   number. */
vzBool velmorinNormalizeSynthWave(Velmorin velmorin, VelmorinSynth synth, double limit);
/* Writes the synthesised wave at the engine's sampling frequency with
   bits per sample 8, 16, 24 or 32 (integer samples), 33 (32-bit floating
   point) or 64 (double), or the writers' default, 16, for 0 or less,
   through the output plug-in pluginName. Without one (null or empty): the
   plug-in that claims the file by its type, else the WAV writer
   "output_wav", as the tool writes its wave, so that a descriptor
   ("/dev/fd/4", "/dev/stdout", "-"), a device, a FIFO or a name without a
   suffix is written as WAV. A sample of 1 is full scale: an integer
   width writes a sample beyond it as the largest of its sign, 33 limits it
   to -1 or 1, and 64 keeps every value as it is. A write that clipped
   samples warns once with their count ("velmorinWriteSynthAudioFile: N
   samples beyond full scale were clipped in FILE\n");
   velmorinNormalizeSynthWave keeps them within. False for a null
   argument; and with a warning that gives the reason for no wave
   ("velmorinWriteSynthAudioFile: the synthesis record holds no wave\n"),
   another bits value (no file written), no plug-in to write with
   ("Cannot write audio file: o.mp3: no output plug-in writes .mp3 files;
   name one, e.g. output_wav\n", "... no output plug-in named NAME\n"), or
   a file that cannot be written (the plug-in's reason, then "Cannot write
   audio file: %s\n"). */
vzBool velmorinWriteSynthAudioFile(Velmorin velmorin, VelmorinSynth synth, const char *filename, const char *pluginName,
                                   int bits);

/* ---- Asynchronous jobs --------------------------------------------------
   Create the job record after reading the audio. Each start runs one
   computation on a thread of its own; the callback runs there, and the done
   types arrive also when a computation failed (the state then stays at its
   computing value). Destroying the job record joins its jobs; called from
   a job's callback it answers false. */

/* A new job record of the engine's samples as they are now, with the
   callback (required), its mask and user data; the caller's until
   velmorinAsyncDestroy. Null for a null engine or callback. */
VelmorinAsync velmorinAsyncInitialize(Velmorin velmorin, vzCallbackType mask, vzAsyncCallbackFunc callbackFunc,
                                      void *userData);
/* Joins the record's jobs and frees it. False for null and from a job's
   callback. */
vzBool velmorinAsyncDestroy(VelmorinAsync async);
/* The engine of the job record (not owned by the caller); null for null. */
Velmorin velmorinAsyncGetEngine(VelmorinAsync async);
/* Reset, set, or wait without end for the record's manual-reset event;
   false for null. */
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

/* Computes the spectrogram from the samples and the source's F0. wave
   (waveLength samples, used in place for this call, and the engine then
   holds no samples) may be null: the engine's samples. An array with
   samples that are not finite numbers or beyond 1e100 is analysed through
   a copy in which they are silence, with a warning; the array is never
   changed. False for a null
   record, a source without F0, no samples (warning "velmorin: the wave to
   analyse holds no samples\n"), values the API cannot use (see
   above; nothing changed), or a failed or cancelled computation (warning
   "velmorin body failed\n"; the state stays computing, no spectrogram),
   a spectrogram holding a value that is not a finite number among them
   (after the warning "velmorin: the spectrogram holds ..."). */
vzBool velmorinSpecgramCompute(Velmorin velmorin, VelmorinSource source, VelmorinSpecgram specgram, double *wave,
                               long waveLength);
/* Starts the spectrogram as a job on the job record's samples. False,
   nothing started, for a null record, a source without F0, no samples
   (with the warning above), values the API cannot use, or a thread that
   does not start. */
vzBool velmorinSpecgramComputeAsync(VelmorinAsync async, VelmorinSource source, VelmorinSpecgram specgram);
/* Synthesises a wave from the source and the spectrogram with the three
   conversion factors (0.01 to 100 each). It reads the F0, aperiodicity and
   spectrogram on one grid, the spectrogram's frames at the engine's frame
   shift (frameShift): an F0 track and an aperiodicity on a frame shift of
   their own (a first-generation parameter file's) are read on those
   frames, frame k taking their values at k frame shifts; the records stay
   as they are. False for a null record; a source without F0 or aperiodicity, a record
   without a spectrogram, factors or a length the API cannot use, a
   spectrogram or aperiodicity holding a value that is not a finite number,
   an F0 or unvoiced F0 track holding an F0 above half the engine's
   sampling frequency (a warning "velmorinSynth: ..." names the missing
   part or says which, nothing changed); parts that disagree (a
   spectrogram computed, made or loaded at another frame shift than the
   engine's, or F0, aperiodicity and spectrogram covering times more than
   a frame of the coarser grid apart; a warning names them, nothing
   changed), or a failed or cancelled synthesis
   (warning "velmorin synthesis failed\n"; the state is computed, no
   wave), a wave holding a value that is not a finite number among them
   (after the warning "velmorin: the synthesised wave holds ..."). */
vzBool velmorinSynthCompute(Velmorin velmorin, VelmorinSource source, VelmorinSpecgram specgram, VelmorinSynth synth,
                            double pitchConversionRate, double frequencyAxisConversionRate,
                            double timeAxisConversionRate);
/* Starts the synthesis as a job; false, nothing started, as for
   velmorinSynthCompute's refusals, and for a thread that does not start. */
vzBool velmorinSynthComputeAsync(VelmorinAsync async, VelmorinSource source, VelmorinSpecgram specgram,
                                 VelmorinSynth synth, double pitchConversionRate, double frequencyAxisConversionRate,
                                 double timeAxisConversionRate);

/* ---- Parameter files ----------------------------------------------------
   Writing: open with "w", set the chunk list, write the header, then the
   chunks, close. The file appears whole at its close or not at all.

   Reading: open with "r", load the header, then while a chunk is pending
   (velmorinVlfLoadChunkInfo) call the loader of its id, and skip it
   (velmorinVlfSkipChunk with its size) when its id is unknown or its
   loader answers false:
       while (velmorinVlfLoadChunkInfo(file, id, &size)) {
           if (!loaderOf(id, file)) velmorinVlfSkipChunk(file, size);
       }
   A loader that answers true has moved the file to the next chunk. One
   that answers false has changed nothing and left the chunk pending,
   whether it refused it unread (a null record, candidates before any F0)
   or read it and could not place it (a frame shift or values the API
   cannot use, an F0 or unvoiced F0 track holding an F0 above half the
   file's sampling frequency or 100 kHz, frames other than those
   of the F0 information loaded, and
   for the candidates, aperiodicity and spectrogram a malformed chunk). A
   file whose chunks can no longer be followed has no pending chunk, which
   ends the loop. */

/* Opens a parameter file: mode "r" reads, "w" writes. The file is the
   caller's until velmorinVlfClose. Null for a null argument, another mode,
   or a file that cannot be opened (or read as a parameter file). */
VelmorinFile *velmorinVlfOpen(const char *filename, const char *mode);
/* Closes and frees the file (also when it answers false): a written file
   is completed. False for null and for a written file that cannot be
   completed. */
vzBool velmorinVlfClose(VelmorinFile *file);
/* The ids of the chunks about to be written, run together ("F0  AP  SPEC");
   false for a null argument. */
vzBool velmorinVlfSetChunkList(VelmorinFile *file, const char *chunkList);
/* The header with the engine's sampling frequency; false for a null
   argument or a failed write. */
vzBool velmorinVlfWriteHeader(VelmorinFile *file, Velmorin velmorin);
/* One chunk of the source's or spectrogram's part, with the engine's frame
   shifts; false for a null argument, a missing part (candidates also when
   their frames differ from the F0's), or a failed write. A part holding a
   value that is not a finite number (a row written through a pointer the
   API handed out, say), or an F0 or unvoiced F0 track that every reader
   refuses (an F0 above half the engine's sampling frequency or 100 kHz),
   is not written: false,
   with the warning "velmorinVlf: chunk \"%s\" holds a value that is not a
   finite number; the file is not written\n" (or "... holds an F0 above
   8000 Hz, half the sampling frequency (frame %ld: %g); ..."), and the file's close then answers false and
   leaves nothing. */
vzBool velmorinVlfWriteF0Chunk(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfWriteUnvoicedF0Chunk(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfWritePeriodicityLevelChunk(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfWriteF0CandidatesChunk(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfWriteAperiodicityChunk(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfWriteSpecgramChunk(VelmorinFile *file, VelmorinSpecgram specgram);

/* Reads the header; the file's sampling frequency becomes the engine's.
   False, the engine unchanged, for a null argument, a header that cannot
   be read, or a rate outside 1 Hz to 1 MHz. */
vzBool velmorinVlfLoadHeader(VelmorinFile *file, Velmorin velmorin);
/* The pending chunk's id (chunkId holds at least 5 characters) and size;
   false when no chunk is pending. */
vzBool velmorinVlfLoadChunkInfo(VelmorinFile *file, char *chunkId, long *chunkSize);
/* Moves past the pending chunk of chunkSize bytes, its size as
   velmorinVlfLoadChunkInfo gave it. False when none is pending, for another
   size (a warning; the chunk stays pending), or when it cannot be
   skipped. */
vzBool velmorinVlfSkipChunk(VelmorinFile *file, long chunkSize);
/* Loaders of the pending chunk; see "Reading" above for what their answer
   means. An F0-information chunk's frame shift becomes the engine's F0
   frame shift; a spectrogram's becomes its frame shift, and its FFT length
   the engine's; an aperiodicity is brought onto the F0 frame grid (raising
   the engine's FFT length to its own). The F0-information loaders answer
   true also for a malformed chunk, whose part is then none. */
vzBool velmorinVlfLoadF0(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfLoadUnvoicedF0(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfLoadPeriodicityLevel(VelmorinFile *file, VelmorinSource source);
/* Needs the source's F0 information. */
vzBool velmorinVlfLoadF0Candidates(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfLoadAperiodicity(VelmorinFile *file, VelmorinSource source);
vzBool velmorinVlfLoadSpecgram(VelmorinFile *file, VelmorinSpecgram specgram);

#ifdef __cplusplus
}
#endif

#endif
