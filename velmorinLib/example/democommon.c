/* What the example programs share; see democommon.h. */
#include "democommon.h"

#include <stdint.h>

/* The peak of the written output, just below full scale. */
#define DEMO_OUTPUT_PEAK 0.9765625

vzBool demoArguments(int argc, int count, const char *usage)
{
    if (argc > count) return 1;
    demoPrintLine("%s", usage);
    return 0;
}

Velmorin demoCreateEngine(unsigned long engineVersionId)
{
    VelmorinConfig config;
    Velmorin velmorin = NULL;
    if (_velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, engineVersionId)) {
        config.samplingFrequency = 16000.0;
        velmorin = _velmorinInitialize(&config);
    }
    if (velmorin == NULL) demoPrintLine("Error: Cannot initialize VELMORIN engine\n");
    return velmorin;
}

vzBool demoReadInput(Velmorin velmorin, const char *input)
{
    if (!velmorinReadAudioFile(velmorin, input, NULL)) {
        demoPrintLine("Error: Cannot open file: %s\n", input);
        velmorinDestroy(velmorin);
        return 0;
    }
    demoPrintLine("Input file: %s\n", input);
    return 1;
}

vzBool demoProgressCallback(Velmorin velmorin, vzCallbackType type, void *arg, void *userData)
{
    (void)velmorin;
    (void)userData;
    demoShowProgress(type, (int)(intptr_t)arg);
    return 1;
}

/* Normalises and writes the synthesised wave with its line; false after
   the error line when there is no wave or the file cannot be written.
   doneLine (unless null) comes first when there is a wave. */
static vzBool writeOutput(Velmorin velmorin, VelmorinSynth synth, const char *output, const char *doneLine)
{
    if (!velmorinNormalizeSynthWave(velmorin, synth, DEMO_OUTPUT_PEAK)) {
        demoPrintLine("Error: Synthesis failed\n");
        return 0;
    }
    if (doneLine != NULL) demoPrintDoneLine(VZ_CALLBACK_SYNTH_DONE, "%s", doneLine);
    if (!velmorinWriteSynthAudioFile(velmorin, synth, output, "output_wav", 16)) {
        demoPrintLine("Error: Cannot open file: %s\n", output);
        return 0;
    }
    demoPrintLine("Output file: %s\n", output);
    return 1;
}

vzBool demoSynthesiseAndWrite(Velmorin velmorin, VelmorinSource source, VelmorinSpecgram specgram, const char *output)
{
    VelmorinSynth synth = _velmorinSynthInitialize(velmorin, NULL);
    vzBool written;
    /* A failed synthesis leaves no wave, which the writing reports. */
    velmorinSynthCompute(velmorin, source, specgram, synth, 1.0, 1.0, 1.0);
    written = writeOutput(velmorin, synth, output, NULL);
    velmorinSynthDestroy(synth);
    return written;
}

static void demoJobsInit(DemoJobs *jobs, const char *output)
{
    jobs->output = output;
    atomic_init(&jobs->failed, 0);
    atomic_init(&jobs->written, 0);
}

/* A done type: its line, or the error line when the computation failed
   (the record still at its computing state). */
static void analysisDone(DemoJobs *jobs, vzCallbackType type, int failed, const char *doneLine, const char *errorLine)
{
    demoPrintDoneLine(type, "%s", failed ? errorLine : doneLine);
    if (failed) atomic_store(&jobs->failed, 1);
}

/* The job callback (mask 255); every done type sets the job's event last. */
static vzBool demoJobCallback(VelmorinAsync async, vzCallbackType type, void *arg, void *userData)
{
    DemoJobs *jobs = userData;
    switch (type) {
    case VZ_CALLBACK_F0_DONE:
        analysisDone(jobs, type, velmorinSourceGetState(arg) == VZ_STATE_F0_COMPUTING, "VELMORIN source: F0 computed\n",
                     "Error: F0 computation failed\n");
        break;
    case VZ_CALLBACK_AP_DONE:
        analysisDone(jobs, type, velmorinSourceGetState(arg) == VZ_STATE_AP_COMPUTING, "VELMORIN source: AP computed\n",
                     "Error: AP computation failed\n");
        break;
    case VZ_CALLBACK_SPECGRAM_DONE:
        analysisDone(jobs, type, velmorinSpecgramGetState(arg) == VZ_STATE_SPECGRAM_COMPUTING,
                     "VELMORIN specgram: computed\n", "Error: Spectrogram computation failed\n");
        break;
    case VZ_CALLBACK_SYNTH_DONE:
        /* A synthesis always ends computed; a failed one leaves no wave. */
        if (!writeOutput(velmorinAsyncGetEngine(async), arg, jobs->output, "VELMORIN synth: computed\n")) {
            atomic_store(&jobs->failed, 1);
        }
        /* The last use of the records: the main thread may now end. */
        atomic_store(&jobs->written, 1);
        break;
    default: demoShowProgress(type, (int)(intptr_t)arg); return 1;
    }
    velmorinAsyncSetEvent(async);
    return 1;
}

vzBool demoStarted(vzBool ok, const char *what)
{
    if (!ok) demoPrintLine("Error: Cannot start %s computation\n", what);
    return ok;
}

vzBool demoAnalysisPass(VelmorinAsync async, VelmorinSource source, VelmorinSpecgram specgram, long pass,
                        int *analysisStarted)
{
    if (pass == 0) return demoStarted(velmorinSourceComputeF0Async(async, source), "F0");
    if (*analysisStarted || velmorinSourceGetState(source) < VZ_STATE_F0_COMPUTED) return 1;
    *analysisStarted = 1;
    return demoStarted(velmorinSourceComputeAperiodicityAsync(async, source), "AP") &&
           demoStarted(velmorinSpecgramComputeAsync(async, source, specgram), "spectrogram");
}

vzBool demoAnalysisDone(VelmorinSource source, VelmorinSpecgram specgram)
{
    return velmorinSourceGetState(source) >= VZ_STATE_AP_COMPUTED &&
           velmorinSpecgramGetState(specgram) >= VZ_STATE_SPECGRAM_COMPUTED;
}

vzBool demoAsyncStart(DemoAsyncRun *run, unsigned long engineVersionId, const char *input, const char *output,
                      vzBool synthesisJob)
{
    run->velmorin = demoCreateEngine(engineVersionId);
    if (run->velmorin == NULL || !demoReadInput(run->velmorin, input)) return 0;
    demoJobsInit(&run->jobs, output);
    run->async = velmorinAsyncInitialize(run->velmorin, VZ_CALLBACK_MASK_PROGRESS_DONE, demoJobCallback, &run->jobs);
    if (run->async == NULL) {
        velmorinDestroy(run->velmorin);
        return 0;
    }
    run->source = _velmorinSourceInitialize(run->velmorin, NULL);
    run->specgram = _velmorinSpecgramInitialize(run->velmorin, NULL);
    run->synth = synthesisJob ? _velmorinSynthInitialize(run->velmorin, NULL) : NULL;
    return 1;
}

void demoAsyncEnd(DemoAsyncRun *run)
{
    velmorinAsyncDestroy(run->async);
    velmorinSourceDestroy(run->source);
    velmorinSpecgramDestroy(run->specgram);
    velmorinSynthDestroy(run->synth);
    velmorinDestroy(run->velmorin);
}
