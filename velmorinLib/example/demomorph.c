/* Morphing: two voices analysed with one engine object and a voice halfway
   between them synthesised, frame by frame over the frames both have: F0
   and spectrum as geometric means, aperiodicity as the arithmetic mean.
   Built as demomorph (Lx2_b) and demomorphk (Exp4Test) by DEMO_ENGINE_ID. */
#include <math.h>
#include <stdlib.h>

#include "democommon.h"

/* A voice: its samples and its analysis. */
typedef struct {
    double *wave;
    long length;
    VelmorinSource source;
    VelmorinSpecgram specgram;
} Voice;

/* Reads a file into the engine and keeps a copy of its samples; false after
   the error line. */
static vzBool readVoice(Velmorin velmorin, const char *name, Voice *voice)
{
    if (!velmorinReadAudioFile(velmorin, name, NULL) ||
        (voice->wave = xvelmorinGetWave(velmorin, &voice->length)) == NULL) {
        demoPrintLine("Error: Cannot open file: %s\n", name);
        return 0;
    }
    return 1;
}

/* Each analysis is given its own samples: the engine holds only the last
   file's. */
static void analyseVoice(Velmorin velmorin, Voice *voice)
{
    voice->source = _velmorinSourceInitialize(velmorin, NULL);
    velmorinSourceCompute(velmorin, voice->source, voice->wave, voice->length);
    voice->specgram = _velmorinSpecgramInitialize(velmorin, NULL);
    velmorinSpecgramCompute(velmorin, voice->source, voice->specgram, voice->wave, voice->length);
}

static void freeVoice(Voice *voice)
{
    velmorinSourceDestroy(voice->source);
    velmorinSpecgramDestroy(voice->specgram);
    free(voice->wave);
}

/* Bin j of a row of width bins read on a grid of target bins, both spanning
   0 to half the sampling frequency: linear interpolation between the two
   nearest bins (rows of the same width are read as they are). */
static double binAt(const double *row, long width, long j, long target)
{
    double position;
    long below;
    if (width == target) return row[j];
    if (width < 2 || target < 2) return row[0];
    position = (double)j * (double)(width - 1) / (double)(target - 1);
    below = (long)position;
    if (below >= width - 1) return row[width - 1];
    return row[below] + (position - (double)below) * (row[below + 1] - row[below]);
}

/* Aperiodicity rows can differ in width between A, B and the morph (the
   width follows the FFT length of each analysis); each is brought to the
   morph's width before mixing. */
static void mixAperiodicity(Velmorin velmorin, const Voice *a, const Voice *b, VelmorinSource morph, long frame)
{
    const double *rowA = velmorinSourceGetAperiodicityPointer(velmorin, a->source, frame);
    const double *rowB = velmorinSourceGetAperiodicityPointer(velmorin, b->source, frame);
    double *row = velmorinSourceGetAperiodicityPointer(velmorin, morph, frame);
    const long widthA = velmorinSourceGetAperiodicityFrequencyLength(a->source);
    const long widthB = velmorinSourceGetAperiodicityFrequencyLength(b->source);
    const long width = velmorinSourceGetAperiodicityFrequencyLength(morph);
    long j;
    if (rowA == NULL || rowB == NULL || row == NULL || widthA < 1 || widthB < 1) return;
    for (j = 0; j < width; j++) {
        row[j] = 0.5 * binAt(rowA, widthA, j, width) + 0.5 * binAt(rowB, widthB, j, width);
    }
}

static void mixSpectrum(Velmorin velmorin, const Voice *a, const Voice *b, VelmorinSpecgram morph, long frame,
                        long bins)
{
    const double *rowA = velmorinSpecgramGetPointer(velmorin, a->specgram, frame);
    const double *rowB = velmorinSpecgramGetPointer(velmorin, b->specgram, frame);
    double *row = velmorinSpecgramGetPointer(velmorin, morph, frame);
    const long binsA = velmorinSpecgramGetFrequencyLength(a->specgram);
    const long binsB = velmorinSpecgramGetFrequencyLength(b->specgram);
    long k;
    if (rowA == NULL || rowB == NULL || row == NULL || binsA < 1 || binsB < 1) return;
    for (k = 0; k < bins; k++) {
        row[k] = pow(binAt(rowA, binsA, k, bins), 0.5) * pow(binAt(rowB, binsB, k, bins), 0.5);
    }
}

/* A frame unvoiced in either voice (F0 0) stays unvoiced. */
static void mixF0(Velmorin velmorin, const Voice *a, const Voice *b, VelmorinSource morph, long frame)
{
    double fA = 0.0, fB = 0.0;
    velmorinSourceGetF0(velmorin, a->source, frame, &fA);
    velmorinSourceGetF0(velmorin, b->source, frame, &fB);
    velmorinSourceSetF0(velmorin, morph, frame, pow(fA, 0.5) * pow(fB, 0.5));
}

int main(int argc, char **argv)
{
    const char *inputA, *inputB, *output;
    Velmorin velmorin;
    Voice a = {NULL, 0, NULL, NULL}, b = {NULL, 0, NULL, NULL};
    double fsA;
    long nA, nB, n, bins, i;
    VelmorinSource source;
    VelmorinSpecgram specgram;
    vzBool written;

    velmorinStartProgram();
    if (!demoArguments(argc, 3, "simple <input file A> <input file B> <output file>\n")) return 1;
    inputA = argv[1];
    inputB = argv[2];
    output = argv[3];
    velmorin = demoCreateEngine(DEMO_ENGINE_ID);
    if (velmorin == NULL) return 1;
    if (!readVoice(velmorin, inputA, &a)) {
        velmorinDestroy(velmorin);
        return 1;
    }
    fsA = velmorinGetSamplingFrequency(velmorin);
    if (!readVoice(velmorin, inputB, &b)) {
        free(a.wave);
        velmorinDestroy(velmorin);
        return 1;
    }
    /* Both voices are analysed at the engine's one rate, B's. */
    if (velmorinGetSamplingFrequency(velmorin) != fsA) {
        demoPrintLine("Error: The sampling frequencies of %s and %s differ\n", inputA, inputB);
        free(b.wave);
        free(a.wave);
        velmorinDestroy(velmorin);
        return 1;
    }
    demoPrintLine("Input file A: %s\n", inputA);
    demoPrintLine("Input file B: %s\n", inputB);
    velmorinSetCallbackFunc(velmorin, VZ_CALLBACK_MASK_PROGRESS, demoProgressCallback, NULL);

    analyseVoice(velmorin, &a);
    analyseVoice(velmorin, &b);
    nA = velmorinSpecgramGetNumFrames(a.specgram);
    nB = velmorinSpecgramGetNumFrames(b.specgram);
    n = nA < nB ? nA : nB;
    demoPrintLine("nframesA = %ld, nframesB = %ld, nframes = %ld\n", nA, nB, n);

    source = _velmorinSourceInitialize(velmorin, NULL);
    velmorinSourceCreateF0(velmorin, source, n);
    velmorinSourceCreateAperiodicity(velmorin, source, n);
    specgram = _velmorinSpecgramInitialize(velmorin, NULL);
    velmorinSpecgramCreate(velmorin, specgram, n);
    bins = velmorinSpecgramGetFrequencyLength(specgram);
    for (i = 0; i < n; i++) {
        mixF0(velmorin, &a, &b, source, i);
        mixAperiodicity(velmorin, &a, &b, source, i);
        mixSpectrum(velmorin, &a, &b, specgram, i, bins);
    }

    written = demoSynthesiseAndWrite(velmorin, source, specgram, output);

    velmorinSourceDestroy(source);
    velmorinSpecgramDestroy(specgram);
    freeVoice(&b);
    freeVoice(&a);
    velmorinDestroy(velmorin);
    return written ? 0 : 1;
}
