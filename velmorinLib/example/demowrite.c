/* Analysis into a VLF parameter file. Built as demowritek (Exp4Test,
   DEMO_SUPPORTED_CHUNKS 1: the chunks the source record supports) and
   demowrite (Lx2_b, DEMO_SUPPORTED_CHUNKS 0: "F0  AP  SPEC"). */
#include <string.h>

#include "democommon.h"

/* The chunks in the order they are written; false at the first that fails. */
static vzBool writeChunks(VelmorinFile *file, Velmorin velmorin, VelmorinSource source, VelmorinSpecgram specgram)
{
#if DEMO_SUPPORTED_CHUNKS
    const vzBool unvoiced = velmorinSourceIsUnvoicedF0Supported(source);
    const vzBool candidates = velmorinSourceIsF0CandidatesSupported(source);
    /* "F0  " "UVF0" "PRLV" "F0CN" "AP  " "SPEC" and the end. */
    char list[6 * 4 + 1] = "F0  ";
    if (unvoiced) strcat(list, "UVF0PRLV");
    if (candidates) strcat(list, "F0CN");
    strcat(list, "AP  SPEC");
#else
    const char *list = "F0  AP  SPEC";
#endif
    if (!velmorinVlfSetChunkList(file, list) || !velmorinVlfWriteHeader(file, velmorin) ||
        !velmorinVlfWriteF0Chunk(file, source)) {
        return 0;
    }
#if DEMO_SUPPORTED_CHUNKS
    if (unvoiced &&
        (!velmorinVlfWriteUnvoicedF0Chunk(file, source) || !velmorinVlfWritePeriodicityLevelChunk(file, source))) {
        return 0;
    }
    if (candidates && !velmorinVlfWriteF0CandidatesChunk(file, source)) return 0;
#endif
    return velmorinVlfWriteAperiodicityChunk(file, source) && velmorinVlfWriteSpecgramChunk(file, specgram);
}

int main(int argc, char **argv)
{
    const char *input, *output;
    Velmorin velmorin;
    VelmorinSource source;
    VelmorinSpecgram specgram;
    VelmorinFile *file;
    vzBool written = 0;

    velmorinStartProgram();
    if (!demoArguments(argc, 2, "demowrite <input file> <output VLF file>\n")) return 1;
    input = argv[1];
    output = argv[2];
    velmorin = demoCreateEngine(DEMO_ENGINE_ID);
    if (velmorin == NULL || !demoReadInput(velmorin, input)) return 1;

    source = _velmorinSourceInitialize(velmorin, NULL);
    velmorinSourceCompute(velmorin, source, NULL, 0);
    specgram = _velmorinSpecgramInitialize(velmorin, NULL);
    velmorinSpecgramCompute(velmorin, source, specgram, NULL, 0);

    file = velmorinVlfOpen(output, "w");
    if (file == NULL) {
        demoPrintLine("Error: Cannot open file: %s\n", output);
    } else {
        demoPrintLine("Output file: %s\n", output);
        /* A failed analysis leaves a part to write missing; a full disk
           shows at a chunk or at the close. */
        written = writeChunks(file, velmorin, source, specgram);
        written = velmorinVlfClose(file) && written;
        if (!written) demoPrintLine("Error: Cannot write file: %s\n", output);
    }

    velmorinSourceDestroy(source);
    velmorinSpecgramDestroy(specgram);
    velmorinDestroy(velmorin);
    return written ? 0 : 1;
}
