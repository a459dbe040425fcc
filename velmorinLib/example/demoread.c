/* Synthesis from a VLF parameter file. Built as demoreadk (engine 3003) and
   demoread (2000) by DEMO_ENGINE_ID; a file's two-column aperiodicity makes
   the synthesis second-generation whatever the engine. */
#include <stdio.h>
#include <string.h>

#include "democommon.h"

/* Loads the pending chunk by its id; unknown ones are skipped. A loader
   that cannot place its chunk moves past it too, so the loop ends. */
static void loadChunk(VelmorinFile *file, const char *id, long size, VelmorinSource source, VelmorinSpecgram specgram)
{
    if (strcmp(id, "F0  ") == 0) {
        velmorinVlfLoadF0(file, source);
    } else if (strcmp(id, "UVF0") == 0) {
        velmorinVlfLoadUnvoicedF0(file, source);
    } else if (strcmp(id, "PRLV") == 0) {
        velmorinVlfLoadPeriodicityLevel(file, source);
    } else if (strcmp(id, "F0CN") == 0) {
        velmorinVlfLoadF0Candidates(file, source);
    } else if (strcmp(id, "AP  ") == 0 || strcmp(id, "APSG") == 0) {
        velmorinVlfLoadAperiodicity(file, source);
    } else if (strcmp(id, "SPEC") == 0) {
        velmorinVlfLoadSpecgram(file, specgram);
    } else {
        velmorinVlfSkipChunk(file, size);
    }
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

    if (!demoArguments(argc, 2, "demoread <input VLF file> <output file>\n")) return 1;
    input = argv[1];
    output = argv[2];
    velmorin = demoCreateEngine(DEMO_ENGINE_ID);
    if (velmorin == NULL) return 0;
    file = velmorinVlfOpen(input, "r");
    if (file == NULL) {
        fprintf(stderr, "Error: Cannot open file: %s\n", input);
        velmorinDestroy(velmorin);
        return 0;
    }
    fprintf(stderr, "Input file: %s\n", input);
    if (!velmorinVlfLoadHeader(file, velmorin)) {
        fprintf(stderr, "Error: Cannot load VLF header: %s\n", input);
        velmorinVlfClose(file);
        velmorinDestroy(velmorin);
        return 0;
    }

    source = _velmorinSourceInitialize(velmorin, NULL);
    specgram = _velmorinSpecgramInitialize(velmorin, NULL);
    while (velmorinVlfLoadChunkInfo(file, id, &size)) loadChunk(file, id, size, source, specgram);

    demoSynthesiseAndWrite(velmorin, source, specgram, output);

    velmorinSourceDestroy(source);
    velmorinSpecgramDestroy(specgram);
    velmorinVlfClose(file);
    velmorinDestroy(velmorin);
    return 0;
}
