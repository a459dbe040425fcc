/*
 * Answers print dialogs from a queue of scripted answers and writes print jobs as PDF files
 * through cairo. A confirmed print dialog stores the output path that startPrintJob needs, and
 * setPrinter must have supplied the device by then, since its size and resolution set the page.
 * endPrintJob finishes and frees the surface.
 */
#include <cairo-pdf.h>

#include "platform/window/headless.h"

// The headless printer: the print and page setup dialogs are recorded and
// answered by the next scripted dialog answer; a job writes a PDF file (the
// path the print dialog's answer gives) whose pages are the printer's paper.
namespace qv::window {

void HeadlessBackend::setPrinter(const qvWinPrinterDevice &device)
{
    printer_ = device;
}

bool HeadlessBackend::runPrintDialog(qvWinPrintRequest &request)
{
    // Recorded before the answer is applied, so the copy shows what the caller asked for.
    printRequests_.push_back(request);
    dialogs_.push_back(HeadlessDialog{QV_DIALOG_PRINT, "", "", "", "", 0, 0, {}, {}});
    if (dialogAnswers_.empty()) {
        fail("a print dialog waits for an answer, and none is scripted");
        return false;
    }
    // Copied because pop_front destroys the element. A cancelling answer is used up as well, but
    // leaves the request, device and path unchanged.
    const HeadlessDialogAnswer answer = dialogAnswers_.front();
    dialogAnswers_.pop_front();
    if (answer.cancel) return false;
    // Only the two range bits are replaced: flags 0x101 with an answer of 0x2 become 0x102.
    request.flags &= ~static_cast<unsigned long>(QV_PRINT_SELECTION | QV_PRINT_PAGENUMS);
    request.flags |= answer.printRange & (QV_PRINT_SELECTION | QV_PRINT_PAGENUMS);
    if ((answer.printRange & QV_PRINT_PAGENUMS) != 0) {
        request.from_page = answer.fromPage;
        request.to_page = answer.toPage;
    }
    request.device = printer_;
    printPath_ = answer.text;
    return true;
}

bool HeadlessBackend::runPageSetupDialog(qvWinPageSetupRequest &request)
{
    pageSetupRequests_.push_back(request);
    dialogs_.push_back(HeadlessDialog{QV_DIALOG_PAGE_SETUP, "", "", "", "", 0, 0, {}, {}});
    if (dialogAnswers_.empty()) {
        fail("a page setup dialog waits for an answer, and none is scripted");
        return false;
    }
    const HeadlessDialogAnswer answer = dialogAnswers_.front();
    dialogAnswers_.pop_front();
    if (answer.cancel) return false;
    // Paper changes only when both sides are given; the margins below are always overwritten.
    if (answer.paperWidth > 0 && answer.paperHeight > 0) {
        request.paper_width = answer.paperWidth;
        request.paper_height = answer.paperHeight;
    }
    request.left = answer.margins[0];
    request.top = answer.margins[1];
    request.right = answer.margins[2];
    request.bottom = answer.margins[3];
    return true;
}

void *HeadlessBackend::startPrintJob(const char *)
{
    if (printPath_.empty()) return nullptr;
    // Cairo measures PDF pages in points, 72 to the inch: 4960 dots at 600 dpi make 595.2 points.
    cairo_surface_t *surface = cairo_pdf_surface_create(printPath_.c_str(), printer_.paper_width * 72.0 / printer_.dpi_x,
                                                        printer_.paper_height * 72.0 / printer_.dpi_y);
    // Cairo reports failure through the status of a non-null surface, which must still be
    // destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

bool HeadlessBackend::endPrintJob(void *job)
{
    if (job == nullptr) return false;
    auto *surface = static_cast<cairo_surface_t *>(job);
    cairo_surface_finish(surface);
    // Finishing writes the remaining output, so write errors show only after it, and the status
    // must be read before the surface is destroyed.
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace qv::window
