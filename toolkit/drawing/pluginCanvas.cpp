/*
 * Runs canvases whose drawing is done by a loaded plug-in, from loading it to drawing cycles and
 * release. qvStartDrawing opens a cycle and either calls the draw function page by page or, for a
 * self-paging plug-in, leaves that to qvPluginCanvasHostCallback; both work on current_page and
 * drawing_started. Canvases can share one plug-in record, so polygons are linked both by record
 * and by canvas and are freed with the record's last user.
 */
#include <cstddef>
#include <new>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/drawing/qvPluginCanvas.h"
#include "toolkit/qvCanvas.h"

// Plug-in canvases and drawing cycles.

// A polygon defined through a plug-in's polygon events: listed in the
// record's polygon list and in the list of the canvas that made it.
struct qvDrawingPolygon {
    void *instance;
    // Null once the canvas that made the polygon has let go of a plug-in that others still use.
    qvComponent owner;
    qvDrawingPolygon *next_in_record;
    qvDrawingPolygon *next_in_owner;
};

namespace {

#define PLUGIN_CANVAS_FIELD(f) (offsetof(qvPluginCanvasRec, plugin_canvas) + offsetof(qvPluginCanvasPart, f))

const qvParamRec pluginCanvasParams[] = {
    {"FDrawFunc", 7, PLUGIN_CANVAS_FIELD(FDrawFunc), nullptr},
    {"PDrawData", 7, PLUGIN_CANVAS_FIELD(PDrawData), nullptr},
    {"SPluginName", 5, PLUGIN_CANVAS_FIELD(SPluginName), nullptr},
};

qvDrawingPluginRec *recOf(const qvPluginCanvasPart &pc)
{
    return pc.plugin != nullptr ? reinterpret_cast<qvDrawingPluginRec *>(pc.plugin->rec) : nullptr;
}

void *instanceOf(const qvPluginCanvasPart &pc)
{
    return pc.plugin != nullptr ? pc.plugin->instance : nullptr;
}

// Looks the id up again instead of reading through c, whose memory may be gone after a draw
// function has run.
bool alive(qvComponent c, long id)
{
    return qvGetComponentOfId(id) == c;
}

void pluginCanvasPartInit(qvComponent c)
{
    qvPluginCanvasPart &pc = qvPluginCanvasOf(c);
    pc.plugin = nullptr;
    pc.current_page = 0;
    pc.num_page = 1;
    pc.drawing_started = 0;
    pc.paper = 0x1000004;
    pc.orientation = 0;
    pc.margins[0] = pc.margins[1] = pc.margins[2] = pc.margins[3] = 0.0;
    pc.polygons = nullptr;
}

void freePlugin(qvPluginCanvasPart &pc)
{
    qvFreePlugin(pc.plugin);
    pc.plugin = nullptr;
}

// Loads the plug-in, checks its type, makes an instance and then the component, in that order,
// since each step uses the one before. A failure after loading frees the plug-in, so pc.plugin is
// set afterwards only on success.
qvBool pluginCanvasCreate(qvComponent c)
{
    qvPluginCanvasPart &pc = qvPluginCanvasOf(c);
    const char *name = pc.SPluginName != nullptr && pc.SPluginName[0] != '\0' ? pc.SPluginName : c->object.name;
    qvDebug(50, "qvPluginCanvasCreate", "filename = %s\n", name != nullptr ? name : "");
    pc.plugin = name != nullptr ? qvLoadPlugin(name) : nullptr;
    if (pc.plugin == nullptr) {
        qvDebug(10, "qvPluginCanvasCreate", "cannot open plugin %s\n", name != nullptr ? name : "");
        return 0;
    }
    if (!qvIsDrawingPlugin(pc.plugin)) {
        qvDebug(10, "qvPluginCanvasCreate", "error: %s is not drawing plugin\n", name);
        freePlugin(pc);
        return 0;
    }
    if (!qvInitPluginInstance(pc.plugin)) {
        qvDebug(10, "qvPluginCanvasCreate", "error: cannot instantiate plugin\n");
        freePlugin(pc);
        return 0;
    }
    qvDebug(10, "qvPluginCanvasCreate", "instantiated\n");
    qvDrawingPluginRec *rec = recOf(pc);
    // A self-paging plug-in asks for its pages through this callback, which gets the canvas back
    // as its data. It is registered before the plug-in creates its component.
    if ((qvGetPluginCapability(pc.plugin) & QV_DRAWING_PLUGIN_SELF_PAGING) != 0)
        qvSetPluginHostCallback(pc.plugin, qvPluginCanvasHostCallback, c);
    qvComponent parent = qvComponentOf(c).parent;
    if (rec->set_parent != nullptr) rec->set_parent(instanceOf(pc), parent);
    if (rec->create_component != nullptr) {
        const qvWinHandle window = parent != nullptr ? qvGetWindowHandle(parent) : 0;
        if (qvAllocPluginBuffer(pc.plugin, 256) == 0) qvDebug(50, "qvPluginCanvasCreate", "no work buffer\n");
        // An answer other than 1 is a failure, even a non-zero one.
        const int answer = rec->create_component(instanceOf(pc), static_cast<uintptr_t>(window), pc.plugin->host->buffer, 0);
        if (answer != 1) {
            qvDebug(10, "qvPluginCanvasCreate", "error: cannot create component\n");
            freePlugin(pc);
            return 0;
        }
    }
    qvComponentPart &p = qvComponentOf(c);
    // A callback given through the general component parameters replaces FDrawFunc, together with
    // its data.
    if (p.FCallbackFunc != nullptr) {
        pc.FDrawFunc = p.FCallbackFunc;
        pc.PDrawData = p.PCallbackData;
    }
    qvDebug(50, "qvPluginCanvasCreate", "done: status = %d\n", 1);
    return 1;
}

// The polygons go with the last user of the plug-in.
void releasePolygons(qvPluginCanvasPart &pc)
{
    qvDrawingPluginRec *rec = recOf(pc);
    // The record's list can mix polygons of several canvases. At a reference count of 2 another
    // user may still draw with them, so nothing is freed; that user's own release, at count 1,
    // frees them.
    if (rec == nullptr || qvGetPluginRefCount(pc.plugin) > 1 || !qvIsDrawingPlugin(pc.plugin)) return;
    auto *p = static_cast<qvDrawingPolygon *>(rec->polygon_list);
    while (p != nullptr) {
        qvDrawingPolygon *next = p->next_in_record;
        // Unlinked from its owner's list first.
        if (qvIsPluginCanvas(p->owner)) {
            // link holds the address of the pointer that leads to p, so the first polygon and
            // later ones are unlinked alike. A polygon whose owner was set to null by
            // releasePlugin fails the test above and skips this.
            qvDrawingPolygon **link = &qvPluginCanvasOf(p->owner).polygons;
            while (*link != nullptr && *link != p) link = &(*link)->next_in_owner;
            if (*link == p) *link = p->next_in_owner;
        }
        if (rec->free_polygon_instance != nullptr) rec->free_polygon_instance(p->instance);
        delete p;
        p = next;
    }
    rec->polygon_list = nullptr;
}

// The order matters: the component is destroyed while its instance exists, the polygons need the
// record's free slot, and the plug-in goes last because the record is reached through it. Callers
// must check first that a plug-in is set.
void releasePlugin(qvComponent c)
{
    qvPluginCanvasPart &pc = qvPluginCanvasOf(c);
    qvDrawingPluginRec *rec = recOf(pc);
    if (rec->destroy_component != nullptr) rec->destroy_component(instanceOf(pc));
    releasePolygons(pc);
    // Polygons still listed belong to other users of the plug-in; they no
    // longer name this canvas as their owner.
    for (qvDrawingPolygon *p = pc.polygons; p != nullptr; p = p->next_in_owner) p->owner = nullptr;
    pc.polygons = nullptr;
    freePlugin(pc);
}

int pluginCanvasDestroy(qvComponent c)
{
    qvPluginCanvasPart &pc = qvPluginCanvasOf(c);
    if (pc.plugin == nullptr) return 1;
    releasePlugin(c);
    return 1;
}

// A plug-in canvas freed with its parent, without its destroy method, lets
// its plug-in go all the same.
void pluginCanvasPartFree(qvComponent c)
{
    if (qvPluginCanvasOf(c).plugin != nullptr) releasePlugin(c);
}
qvBool pluginCanvasSensitive(qvComponent, qvBool)
{
    return 0;
}

qvBool pluginCanvasIsType(qvComponent c, const char *name)
{
    return qvStringEqual(name, "PluginCanvas") || qvStringEqual(qv::toolkit::ownTypeName(c), name);
}

qvBool pluginCanvasSetSize(qvComponent c, int width, int height)
{
    return qvPluginCanvasSetSize(c, width, height);
}

// Needs a record, an instance and an is_drawable slot that answers exactly 1; a plug-in without
// that slot counts as not drawable.
qvBool drawable(const qvPluginCanvasPart &pc)
{
    qvDrawingPluginRec *rec = recOf(pc);
    return rec != nullptr && pc.plugin->instance != nullptr && rec->is_drawable != nullptr &&
           rec->is_drawable(instanceOf(pc)) == 1;
}

void callDraw(qvComponent c)
{
    qvPluginCanvasPart &pc = qvPluginCanvasOf(c);
    if (pc.FDrawFunc != nullptr) reinterpret_cast<qvCallbackFunc>(pc.FDrawFunc)(c, pc.PDrawData);
}

} // namespace

qvComponentClassRec qvPluginCanvasClassRecord = {
    {"PluginCanvas", reinterpret_cast<qvComponentClass>(&qvComponentClassRecord), sizeof(qvPluginCanvasRec),
     static_cast<int>(sizeof pluginCanvasParams / sizeof pluginCanvasParams[0]), pluginCanvasParams,
     pluginCanvasPartInit, pluginCanvasPartFree, 0, nullptr, nullptr, pluginCanvasCreate, pluginCanvasDestroy, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr, pluginCanvasSetSize, qvPluginCanvasGetClientSize, qvPluginCanvasGetClientSize,
     pluginCanvasSensitive, pluginCanvasIsType, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

qvComponent qvCreatePluginCanvasArg(qvComponent parent, const char *name, const qvArg *args, int count)
{
    return qvCreateComponentArg(reinterpret_cast<qvComponentClass>(&qvPluginCanvasClassRecord), "PluginCanvas", name,
                                parent, args, count);
}

qvBool qvIsPluginCanvas(qvComponent c)
{
    return c != nullptr && qvIsComponentType(c, "PluginCanvas");
}

qvDrawingPluginRec *qvGetPluginCanvasRec(qvComponent c)
{
    return qvIsPluginCanvas(c) ? recOf(qvPluginCanvasOf(c)) : nullptr;
}

qvBool qvIsPluginCanvasDrawable(qvComponent c)
{
    const bool yes = qvIsPluginCanvas(c) && drawable(qvPluginCanvasOf(c));
    qvDebug(50, "qvIsPluginCanvasDrawable", yes ? "drawable\n" : "non-drawable\n");
    return yes;
}

qvBool qvPluginCanvasSetSize(qvComponent c, int width, int height)
{
    if (!qvIsPluginCanvas(c) || qvPluginCanvasOf(c).plugin == nullptr || qvPluginCanvasOf(c).plugin->instance == nullptr) {
        qvDebug(100, "qvPluginCanvasSetSize", "not created\n");
        return 0;
    }
    qvDebug(100, "qvPluginCanvasSetSize", "already created\n");
    qvDrawingPluginRec *rec = recOf(qvPluginCanvasOf(c));
    return rec->set_client_size != nullptr ? rec->set_client_size(instanceOf(qvPluginCanvasOf(c)), width, height) : 0;
}

// Once the slot has been called the outputs are written whatever it answers, as 0 if it stored
// nothing. On the earlier returns they stay untouched.
qvBool qvPluginCanvasGetClientSize(qvComponent c, int *width, int *height)
{
    if (!qvIsPluginCanvasDrawable(c)) return 0;
    qvDrawingPluginRec *rec = recOf(qvPluginCanvasOf(c));
    if (rec->get_client_size == nullptr) return 0;
    qvDebug(50, "qvPluginCanvasGetClientSize", "current size: %d, %d\n", qvComponentOf(c).client_width,
            qvComponentOf(c).client_height);
    long w = 0, h = 0;
    const int answer = rec->get_client_size(instanceOf(qvPluginCanvasOf(c)), &w, &h);
    if (width != nullptr) *width = static_cast<int>(w);
    if (height != nullptr) *height = static_cast<int>(h);
    return answer;
}

// Runs one drawing cycle and returns 0 on failure. An ordinary canvas is simply redrawn, and a
// plug-in without start_drawing counts as success with nothing drawn. Otherwise the page range is
// settled before the first draw call.
int qvStartDrawing(qvComponent c, const char *document_name)
{
    if (!qvIsPluginCanvas(c)) return qvRedrawCanvas(c);
    qvPluginCanvasPart &pc = qvPluginCanvasOf(c);
    qvDrawingPluginRec *rec = recOf(pc);
    if (rec == nullptr || rec->start_drawing == nullptr) return 1;
    if (!drawable(pc)) return 0;
    const long id = qvComponentOf(c).component_id;
    // Set before start_drawing is called, because the host callback refuses page requests while
    // this is 0, including those made from inside that call.
    pc.drawing_started = 1;
    // A current_page already within 1 to num_page is taken as a request for that page; another
    // value is replaced by 1.
    const bool requested = pc.current_page >= 1 && pc.current_page <= pc.num_page;
    if (!requested) pc.current_page = 1;
    const int result = rec->start_drawing(instanceOf(pc), document_name);
    qvDebug(30, "qvStartDrawing", "start_drawing result: %d\n", result);
    if (!result) {
        pc.drawing_started = 0;
        pc.current_page = 0;
        return 0;
    }
    // The draw loop is skipped and drawing_started stays 1, so page callbacks that come after this
    // return are still accepted.
    if ((qvGetPluginCapability(pc.plugin) & QV_DRAWING_PLUGIN_SELF_PAGING) != 0 || pc.FDrawFunc == nullptr) {
        qvDebug(30, "qvStartDrawing", "skip draw_func of qvPluginCanvas\n");
        return result;
    }
    long start = 1, end = pc.num_page > 1 ? pc.num_page : 1;
    if (rec->get_page_range != nullptr) {
        rec->get_page_range(instanceOf(pc), &start, &end);
        qvDebug(30, "qvStartDrawing", "get_page_range result: start = %ld, end = %ld\n", start, end);
        // With num_page 5 and page 3 requested, a start of -4 draws page 3 alone. A range of 2 to
        // 9 is cut to 2 to 5. A start of 0 or below, including -4 without a request, falls back to
        // 1 to 5.
        if (requested && start == -4) {
            start = end = pc.current_page;
        } else if (start > 0) {
            if (end > pc.num_page) end = pc.num_page;
        } else {
            start = 1;
            end = pc.num_page > 1 ? pc.num_page : 1;
        }
    }
    // Going past page 1 needs a plug-in that reports the pages capability. Without it the cycle
    // shrinks to page 1, even when a later page was requested.
    if (end >= 2) {
        const bool pages = drawable(pc) && rec->get_drawing_caps != nullptr &&
                           (rec->get_drawing_caps(instanceOf(pc)) & QV_DRAWING_CAPS_PAGES) != 0;
        if (!pages) start = end = 1;
    }
    qvDebug(30, "qvStartDrawing", "start = %ld, end = %ld, num_page = %d\n", start, end, pc.num_page);
    qvComponentOf(c).call_reason =
        qvComponentOf(c).client_width == -1 && qvComponentOf(c).client_height == -1 ? QV_CR_RESIZE : QV_CR_EXPOSE;
    int status = result;
    for (long page = start; page <= end; page++) {
        pc.current_page = static_cast<int>(page);
        qvDebug(30, "qvStartDrawing", "call draw_func of qvPluginCanvas: page = %ld\n", page);
        callDraw(c);
        // A draw function that destroyed its canvas ends the cycle.
        if (!alive(c, id)) return 0;
        // new_page separates pages, so pages 1 to 3 take two calls. If it is missing or fails, the
        // cycle stops and returns 0, with the pages so far already drawn.
        if (page != end && (rec->new_page == nullptr || !rec->new_page(instanceOf(pc)))) {
            status = 0;
            break;
        }
    }
    qvComponentOf(c).call_reason = -1;
    pc.drawing_started = 0;
    return status;
}

// qvStartDrawing does not call this, so closing the cycle is up to its caller. A plug-in without
// the slot has nothing to close and gives 1.
int qvEndDrawing(qvComponent c)
{
    qvDebug(80, "qvEndDrawing", "in\n");
    if (!qvIsPluginCanvas(c)) return 1;
    qvPluginCanvasPart &pc = qvPluginCanvasOf(c);
    qvDrawingPluginRec *rec = recOf(pc);
    if (rec == nullptr || rec->end_drawing == nullptr) return 1;
    if (!drawable(pc)) return 0;
    return rec->end_drawing(instanceOf(pc));
}

// Draws for a self-paging plug-in, using the cycle state set by qvStartDrawing. It answers 1 on
// every path, so a refused page looks the same as a drawn one. Reasons other than the two page
// ones also reach the draw function, even outside a cycle.
intptr_t qvPluginCanvasHostCallback(void *, intptr_t reason, intptr_t value, void *data)
{
    qvDebug(30, "qvPluginCanvasHostCallback", "in\n");
    auto c = static_cast<qvComponent>(data);
    if (c == nullptr || !qvIsPluginCanvas(c)) return 1;
    qvPluginCanvasPart &pc = qvPluginCanvasOf(c);
    const bool page = reason == QV_DRAWING_PLUGIN_HOST_CR_DRAW || reason == QV_DRAWING_PLUGIN_HOST_CR_DRAW_PAGE;
    if (!pc.drawing_started && page) {
        qvDebug(30, "qvPluginCanvasHostCallback", "draw callback in drawing_started == QV_FALSE\n");
        return 1;
    }
    if (pc.drawing_started && reason == QV_DRAWING_PLUGIN_HOST_CR_DRAW_PAGE) {
        pc.current_page = static_cast<int>(value);
        qvDebug(30, "qvPluginCanvasHostCallback", "QV_DRAWING_PLUGIN_HOST_CR_DRAW_PAGE: current_page = %d\n", pc.current_page);
    }
    const long id = qvComponentOf(c).component_id;
    if (pc.FDrawFunc != nullptr) {
        qvDebug(30, "qvPluginCanvasHostCallback", "call draw_func of qvPluginCanvas\n");
        callDraw(c);
        if (!alive(c, id)) return 1;
    }
    // This reason brings no page number, so the counter moves on after the drawing: from a start
    // at 1, the first callback draws page 1 and the second page 2. DRAW_PAGE takes its page from
    // value instead.
    if (reason == QV_DRAWING_PLUGIN_HOST_CR_DRAW) {
        pc.current_page++;
        qvDebug(30, "qvPluginCanvasHostCallback", "QV_DRAWING_PLUGIN_HOST_CR_DRAW: updated: current_page = %d\n", pc.current_page);
    }
    qvDebug(30, "qvPluginCanvasHostCallback", "done\n");
    return 1;
}

// Builds a plug-in polygon and returns its handle, or null when there are no points or the plug-in
// cannot make an instance. The record's polygon list keeps the handle for later release, so the
// caller must not free it.
void *qvDefinePluginCanvasPolygon(qvComponent c, const long *points, int count)
{
    qvDrawingPluginRec *rec = qvGetPluginCanvasRec(c);
    if (rec == nullptr || rec->init_polygon_instance == nullptr || points == nullptr || count < 1) return nullptr;
    void *instance = rec->init_polygon_instance();
    if (instance == nullptr) return nullptr;
    qvPluginCanvasPart &pc = qvPluginCanvasOf(c);
    if (rec->polygon_event != nullptr) {
        // Three points arrive as FIRST, NEXT, NEXT and then END, whose zero coordinates are not a
        // point.
        for (int i = 0; i < count; i++)
            rec->polygon_event(instanceOf(pc), instance, i == 0 ? QV_POLYGON_FIRST : QV_POLYGON_NEXT, points[2 * i],
                               points[2 * i + 1]);
        rec->polygon_event(instanceOf(pc), instance, QV_POLYGON_END, 0, 0);
    }
    auto *polygon = new qvDrawingPolygon{instance, c, static_cast<qvDrawingPolygon *>(rec->polygon_list), pc.polygons};
    rec->polygon_list = polygon;
    pc.polygons = polygon;
    return instance;
}
