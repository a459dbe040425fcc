/*
 * A plug-in library for the host's tests, written in C against the plug-in
 * record headers alone. Compile definitions shape each build:
 *   PLUGIN_NAME        record name (text)
 *   SYSTEM_VERSION     answer of qvPluginSystemVersion; undefined: not exported
 *   SUPPORTED_VERSION  answer of qvPluginSupportedVersion; undefined: not exported
 *   NO_RECORD          qvGetPluginRec is not exported
 *   NULL_RECORD        qvGetPluginRec answers null
 *   INIT_RESULT        answer of init (default 1)
 *   CAPABILITY         capability word (default 0)
 * Each slot call is reported to the test program through qvTestPluginEvent
 * when the program provides it.
 */
#include <stddef.h>

#include "base/qvIoPluginRec.h"

#ifndef INIT_RESULT
#define INIT_RESULT 1
#endif
#ifndef CAPABILITY
#define CAPABILITY 0
#endif

extern void qvTestPluginEvent(const char *plugin, const char *event) __attribute__((weak));

static void report(const char *event)
{
    if (qvTestPluginEvent != NULL) qvTestPluginEvent(PLUGIN_NAME, event);
}

static int pluginInit(const char *host_name)
{
    (void)host_name;
    report("init");
    return INIT_RESULT;
}

static void pluginFree(void)
{
    report("free");
}

static int instances[64];
static int numInstance;

static void *pluginInitInstance(const char *host_name)
{
    (void)host_name;
    report("init_instance");
    return &instances[numInstance++ % 64];
}

static int pluginFreeInstance(void *instance)
{
    (void)instance;
    report("free_instance");
    return 1;
}

/* Typed "input 1.3", the record carries the audio I/O slots, all null. */
static qvIoPluginRec record __attribute__((unused)) = {
    .head = {NULL, NULL, "input 1.3", PLUGIN_NAME, 2001, 0, CAPABILITY,
     pluginInit, pluginFree, "Test plug-in " PLUGIN_NAME, "A plug-in for the host's tests.",
     pluginInitInstance, pluginFreeInstance, NULL, NULL},
};

#ifndef NO_RECORD
qvPluginRec *qvGetPluginRec(void)
{
#ifdef NULL_RECORD
    return NULL;
#else
    return &record.head;
#endif
}
#endif

#ifdef SYSTEM_VERSION
int qvPluginSystemVersion(void)
{
    return SYSTEM_VERSION;
}
#endif

#ifdef SUPPORTED_VERSION
int qvPluginSupportedVersion(void)
{
    return SUPPORTED_VERSION;
}
#endif
