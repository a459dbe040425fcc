/* Synthesis from a VLF parameter file. Built as demoreadk (Exp4Test) and
   demoread (Lx2_b) by DEMO_ENGINE_ID; a file's two-column aperiodicity makes
   the synthesis second-generation whatever the engine. */
#include <string.h>

#include "democommon.h"

/* Loads the pending chunk by its id; false for an unknown id. */
static vzBool loadChunk(VelmorinFile *file, const char *id, VelmorinSource source, VelmorinSpecgram specgram)
{
    if (strcmp(id, "F0  ") == 0) return velmorinVlfLoadF0(file, source);
    if (strcmp(id, "UVF0") == 0) return velmorinVlfLoadUnvoicedF0(file, source);
    if (strcmp(id, "PRLV") == 0) return velmorinVlfLoadPeriodicityLevel(file, source);
    if (strcmp(id, "F0CN") == 0) return velmorinVlfLoadF0Candidates(file, source);
    if (strcmp(id, "AP  ") == 0 || strcmp(id, "APSG") == 0) return velmorinVlfLoadAperiodicity(file, source);
    if (strcmp(id, "SPEC") == 0) return velmorinVlfLoadSpecgram(file, specgram);
    return 0;
}

int main(int argc, char **argv)
{
    const char *input, *output;
    Velmorin velmorin;
    VelmorinFile *file;
    VelmorinSource source;
    VelmorinSpecgram specgram;
    char id[5];
    long size = 0;
    vzBool written;

    velmorinStartProgram();
    if (!demoArguments(argc, 2, "demoread <input VLF file> <output file>\n")) return 1;
    input = argv[1];
    output = argv[2];
    velmorin = demoCreateEngine(DEMO_ENGINE_ID);
    if (velmorin == NULL) return 1;
    file = velmorinVlfOpen(input, "r");
    if (file == NULL) {
        demoPrintLine("Error: Cannot open file: %s\n", input);
        velmorinDestroy(velmorin);
        return 1;
    }
    demoPrintLine("Input file: %s\n", input);
    if (!velmorinVlfLoadHeader(file, velmorin)) {
        demoPrintLine("Error: Cannot load VLF header: %s\n", input);
        velmorinVlfClose(file);
        velmorinDestroy(velmorin);
        return 1;
    }

    source = _velmorinSourceInitialize(velmorin, NULL);
    specgram = _velmorinSpecgramInitialize(velmorin, NULL);
    /* A chunk whose id is unknown, or that its loader refuses or cannot
       place, is still pending: skipping it moves on. */
    while (velmorinVlfLoadChunkInfo(file, id, &size)) {
        if (!loadChunk(file, id, source, specgram)) velmorinVlfSkipChunk(file, size);
    }

    written = demoSynthesiseAndWrite(velmorin, source, specgram, output);

    velmorinSourceDestroy(source);
    velmorinSpecgramDestroy(specgram);
    velmorinVlfClose(file);
    velmorinDestroy(velmorin);
    return written ? 0 : 1;
}
