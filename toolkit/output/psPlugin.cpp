/*
 * Lets a host draw to PostScript or EPS through a table of function pointers, with an Instance
 * keeping the open writer file between calls. Paper and file type go into the Instance first,
 * because openTargetFile hands size and options to the writer as it creates the file. Then
 * startDrawing begins the document, newPage moves to further pages, endDrawing ends it and
 * closeTarget closes the file. Drawing functions first run update, which sends the writer whatever
 * differs from the Cached values, and then make one writer call. Polygons are defined point by
 * point in the writer and later drawn by number.
 */
#include <cstdio>
#include <cstring>

#include "base/qvDebug.h"
#include "base/qvPaper.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/output/qvPSFile.h"

// The built-in "Postscript" drawing plug-in: paper, margins and file type of
// a plug-in canvas, and its drawing turned into PostScript writer calls.

namespace {

constexpr long optionLandscape = QV_PS_LANDSCAPE;
constexpr long optionEPS = QV_PS_EPS;
constexpr int debugLevel = 50;
constexpr int paperA4 = 0x01000004;

// What the writer was last told, so that only changes reach it.
struct Cached {
    // These defaults are taken as the state of a newly opened file, since a new Instance and
    // closeTarget both start from them. A Graphics value equal to its default is not sent, so they
    // must match what the writer itself begins with.
    long line_type = 0;
    int line_width = 1;
    long pixel = 0;
    // Holds a copy rather than a pointer, so the comparison in update still works after the
    // Graphics object's own string has changed or gone.
    char font[QV_PS_TEXT_SIZE] = "Helvetica";
    long alignment = 0;
    int rotation = 0;
};

// Created by initInstance and handed back by the host as a void pointer until freeInstance deletes
// it. It owns the writer file, which is null while no target is open.
struct Instance {
    qvPSFile file = nullptr;
    // The top-down flag stays set for the life of the instance, because setPaper and
    // selectFileType change just their own bits.
    long options = QV_PS_TOP_DOWN;
    char language[QV_PS_TEXT_SIZE] = {};
    double paper_width = 0.0;
    double paper_height = 0.0;
    double width = 0.0; // paper less margins
    double height = 0.0;
    double x_offset = 20.0; // left margin
    double y_offset = 20.0; // bottom margin
    Cached cached;
    long start_page = 0;
    long end_page = 0;
};

// A polygon: the writer's definition and the offset it is drawn at.
struct Polygon {
    // Stays 0 until a definition has ended successfully; 0 is also what the writer returns for a
    // failed one.
    long number = 0;
    long dx = 0;
    long dy = 0;
};

// The cast is unchecked, so the pointer must be one that initInstance returned, or null.
Instance *of(void *instance)
{
    return static_cast<Instance *>(instance);
}

// Gives null both for a null instance and for one without an open target. Most callers pass that
// null straight on, leaving the result to the writer.
qvPSFile fileOf(void *instance)
{
    return instance != nullptr ? of(instance)->file : nullptr;
}


// Nothing is set up here, since all state lives in the instances.
int initPS(const char *)
{
    return 1;
}

void freePS() {}

void *initInstance(const char *host_name)
{
    auto *in = new Instance();
    // The text is cut to fit the buffer, and null becomes an empty string. startDrawing later
    // passes it to the writer as the locale.
    snprintf(in->language, sizeof in->language, "%s", host_name != nullptr ? host_name : "");
    qvGetPaperSize(paperA4, 0, &in->paper_width, &in->paper_height);
    // The margin is taken off both sides: a paper width of 600 with an offset of 20 leaves 560 to
    // draw on.
    in->width = in->paper_width - 2.0 * in->x_offset;
    in->height = in->paper_height - 2.0 * in->y_offset;
    qvDebug(debugLevel, "qvInitInstancePS", "paper size = (%f, %f), margin = (%f, %f)\n", in->paper_width,
            in->paper_height, in->x_offset, in->y_offset);
    return in;
}

int freeInstance(void *instance)
{
    Instance *in = of(instance);
    // A target still open is closed here, but the result is dropped; a host that needs to know
    // whether writing succeeded must call closeTarget first.
    if (in != nullptr && in->file != nullptr) qvPSCloseFile(in->file);
    delete in;
    return 1;
}

int createComponent(void *, uintptr_t, void *, long)
{
    return 1;
}

int destroyComponent(void *)
{
    return 1;
}

int setPaper(void *instance, long paper, long orientation, double left, double right, double top, double bottom)
{
    Instance *in = of(instance);
    double w = 0.0, h = 0.0;
    // An unknown paper returns before any field is touched, so the previous setup stays whole.
    if (in == nullptr || !qvGetPaperSize(static_cast<int>(paper), static_cast<int>(orientation), &w, &h)) return 0;
    in->paper_width = w;
    in->paper_height = h;
    in->width = w - left - right;
    in->height = h - top - bottom;
    in->x_offset = left;
    in->y_offset = bottom;
    // Size and options reach the writer when the file is opened, so a change made while a target
    // is open shows up in the next file. The offsets are read later, by startDrawing.
    if (orientation & QV_PAPER_LANDSCAPE)
        in->options |= optionLandscape;
    else
        in->options &= ~optionLandscape;
    return 1;
}

int getPaper(void *instance, long *paper, long *orientation, double *left, double *right, double *top, double *bottom)
{
    const Instance *in = of(instance);
    if (in == nullptr) return 0;
    if (left != nullptr) *left = in->x_offset;
    // Right and top margins are not stored but worked back from the sizes. With paper 600 wide,
    // left 20 and right 30, setPaper keeps a width of 550, and 600 - 20 - 550 gives 30 again.
    if (right != nullptr) *right = in->paper_width - in->x_offset - in->width;
    if (top != nullptr) *top = in->paper_height - in->y_offset - in->height;
    if (bottom != nullptr) *bottom = in->y_offset;
    int id = 0, turned = 0;
    const int found = qvGetPaperSizeId(in->paper_width, in->paper_height, &id, &turned);
    if (paper != nullptr) *paper = id;
    if (orientation != nullptr) *orientation = turned;
    // The result tells whether the size matched a known paper; the margins have been filled in
    // either way.
    return found;
}

int getPageRange(void *instance, long *start, long *end)
{
    const Instance *in = of(instance);
    if (in == nullptr) return 0;
    if (start != nullptr) *start = in->start_page;
    if (end != nullptr) *end = in->end_page;
    return 1;
}

int selectFileType(void *instance, long index)
{
    Instance *in = of(instance);
    if (in == nullptr) return 0;
    // The index counts into fileTypes: 1 is EPS, while 0 and any other value select plain
    // PostScript. It takes effect at the next openTargetFile.
    if (index == 1)
        in->options |= optionEPS;
    else
        in->options &= ~optionEPS;
    return 1;
}

int closeTarget(void *instance)
{
    Instance *in = of(instance);
    if (in == nullptr) return 0;
    // Having nothing to close counts as success, which lets openTargetFile call this
    // unconditionally.
    if (in->file == nullptr) return 1;
    const qvBool written = qvPSCloseFile(in->file);
    // The cache must go back to its defaults along with the file. Otherwise a line width of 3 left
    // from this file would match a width of 3 in the next one and never be sent to it.
    in->cached = Cached();
    in->file = nullptr;
    return written ? 1 : 0;
}

int openTargetFile(void *instance, const char *file_name)
{
    Instance *in = of(instance);
    if (in == nullptr) return 0;
    qvDebug(debugLevel, "qvOpenTargetFilePS", "filename = %s, options = %lx, size = (%f, %f)\n",
            file_name != nullptr ? file_name : "", static_cast<unsigned long>(in->options), in->width, in->height);
    // A target still open is finished first rather than lost.
    closeTarget(instance);
    in->file = qvPSOpenFile(file_name, in->width, in->height, in->options);
    return in->file != nullptr;
}

int isDrawable(void *instance)
{
    return fileOf(instance) != nullptr;
}

unsigned long getDrawingCaps(void *instance)
{
    const Instance *in = of(instance);
    // The two capability sets differ in the single bit 0x10, which is absent for EPS.
    return in != nullptr && (in->options & optionEPS) ? 0xFFF5FE00UL : 0xFFF5FE10UL;
}

long extraQuery(void *)
{
    return 0;
}

int getClientSize(void *instance, long *width, long *height)
{
    return qvPSGetSize(fileOf(instance), width, height);
}

int getPaperArea(void *instance, double *width, double *height)
{
    return qvPSGetPaperSize(fileOf(instance), width, height);
}

int setScale(void *instance, double x, double y)
{
    return qvPSSetResolution(fileOf(instance), x, y);
}

// Each page starts in black: the cached pixel follows the writer, so the
// first drawing of a page writes its colour again.
void pageStarted(Instance *in)
{
    // A black foreground equals this value and so sends nothing. The other cached values carry
    // over from page to page.
    in->cached.pixel = 0;
}

int startDrawing(void *instance, const char *)
{
    Instance *in = of(instance);
    qvPSFile ps = fileOf(instance);
    if (ps == nullptr) return 0;
    // Locale and paper offset are given before the document begins. The cached colour is reset
    // only if that succeeds, since otherwise no page has started.
    qvPSSetLocale(ps, in->language);
    qvPSSetPaperOffset(ps, in->x_offset, in->y_offset);
    const int result = qvPSBeginDocument(ps);
    if (result) pageStarted(in);
    return result;
}

int endDrawing(void *instance)
{
    // The file stays open after this; closeTarget or freeInstance closes it.
    return qvPSEndDocument(fileOf(instance));
}

int newPage(void *instance)
{
    const int result = qvPSNewPage(fileOf(instance));
    if (result) pageStarted(of(instance));
    return result;
}

// Brings the writer's graphics state up to that of the Graphics object.
void update(void *instance, void *graphics)
{
    Instance *in = of(instance);
    auto g = static_cast<qvComponent>(graphics);
    // Without an open file or a real Graphics object nothing is sent and the cache stays as it is,
    // so drawing goes on with the writer's current state.
    if (in == nullptr || in->file == nullptr || g == nullptr || !qvIsGraphics(g)) return;
    const qvGraphicsPart &p = qvGraphicsOf(g);
    qvDebug(90, "updateGraphicParams",
            "line_type = %d, line_width = %d, fg_pixel = %lx, string_alignment = %d, string_rotation = %d\n",
            static_cast<int>(p.eLineType), p.iLineWidth, static_cast<unsigned long>(p.lForegroundPixel),
            static_cast<int>(p.eStringAlignment), p.iStringRotation);
    Cached &c = in->cached;
    qvPSFile ps = in->file;
    if (p.iLineWidth != c.line_width) qvPSSetLineWidth(ps, p.iLineWidth);
    if (p.eLineType != c.line_type) qvPSSetLineStyle(ps, static_cast<int>(p.eLineType));
    if (p.lForegroundPixel != c.pixel) {
        const long px = p.lForegroundPixel;
        // The lowest byte of the pixel is the first colour component, and each is scaled to 0..1.
        // For 0x0080FF the writer gets 1.0, about 0.5 and 0.0.
        qvPSSetColor(ps, (px & 0xFF) / 255.0, ((px >> 8) & 0xFF) / 255.0, ((px >> 16) & 0xFF) / 255.0);
    }
    // A missing or empty font name keeps the font already in use. The cache is written inside this
    // branch, unlike the other values, because there may be no name to copy. A name longer than
    // the cache is stored cut, never compares equal, and is therefore sent on each call.
    if (p.SFontName != nullptr && p.SFontName[0] != '\0' && strcmp(p.SFontName, c.font) != 0) {
        qvPSSetFont(ps, p.SFontName);
        snprintf(c.font, sizeof c.font, "%s", p.SFontName);
    }
    if (p.eStringAlignment != c.alignment) qvPSSetTextAlignment(ps, static_cast<int>(p.eStringAlignment));
    if (p.iStringRotation != c.rotation) qvPSSetTextAngle(ps, p.iStringRotation);
    c.line_width = p.iLineWidth;
    c.line_type = p.eLineType;
    c.pixel = p.lForegroundPixel;
    c.alignment = p.eStringAlignment;
    c.rotation = p.iStringRotation;
}

int fillRectangle(void *instance, void *graphics, long x, long y, long width, long height)
{
    // The state has to be sent before the shape, because the writer draws with whatever colour and
    // line settings it was last given. The other drawing functions keep the same order.
    update(instance, graphics);
    return qvPSFillRectangle(fileOf(instance), x, y, width, height);
}

int drawRectangle(void *instance, void *graphics, long x, long y, long width, long height)
{
    update(instance, graphics);
    return qvPSStrokeRectangle(fileOf(instance), x, y, width, height);
}

int fillArc(void *instance, void *graphics, long x, long y, long width, long height, double start, double extent)
{
    update(instance, graphics);
    return qvPSFillArc(fileOf(instance), x, y, width, height, start, extent);
}

int drawArc(void *instance, void *graphics, long x, long y, long width, long height, double start, double extent)
{
    update(instance, graphics);
    return qvPSStrokeArc(fileOf(instance), x, y, width, height, start, extent);
}

int drawLine(void *instance, void *graphics, long x1, long y1, long x2, long y2)
{
    update(instance, graphics);
    return qvPSDrawLine(fileOf(instance), x1, y1, x2, y2);
}

int drawPoint(void *instance, void *graphics, long x, long y)
{
    update(instance, graphics);
    // A point is a filled square one unit wide, so it takes the foreground colour and ignores line
    // width and style.
    return qvPSFillRectangle(fileOf(instance), x, y, 1, 1);
}

int drawString(void *instance, void *graphics, long x, long y, const char *text)
{
    update(instance, graphics);
    return qvPSDrawString(fileOf(instance), x, y, text);
}

void *initPolygonInstance()
{
    return new Polygon();
}

int freePolygonInstance(void *polygon)
{
    delete static_cast<Polygon *>(polygon);
    return 1;
}

// The points go to the writer, not into the Polygon, so definitions for one instance cannot be
// interleaved: finish one with the end event before starting another.
int polygonEvent(void *instance, void *polygon, long event, long x, long y)
{
    qvDebug(debugLevel, "qvPolygonEventPS", "event_type = %d, x = %d, y = %d\n", static_cast<int>(event),
            static_cast<int>(x), static_cast<int>(y));
    auto *p = static_cast<Polygon *>(polygon);
    qvPSFile ps = fileOf(instance);
    switch (event) {
    case QV_POLYGON_FIRST: return qvPSBeginPolygonDefinition(ps, x, y);
    case QV_POLYGON_NEXT: return qvPSAddPolygonPoint(ps, x, y);
    case QV_POLYGON_END: {
        // The number is stored even when it is 0, so a failed definition replaces an earlier good
        // one.
        const long number = qvPSEndPolygonDefinition(ps);
        if (p != nullptr) p->number = number;
        return number != 0;
    }
    case QV_POLYGON_OFFSET:
        if (p == nullptr) return 0;
        // The offset replaces the previous one instead of adding to it: (5, 5) followed by (10, 0)
        // draws at (10, 0). It also survives a new definition until the next offset event.
        p->dx = x;
        p->dy = y;
        return 1;
    default: return 0;
    }
}

int fillPolygon(void *instance, void *graphics, void *polygon)
{
    const auto *p = static_cast<const Polygon *>(polygon);
    // Checked before update, so a null polygon sends no state to the writer.
    if (p == nullptr) return 0;
    update(instance, graphics);
    return qvPSFillPolygon(fileOf(instance), p->number, p->dx, p->dy);
}

int drawPolygon(void *instance, void *graphics, void *polygon)
{
    const auto *p = static_cast<const Polygon *>(polygon);
    if (p == nullptr) return 0;
    update(instance, graphics);
    return qvPSStrokePolygon(fileOf(instance), p->number, p->dx, p->dy);
}

// The three lists run in parallel and each ends with null. Their order must agree with
// selectFileType, which treats position 1 as EPS.
const char *const fileTypes[] = {"PS", "EPS", nullptr};
const char *const fileDescriptions[] = {"Postscript", "Encapsuled Postscript", nullptr};
const char *const fileFilters[] = {"*.ps", "*.eps", nullptr};

} // namespace

// Entries set to nullptr have no function behind them, so a caller must test an entry before
// calling through it.
qvDrawingPluginRec qvPSDrawingPluginRec = {
    .head = {.host_data = nullptr,
             .reserved = nullptr,
             .type = QV_DRAWING_PLUGIN_TYPE,
             .name = "Postscript",
             .version = 1,
             .priority = 2,
             .capability = 0x100000,
             .init = initPS,
             .free = freePS,
             .long_name = "PostScript File",
             .description = "PostScript Drawing Plugin Version 0.1\n"
                            "Writes PostScript and Encapsulated PostScript files; Japanese text through CMap fonts.\n",
             .init_instance = initInstance,
             .free_instance = freeInstance,
             .get_options = nullptr,
             .set_options = nullptr},
    .capability = QV_DRAWING_PLUGIN_FILE,
    .reserved17 = {},
    .set_parent = nullptr,
    .create_component = createComponent,
    .destroy_component = destroyComponent,
    .reserved24 = {},
    .open_setup_dialog = nullptr,
    .set_paper = setPaper,
    .get_paper = getPaper,
    .set_page_range = nullptr,
    .get_page_range = getPageRange,
    .reserved31 = nullptr,
    .file_type_list = fileTypes,
    .file_description_list = fileDescriptions,
    .file_filter_list = fileFilters,
    .select_file_type = selectFileType,
    .reserved36 = nullptr,
    .open_target_file = openTargetFile,
    .open_target_dialog = nullptr,
    .close_target = closeTarget,
    .is_drawable = isDrawable,
    .get_drawing_caps = getDrawingCaps,
    .extra_query = extraQuery,
    .set_client_size = nullptr,
    .get_client_size = getClientSize,
    .get_paper_area = getPaperArea,
    .set_scale = setScale,
    .start_drawing = startDrawing,
    .end_drawing = endDrawing,
    .new_page = newPage,
    .refresh = nullptr,
    .copy_area = nullptr,
    .fill_rectangle = fillRectangle,
    .draw_rectangle = drawRectangle,
    .fill_arc = fillArc,
    .draw_arc = drawArc,
    .draw_line = drawLine,
    .draw_point = drawPoint,
    .draw_string = drawString,
    .get_string_extent = nullptr,
    .polygon_list = nullptr,
    .init_polygon_instance = initPolygonInstance,
    .free_polygon_instance = freePolygonInstance,
    .polygon_event = polygonEvent,
    .fill_polygon = fillPolygon,
    .draw_polygon = drawPolygon,
    .reserved66 = nullptr,
};
