/*
 * Puts the canvas page's drawing on paper or into a PostScript or EMF file, and reports the
 * outcome in a status label. Printing and exporting each open a target in their own way and then
 * share drawDocument, which scales the target, draws and closes it. drawPaper is the draw function
 * of both kinds of plug-in canvas and picks its content from the page count set before drawing.
 * The printer canvas is kept in the page record, while an export creates and destroys a canvas of
 * its own.
 */
#include <cstring>
#include <string>

#include "base/qvMemory.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/dialogs/qvChooser.h"
#include "toolkit/drawing/qvPluginCanvas.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvCanvas.h"

// The canvas page's output row: the page's drawing on a printer and in
// files, drawn by the same routines on plug-in canvases.

namespace {

// Content width that fills a target's width; where the strings start.
constexpr int contentWidth = 800;
// The highest thing demoDrawCanvasStrings draws starts at y 260, so this leaves ten units above
// it.
constexpr int stringsTop = 250;

DemoCanvasPage *pageOf(void *data)
{
    return static_cast<DemoCanvasPage *>(data);
}

void say(DemoCanvasPage *page, const std::string &text)
{
    qvSetParams(page->status, "STitle", text.c_str(), nullptr);
}

// Follows the plugin pointer without a test, so callers first make sure that qvGetPluginCanvasRec
// gave a record.
void *instanceOf(qvComponent target)
{
    return qvPluginCanvasOf(target).plugin->instance;
}

// One document: the whole drawing on a single page, or on two pages the
// shapes and then the strings, each from the top of its page.
void drawPaper(qvComponent target, void *)
{
    const qvPluginCanvasPart &p = qvPluginCanvasOf(target);
    // The scale stays 1 here because fitWidth has already set the plug-in's own units; a factor in
    // the view would scale the drawing twice.
    DemoCanvasView view = {1.0, 1.0, 0, 0};
    if (p.num_page < 2 || p.current_page == 1) demoDrawCanvasShapes(target, view);
    // Set after the shapes are drawn, so it affects the strings alone.
    if (p.num_page >= 2) view.vy = stringsTop;
    if (p.num_page < 2 || p.current_page == 2) demoDrawCanvasStrings(target, view);
}

// Units so that the content's width fills the open target's width.
void fitWidth(qvComponent target)
{
    qvDrawingPluginRec *rec = qvGetPluginCanvasRec(target);
    // Both functions are optional in a plug-in. Without either, the document is drawn at the scale
    // the target already has.
    if (rec->set_scale == nullptr || rec->get_client_size == nullptr) return;
    // The width must be measured in unscaled units. The printer canvas is used again and again,
    // and a factor left from the last document would distort the result.
    rec->set_scale(instanceOf(target), 1.0, 1.0);
    long width = 0;
    rec->get_client_size(instanceOf(target), &width, nullptr);
    if (width <= 0) return;
    // A target 1600 units wide gives 2.0, one of 600 gives 0.75. The same factor serves both
    // directions, which keeps the proportions.
    const double k = static_cast<double>(width) / contentWidth;
    rec->set_scale(instanceOf(target), k, k);
}

// Draws every page of the open target and closes it.
bool drawDocument(qvComponent target)
{
    fitWidth(target);
    // A failed start skips the end call, but the target is still closed below.
    const bool drawn = qvStartDrawing(target, "toolkitdemo canvas") && qvEndDrawing(target);
    qvDrawingPluginRec *rec = qvGetPluginCanvasRec(target);
    // A plug-in without a close function counts as closed. The result matters because success is
    // reported only when both the drawing and the closing worked.
    const bool closed = rec->close_target == nullptr || rec->close_target(instanceOf(target)) == 1;
    return drawn && closed;
}

// The index of the plug-in's file filter "*<suffix>", or -1.
long filterIndex(const qvDrawingPluginRec *rec, const char *suffix)
{
    if (rec->file_filter_list == nullptr) return -1;
    for (long i = 0; rec->file_filter_list[i] != nullptr; i++) {
        const char *filter = rec->file_filter_list[i];
        // Compares what follows the star, ignoring case, so \".PS\" finds \"*.ps\". The whole rest
        // must match, so a filter that joins several patterns is not found.
        if (filter[0] == '*' && strcasecmp(filter + 1, suffix) == 0) return i;
    }
    return -1;
}

bool exportTo(DemoCanvasPage *page, const char *path)
{
    const char *suffix = strrchr(path, '.');
    // The last dot may belong to a folder: \"/a.b/out\" yields \".b/out\", and the slash in it
    // shows that the file itself has no suffix.
    if (suffix == nullptr || strchr(suffix, '/') != nullptr) return false;
    for (const char *plugin : {"Postscript", "EMF"}) {
        qvComponent target =
            qvCreatePluginCanvas(page->frame, "export", "SPluginName", plugin, "FDrawFunc", drawPaper, nullptr);
        qvDrawingPluginRec *rec = qvGetPluginCanvasRec(target);
        // A plug-in that gave no record counts as not knowing the suffix, so the loop goes on to
        // the next one.
        const long type = rec != nullptr ? filterIndex(rec, suffix) : -1;
        bool written = false;
        if (type >= 0) {
            // With one page, drawPaper puts shapes and strings together. It has to be set before
            // drawDocument runs.
            qvPluginCanvasOf(target).num_page = 1;
            const bool typed = rec->select_file_type == nullptr || rec->select_file_type(instanceOf(target), type) == 1;
            // The order matters: file type first, then the file, then the drawing. The first step
            // that fails stops the rest.
            written = typed && rec->open_target_file(instanceOf(target), path) == 1 && drawDocument(target);
        }
        if (target != nullptr) qvDestroyComponent(target, 0);
        // The first plug-in that lists the suffix decides the result; when it fails, the other one
        // is not tried.
        if (type >= 0) return written;
    }
    return false;
}

void printPressed(qvComponent, void *data)
{
    demoPrintCanvas(pageOf(data));
}

void pageSetupPressed(qvComponent, void *data)
{
    demoPageSetupCanvas(pageOf(data));
}

void exportPressed(qvComponent c, void *data)
{
    static const char *filters[] = {"*.ps", "*.eps", "*.emf", nullptr};
    static const char *types[] = {"PostScript", "EPS", "EMF", nullptr};
    char *path = xqvGetSaveFileName(c, "Export", "LFileFilters", filters, "LFileTypes", types, "bOverwritePrompt", 1,
                                    nullptr);
    if (path != nullptr) demoExportCanvas(pageOf(data), path);
    else say(pageOf(data), "Cancelled");
    // The handler owns the chooser's string, so it is freed only after demoExportCanvas has used
    // it for the file and the message.
    xqvFree(path);
}

} // namespace

void demoBuildCanvasOutput(qvComponent column, DemoCanvasPage *page)
{
    // Kept as the parent for the canvases that exportTo creates later.
    page->frame = column;
    qvComponent row = qvCreateBox(column, "canvasOutput", 33, "eOrientation", 0, nullptr);
    page->print = qvCreatePushButton(row, "Print...", "FCallbackFunc", printPressed, "PCallbackData", page, nullptr);
    page->page_setup =
        qvCreatePushButton(row, "Page Setup...", "FCallbackFunc", pageSetupPressed, "PCallbackData", page, nullptr);
    page->export_file = qvCreatePushButton(row, "Export...", "FCallbackFunc", exportPressed, "PCallbackData", page, nullptr);
    page->status = qvCreateLabel(column, "canvasStatus", "STitle", "Canvas: nothing printed", nullptr);
    // One canvas serves both Print and Page Setup, so both dialogs work on the same plug-in
    // instance.
    page->printer = qvCreatePluginCanvas(column, "printer", "SPluginName", "Printer", "FDrawFunc", drawPaper, nullptr);
}

qvBool demoPrintCanvas(DemoCanvasPage *page)
{
    qvDrawingPluginRec *rec = qvGetPluginCanvasRec(page->printer);
    if (rec == nullptr) {
        say(page, "No printer plug-in");
        return 0;
    }
    // Two pages make drawPaper put the shapes on page 1 and the strings on page 2.
    qvPluginCanvasOf(page->printer).num_page = 2;
    rec->set_page_range(instanceOf(page->printer), 1, 2, 2);
    // Any answer but 1 ends here with nothing drawn, and the status line calls it cancelled.
    if (rec->open_target_dialog(instanceOf(page->printer), nullptr, 0) != 1) {
        say(page, "Cancelled");
        return 0;
    }
    const bool printed = drawDocument(page->printer);
    say(page, printed ? "Printed" : "Cannot print");
    return printed ? 1 : 0;
}

qvBool demoPageSetupCanvas(DemoCanvasPage *page)
{
    qvDrawingPluginRec *rec = qvGetPluginCanvasRec(page->printer);
    if (rec == nullptr) {
        say(page, "No printer plug-in");
        return 0;
    }
    if (rec->open_setup_dialog(instanceOf(page->printer)) != 1) {
        say(page, "Cancelled");
        return 0;
    }
    double width = 0, height = 0;
    rec->get_paper_area(instanceOf(page->printer), &width, &height);
    // Adding 0.5 before the cast rounds to the nearest millimetre: 189.6 becomes 190.1 and is
    // shown as 190.
    say(page, "Paper inside the margins: " + std::to_string(static_cast<long>(width + 0.5)) + " x " +
                  std::to_string(static_cast<long>(height + 0.5)) + " mm");
    return 1;
}

qvBool demoExportCanvas(DemoCanvasPage *page, const char *path)
{
    const bool written = exportTo(page, path);
    say(page, std::string(written ? "Exported: " : "Cannot export: ") + path);
    return written ? 1 : 0;
}
