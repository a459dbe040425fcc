/* An FFT plug-in that loads and computes nothing: enough to be listed. */
#include <stdio.h>
#include <stdlib.h>

#include "base/qvPluginRec.h"
#include "signal/fftPluginRec.h"

/* Adds a line to the file QV_TEST_LOADED_MARKER names, when it is set, as
 * the library is loaded: the tests see which runs open it. */
__attribute__((constructor)) static void announceLoading(void)
{
    const char *marker = getenv("QV_TEST_LOADED_MARKER");
    FILE *file = marker != NULL ? fopen(marker, "a") : NULL;
    if (file == NULL) return;
    fputs("listfft loaded\n", file);
    fclose(file);
}

static int token;

static void *initInstance(const char *host_name)
{
    (void)host_name;
    return &token;
}

static int freeInstance(void *instance)
{
    (void)instance;
    return 1;
}

static qvFFTPluginRec record = {
    .head = {.type = QV_FFT_PLUGIN_TYPE,
             .name = "listfft",
             .version = 1000,
             .long_name = "list FFT",
             .description = "an FFT plug-in of the tool tests",
             .init_instance = initInstance,
             .free_instance = freeInstance},
};

qvPluginRec *qvGetPluginRec(void)
{
    return &record.head;
}

int qvPluginSystemVersion(void)
{
    return QV_PLUGIN_HOST_VERSION;
}

int qvPluginSupportedVersion(void)
{
    return QV_PLUGIN_HOST_VERSION;
}
