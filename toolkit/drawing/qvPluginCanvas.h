#ifndef QV_TOOLKIT_PLUGIN_CANVAS_H
#define QV_TOOLKIT_PLUGIN_CANVAS_H

#include "base/qvPlugin.h"
#include "toolkit/drawing/qvDrawingPluginRec.h"
#include "toolkit/qvComponent.h"

// Plug-in canvases: a canvas whose drawing goes to a drawing plug-in (a
// printer, a file) page by page; and the list of drawing plug-ins.

struct qvDrawingPolygon;

typedef struct {
    qvFunction FDrawFunc;
    void *PDrawData;
    char *SPluginName;
    qvPlugin plugin;
    int current_page;
    int num_page;
    int drawing_started;
    long paper;
    long orientation;
    double margins[4];
    struct qvDrawingPolygon *polygons; // the polygons this canvas defined
} qvPluginCanvasPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPluginCanvasPart plugin_canvas;
} qvPluginCanvasRec;

extern qvComponentClassRec qvPluginCanvasClassRecord;

inline qvPluginCanvasPart &qvPluginCanvasOf(qvComponent c)
{
    return reinterpret_cast<qvPluginCanvasRec *>(c)->plugin_canvas;
}

qvComponent qvCreatePluginCanvasArg(qvComponent parent, const char *name, const qvArg *args, int count);
template <typename... Pairs>
qvComponent qvCreatePluginCanvas(qvComponent parent, const char *name, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreatePluginCanvasArg(parent, name, args, count);
}

qvBool qvIsPluginCanvas(qvComponent component);
qvBool qvIsPluginCanvasDrawable(qvComponent component);
qvBool qvPluginCanvasSetSize(qvComponent component, int width, int height);
qvBool qvPluginCanvasGetClientSize(qvComponent component, int *width, int *height);
// The host callback a self-paging plug-in draws its pages through; always 1.
intptr_t qvPluginCanvasHostCallback(void *plugin, intptr_t reason, intptr_t value, void *canvas);
// The record of a plug-in canvas's plug-in, or null.
qvDrawingPluginRec *qvGetPluginCanvasRec(qvComponent component);
// The polygon instance of a new polygon defined through the plug-in's
// polygon events; it lives until the canvas goes as the plug-in's last user.
void *qvDefinePluginCanvasPolygon(qvComponent component, const long *points, int count);

// The drawing plug-in list.
qvBool qvIsDrawingPlugin(qvPlugin plugin);
int qvInitDrawingPluginList(void);
// The index-th name (from 0) among the plug-ins whose capability shares a
// bit with mask (0: all); a negative index frees the list.
const char *qvGetDrawingPluginName(int index, long mask);

#endif
