/* The synchronous road: analyse one audio file into source information and
   a spectrogram, synthesise it back unchanged, normalise and write it.

   Built as democb, demokcb, demokspeccb and demok by these definitions:
   DEMO_ENGINE_ID           the engine id (VZ_ENGINE_LX2_B or VZ_ENGINE_EXP4TEST)
   DEMO_PROGRESS            1: progress lines through the engine callback
   DEMO_FFT_ENGINE          an FFT engine selected by name first (optional)
   DEMO_SPECGRAM_ENGINE_ID  the spectrogram record's own engine id (optional) */

#include "democommon.h"

int main(int argc, char **argv)
{
    Velmorin velmorin;
    VelmorinSource source;
    VelmorinSpecgram specgram;
    vzBool written;

    velmorinStartProgram();
    if (!demoArguments(argc, 2, "simple <input file> <output file>\n")) return 1;
    velmorin = demoCreateEngine(DEMO_ENGINE_ID);
    if (velmorin == NULL) return 1;
#ifdef DEMO_FFT_ENGINE
    demoPrintLine("FFT engine: %s\n", DEMO_FFT_ENGINE);
    /* Without the plug-in the internal FFT stays in use, and the run goes on. */
    if (!velmorinSetFFTEngine(velmorin, DEMO_FFT_ENGINE)) {
        demoPrintLine("velmorinSetFFTEngine to %s failed\n", DEMO_FFT_ENGINE);
        demoPrintLine("The internal FFT is used\n");
    }
#endif
    if (!demoReadInput(velmorin, argv[1])) return 1;

#if DEMO_PROGRESS
    velmorinSetCallbackFunc(velmorin, VZ_CALLBACK_MASK_PROGRESS, demoProgressCallback, NULL);
#endif

    source = _velmorinSourceInitialize(velmorin, NULL);
    velmorinSourceCompute(velmorin, source, NULL, 0);

#ifdef DEMO_SPECGRAM_ENGINE_ID
    {
        VelmorinSpecgramConfig config;
        _velmorinSpecgramInitConfig(&config, VZ_CONFIG_VERSION_ID, DEMO_SPECGRAM_ENGINE_ID);
        specgram = _velmorinSpecgramInitialize(velmorin, &config);
    }
#else
    specgram = _velmorinSpecgramInitialize(velmorin, NULL);
#endif
    velmorinSpecgramCompute(velmorin, source, specgram, NULL, 0);

    /* A failed analysis shows as a failed synthesis. */
    written = demoSynthesiseAndWrite(velmorin, source, specgram, argv[2]);

    velmorinSourceDestroy(source);
    velmorinSpecgramDestroy(specgram);
    velmorinDestroy(velmorin);
    return written ? 0 : 1;
}
