/* A C11 application of the engine API: the synchronous road on a
   generated vowel, its synthesis written to the file named by the first
   argument and read back. Exit status 0 on success. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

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

int main(int argc, char **argv)
{
    VelmorinConfig config;
    Velmorin engine;
    VelmorinSource source;
    VelmorinSpecgram specgram;
    VelmorinSynth synth;
    static double x[LENGTH];
    long length = 0;
    int status = 0;

    if (argc < 2) return fail("usage");
    vowel(x, LENGTH);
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
    } else if (!velmorinWriteSynthAudioFile(engine, synth, argv[1], "output_wav", 16)) {
        status = fail("velmorinWriteSynthAudioFile");
    } else if (!velmorinReadAudioFile(engine, argv[1], NULL) || velmorinGetAudioData(engine, &length) == NULL ||
               length < LENGTH / 2) {
        status = fail("reading the synthesis back");
    }
    velmorinSynthDestroy(synth);
    velmorinSpecgramDestroy(specgram);
    velmorinSourceDestroy(source);
    velmorinDestroy(engine);
    return status;
}
