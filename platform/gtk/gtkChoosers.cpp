/*
 * Runs one chooser for each request and returns the answer as a new string, or null when there is
 * none. runDialog builds the dialog for the request's type, hands it to runModalDialog, which
 * blocks until there is a response, then reads the choice and destroys the dialog. A font choice
 * and the chosen filter's index are also written back through the request. Actions queued with
 * simulateDialog beforehand are used up one per dialog, from a timer that fires inside the nested
 * loop.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gtk/gtkBackend.h"

// The common dialogs on GTK: file, folder, colour and font choosers, modal
// in GTK's nested loop, with the active toolkit window as their parent.
// Chosen paths are file-system bytes; the overwrite question is the
// toolkit's, so GTK's own is off.
namespace qv::gtk {

namespace {

// The copy comes from malloc, so whoever receives it releases it with free. It is null if memory
// runs out.
char *copyOut(const std::string &text)
{
    char *out = static_cast<char *>(malloc(text.size() + 1));
    if (out != nullptr) memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// "description|pattern;pattern|..." as GTK filters, in order.
std::vector<GtkFileFilter *> addFilters(GtkFileChooser *chooser, const char *filters)
{
    // "Text|*.txt;*.md|All|*.*" is split into four items and makes two filters, the first with two
    // patterns. The chooser owns the filters; the returned pointers stay valid as long as it does,
    // and their order gives the index used in requests.
    std::vector<GtkFileFilter *> made;
    if (filters == nullptr) return made;
    std::vector<std::string> items;
    std::string item;
    // The loop has no end test because the terminator must also pass through the body, to store
    // the last item.
    for (const char *p = filters;; p++) {
        if (*p == '|' || *p == '\0') {
            items.push_back(item);
            item.clear();
            if (*p == '\0') break;
        } else {
            item += *p;
        }
    }
    // Items are taken in pairs. A last one without a partner, such as the empty item after a
    // closing bar, is dropped.
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        GtkFileFilter *filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, toUtf8(items[i].c_str()).c_str());
        size_t start = 0;
        const std::string &patterns = items[i + 1];
        while (start <= patterns.size()) {
            // Without a further semicolon, find returns npos, the largest value, and min turns it
            // into the length. The start then moves past the end and the loop stops.
            const size_t end = std::min(patterns.find(';', start), patterns.size());
            const std::string pattern = patterns.substr(start, end - start);
            // As a GTK pattern, "*.*" would hide names without a dot, so it becomes "*".
            gtk_file_filter_add_pattern(filter, pattern == "*.*" ? "*" : pattern.c_str());
            start = end + 1;
        }
        gtk_file_chooser_add_filter(chooser, filter);
        made.push_back(filter);
    }
    return made;
}

// Red is in the lowest byte, so 0x0000FF is pure red. Alpha is set to opaque.
GdkRGBA rgbaOf(unsigned color)
{
    return {(color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0, 1.0};
}

// Carries a dialog and its action through the timer's single pointer. runModalDialog allocates it
// and runAction deletes it.
struct Pending {
    GtkDialog *dialog;
    std::function<void(GtkDialog *)> action;
};

gboolean runAction(gpointer data)
{
    auto *pending = static_cast<Pending *>(data);
    pending->action(pending->dialog);
    delete pending;
    // The timer must not fire again, since its data has just been deleted.
    return G_SOURCE_REMOVE;
}

} // namespace

void GtkBackend::simulateDialog(std::function<void(GtkDialog *)> action)
{
    dialogActions_.push_back(std::move(action));
}

int GtkBackend::runModalDialog(GtkDialog *dialog)
{
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (!dialogActions_.empty()) {
        auto *pending = new Pending{dialog, std::move(dialogActions_.front())};
        dialogActions_.pop_front();
        // The timer has to be set before gtk_dialog_run, which does not return until the dialog is
        // answered.
        g_timeout_add(50, runAction, pending);
    }
    return gtk_dialog_run(dialog);
}

char *GtkBackend::runDialog(const qvWinDialogRequest &request)
{
    if (!started_) return nullptr;
    // Without an owner in the request the active window is used. If the record found is not a
    // toplevel, the dialog gets no parent.
    Window *ownerRecord = record(request.owner != 0 ? request.owner : activeWindow());
    GtkWindow *parent = ownerRecord != nullptr && ownerRecord->kind == QV_WIN_TOPLEVEL ? GTK_WINDOW(ownerRecord->widget) : nullptr;
    const std::string title = request.title != nullptr ? toUtf8(request.title) : std::string();
    GtkWidget *dialog = nullptr;
    std::vector<GtkFileFilter *> filters;
    int dpi = 96;
    this->dpi(nullptr, &dpi);
    switch (request.type) {
    case QV_DIALOG_OPEN_FILE:
    case QV_DIALOG_SAVE_FILE:
    case QV_DIALOG_FOLDER: {
        const bool save = request.type == QV_DIALOG_SAVE_FILE;
        const GtkFileChooserAction action = request.type == QV_DIALOG_FOLDER ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : save                           ? GTK_FILE_CHOOSER_ACTION_SAVE
                                                                             : GTK_FILE_CHOOSER_ACTION_OPEN;
        const char *fallback = request.type == QV_DIALOG_FOLDER ? "Select Folder" : save ? "Save File" : "Open File";
        dialog = gtk_file_chooser_dialog_new(title.empty() ? fallback : title.c_str(), parent, action, "_Cancel",
                                             GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
        // The answer is a path, so places that have none, such as remote ones, are not offered.
        gtk_file_chooser_set_local_only(chooser, TRUE);
        filters = addFilters(chooser, request.filters);
        // The index counts filters from 0; one out of range leaves the chooser's own selection.
        if (request.filterIndex >= 0 && request.filterIndex < static_cast<int>(filters.size()))
            gtk_file_chooser_set_filter(chooser, filters[static_cast<size_t>(request.filterIndex)]);
        if (request.initial != nullptr && request.initial[0] != '\0') gtk_file_chooser_set_current_folder(chooser, request.initial);
        if (save && request.initialName != nullptr && request.initialName[0] != '\0') {
            // The name is in file-system bytes but the entry takes UTF-8, hence the conversion.
            // The result is a new string to be freed.
            gchar *shown = g_filename_display_name(request.initialName);
            gtk_file_chooser_set_current_name(chooser, shown);
            g_free(shown);
        }
        break;
    }
    case QV_DIALOG_COLOR: {
        dialog = gtk_color_chooser_dialog_new(title.empty() ? nullptr : title.c_str(), parent);
        if (request.customColors != nullptr) {
            // The request must supply 16 colours, shown in two rows of 8.
            GdkRGBA palette[16];
            for (int i = 0; i < 16; i++) palette[i] = rgbaOf(request.customColors[i]);
            gtk_color_chooser_add_palette(GTK_COLOR_CHOOSER(dialog), GTK_ORIENTATION_HORIZONTAL, 8, 16, palette);
        }
        const GdkRGBA start = rgbaOf(request.color);
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &start);
        break;
    }
    case QV_DIALOG_FONT: {
        // This leaves before a dialog is created, so there is nothing to destroy.
        if (request.font == nullptr) return nullptr;
        dialog = gtk_font_chooser_dialog_new(title.empty() ? nullptr : title.c_str(), parent);
        PangoFontDescription *description = pango_font_description_new();
        pango_font_description_set_family(description, request.font->face[0] != '\0' ? request.font->face : "Sans");
        // Pixels become points in Pango units: a height of 16 at 96 dpi is 12 points, or 12288
        // units. A height of 0 or less leaves the size unset.
        if (request.font->height > 0)
            pango_font_description_set_size(description, request.font->height * 72 * PANGO_SCALE / dpi);
        if (request.font->weight > 0) pango_font_description_set_weight(description, static_cast<PangoWeight>(request.font->weight));
        pango_font_description_set_style(description, request.font->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        gtk_font_chooser_set_font_desc(GTK_FONT_CHOOSER(dialog), description);
        pango_font_description_free(description);
        break;
    }
    default:
        return nullptr;
    }
    const int response = runModalDialog(GTK_DIALOG(dialog));
    char *answer = nullptr;
    // File choosers answer with ACCEPT, colour and font choosers with OK. Other responses, closing
    // the window among them, leave the answer null.
    if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_OK || response == QV_GTK_DIALOG_ACCEPT) {
        switch (request.type) {
        case QV_DIALOG_COLOR: {
            GdkRGBA rgba;
            gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
            // Room for "#", six hex digits and the terminator. Components 1.0, 0.5 and 0.0 give
            // "#ff8000".
            char text[8];
            snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(std::lround(rgba.red * 255)) & 0xFFu,
                     static_cast<unsigned>(std::lround(rgba.green * 255)) & 0xFFu,
                     static_cast<unsigned>(std::lround(rgba.blue * 255)) & 0xFFu);
            answer = copyOut(text);
            break;
        }
        case QV_DIALOG_FONT: {
            PangoFontDescription *chosen = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(dialog));
            if (chosen == nullptr) break;
            // The family name belongs to the description, so it is copied before that is freed. A
            // name longer than the face field is cut.
            const char *family = pango_font_description_get_family(chosen);
            snprintf(request.font->face, sizeof request.font->face, "%s", family != nullptr ? family : "");
            const int size = pango_font_description_get_size(chosen);
            const double points = static_cast<double>(size) / PANGO_SCALE;
            // An absolute size is already in pixels. Otherwise points are converted back: 12 at 96
            // dpi gives 16.
            request.font->height = pango_font_description_get_size_is_absolute(chosen)
                                       ? static_cast<int>(std::lround(points))
                                       : static_cast<int>(std::lround(points * dpi / 72.0));
            request.font->weight = static_cast<int>(pango_font_description_get_weight(chosen));
            request.font->italic = pango_font_description_get_style(chosen) != PANGO_STYLE_NORMAL;
            pango_font_description_free(chosen);
            answer = copyOut(fromUtf8(request.font->face));
            break;
        }
        default: {
            GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
            // GLib allocated this string, so it is copied into malloc memory for the caller and
            // released with g_free, which accepts null.
            gchar *path = gtk_file_chooser_get_filename(chooser);
            if (path != nullptr) answer = copyOut(path);
            g_free(path);
            if (request.chosenFilter != nullptr) {
                GtkFileFilter *chosen = gtk_file_chooser_get_filter(chooser);
                // The filter is recognised by its pointer. If none matches, the caller's value
                // stays unchanged.
                for (size_t i = 0; i < filters.size(); i++) {
                    if (filters[i] == chosen) *request.chosenFilter = static_cast<int>(i);
                }
            }
            break;
        }
        }
    }
    // Destroyed last, because the choice and the filter pointers are read from the living dialog.
    gtk_widget_destroy(dialog);
    return answer;
}

} // namespace qv::gtk
