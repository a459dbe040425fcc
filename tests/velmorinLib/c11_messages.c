/* A C11 application that takes the library's messages itself: with its
   print function installed, a file that cannot be read gives its warnings
   (the reader's and the API's, each whole) to that function, and nothing
   to the standard error stream. Prints nothing and exits with 0 when that
   holds, so a run that prints anything at all has failed. */
#include <stdio.h>
#include <string.h>

#include "velmorin.h"

static char received[4096];
static int calls;

static void take(const char *text)
{
    calls++;
    if (strlen(received) + strlen(text) < sizeof received) strcat(received, text);
}

int main(void)
{
    static const char expected[] = "Cannot read audio file: no/such/file.wav\n";
    VelmorinConfig config;
    Velmorin engine;
    int status = 0;

    if (!_velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, VZ_ENGINE_EXP4TEST)) return 2;
    engine = _velmorinInitialize(&config);
    if (engine == NULL) return 3;
    qvSetPrintFunc(take);
    if (velmorinReadAudioFile(engine, "no/such/file.wav", NULL)) status = 4;
    qvSetPrintFunc(NULL);
    if (calls < 1 || strstr(received, expected) == NULL) {
        fprintf(stderr, "the print function got %d texts: \"%s\"\n", calls, received);
        status = 5;
    }
    velmorinDestroy(engine);
    return status;
}
