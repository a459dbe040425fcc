/*
 * Shows the two printing dialogs and runs one print job at a time. A dialog is filled from the
 * caller's request and the kept choices; confirming it updates both, cancelling it leaves both as
 * they were. A job needs the printer that a confirmed print dialog stores, so runPrintDialog comes
 * first. startPrintJob then hands out a surface to draw on, and the same surface goes back to
 * endPrintJob, which sends the job and releases it.
 */
#include <cmath>

#include "platform/gtk/gtkBackend.h"

// Printing on GTK: the print and page setup dialogs (their settings, page
// setup and printer kept for the process, so each dialog starts from the
// last choices), and print jobs drawn on the job's cairo surface and sent at
// the end, awaited in a nested loop.
namespace qv::gtk {

namespace {

// The owner's frame, else the active one.
GtkWindow *dialogParent(GtkBackend &b, qvWinHandle owner)
{
    Window *w = b.record(owner != 0 ? owner : b.activeWindow());
    // Only a top-level window can be the parent. For a control, or with no window at all, the
    // result is null and the dialog opens without a parent.
    return w != nullptr && w->kind == QV_WIN_TOPLEVEL ? GTK_WINDOW(w->widget) : nullptr;
}

// Converts millimetres to the unit of the page setup request, rounding to the nearest: 215.9 mm
// gives 21590 even if the product falls just short of it.
int hundredths(double mm)
{
    return static_cast<int>(std::lround(mm * 100.0));
}

// A standard paper of this size (within half a millimetre), else a custom
// one.
GtkPaperSize *paperOfSize(double width_mm, double height_mm)
{
    GList *sizes = gtk_paper_size_get_paper_sizes(FALSE);
    GtkPaperSize *found = nullptr;
    for (GList *l = sizes; l != nullptr; l = l->next) {
        auto *size = static_cast<GtkPaperSize *>(l->data);
        // The first match wins, and it is copied because the whole list is freed below. The sides
        // are compared in order: 210 by 297 finds A4, while 297 by 210 is not taken for it. Either
        // way the caller frees the result.
        if (found == nullptr && std::fabs(gtk_paper_size_get_width(size, GTK_UNIT_MM) - width_mm) < 0.5 &&
            std::fabs(gtk_paper_size_get_height(size, GTK_UNIT_MM) - height_mm) < 0.5)
            found = gtk_paper_size_copy(size);
    }
    g_list_free_full(sizes, reinterpret_cast<GDestroyNotify>(gtk_paper_size_free));
    if (found == nullptr) found = gtk_paper_size_new_custom("custom", "Custom", width_mm, height_mm, GTK_UNIT_MM);
    return found;
}

// Replaces the kept setup by a copy, or by null. The old one is released before the copy is made,
// so if both are the same object something else must still hold it; the dialog does, as it is
// destroyed only afterwards.
void keep(GtkPageSetup **kept, GtkPageSetup *setup)
{
    if (*kept != nullptr) g_object_unref(*kept);
    *kept = setup != nullptr ? gtk_page_setup_copy(setup) : nullptr;
}

// Lives on the stack of endPrintJob, which stays in its loop until sent has filled in the result.
struct Sending {
    GMainLoop *loop;
    bool ok;
};

void sent(GtkPrintJob *, gpointer data, const GError *error)
{
    auto *sending = static_cast<Sending *>(data);
    sending->ok = error == nullptr;
    g_main_loop_quit(sending->loop);
}

} // namespace

// Stores a copy, so the caller keeps its own reference; null drops the kept settings.
void GtkBackend::setPrintSettings(GtkPrintSettings *settings)
{
    if (printSettings_ != nullptr) g_object_unref(printSettings_);
    printSettings_ = settings != nullptr ? gtk_print_settings_copy(settings) : nullptr;
}

// Pages in the request count from 1, those of GTK from 0. The request is written only when the
// dialog is confirmed; on false it is unchanged.
bool GtkBackend::runPrintDialog(qvWinPrintRequest &request)
{
    if (!started_) return false;
    GtkWidget *widget = gtk_print_unix_dialog_new(nullptr, dialogParent(*this, request.owner));
    auto *dialog = GTK_PRINT_UNIX_DIALOG(widget);
    // Works on a copy, so that the pages and copies of this request do not reach the kept settings
    // if the user cancels.
    GtkPrintSettings *settings = printSettings_ != nullptr ? gtk_print_settings_copy(printSettings_) : gtk_print_settings_new();
    // The pages offered: a range when the caller gives one, else all.
    if (request.from_page >= 1 && request.to_page >= request.from_page) {
        // Pages 3 to 5 of the request become 2 to 4 here.
        GtkPageRange range = {request.from_page - 1, request.to_page - 1};
        gtk_print_settings_set_page_ranges(settings, &range, 1);
        gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_RANGES);
    } else {
        gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_ALL);
    }
    gtk_print_settings_set_n_copies(settings, request.copies >= 1 ? request.copies : 1);
    gtk_print_unix_dialog_set_settings(dialog, settings);
    g_object_unref(settings);
    if (pageSetup_ != nullptr) gtk_print_unix_dialog_set_page_setup(dialog, pageSetup_);
    const bool selection = (request.flags & QV_PRINT_NOSELECTION) == 0;
    gtk_print_unix_dialog_set_support_selection(dialog, selection);
    gtk_print_unix_dialog_set_has_selection(dialog, selection);
    gtk_print_unix_dialog_set_manual_capabilities(
        dialog, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE));
    const int response = runModalDialog(GTK_DIALOG(widget));
    GtkPrinter *printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    // Confirming without a selected printer counts as cancelling, since there would be nothing to
    // print to.
    const bool confirmed = (response == GTK_RESPONSE_OK || response == QV_GTK_DIALOG_ACCEPT) && printer != nullptr;
    if (confirmed) {
        GtkPrintSettings *chosen = gtk_print_unix_dialog_get_settings(dialog);
        if (printSettings_ != nullptr) g_object_unref(printSettings_);
        // The dialog returns a new settings object that is owned here, so it is stored without a
        // copy. The page setup still belongs to the dialog and is copied.
        printSettings_ = chosen;
        keep(&pageSetup_, gtk_print_unix_dialog_get_page_setup(dialog));
        if (printer_ != nullptr) g_object_unref(printer_);
        // The dialog only lends its printer; the reference keeps it for startPrintJob after the
        // dialog is gone.
        printer_ = GTK_PRINTER(g_object_ref(printer));
        // Both flags are cleared first, so that neither survives from the caller when the user
        // chose all pages.
        request.flags &= ~static_cast<unsigned long>(QV_PRINT_SELECTION | QV_PRINT_PAGENUMS);
        const GtkPrintPages pages = gtk_print_settings_get_print_pages(chosen);
        int count = 0;
        GtkPageRange *ranges = pages == GTK_PRINT_PAGES_RANGES ? gtk_print_settings_get_page_ranges(chosen, &count) : nullptr;
        if (pages == GTK_PRINT_PAGES_SELECTION) {
            request.flags |= QV_PRINT_SELECTION;
        } else if (count > 0 && (request.flags & QV_PRINT_NOPAGENUMS) == 0) {
            // One range goes through: the first, to the last page asked for.
            request.flags |= QV_PRINT_PAGENUMS;
            // Ranges 2–3 and 7–9 arrive as {1, 2} and {6, 8} and give pages 2 to 9, with those
            // between them included.
            request.from_page = ranges[0].start + 1;
            request.to_page = ranges[count - 1].end + 1;
        }
        g_free(ranges);
        request.copies = gtk_print_settings_get_n_copies(chosen);
        GtkPageSetup *setup = pageSetup_ != nullptr ? pageSetup_ : gtk_page_setup_new();
        const int dpi_x = gtk_print_settings_get_resolution_x(chosen) > 0 ? gtk_print_settings_get_resolution_x(chosen) : 300;
        const int dpi_y = gtk_print_settings_get_resolution_y(chosen) > 0 ? gtk_print_settings_get_resolution_y(chosen) : 300;
        double top = 0, bottom = 0, left = 0, right = 0;
        // A printer that cannot tell its margins gets zero offsets.
        if (!gtk_printer_get_hard_margins(printer, &top, &bottom, &left, &right)) top = bottom = left = right = 0;
        // Hard margins and paper come in points.
        request.device.dpi_x = dpi_x;
        request.device.dpi_y = dpi_y;
        // There are 72 points to an inch: a margin of 18 points at 300 dpi is 18 × 300 / 72 = 75
        // dots.
        request.device.offset_x = static_cast<int>(std::lround(left * dpi_x / 72.0));
        request.device.offset_y = static_cast<int>(std::lround(top * dpi_y / 72.0));
        // GTK takes the orientation into account, so for landscape the longer side comes out as
        // the width.
        request.device.paper_width = static_cast<int>(std::lround(gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS) * dpi_x / 72.0));
        request.device.paper_height =
            static_cast<int>(std::lround(gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS) * dpi_y / 72.0));
        request.device.monochrome = !gtk_print_settings_get_use_color(chosen);
        if (setup != pageSetup_) g_object_unref(setup);
    }
    // Destroyed last, because the printer used above is borrowed from it.
    gtk_widget_destroy(widget);
    return confirmed;
}

bool GtkBackend::runPageSetupDialog(qvWinPageSetupRequest &request)
{
    if (!started_) return false;
    GtkWidget *widget = gtk_page_setup_unix_dialog_new(nullptr, dialogParent(*this, request.owner));
    auto *dialog = GTK_PAGE_SETUP_UNIX_DIALOG(widget);
    // Edits a copy, so cancelling keeps the earlier setup.
    GtkPageSetup *shown = pageSetup_ != nullptr ? gtk_page_setup_copy(pageSetup_) : gtk_page_setup_new();
    if (request.paper_width > 0 && request.paper_height > 0) {
        GtkPaperSize *paper = paperOfSize(request.paper_width / 100.0, request.paper_height / 100.0);
        // The request gives the sides as they are to lie; a landscape orientation left from an
        // earlier dialog would swap them.
        gtk_page_setup_set_orientation(shown, GTK_PAGE_ORIENTATION_PORTRAIT);
        gtk_page_setup_set_paper_size(shown, paper);
        gtk_paper_size_free(paper);
    }
    gtk_page_setup_set_left_margin(shown, request.left / 100.0, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(shown, request.right / 100.0, GTK_UNIT_MM);
    gtk_page_setup_set_top_margin(shown, request.top / 100.0, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(shown, request.bottom / 100.0, GTK_UNIT_MM);
    gtk_page_setup_unix_dialog_set_page_setup(dialog, shown);
    g_object_unref(shown);
    if (printSettings_ != nullptr) gtk_page_setup_unix_dialog_set_print_settings(dialog, printSettings_);
    const int response = runModalDialog(GTK_DIALOG(widget));
    const bool confirmed = response == GTK_RESPONSE_OK || response == QV_GTK_DIALOG_ACCEPT;
    if (confirmed) {
        GtkPageSetup *chosen = gtk_page_setup_unix_dialog_get_page_setup(dialog);
        keep(&pageSetup_, chosen);
        GtkPrintSettings *settings = gtk_page_setup_unix_dialog_get_print_settings(dialog);
        if (settings != nullptr) setPrintSettings(settings);
        // Width and height are those of the turned page: A4 in landscape gives 29700 by 21000.
        request.paper_width = hundredths(gtk_page_setup_get_paper_width(chosen, GTK_UNIT_MM));
        request.paper_height = hundredths(gtk_page_setup_get_paper_height(chosen, GTK_UNIT_MM));
        // Only a custom paper has margins the user set in the dialog; a
        // standard one brings its printer's defaults, and the caller's stay.
        if (gtk_paper_size_is_custom(gtk_page_setup_get_paper_size(chosen))) {
            request.left = hundredths(gtk_page_setup_get_left_margin(chosen, GTK_UNIT_MM));
            request.right = hundredths(gtk_page_setup_get_right_margin(chosen, GTK_UNIT_MM));
            request.top = hundredths(gtk_page_setup_get_top_margin(chosen, GTK_UNIT_MM));
            request.bottom = hundredths(gtk_page_setup_get_bottom_margin(chosen, GTK_UNIT_MM));
        }
    }
    gtk_widget_destroy(widget);
    return confirmed;
}

// Returns null without a printer, while another job is open, or when no usable surface can be
// made. The surface belongs to the job, so the caller must not destroy it.
void *GtkBackend::startPrintJob(const char *title)
{
    if (printer_ == nullptr || printJob_ != nullptr) return nullptr;
    GtkPageSetup *setup = pageSetup_ != nullptr ? pageSetup_ : gtk_page_setup_new();
    GtkPrintSettings *settings = printSettings_ != nullptr ? printSettings_ : gtk_print_settings_new();
    GtkPrintJob *job = gtk_print_job_new(toUtf8(title != nullptr ? title : "").c_str(), printer_, settings, setup);
    // The job holds its own references, so objects made just for this call can go; the kept ones
    // stay.
    if (setup != pageSetup_) g_object_unref(setup);
    if (settings != printSettings_) g_object_unref(settings);
    // The caller draws only the pages chosen.
    gtk_print_job_set_pages(job, GTK_PRINT_PAGES_ALL);
    GError *error = nullptr;
    cairo_surface_t *surface = gtk_print_job_get_surface(job, &error);
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (error != nullptr) g_error_free(error);
        g_object_unref(job);
        return nullptr;
    }
    printJob_ = job;
    return surface;
}

bool GtkBackend::endPrintJob(void *surface)
{
    if (printJob_ == nullptr || surface == nullptr) return false;
    GtkPrintJob *job = printJob_;
    // Cleared before the loop below, which handles other events: one of them may start a new job.
    printJob_ = nullptr;
    // The job's own surface: its pages are complete once it is finished.
    cairo_surface_finish(static_cast<cairo_surface_t *>(surface));
    // Checked after finishing, since the last output is written then and may fail. A failed
    // surface is not sent.
    bool ok = cairo_surface_status(static_cast<cairo_surface_t *>(surface)) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        Sending sending = {g_main_loop_new(nullptr, FALSE), false};
        gtk_print_job_send(job, sent, &sending, nullptr);
        // Runs until sent quits the loop, so the result is known on return. The job must stay
        // referenced until then.
        g_main_loop_run(sending.loop);
        g_main_loop_unref(sending.loop);
        ok = sending.ok;
    }
    g_object_unref(job);
    return ok;
}

} // namespace qv::gtk
