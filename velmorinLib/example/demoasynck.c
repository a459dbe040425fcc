/* Asynchronous analysis, synchronous synthesis: F0, then aperiodicity beside
   the spectrogram, run as jobs on threads while the main thread waits on the
   job's event; the synthesis follows on the main thread. Built as
   demoasynck (Exp4Test) and demoasync (Lx2_b) by DEMO_ENGINE_ID. */
#include <stdio.h>

#include "democommon.h"

int main(int argc, char **argv)
{
    DemoAsyncRun run;
    int analysisStarted = 0;
    vzBool analysed = 0, written = 0;
    long pass;

    velmorinStartProgram();
    if (!demoArguments(argc, 2, "simple <input file> <output file>\n")) return 1;
    if (!demoAsyncStart(&run, DEMO_ENGINE_ID, argv[1], argv[2], 0)) return 1;

    /* The states and the flag are tested after the reset: a done type that
       comes between the test and the wait has set the event again. */
    for (pass = 0;; pass++) {
        velmorinAsyncResetEvent(run.async);
        if (atomic_load(&run.jobs.failed)) break;
        analysed = demoAnalysisDone(run.source, run.specgram);
        if (analysed || !demoAnalysisPass(run.async, run.source, run.specgram, pass, &analysisStarted)) break;
        velmorinAsyncWaitEvent(run.async);
    }

    /* A failed job or start has printed its error line. */
    if (analysed) written = demoSynthesiseAndWrite(run.velmorin, run.source, run.specgram, argv[2]);

    demoAsyncEnd(&run);
    return written ? 0 : 1;
}
