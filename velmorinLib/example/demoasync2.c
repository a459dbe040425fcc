/* The asynchronous road throughout: analysis and synthesis run as jobs on
   threads while the main thread waits on the job's event; the synthesis
   job's callback normalises and writes the output. Built as demoasync2
   (Lx2_b) and demoasync2k (Exp4Test) by DEMO_ENGINE_ID. */
#include <stdio.h>

#include "democommon.h"

int main(int argc, char **argv)
{
    DemoAsyncRun run;
    int analysisStarted = 0, synthStarted = 0;
    long pass;
    vzBool written;

    velmorinStartProgram();
    if (!demoArguments(argc, 2, "simple <input file> <output file>\n")) return 1;
    if (!demoAsyncStart(&run, DEMO_ENGINE_ID, argv[1], argv[2], 1)) return 1;

    /* The flags are tested after the reset: a done type that comes between
       the test and the wait has set the event again. */
    for (pass = 0;; pass++) {
        velmorinAsyncResetEvent(run.async);
        /* The synthesis state reads computed before its callback has
           written the output: wait for the callback itself. */
        if (atomic_load(&run.jobs.written) || atomic_load(&run.jobs.failed)) break;
        if (!demoAnalysisPass(run.async, run.source, run.specgram, pass, &analysisStarted)) break;
        /* A late done type of the analysis wakes the loop again: one
           synthesis only. */
        if (analysisStarted && !synthStarted && demoAnalysisDone(run.source, run.specgram)) {
            synthStarted = 1;
            if (!demoStarted(velmorinSynthComputeAsync(run.async, run.source, run.specgram, run.synth, 1.0, 1.0, 1.0),
                             "synthesis")) {
                break;
            }
        }
        velmorinAsyncWaitEvent(run.async);
    }

    /* Written unless a job, a start or the writing failed. */
    written = atomic_load(&run.jobs.written) && !atomic_load(&run.jobs.failed);
    demoAsyncEnd(&run);
    return written ? 0 : 1;
}
