/*
 * A drawing plug-in for the toolkit's tests. It reports each slot call to
 * the test program through qvTestDrawingEvent and takes its answers from
 * qvTestDrawingSetting (both optional); settings are read when the plug-in
 * is loaded (flags, polygon instances) or at each call.
 */
#include <stdlib.h>

#include "toolkit/drawing/qvDrawingPluginRec.h"

#ifndef PLUGIN_NAME
/* The build can define another name, which lets this one source yield plug-ins that differ in
   name. */
#define PLUGIN_NAME "testdrawing"
#endif

/* A weak symbol that nobody defines has a null address instead of failing to link, which is why
   report and setting test the function's address before the call. */
extern void qvTestDrawingEvent(const char *event, long value) __attribute__((weak));
extern long qvTestDrawingSetting(const char *key, long fallback) __attribute__((weak));

static void report(const char *event, long value)
{
    if (qvTestDrawingEvent != NULL) qvTestDrawingEvent(event, value);
}

static long setting(const char *key, long fallback)
{
    return qvTestDrawingSetting != NULL ? qvTestDrawingSetting(key, fallback) : fallback;
}

/* A tentative definition, allowed in C: it lets the functions below use the record, whose
   initializer has to come after them because it takes their addresses. */
static qvDrawingPluginRec record;
/* One count for the whole plug-in, started again by initInstance, so a new instance also restarts
   the count of an older one. */
static long newPages;

/* The zeroed long merely gives the host a distinct non-null pointer to pass around; polygonEvent
   never writes to it, and freePolygon releases it. */
static void *initPolygon(void)
{
    report("init_polygon", 0);
    return calloc(1, sizeof(long));
}

static int freePolygon(void *polygon)
{
    report("free_polygon", 0);
    free(polygon);
    return 1;
}

/* Sets or clears both polygon slots together, so that memory from initPolygon has its matching
   freePolygon and fillPolygon can tell the mode from one slot. */
static int pluginInit(const char *host_name)
{
    (void)host_name;
    record.head.capability = (int)setting("flags", 0);
    record.capability = setting("class", QV_DRAWING_PLUGIN_FILE);
    record.init_polygon_instance = setting("polygonInstances", 0) ? initPolygon : NULL;
    record.free_polygon_instance = setting("polygonInstances", 0) ? freePolygon : NULL;
    return 1;
}

static void *initInstance(const char *host_name)
{
    (void)host_name;
    newPages = 0;
    return calloc(1, sizeof(long));
}

static int freeInstance(void *instance)
{
    free(instance);
    return 1;
}

static int setParent(void *instance, void *parent)
{
    (void)instance;
    /* Reports 1 or 0 instead of the pointer, giving the test a value it can predict. */
    report("set_parent", parent != NULL);
    return 1;
}

static int createComponent(void *instance, uintptr_t window, void *buffer, long reserved)
{
    (void)instance;
    (void)buffer;
    (void)reserved;
    report("create_component", window != 0);
    /* The event has gone out before the answer is read, so a creation that is told to fail is
       still seen by the test. */
    return (int)setting("create", 1);
}

static int destroyComponent(void *instance)
{
    (void)instance;
    report("destroy_component", 0);
    return 1;
}

static int getPageRange(void *instance, long *start, long *end)
{
    (void)instance;
    *start = setting("start", 1);
    *end = setting("end", 1);
    return 1;
}

static int isDrawable(void *instance)
{
    (void)instance;
    return (int)setting("drawable", 1);
}

static unsigned long drawingCaps(void *instance)
{
    (void)instance;
    return (unsigned long)setting("caps", 0x10);
}

static int getClientSize(void *instance, long *width, long *height)
{
    (void)instance;
    *width = 500;
    *height = 400;
    return 1;
}

/* Calls back into the host, and does nothing when the host has given no data or no callback. */
static void callHost(long reason, long value)
{
    qvPluginHost *host = record.head.host_data;
    if (host != NULL && host->callback != NULL) host->callback(NULL, reason, value, host->callback_data);
}

static int startDrawing(void *instance, const char *name)
{
    (void)instance;
    report("start_drawing", name != NULL && name[0] != '\0');
    /* With selfPaging set, the host is called three times from inside startDrawing, so its
       callback runs before it has the result of the start. */
    if (setting("selfPaging", 0)) {
        callHost(QV_DRAWING_PLUGIN_HOST_CR_DRAW, 0);
        callHost(QV_DRAWING_PLUGIN_HOST_CR_DRAW_PAGE, 5);
        callHost(0, 0);
    }
    return (int)setting("startResult", 1);
}

static int endDrawing(void *instance)
{
    (void)instance;
    report("end_drawing", 0);
    return 1;
}

/* Fails on the page whose number equals failNewPage. With 2, the calls return 1, 0, 1; the count
   also rises on the failing call. It starts at 1, so the fallback 0 never matches. */
static int newPage(void *instance)
{
    (void)instance;
    newPages++;
    report("new_page", newPages);
    return newPages != setting("failNewPage", 0);
}

static int refresh(void *instance)
{
    (void)instance;
    report("refresh", 0);
    return 1;
}

static int fillRectangle(void *instance, void *graphics, long x, long y, long width, long height)
{
    (void)instance;
    (void)graphics;
    (void)y;
    (void)width;
    (void)height;
    report("fill_rectangle", x);
    return 1;
}

static int drawLine(void *instance, void *graphics, long x1, long y1, long x2, long y2)
{
    (void)instance;
    (void)graphics;
    (void)y1;
    (void)x2;
    (void)y2;
    report("draw_line", x1);
    return 1;
}

/* Anything but QV_POLYGON_END is reported as a point. */
static int polygonEvent(void *instance, void *polygon, long event, long x, long y)
{
    (void)instance;
    (void)polygon;
    (void)y;
    report(event == QV_POLYGON_END ? "polygon_end" : "polygon_point", x);
    return 1;
}

static int fillPolygon(void *instance, void *graphics, void *polygon)
{
    (void)instance;
    (void)graphics;
    /* Without instance slots the host passes a qvDrawingPointList, whose count is reported. With
       them the pointer comes from initPolygon and holds a single long, so it must not be read as a
       list; -1 marks that case. */
    report("fill_polygon", record.init_polygon_instance != NULL ? -1 : ((qvDrawingPointList *)polygon)->count);
    return 1;
}

/* The values are matched to the slots by position, so an entry added or dropped here shifts the
   ones after it. NULL stands for a slot this plug-in does not provide; pluginInit may fill the
   polygon instance slots later. */
static qvDrawingPluginRec record = {
    {NULL, NULL, QV_DRAWING_PLUGIN_TYPE, PLUGIN_NAME, 1000, 2, 0, pluginInit, NULL, "Test Drawing",
     "A drawing plug-in of the tests", initInstance, freeInstance, NULL, NULL},
    QV_DRAWING_PLUGIN_FILE, {NULL, NULL, NULL, NULL},
    setParent, createComponent, destroyComponent, {NULL, NULL},
    NULL, NULL, NULL, NULL, getPageRange, NULL,
    NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, isDrawable, drawingCaps, NULL,
    NULL, getClientSize, NULL, NULL, startDrawing, endDrawing, newPage, refresh, NULL,
    fillRectangle, NULL, NULL, NULL, drawLine, NULL, NULL, NULL,
    NULL, NULL, NULL, polygonEvent, fillPolygon, NULL, NULL,
};

qvPluginRec *qvGetPluginRec(void)
{
    /* Hands out the static record itself and not a copy, so changes made by pluginInit show
       through this pointer. */
    return &record.head;
}

int qvPluginSystemVersion(void)
{
    return QV_PLUGIN_HOST_VERSION;
}

int qvPluginSupportedVersion(void)
{
    /* Both version calls return the constant this file was compiled with, so they agree with the
       headers it was built from. */
    return QV_PLUGIN_HOST_VERSION;
}
