/*
 * Prints drawings through the function table that makeRecord fills in. openTargetDialog lets the
 * user choose a printer and makes a context that answers questions but prints nothing.
 * startDrawing replaces it with a context on a print job, newPage ends a page, and endDrawing
 * sends the job and returns to the first kind of context, ready for another document. The Printer
 * instance carries this state in dc and job. Paper and margins are in millimetres;
 * convertSizeMMToDot turns them into dots of the current context, and the scale factors turn dots
 * into logical units.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/qvDebug.h"
#include "base/qvPaper.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvTopLevel.h"
#include "toolkit/drawing/qvDrawRoutines.h"
#include "toolkit/output/qvPrinterPlugin.h"

// The "Printer" drawing plug-in. Between a confirmed print dialog and
// close_target the instance holds the printer's device context: a context
// on an empty recording surface that answers the device's capabilities, and
// between start_drawing and end_drawing one on the print job's surface.

using qv::toolkit::backend;

namespace {

const qvDrawPen nullPen = {QV_PEN_NULL, 1, 0};
const qvDrawBrush nullBrush = {1, 0};

// State of one plug-in instance, with lengths in millimetres. While job is set, dc draws on that
// job's surface; with job null, dc is either the information context or null. device is kept after
// a job so that the information context can be made again.
struct Printer {
    qvWinHandle owner = 0;
    qvWinPrinterDevice device = {};
    std::string document;
    bool monochrome = false;
    double x_factor = 1.0, y_factor = 1.0;
    double paper_width = 210.0, paper_height = 297.0;
    double left = 20.0, right = 20.0, top = 20.0, bottom = 20.0;
    long pages = 1;
    // A confirmed dialog stores -3 in both fields when the user chose to print the selection;
    // otherwise they hold the first and last page.
    long start_page = 0, end_page = 0;
    qvDrawContext *dc = nullptr;
    void *job = nullptr; // the job's surface while a document is open
};

Printer *printerOf(void *instance)
{
    return static_cast<Printer *>(instance);
}

qvDrawDevice drawDevice(const qvWinPrinterDevice &d)
{
    return {d.dpi_x, d.dpi_y, d.offset_x, d.offset_y, d.paper_width, d.paper_height};
}

// The device context on the printer without a document: its drawing goes
// nowhere.
qvDrawContext *informationContext(const qvWinPrinterDevice &device)
{
    // The resolution is a divisor below, so a device without one gets no context, and the instance
    // then counts as not drawable.
    if (device.dpi_x < 1 || device.dpi_y < 1) return nullptr;
    // Cairo measures the recording area in points, 72 to the inch: a paper 4960 dots wide at 600
    // dpi becomes 4960 * 72 / 600 = 595.2.
    const cairo_rectangle_t paper = {0, 0, device.paper_width * 72.0 / device.dpi_x, device.paper_height * 72.0 / device.dpi_y};
    cairo_surface_t *surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &paper);
    const qvDrawDevice d = drawDevice(device);
    qvDrawContext *dc = qvCreateDeviceDrawContext(surface, &d);
    // Gives up the reference obtained from the create call above; cairo surfaces are reference
    // counted.
    cairo_surface_destroy(surface);
    return dc;
}

// Ends an open document; false when the job failed.
bool endJob(Printer *p)
{
    if (p->job == nullptr) return false;
    // The last page ends here, blank or not, as every page before it did.
    const bool drawn = qvDrawContextShowPage(p->dc);
    // The context draws on the job's surface, so it is freed before endPrintJob takes the job
    // back. The job is ended even if the last page failed, and the result is true only when both
    // steps succeeded.
    qvFreeDrawContext(p->dc);
    p->dc = nullptr;
    const bool sent = backend().endPrintJob(p->job);
    p->job = nullptr;
    p->document.clear();
    return drawn && sent;
}

void deleteContext(Printer *p)
{
    // An open document is finished rather than dropped. endJob leaves dc null, so the context is
    // not freed a second time below.
    if (p->job != nullptr) endJob(p);
    qvFreeDrawContext(p->dc);
    p->dc = nullptr;
}

// A quotient of dots as a device extent or size: truncated toward zero, 0
// when it is not a number or out of range.
long truncated(double v)
{
    // 642.9 gives 642 and -2.7 gives -2. Dividing by a factor of 0 yields infinity or not-a-number
    // and so 0. The limits themselves count as out of range, and the check comes first because
    // converting an oversized double to an integer is undefined.
    if (!std::isfinite(v) || v >= static_cast<double>(INT_MAX) || v <= static_cast<double>(INT_MIN)) return 0;
    return static_cast<long>(std::trunc(v));
}

bool onNT()
{
    qvComponent application = qvGetApplication();
    // Without an application object the answer is false, which leaves out the capabilities that
    // depend on it in getDrawingCaps.
    return application != nullptr && qvTopLevelArchOf(application).platform_id == 2;
}

int init(const char *)
{
    return 1;
}

void release(void)
{
}

void *initInstance(const char *)
{
    return new (std::nothrow) Printer();
}

int freeInstance(void *instance)
{
    Printer *p = printerOf(instance);
    if (p == nullptr) return 1;
    // Has to run before the delete: it ends a job that is still open and frees the context,
    // neither of which the Printer destructor does.
    deleteContext(p);
    delete p;
    return 1;
}

int createComponent(void *instance, uintptr_t window, void *, long)
{
    // The window becomes the owner of the setup and print dialogs. A window of 0 leaves the
    // previous owner in place.
    if (window != 0) printerOf(instance)->owner = static_cast<qvWinHandle>(window);
    return 1;
}

int destroyComponent(void *)
{
    return 1;
}

int openSetupDialog(void *instance)
{
    Printer *p = printerOf(instance);
    qvDebug(50, "qvOpenSetupDialogPrinter",
            "input: paper_width_mm = %f, paper_height_mm = %f, left_margin_mm = %f, right_margin_mm = %f, "
            "top_margin_mm = %f, bottom_margin_mm = %f\n",
            p->paper_width, p->paper_height, p->left, p->right, p->top, p->bottom);
    qvWinPageSetupRequest r = {};
    r.owner = p->owner;
    // The dialog works in whole hundredths of a millimetre: 210.0 mm is sent as 21000. Finer
    // fractions are floored, so 12.345 mm goes out as 1234 and comes back as 12.34.
    r.paper_width = static_cast<int>(truncated(std::floor(p->paper_width * 100)));
    r.paper_height = static_cast<int>(truncated(std::floor(p->paper_height * 100)));
    r.left = static_cast<int>(truncated(std::floor(p->left * 100)));
    r.top = static_cast<int>(truncated(std::floor(p->top * 100)));
    r.right = static_cast<int>(truncated(std::floor(p->right * 100)));
    r.bottom = static_cast<int>(truncated(std::floor(p->bottom * 100)));
    // A cancelled dialog returns here, before any field is overwritten, so paper and margins stay
    // as they were.
    if (!backend().runPageSetupDialog(r)) return 0;
    p->paper_width = r.paper_width / 100.0;
    p->paper_height = r.paper_height / 100.0;
    p->left = r.left / 100.0;
    p->right = r.right / 100.0;
    p->top = r.top / 100.0;
    p->bottom = r.bottom / 100.0;
    qvDebug(50, "qvOpenSetupDialogPrinter",
            "output: paper_width_mm = %f, paper_height_mm = %f, left_margin_mm = %f, right_margin_mm = %f, "
            "top_margin_mm = %f, bottom_margin_mm = %f\n",
            p->paper_width, p->paper_height, p->left, p->right, p->top, p->bottom);
    return 1;
}

int setPaper(void *instance, long paper, long orientation, double left, double right, double top, double bottom)
{
    Printer *p = printerOf(instance);
    // Margins are stored before the paper is looked up, so they change even when the paper is
    // unknown and 0 is returned; the paper size then stays.
    p->left = left;
    p->right = right;
    p->top = top;
    p->bottom = bottom;
    double width = 0, height = 0;
    const int found = qvGetPaperSize(static_cast<int>(paper), static_cast<int>(orientation), &width, &height);
    if (found) {
        p->paper_width = width;
        p->paper_height = height;
    }
    return found;
}

int getPaper(void *instance, long *paper, long *orientation, double *left, double *right, double *top, double *bottom)
{
    const Printer *p = printerOf(instance);
    if (left != nullptr) *left = p->left;
    if (right != nullptr) *right = p->right;
    if (top != nullptr) *top = p->top;
    if (bottom != nullptr) *bottom = p->bottom;
    // Both start at 0 and are handed out whatever the lookup returns, so the caller has to check
    // the result before using them.
    int id = 0, turned = 0;
    const int found = qvGetPaperSizeId(p->paper_width, p->paper_height, &id, &turned);
    if (paper != nullptr) *paper = id;
    if (orientation != nullptr) *orientation = turned;
    return found;
}

int setPageRange(void *instance, long start, long end, long pages)
{
    Printer *p = printerOf(instance);
    p->start_page = start;
    p->end_page = end;
    // At least one page is assumed, which keeps the dialog's upper limit from falling below its
    // lower limit of 1.
    p->pages = std::max(pages, 1L);
    return 1;
}

int getPageRange(void *instance, long *start, long *end)
{
    const Printer *p = printerOf(instance);
    if (start != nullptr) *start = p->start_page;
    if (end != nullptr) *end = p->end_page;
    return 1;
}

int openTargetDialog(void *instance, void *arguments, long count)
{
    Printer *p = printerOf(instance);
    // The previous printer is released before the dialog opens and an open document is ended.
    // Cancelling therefore leaves no printer chosen, not the earlier one.
    deleteContext(p);
    qvWinPrintRequest r = {};
    r.owner = p->owner;
    // Both the selection and the page range choices start disabled; the range test and the
    // arguments below enable them by clearing the matching flag.
    r.flags = QV_PRINT_RETURNDC | QV_PRINT_USEDEVMODECOPIESANDCOLLATE | QV_PRINT_NOSELECTION | QV_PRINT_NOPAGENUMS;
    r.copies = 1;
    r.min_page = 1;
    r.max_page = static_cast<int>(std::min<long>(p->pages, INT_MAX));
    // A range that covers the whole document is passed as 0 to 0. With 10 pages, 1 to 10 becomes 0
    // to 0, while 3 to 5 is passed on as it is and also enables the selection choice.
    if (p->start_page == 1 && p->end_page == p->pages) {
        r.from_page = r.to_page = 0;
    } else {
        r.from_page = static_cast<int>(std::clamp<long>(p->start_page, INT_MIN, INT_MAX));
        r.to_page = static_cast<int>(std::clamp<long>(p->end_page, INT_MIN, INT_MAX));
        r.flags &= ~static_cast<unsigned long>(QV_PRINT_NOSELECTION);
    }
    const auto *args = static_cast<const qvArg *>(arguments);
    for (long i = 0; args != nullptr && i < count; i++) {
        const char *name = args[i].name;
        if (name == nullptr) continue;
        // Only the value 1 enables a choice. Another value does not disable it again, and unknown
        // or unnamed arguments are skipped.
        if (strcmp(name, "bEnablePageRange") == 0 && args[i].value == 1) {
            r.flags &= ~static_cast<unsigned long>(QV_PRINT_NOPAGENUMS);
        } else if (strcmp(name, "bEnablePageRangeSelection") == 0 && args[i].value == 1) {
            r.flags &= ~static_cast<unsigned long>(QV_PRINT_NOSELECTION);
        } else if (strcmp(name, "iMaxPageRange") == 0) {
            // A larger maximum also raises the page count: with 10 pages and a maximum of 25,
            // choosing to print everything gives the range 1 to 25. A smaller maximum limits the
            // dialog but leaves the count alone.
            r.max_page = static_cast<int>(std::clamp<qvArgValue>(args[i].value, INT_MIN, INT_MAX));
            if (r.max_page > p->pages) p->pages = r.max_page;
        }
    }
    if (!backend().runPrintDialog(r)) return 0;
    // The flags now hold the user's choice. Selection is tested first, then an explicit range;
    // with neither set, the whole document from 1 to pages is meant.
    if ((r.flags & QV_PRINT_SELECTION) != 0) {
        p->start_page = p->end_page = -3;
    } else if ((r.flags & QV_PRINT_PAGENUMS) != 0) {
        p->start_page = r.from_page;
        p->end_page = r.to_page;
    } else {
        p->start_page = 1;
        p->end_page = p->pages;
    }
    p->device = r.device;
    p->monochrome = r.device.monochrome;
    // The return value says that the dialog was confirmed. If the device has no usable resolution,
    // dc stays null here, which isDrawable reports.
    p->dc = informationContext(p->device);
    return 1;
}

int closeTarget(void *instance)
{
    deleteContext(printerOf(instance));
    return 1;
}

int isDrawable(void *instance)
{
    return printerOf(instance)->dc != nullptr ? 1 : 0;
}

unsigned long getDrawingCaps(void *instance)
{
    const Printer *p = printerOf(instance);
    const bool nt = onNT();
    // The device's capability bits are read one group at a time from the current context and
    // translated into the plug-in's own flags. The starting value and the flag after the raster
    // tests are set for any printer.
    const long raster = qvGetDeviceCaps(p->dc, QV_DC_RASTERCAPS);
    const long lines = qvGetDeviceCaps(p->dc, QV_DC_LINECAPS);
    const long curves = qvGetDeviceCaps(p->dc, QV_DC_CURVECAPS);
    const long polygons = qvGetDeviceCaps(p->dc, QV_DC_POLYGONALCAPS);
    const long text = qvGetDeviceCaps(p->dc, QV_DC_TEXTCAPS);
    unsigned long caps = 0x30050;
    if (raster & QV_RC_BITBLT) caps |= 0x80;
    if (raster & QV_RC_STRETCHBLT) caps |= 0x100;
    caps |= 0x200;
    if (lines & QV_LC_WIDE) caps |= 0x100000;
    if (lines & QV_LC_STYLED) caps |= 0x200000;
    if (nt && (lines & QV_LC_WIDESTYLED)) caps |= 0x400000;
    // The arc flags depend on the pie capability: a device without it gets none of them, whatever
    // its other curve bits say. The wide and styled combination additionally needs onNT, as it
    // does for lines and polygons.
    if (curves & QV_CC_PIE) {
        caps |= 0x2000;
        if (curves & QV_CC_INTERIORS) caps |= 0x1000;
        if (curves & QV_CC_WIDE) caps |= 0x4000000;
        if (curves & QV_CC_STYLED) caps |= 0x8000000;
        if (nt && (curves & QV_CC_WIDESTYLED)) caps |= 0x10000000;
    }
    // Rectangles and polygons share the polygon capabilities.
    struct Shape {
        long kind;
        unsigned long outline, fill, wide, styled, wideStyled;
    };
    // Each row pairs one device capability with the five flags it can lead to. A device with
    // QV_PC_RECTANGLE and QV_PC_INTERIORS but without QV_PC_POLYGON gets 0x800 and 0x400 and
    // nothing from the second row.
    const Shape shapes[] = {{QV_PC_RECTANGLE, 0x800, 0x400, 0x800000, 0x1000000, 0x2000000},
                            {QV_PC_POLYGON, 0x8000, 0x4000, 0x20000000, 0x40000000, 0x80000000}};
    for (const Shape &s : shapes) {
        if ((polygons & s.kind) == 0) continue;
        caps |= s.outline;
        if (polygons & QV_PC_INTERIORS) caps |= s.fill;
        if (polygons & QV_PC_WIDE) caps |= s.wide;
        if (polygons & QV_PC_STYLED) caps |= s.styled;
        if (nt && (polygons & QV_PC_WIDESTYLED)) caps |= s.wideStyled;
    }
    qvDebug(50, "qvGetDrawingCapsPrinter", "wcaps = %lx, TC_CR_ANY = %ld, TC_CR_90 = %ld\n", static_cast<unsigned long>(text),
            static_cast<long>(text & QV_TC_CR_ANY), static_cast<long>(text & QV_TC_CR_90));
    if (text & QV_TC_CR_ANY) caps |= 0x40000;
    // The monochrome flag comes from the printer chosen in the dialog, not from the context's
    // capabilities.
    if (p->monochrome) caps |= QV_DRAWING_CAPS_MONOCHROME;
    return caps;
}

long extraQuery(void *)
{
    return 0;
}

int getClientSize(void *instance, long *width, long *height)
{
    const Printer *p = printerOf(instance);
    // A4 with 20 mm margins at 600 dpi is 170 * 600 / 25.4, so 4015 dots wide; with a factor of 2
    // that is reported as 2007 logical units. A factor of 0 yields a size of 0.
    long w = 0, h = 0;
    convertSizeMMToDot(p->dc, p->paper_width, p->paper_height, p->left, p->right, p->top, p->bottom, nullptr, nullptr, &w,
                       &h);
    if (width != nullptr) *width = truncated(static_cast<double>(w) / p->x_factor);
    if (height != nullptr) *height = truncated(static_cast<double>(h) / p->y_factor);
    return 1;
}

int getPaperArea(void *instance, double *width, double *height)
{
    const Printer *p = printerOf(instance);
    if (width != nullptr) *width = p->paper_width - p->left - p->right;
    if (height != nullptr) *height = p->paper_height - p->top - p->bottom;
    return 1;
}

int setScale(void *instance, double x, double y)
{
    Printer *p = printerOf(instance);
    // getClientSize uses new factors at once, but the mapping of a document is fixed in
    // startDrawing, so a change during a job does not affect the pages being drawn.
    p->x_factor = x;
    p->y_factor = y;
    return 1;
}

int startDrawing(void *instance, const char *document_name)
{
    Printer *p = printerOf(instance);
    // Without a printer, or with a document already open, nothing prints.
    if (p->dc == nullptr || p->job != nullptr) return 0;
    void *job = backend().startPrintJob(document_name != nullptr ? document_name : "");
    if (job == nullptr) return 0;
    const qvDrawDevice device = drawDevice(p->device);
    qvDrawContext *dc = qvCreateDeviceDrawContext(static_cast<cairo_surface_t *>(job), &device);
    if (dc == nullptr) {
        // The instance does not own the job yet, so it has to be ended here or nothing else would
        // end it. The information context is still in place, and the printer stays usable.
        backend().endPrintJob(job);
        return 0;
    }
    // The old context is freed only after the new one exists. From here on, dc and job are set
    // together, which endJob and newPage rely on.
    qvFreeDrawContext(p->dc);
    p->dc = dc;
    p->job = job;
    qvSetWindowOrg(dc, 0, 0, nullptr);
    long left = 0, top = 0, width = 0, height = 0;
    convertSizeMMToDot(dc, p->paper_width, p->paper_height, p->left, p->right, p->top, p->bottom, &left, &top, &width,
                       &height);
    // Logical (0, 0) lands on the corner inside the left and top margins.
    qvSetViewportOrg(dc, static_cast<int>(left), static_cast<int>(top), nullptr);
    // The mode has to come before the extents, which it makes adjustable. 4015 dots with a factor
    // of 2 give a window extent of 2007 and a viewport extent of 4015, about two dots per logical
    // unit. If the margins leave no room, the context keeps its default mapping.
    if (width >= 1 && height >= 1 && qvSetMapMode(dc, QV_MM_ANISOTROPIC) != 0) {
        const long wx = truncated(std::floor(static_cast<double>(width) / p->x_factor));
        const long wy = truncated(std::floor(static_cast<double>(height) / p->y_factor));
        // The viewport extent is set only if the window extent was accepted, so a factor that
        // gives an extent of 0 does not leave half a scale behind.
        if (qvSetWindowExt(dc, static_cast<int>(wx), static_cast<int>(wy), nullptr))
            qvSetViewportExt(dc, static_cast<int>(width), static_cast<int>(height), nullptr);
    }
    p->document = document_name != nullptr ? document_name : "";
    return 1;
}

int endDrawing(void *instance)
{
    Printer *p = printerOf(instance);
    if (p->job == nullptr) return 0;
    // endJob frees the job's context and leaves dc null, so the new information context below
    // replaces nothing that still needs freeing.
    const bool printed = endJob(p);
    // The printer stays chosen for another document.
    p->dc = informationContext(p->device);
    return printed ? 1 : 0;
}

int newPage(void *instance)
{
    Printer *p = printerOf(instance);
    // Ends the current page. Outside a document there is no page to end, so the information
    // context is not touched and 0 is returned. The last page is ended by endJob, not by a call
    // here.
    return p->job != nullptr && qvDrawContextShowPage(p->dc) ? 1 : 0;
}

int copyArea(void *instance, void *source, long sx, long sy, long sw, long sh, long dx, long dy, long dw, long dh)
{
    Printer *p = printerOf(instance);
    if (p->dc == nullptr) return 0;
    // A device that cannot stretch gets the copy at its source size; the requested target width
    // and height are then ignored.
    const bool stretch = (qvGetDeviceCaps(p->dc, QV_DC_RASTERCAPS) & QV_RC_STRETCHBLT) != 0;
    return qvCopyAreaToPrinter(p->dc, static_cast<cairo_surface_t *>(source), sx, sy, sw, sh, dx, dy, dw, dh, stretch);
}

int rectangle(void *instance, void *graphics, bool fill, long x, long y, long width, long height)
{
    // Filled and outlined rectangles share this call and differ only in the fill flag; arcs and
    // polygons are paired the same way.
    qvDrawRectangleWin(printerOf(instance)->dc, static_cast<qvComponent>(graphics), fill, &nullPen, &nullBrush, x, y, width,
                       height);
    return 1;
}

int fillRectangle(void *instance, void *graphics, long x, long y, long width, long height)
{
    return rectangle(instance, graphics, true, x, y, width, height);
}

int drawRectangle(void *instance, void *graphics, long x, long y, long width, long height)
{
    return rectangle(instance, graphics, false, x, y, width, height);
}

int arc(void *instance, void *graphics, bool fill, long x, long y, long width, long height, double start, double extent)
{
    qvDrawArcWin(printerOf(instance)->dc, static_cast<qvComponent>(graphics), fill, &nullPen, &nullBrush, x, y, width,
                 height, start, extent);
    return 1;
}

int fillArc(void *instance, void *graphics, long x, long y, long width, long height, double start, double extent)
{
    return arc(instance, graphics, true, x, y, width, height, start, extent);
}

int drawArc(void *instance, void *graphics, long x, long y, long width, long height, double start, double extent)
{
    return arc(instance, graphics, false, x, y, width, height, start, extent);
}

int drawLine(void *instance, void *graphics, long x1, long y1, long x2, long y2)
{
    qvDrawLineWin(printerOf(instance)->dc, static_cast<qvComponent>(graphics), x1, y1, x2, y2);
    return 1;
}

int drawPoint(void *instance, void *graphics, long x, long y)
{
    qvDrawPointWin(printerOf(instance)->dc, static_cast<qvComponent>(graphics), x, y);
    return 1;
}

int drawString(void *instance, void *graphics, long x, long y, const char *text)
{
    qvDrawStringWin(printerOf(instance)->dc, static_cast<qvComponent>(graphics), x, y, text);
    return 1;
}

int getStringExtent(void *instance, void *graphics, const char *text, long *left, long *top, long *width, long *height,
                    long *advance)
{
    // The text routine fills int values while the interface returns long; the locals also allow
    // null for any output the caller does not want.
    int l = 0, t = 0, w = 0, h = 0, a = 0;
    qvGetStringExtentWin(printerOf(instance)->dc, static_cast<qvComponent>(graphics), text, &l, &t, &w, &h, &a);
    if (left != nullptr) *left = l;
    if (top != nullptr) *top = t;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    if (advance != nullptr) *advance = a;
    return 1;
}

int polygon(void *instance, void *graphics, bool fill, void *list)
{
    const auto *points = static_cast<const qvDrawingPointList *>(list);
    // count is the number of points and the array holds two values for each, so the limit keeps
    // twice the count within an int. An empty or missing list is refused before memory is
    // allocated.
    if (points == nullptr || points->points == nullptr || points->count < 1 || points->count > INT_MAX / 2) return 0;
    std::vector<qvDCPoint> dc(static_cast<size_t>(points->count));
    for (size_t i = 0; i < dc.size(); i++)
        dc[i] = {static_cast<int>(std::clamp<long>(points->points[2 * i], INT_MIN, INT_MAX)),
                 static_cast<int>(std::clamp<long>(points->points[2 * i + 1], INT_MIN, INT_MAX))};
    return qvDrawPolygonWin(printerOf(instance)->dc, static_cast<qvComponent>(graphics), fill, &nullPen, &nullBrush, dc.data(),
                            static_cast<int>(dc.size()));
}

int fillPolygon(void *instance, void *graphics, void *list)
{
    return polygon(instance, graphics, true, list);
}

int drawPolygon(void *instance, void *graphics, void *list)
{
    return polygon(instance, graphics, false, list);
}

qvDrawingPluginRec makeRecord()
{
    // Zeroing leaves unsupplied entries null: this plug-in offers a target dialog and new_page,
    // but no open_target_file and no file type lists.
    qvDrawingPluginRec r = {};
    r.head.type = QV_DRAWING_PLUGIN_TYPE;
    r.head.name = "Printer";
    r.head.version = 1;
    r.head.capability = 0x100000;
    r.head.init = init;
    r.head.free = release;
    r.head.long_name = "Printer";
    r.head.description = "Printer Plugin for Windows  Version 0.1\n"
                         "Prints through the print dialog's printer; a file printer writes PDF.";
    r.head.init_instance = initInstance;
    r.head.free_instance = freeInstance;
    r.capability = QV_DRAWING_PLUGIN_PRINTER;
    r.create_component = createComponent;
    r.destroy_component = destroyComponent;
    r.open_setup_dialog = openSetupDialog;
    r.set_paper = setPaper;
    r.get_paper = getPaper;
    r.set_page_range = setPageRange;
    r.get_page_range = getPageRange;
    r.open_target_dialog = openTargetDialog;
    r.close_target = closeTarget;
    r.is_drawable = isDrawable;
    r.get_drawing_caps = getDrawingCaps;
    r.extra_query = extraQuery;
    r.get_client_size = getClientSize;
    r.get_paper_area = getPaperArea;
    r.set_scale = setScale;
    r.start_drawing = startDrawing;
    r.end_drawing = endDrawing;
    r.new_page = newPage;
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

// Built during static initialisation, so it should be registered only once the program has
// started.
qvDrawingPluginRec qvPrinterPluginRec = makeRecord();

void convertSizeMMToDot(const qvDrawContext *dc, double paper_width, double paper_height, double left, double right,
                        double top, double bottom, long *left_dot, long *top_dot, long *client_width,
                        long *client_height)
{
    // The physical offset is the strip at the paper's edge that the device cannot print on. Device
    // coordinates start after it, while margins are measured from the paper's edge, so it is
    // subtracted from the left and top margins below.
    const long xOffset = qvGetDeviceCaps(dc, QV_DC_PHYSICALOFFSETX), yOffset = qvGetDeviceCaps(dc, QV_DC_PHYSICALOFFSETY);
    qvDebug(50, "convertSizeMMToDot", "x_offset_dot = %d, y_offset_dot = %d\n", static_cast<int>(xOffset),
            static_cast<int>(yOffset));
    const double xDotsPerMm = static_cast<double>(qvGetDeviceCaps(dc, QV_DC_LOGPIXELSX)) / 25.4;
    const double yDotsPerMm = static_cast<double>(qvGetDeviceCaps(dc, QV_DC_LOGPIXELSY)) / 25.4;
    qvDebug(50, "convertSizeMMToDot", "x_dp_mm = %f, y_dp_mm = %f\n", xDotsPerMm, yDotsPerMm);
    // The printable size comes from paper and margins alone; the physical offset does not reduce
    // it. Margins wider than the paper give a negative number, which startDrawing checks for.
    const long width = truncated(std::floor((paper_width - left - right) * xDotsPerMm));
    qvDebug(50, "convertSizeMMToDot", "client_width_dot = %d\n", static_cast<int>(width));
    const long height = truncated(std::floor((paper_height - top - bottom) * yDotsPerMm));
    qvDebug(50, "convertSizeMMToDot", "client_height_dot = %d\n", static_cast<int>(height));
    // At 600 dpi a 20 mm margin is 472 dots, and with an offset of 100 the drawing starts at 372.
    // A 2 mm margin is 47 dots, less than the offset, so it is raised to 0 and drawing starts at
    // the first printable dot.
    const long lm = std::max(truncated(std::floor(left * xDotsPerMm)) - xOffset, 0L);
    qvDebug(50, "convertSizeMMToDot", "left_margin_dot = %d\n", static_cast<int>(lm));
    const long tm = std::max(truncated(std::floor(top * yDotsPerMm)) - yOffset, 0L);
    qvDebug(50, "convertSizeMMToDot", "top_margin_dot = %d\n", static_cast<int>(tm));
    if (left_dot != nullptr) *left_dot = lm;
    if (top_dot != nullptr) *top_dot = tm;
    if (client_width != nullptr) *client_width = width;
    if (client_height != nullptr) *client_height = height;
}

int qvCopyAreaToPrinter(qvDrawContext *dc, cairo_surface_t *source, long sx, long sy, long sw, long sh, long dx, long dy,
                        long dw, long dh, bool stretch)
{
    if (dc == nullptr || source == nullptr || sw < 1 || sh < 1 || sw > INT_MAX || sh > INT_MAX) return 0;
    // The source is first copied at its own size into a bitmap in memory, and the printer is then
    // fed from that bitmap. If either the bitmap or its context cannot be made, nothing is printed
    // and 0 is returned.
    qvDrawSurface *bitmap = qvCreateDrawSurface(static_cast<int>(sw), static_cast<int>(sh));
    if (bitmap == nullptr) return 0;
    qvDrawContext *memory = qvCreateDrawContext(bitmap);
    if (memory == nullptr) {
        qvFreeDrawSurface(bitmap);
        return 0;
    }
    // Limiting values to half the int range means that a position plus a size still fits in an
    // int.
    auto narrow = [](long v) { return static_cast<int>(std::clamp<long>(v, INT_MIN / 2, INT_MAX / 2)); };
    qvCopyArea(memory, source, narrow(sx), narrow(sy), narrow(sw), narrow(sh), 0, 0, narrow(sw), narrow(sh));
    // Without stretching, the target takes the source size and dw and dh have no effect.
    const long w = stretch ? dw : sw, h = stretch ? dh : sh;
    qvCopyArea(dc, qvDrawSurfaceCairo(bitmap), 0, 0, narrow(sw), narrow(sh), narrow(dx), narrow(dy), narrow(w), narrow(h));
    // The memory context draws on the bitmap, so it is freed before the bitmap, and both are freed
    // only after the copy to the printer has read from them.
    qvFreeDrawContext(memory);
    qvFreeDrawSurface(bitmap);
    return 1;
}
