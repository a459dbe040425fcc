/*
 * Records drawing calls into an enhanced metafile on disk, behind the function table that
 * makeRecord fills in. openTargetFile opens the file and a recording context on its stream,
 * transformCoordinate sets the scale, the drawing functions add to the recording, and closeTarget
 * commits the file. These steps share one Instance, whose dc is set only while a metafile is open.
 * Paper and margins are kept in millimetres, and the context's reference device supplies the
 * resolution that turns them into pixels.
 */
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/qvAtomicFile.h"
#include "base/qvDebug.h"
#include "base/qvPaper.h"
#include "platform/draw/qvEmfRecorder.h"
#include "platform/window/qvWinBackend.h"
#include "toolkit/drawing/qvDrawRoutines.h"
#include "toolkit/output/qvEmfPlugin.h"

// The "EMF" drawing plug-in: one page recorded into a metafile through the
// GDI-shaped routines, in logical units that the mapping set at the start
// of drawing scales onto the reference screen.

namespace {

// The stock objects every shape is drawn with: a filled shape has no pen,
// an outline no brush.
const qvDrawPen nullPen = {QV_PEN_NULL, 1, 0};
const qvDrawBrush nullBrush = {1, 0};

// A4 (the paper table's identifier and orientation).
constexpr long defaultPaper = 0x1000004;

// State of one plug-in instance. dc writes into the stream of file, so it has to be closed before
// file is committed or discarded. The paper size and the four margins are in millimetres; the
// factors are reference pixels per logical unit.
struct Instance {
    qvDrawContext *dc = nullptr;
    qv::AtomicFile file; // the metafile the context records into
    double x_factor = 1.0;
    double y_factor = 1.0;
    double paper_width = 210.0;
    double paper_height = 297.0;
    double left = 20.0, right = 20.0, top = 20.0, bottom = 20.0;
};

Instance *of(void *instance)
{
    return static_cast<Instance *>(instance);
}

qvDrawContext *dcOf(void *instance)
{
    // A null instance is treated like one without an open metafile, so the drawing functions that
    // start here return 0 for both.
    return instance != nullptr ? of(instance)->dc : nullptr;
}

// The screen: the desktop's size in pixels and the window system's
// resolution.
qvEmfReference screenReference()
{
    // Fallback values for when there is no backend or it reports nothing usable. Size and
    // resolution are replaced separately, so a valid work area is kept even if the resolution is
    // not known.
    qvEmfReference r = {1024, 768, 96, 96};
    if (qvWinBackendInterface *b = qvWinBackend()) {
        qvWinRect area = {0, 0, 0, 0};
        b->workArea(&area);
        if (area.right - area.left > 0 && area.bottom - area.top > 0) {
            r.width = area.right - area.left;
            r.height = area.bottom - area.top;
        }
        int x = 0, y = 0;
        b->dpi(&x, &y);
        if (x > 0 && y > 0) {
            r.dpi_x = x;
            r.dpi_y = y;
        }
    }
    return r;
}

qvEmfReference referenceOf(const Instance *p)
{
    qvEmfReference r;
    // An open metafile answers with the reference it was created with. Otherwise the screen stands
    // in, so sizes can be asked for before a file is opened.
    if (!qvGetEmfReference(p->dc, &r)) r = screenReference();
    return r;
}

// The printable size in reference pixels; the margins do not move the
// drawing (no offset on a metafile).
void convertSizeMMToDot(const Instance *p, long *client_width, long *client_height)
{
    // Default A4 with 20 mm margins at 96 dpi gives 170 * 96 / 25.4 = 642.5, so 642 pixels wide,
    // and 257 * 96 / 25.4 = 971.3, so 971 high.
    const qvEmfReference r = referenceOf(p);
    const double xdpmm = r.dpi_x / 25.4, ydpmm = r.dpi_y / 25.4;
    qvDebug(50, "convertSizeMMToDot", "x_offset_dot = %d, y_offset_dot = %d\n", 0, 0);
    qvDebug(50, "convertSizeMMToDot", "xdpi = %f, ydpi = %f\n", static_cast<double>(r.dpi_x), static_cast<double>(r.dpi_y));
    *client_width = static_cast<long>(std::floor((p->paper_width - p->left - p->right) * xdpmm));
    *client_height = static_cast<long>(std::floor((p->paper_height - p->top - p->bottom) * ydpmm));
}

// A window extent: the device size over the factor, when it is a usable
// extent.
bool windowExtent(int device, double factor, long *extent)
{
    // A width of 1920 with factor 1.5 gives 1280. A factor of 0 gives no finite quotient, and one
    // larger than the device size floors to 0; both are refused, because an extent of 0 cannot
    // define a scale.
    const double e = std::floor(device / factor);
    if (!std::isfinite(e) || e == 0.0 || std::fabs(e) > 2147483647.0) return false;
    *extent = static_cast<long>(e);
    return true;
}

int init(const char *)
{
    return 1;
}

void freePlugin() {}

// Ends the recording: the metafile takes its name only when every byte of
// it was written; otherwise the previous file of that name stays.
bool finishFile(Instance *p)
{
    if (p->dc == nullptr) return false;
    // The context is closed first, since the commit must come after the last write to the stream.
    // If closing fails, the commit is skipped and the discard drops the unfinished file. Clearing
    // dc makes a second call return false.
    const bool recorded = qvCloseEmfDrawContext(p->dc);
    p->dc = nullptr;
    const bool complete = recorded && p->file.commit();
    p->file.discard();
    return complete;
}

void *initInstance(const char *)
{
    // Allocation failure is reported as a null instance instead of an exception leaving the
    // plug-in callback.
    auto *p = new (std::nothrow) Instance;
    if (p != nullptr) qvGetPaperSize(static_cast<int>(defaultPaper), 0, &p->paper_width, &p->paper_height);
    return p;
}

int freeInstance(void *instance)
{
    Instance *p = of(instance);
    if (p == nullptr) return 1;
    // The file is finished and stays on disk.
    finishFile(p);
    delete p;
    return 1;
}

// Serves as both destroy_component and end_drawing. Ending a drawing therefore leaves the metafile
// open; it is completed by closeTarget, by freeInstance or by opening the next target.
int yes(void *)
{
    return 1;
}

int createComponent(void *, uintptr_t, void *, long)
{
    return 1;
}

int setPaper(void *instance, long paper, long orientation, double left, double right, double top, double bottom)
{
    Instance *p = of(instance);
    // The margins are taken over even when the paper is unknown. In that case 0 is returned and
    // the previous paper size stays.
    p->left = left;
    p->right = right;
    p->top = top;
    p->bottom = bottom;
    double width = 0, height = 0;
    if (!qvGetPaperSize(static_cast<int>(paper), static_cast<int>(orientation), &width, &height)) return 0;
    p->paper_width = width;
    p->paper_height = height;
    return 1;
}

int getPaper(void *instance, long *paper, long *orientation, double *left, double *right, double *top, double *bottom)
{
    const Instance *p = of(instance);
    if (left != nullptr) *left = p->left;
    if (right != nullptr) *right = p->right;
    if (top != nullptr) *top = p->top;
    if (bottom != nullptr) *bottom = p->bottom;
    int id = 0, turned = 0;
    const int found = qvGetPaperSizeId(p->paper_width, p->paper_height, &id, &turned);
    // The paper identifier and orientation are derived from the stored size. If no table entry
    // matches, the caller's two variables are left untouched, although the margins have been
    // written.
    if (found) {
        if (paper != nullptr) *paper = id;
        if (orientation != nullptr) *orientation = turned;
    }
    return found;
}

int openTargetFile(void *instance, const char *file_name)
{
    Instance *p = of(instance);
    // A metafile still open is finished first rather than left behind.
    finishFile(p);
    // The screen is measured at each opening and becomes the reference of this metafile; later
    // size queries read it back from the context.
    const qvEmfReference r = screenReference();
    if (p->file.open(file_name, nullptr)) p->dc = qvCreateEmfDrawContext(p->file.stream(), &r);
    if (p->dc == nullptr) {
        // Reached when either the file or the context could not be made; the discard keeps a
        // half-opened file from staying behind.
        p->file.discard();
        qvDebug(10, "openTargetFile", "cannot create %s\n", file_name != nullptr ? file_name : "");
    }
    return p->dc != nullptr ? 1 : 0;
}

int closeTarget(void *instance)
{
    Instance *p = of(instance);
    // 0 means either that nothing was open or that the metafile could not be completed. In both
    // cases no recording is left open afterwards.
    if (p->dc == nullptr) return 0;
    return finishFile(p) ? 1 : 0;
}

int isDrawable(void *instance)
{
    return dcOf(instance) != nullptr ? 1 : 0;
}

unsigned long getDrawingCaps(void *)
{
    return qvGetScreenDrawingCaps();
}

long extraQuery(void *)
{
    return 15;
}

// Dots over a scale factor, truncated toward zero; a factor that leaves no
// finite size gives 0.
long perFactor(long dots, double factor)
{
    // 642 dots over a factor of 4 are 160.5 and become 160. The clamp keeps the result within 32
    // bits even where long is wider, and makes the conversion to long well defined.
    const double v = std::trunc(static_cast<double>(dots) / factor);
    return std::isfinite(v) ? static_cast<long>(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
}

int getClientSize(void *instance, long *width, long *height)
{
    // The size is returned in logical units, so a factor of 2 halves both numbers. The factors
    // count at once here, even before start_drawing has applied them to the context.
    const Instance *p = of(instance);
    long w = 0, h = 0;
    convertSizeMMToDot(p, &w, &h);
    if (width != nullptr) *width = perFactor(w, p->x_factor);
    if (height != nullptr) *height = perFactor(h, p->y_factor);
    return 1;
}

int getPaperArea(void *instance, double *width, double *height)
{
    const Instance *p = of(instance);
    if (width != nullptr) *width = p->paper_width - p->left - p->right;
    if (height != nullptr) *height = p->paper_height - p->top - p->bottom;
    return 1;
}

int setScale(void *instance, double x, double y)
{
    // The factors are only stored; the mapping of an open metafile changes at the next
    // start_drawing.
    of(instance)->x_factor = x;
    of(instance)->y_factor = y;
    return 1;
}

// One logical unit is x factor by y factor reference pixels; window and
// viewport origins stay at (0, 0), so logical (0, 0) is the metafile's
// top-left corner.
int transformCoordinate(void *instance, const char *)
{
    Instance *p = of(instance);
    qvEmfReference r;
    if (!qvGetEmfReference(p->dc, &r)) return 0;
    qvDebug(50, "transformCoordinate", "dev_width = %d, dev_height = %d, xfactor = %f, yfactor = %f\n", r.width, r.height,
            p->x_factor, p->y_factor);
    // The mode is set before the extents because, as in GDI, window and viewport extents take
    // effect only in a mode that allows free scaling.
    if (qvSetMapMode(p->dc, QV_MM_ANISOTROPIC) == 0) return 0;
    // With a 1920 pixel wide reference and a factor of 2, the window extent is 960 and the
    // viewport extent 1920, so one logical unit covers two pixels. Both window extents are checked
    // before either is applied.
    long wx = 0, wy = 0;
    if (!windowExtent(r.width, p->x_factor, &wx) || !windowExtent(r.height, p->y_factor, &wy)) return 0;
    if (!qvSetWindowExt(p->dc, wx, wy, nullptr)) return 0;
    return qvSetViewportExt(p->dc, r.width, r.height, nullptr) ? 1 : 0;
}

int clampInt(long v)
{
    // long can be wider than int, and a plain cast would wrap a large coordinate to an unrelated
    // position; here it stops at the nearest limit.
    return static_cast<int>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

int copyArea(void *instance, void *source, long sx, long sy, long sw, long sh, long dx, long dy, long dw, long dh)
{
    qvDrawContext *dc = dcOf(instance);
    if (dc == nullptr || source == nullptr) return 0;
    // Success is judged by the recording itself: if the count has not grown after the copy, no
    // record was added and 0 is returned.
    const uint32_t before = qvEmfRecordCount(dc);
    qvCopyArea(dc, static_cast<cairo_surface_t *>(source), clampInt(sx), clampInt(sy), clampInt(sw), clampInt(sh),
               clampInt(dx), clampInt(dy), clampInt(dw), clampInt(dh));
    return qvEmfRecordCount(dc) > before ? 1 : 0;
}

int rectangle(void *instance, void *graphics, qvBool fill, long x, long y, long width, long height)
{
    qvDrawContext *dc = dcOf(instance);
    if (dc == nullptr) return 0;
    // The filled and outlined versions share this call and differ in the fill flag alone; both
    // null objects are passed each time.
    qvDrawRectangleWin(dc, static_cast<qvComponent>(graphics), fill, &nullPen, &nullBrush, x, y, width, height);
    return 1;
}

int fillRectangle(void *instance, void *graphics, long x, long y, long width, long height)
{
    return rectangle(instance, graphics, 1, x, y, width, height);
}

int drawRectangle(void *instance, void *graphics, long x, long y, long width, long height)
{
    return rectangle(instance, graphics, 0, x, y, width, height);
}

int arc(void *instance, void *graphics, qvBool fill, long x, long y, long width, long height, double start, double extent)
{
    qvDrawContext *dc = dcOf(instance);
    if (dc == nullptr) return 0;
    // The angles go through unchanged; as with rectangles, fill separates the two callers.
    qvDrawArcWin(dc, static_cast<qvComponent>(graphics), fill, &nullPen, &nullBrush, x, y, width, height, start, extent);
    return 1;
}

int fillArc(void *instance, void *graphics, long x, long y, long width, long height, double start, double extent)
{
    return arc(instance, graphics, 1, x, y, width, height, start, extent);
}

int drawArc(void *instance, void *graphics, long x, long y, long width, long height, double start, double extent)
{
    return arc(instance, graphics, 0, x, y, width, height, start, extent);
}

int drawLine(void *instance, void *graphics, long x1, long y1, long x2, long y2)
{
    qvDrawContext *dc = dcOf(instance);
    if (dc == nullptr) return 0;
    qvDrawLineWin(dc, static_cast<qvComponent>(graphics), x1, y1, x2, y2);
    return 1;
}

int drawPoint(void *instance, void *graphics, long x, long y)
{
    qvDrawContext *dc = dcOf(instance);
    if (dc == nullptr) return 0;
    qvDrawPointWin(dc, static_cast<qvComponent>(graphics), x, y);
    return 1;
}

int drawString(void *instance, void *graphics, long x, long y, const char *text)
{
    qvDrawContext *dc = dcOf(instance);
    if (dc == nullptr) return 0;
    qvDrawStringWin(dc, static_cast<qvComponent>(graphics), x, y, text);
    return 1;
}

int getStringExtent(void *instance, void *graphics, const char *text, long *left, long *top, long *width, long *height,
                    long *advance)
{
    qvDrawContext *dc = dcOf(instance);
    if (dc == nullptr) return 0;
    // The text routine writes int values, while the plug-in interface uses long. The locals bridge
    // the two and let the caller pass null for any value it does not need.
    int l = 0, t = 0, w = 0, h = 0, a = 0;
    qvGetStringExtentWin(dc, static_cast<qvComponent>(graphics), text, &l, &t, &w, &h, &a);
    if (left != nullptr) *left = l;
    if (top != nullptr) *top = t;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    if (advance != nullptr) *advance = a;
    return 1;
}

int polygon(void *instance, void *graphics, qvBool fill, void *list)
{
    qvDrawContext *dc = dcOf(instance);
    const auto *points = static_cast<const qvDrawingPointList *>(list);
    if (dc == nullptr || points == nullptr || points->points == nullptr || points->count < 1 || points->count > INT32_MAX)
        return 0;
    // The list is a flat array of x, y pairs and count is the number of points, so a count of 3
    // reads six values. The result is that of the polygon routine, not a fixed 1.
    std::vector<qvDCPoint> pts(static_cast<size_t>(points->count));
    for (size_t i = 0; i < pts.size(); i++)
        pts[i] = {clampInt(points->points[2 * i]), clampInt(points->points[2 * i + 1])};
    return qvDrawPolygonWin(dc, static_cast<qvComponent>(graphics), fill, &nullPen, &nullBrush, pts.data(),
                            static_cast<int>(pts.size()));
}

int fillPolygon(void *instance, void *graphics, void *list)
{
    return polygon(instance, graphics, 1, list);
}

int drawPolygon(void *instance, void *graphics, void *list)
{
    return polygon(instance, graphics, 0, list);
}

// The three lists run in parallel: entries at the same position describe the same file type, and a
// null pointer ends each list.
const char *const fileTypes[] = {"EMF", nullptr};
const char *const fileDescriptions[] = {"Enhanced Meta File", nullptr};
const char *const fileFilters[] = {"*.emf", nullptr};

qvDrawingPluginRec makeRecord()
{
    // Zeroed first, so that entries this plug-in does not supply, such as open_target_dialog and
    // new_page, stay null.
    qvDrawingPluginRec r = {};
    r.head.type = QV_DRAWING_PLUGIN_TYPE;
    r.head.name = "EMF";
    r.head.version = 1;
    r.head.priority = 2;
    r.head.capability = 0;
    r.head.init = init;
    r.head.free = freePlugin;
    r.head.long_name = "Enhanced Meta File";
    r.head.description = "Enhanced Meta File Plugin Version 0.1\n"
                         "Records a canvas into an enhanced metafile whose reference device is the screen.\n";
    r.head.init_instance = initInstance;
    r.head.free_instance = freeInstance;
    r.capability = QV_DRAWING_PLUGIN_FILE;
    r.create_component = createComponent;
    r.destroy_component = yes;
    r.set_paper = setPaper;
    r.get_paper = getPaper;
    r.file_type_list = fileTypes;
    r.file_description_list = fileDescriptions;
    r.file_filter_list = fileFilters;
    r.open_target_file = openTargetFile;
    r.close_target = closeTarget;
    r.is_drawable = isDrawable;
    r.get_drawing_caps = getDrawingCaps;
    r.extra_query = extraQuery;
    r.get_client_size = getClientSize;
    r.get_paper_area = getPaperArea;
    r.set_scale = setScale;
    r.start_drawing = transformCoordinate;
    r.end_drawing = yes;
    r.copy_area = copyArea;
    r.fill_rectangle = fillRectangle;
    r.draw_rectangle = drawRectangle;
    r.fill_arc = fillArc;
    r.draw_arc = drawArc;
    r.draw_line = drawLine;
    r.draw_point = drawPoint;
    r.draw_string = drawString;
    r.get_string_extent = getStringExtent;
    r.fill_polygon = fillPolygon;
    r.draw_polygon = drawPolygon;
    return r;
}

} // namespace

// Filled by a function call during static initialisation. Code that runs in another file's static
// initialiser may see the record still empty, so registration belongs after program start.
qvDrawingPluginRec qvEmfDrawingPlugin = makeRecord();
