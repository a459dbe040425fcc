/* A C11 application of the engine API: the synchronous road on a
   generated vowel, its synthesis written to the file named by the first
   argument and read back, twice after the same seed of the library's random
   numbers, which must give the same samples. Exit status 0 on success. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velmorinLib/velmorin.h"

#define RATE 16000.0
#define LENGTH 8000L

/* Pulses at 120 Hz through one resonance at 700 Hz. */
static void vowel(double *x, long length)
{
    const double pi = 3.14159265358979323846;
    const double r = exp(-pi * 90.0 / RATE);
    const double a1 = 2.0 * r * cos(2.0 * pi * 700.0 / RATE);
    const double a2 = -r * r;
    double y1 = 0.0, y2 = 0.0;
    long i;
    for (i = 0; i < length; i++) {
        const double pulse = fmod((double)i, RATE / 120.0) < 1.0 ? 1.0 : 0.0;
        const double y = pulse + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        x[i] = 0.05 * y;
    }
}

static int fail(const char *what)
{
    fprintf(stderr, "c11_road: %s failed\n", what);
    return 1;
}

/* The road from the vowel to the synthesis written to path; *wave gets a
   copy of the file's samples read back (freed by the caller). */
static int road(const double *vowelSamples, const char *path, double **wave, long *length)
{
    VelmorinConfig config;
    Velmorin engine;
    VelmorinSource source;
    VelmorinSpecgram specgram;
    VelmorinSynth synth;
    static double x[LENGTH];
    int status = 0;

    memcpy(x, vowelSamples, sizeof x);
    if (!_velmorinInitConfig(&config, 1001, 3003)) return fail("_velmorinInitConfig");
    config.samplingFrequency = RATE;
    engine = _velmorinInitialize(&config);
    if (engine == NULL) return fail("_velmorinInitialize");
    source = _velmorinSourceInitialize(engine, NULL);
    specgram = _velmorinSpecgramInitialize(engine, NULL);
    synth = _velmorinSynthInitialize(engine, NULL);
    if (!velmorinSourceCompute(engine, source, x, LENGTH)) {
        status = fail("velmorinSourceCompute");
    } else if (velmorinSourceGetState(source) != VZ_STATE_AP_COMPUTED) {
        status = fail("source state");
    } else if (!velmorinSpecgramCompute(engine, source, specgram, x, LENGTH)) {
        status = fail("velmorinSpecgramCompute");
    } else if (!velmorinSynthCompute(engine, source, specgram, synth, 1.0, 1.0, 1.0)) {
        status = fail("velmorinSynthCompute");
    } else if (!velmorinNormalizeSynthWave(engine, synth, 0.9765625)) {
        status = fail("velmorinNormalizeSynthWave");
    } else if (!velmorinWriteSynthAudioFile(engine, synth, path, "output_wav", 16)) {
        status = fail("velmorinWriteSynthAudioFile");
    } else if (!velmorinReadAudioFile(engine, path, NULL) || (*wave = xvelmorinGetWave(engine, length)) == NULL ||
               *length < LENGTH / 2) {
        status = fail("reading the synthesis back");
    }
    velmorinSynthDestroy(synth);
    velmorinSpecgramDestroy(specgram);
    velmorinSourceDestroy(source);
    velmorinDestroy(engine);
    return status;
}

/* The road twice, each after the same seed: the same samples both times. */
int main(int argc, char **argv)
{
    static double x[LENGTH];
    double *first = NULL, *second = NULL;
    long firstLength = 0, secondLength = 0;
    int status;

    if (argc < 2) return fail("usage");
    vowel(x, LENGTH);
    qvSRand(1);
    status = road(x, argv[1], &first, &firstLength);
    qvSRand(1);
    if (status == 0) status = road(x, argv[1], &second, &secondLength);
    if (status == 0 &&
        (firstLength != secondLength || memcmp(first, second, (size_t)firstLength * sizeof *first) != 0)) {
        status = fail("the same synthesis after the same seed");
    }
    free(first);
    free(second);
    return status;
}
