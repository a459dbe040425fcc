#ifndef VELMORIN_LIB_EXAMPLE_DEMOCOMMON_H
#define VELMORIN_LIB_EXAMPLE_DEMOCOMMON_H

/* What the example programs share: the engine set-up with its messages, the
   progress callback, normalise-and-write, and the job callback of the
   asynchronous programs with the flags it shares with the main thread. Every
   line goes through democonsole.h.

   Every program ends with status 0 when it has written its output, and
   with status 1 after the line that names what failed (a usage error, an
   input that cannot be read, a computation that fails, an output that
   cannot be written). */

#include <stdatomic.h>

#include <velmorin.h>

#include "democonsole.h"

/* Whether the program has its count of file names; else the usage line
   (the program then ends with status 1). */
vzBool demoArguments(int argc, int count, const char *usage);

/* The engine of the given id at 16 kHz, or null after its error line. */
Velmorin demoCreateEngine(unsigned long engineVersionId);

/* Reads the input into the engine and prints its line; false after the
   error line, the engine then destroyed. */
vzBool demoReadInput(Velmorin velmorin, const char *input);

/* The engine callback of the programs that show progress: always true. */
vzBool demoProgressCallback(Velmorin velmorin, vzCallbackType type, void *arg, void *userData);

/* Synchronous synthesis from the records; the wave is normalised and
   written as 16-bit WAV with its line. False after the error line when the
   synthesis fails ("Error: Synthesis failed") or the file cannot be
   written. */
vzBool demoSynthesiseAndWrite(Velmorin velmorin, VelmorinSource source, VelmorinSpecgram specgram, const char *output);

/* What the job callback (progress lines, done lines, the output written at
   the synthesis done type, the error line of a failed job; the event set
   last) shares with the main thread. */
typedef struct {
    const char *output; /* where the synthesis done type writes */
    atomic_int failed;  /* a job or the writing failed: its error line is printed */
    atomic_int written; /* the synthesis done type finished its work */
} DemoJobs;

/* ok, or false after the line that says the job could not start. */
vzBool demoStarted(vzBool ok, const char *what);

/* One pass of the analysis: F0 on the first pass, then aperiodicity beside
   the spectrogram once F0 is there. *started tells whether those two were
   started. False (after an error line) when a job cannot start. */
vzBool demoAnalysisPass(VelmorinAsync async, VelmorinSource source, VelmorinSpecgram specgram, long pass, int *started);

/* Both analyses of the source and the spectrogram are there. */
vzBool demoAnalysisDone(VelmorinSource source, VelmorinSpecgram specgram);

/* What an asynchronous program holds. */
typedef struct {
    Velmorin velmorin;
    VelmorinAsync async;
    VelmorinSource source;
    VelmorinSpecgram specgram;
    VelmorinSynth synth; /* null unless the program synthesises as a job */
    DemoJobs jobs;
} DemoAsyncRun;

/* The engine with the input read, the job record (mask 255, the job
   callback) and the source and spectrogram records (and the synthesis
   record when asked); false after the error line, with nothing left. */
vzBool demoAsyncStart(DemoAsyncRun *run, unsigned long engineVersionId, const char *input, const char *output,
                      vzBool synthesisJob);

/* Destroys the job record first (it joins the jobs that still use the
   records), then the records and the engine. */
void demoAsyncEnd(DemoAsyncRun *run);

#endif
