/*
 * Builds the edit, list and combo controls, turns their GTK signals into parent notifications and
 * carries out the program's requests on them. A control has an outer widget and a field, the
 * widget that takes the input; makeField creates both and connectField attaches the handlers. Rows
 * live twice, as shown text in a GtkListStore and as original bytes in the record's rows, and both
 * must change together at the same index. The record's quiet counter mutes the handlers while the
 * program itself makes a change. Keys for text controls are held by holdKey and given back to GTK
 * by replayKey.
 */
#include <algorithm>
#include <string>

#include "platform/gtk/gtkBackend.h"
#include "platform/gtk/gtkKeys.h"

// Edits, lists and combos: GtkEntry, GtkTextView, a GtkTreeView over a
// GtkListStore and GtkComboBoxText. Each row keeps its exact bytes beside
// the text shown. Changes made by the program report as the native
// controls of the toolkit's model do: a new text of an edit is a change, a
// selection or a combo's text set by the program is not.
namespace qv::gtk {

namespace {

const char fontKey[] = "qv-control-font";

// Signals carry the window's handle rather than a pointer to its record, so each handler looks the
// record up afresh and must cope with null.
Window *recordOf(gpointer data)
{
    return backend()->record(static_cast<qvWinHandle>(reinterpret_cast<uintptr_t>(data)));
}

// A row as shown: valid UTF-8 as it is, other bytes as the desktop's file
// manager shows a file name: converted from the file-name encoding
// (G_FILENAME_ENCODING, or the locale's), a replacement mark for each byte
// no encoding decodes. A list row so marked also says so, in GLib's words;
// a combo's row stays as its entry would show it.
std::string displayText(const std::string &bytes, bool saysInvalid)
{
    if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
    gchar *shown = g_filename_display_name(bytes.c_str());
    std::string out = shown;
    g_free(shown);
    if (saysInvalid && out.find("\xEF\xBF\xBD") != std::string::npos) out += g_dgettext("glib20", " (invalid encoding)");
    return out;
}

void onEntryChanged(GtkEditable *, gpointer data)
{
    Window *w = recordOf(data);
    // A quiet count above zero means the program is making the change, so nothing is reported from
    // here.
    if (w == nullptr || w->quiet > 0) return;
    // A row picked from a combo's list fills its entry: the pick reports.
    if (w->kind == QV_WIN_COMBO_EDITABLE && gtk_combo_box_get_active(GTK_COMBO_BOX(w->widget)) >= 0) return;
    backend()->notifyParent(*w, w->kind == QV_WIN_COMBO_EDITABLE ? QV_CBN_EDITCHANGE : QV_EN_CHANGE);
}

void onBufferChanged(GtkTextBuffer *, gpointer data)
{
    Window *w = recordOf(data);
    if (w != nullptr && w->quiet == 0) backend()->notifyParent(*w, QV_EN_CHANGE);
}

void onSelectionChanged(GtkTreeSelection *, gpointer data)
{
    Window *w = recordOf(data);
    if (w != nullptr && w->quiet == 0) backend()->notifyParent(*w, QV_LBN_SELCHANGE);
}

void onRowActivated(GtkTreeView *, GtkTreePath *, GtkTreeViewColumn *, gpointer data)
{
    if (Window *w = recordOf(data)) backend()->notifyParent(*w, QV_LBN_DBLCLK);
}

void onComboChanged(GtkComboBox *combo, gpointer data)
{
    Window *w = recordOf(data);
    // Typing in the entry changes the combo too, without a row: the entry
    // reports that.
    if (w == nullptr || w->quiet > 0 || gtk_combo_box_get_active(combo) < 0) return;
    backend()->notifyParent(*w, QV_CBN_SELCHANGE);
}

gboolean onEditFocus(GtkWidget *, GdkEventFocus *event, gpointer data)
{
    // Returning FALSE afterwards lets GTK's own focus handling of the field go on.
    if (Window *w = recordOf(data)) backend()->notifyParent(*w, event->in ? QV_EN_SETFOCUS : QV_EN_KILLFOCUS);
    return FALSE;
}

GtkWidget *scrolled(GtkWidget *inside)
{
    GtkWidget *window = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(window), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(window), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(window), inside);
    return window;
}

// The field's widget type decides, not the kind: single-line edits and editable combos give an
// entry, multi-line edits a buffer through bufferOf. A plain combo or a list gives null from both,
// which callers use to tell the cases apart.
GtkEntry *entryOf(const Window &w)
{
    return w.field != nullptr && GTK_IS_ENTRY(w.field) ? GTK_ENTRY(w.field) : nullptr;
}

GtkTextBuffer *bufferOf(const Window &w)
{
    return w.field != nullptr && GTK_IS_TEXT_VIEW(w.field) ? gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.field)) : nullptr;
}

// Only for controls with rows; the callers check hasRows first. A GtkComboBoxText keeps its rows
// in a GtkListStore as well, so removing and clearing work alike for lists and combos.
GtkListStore *storeOf(const Window &w)
{
    if (w.kind == QV_WIN_LIST) return GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(w.field)));
    return GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(w.widget)));
}

bool rowIter(const Window &w, int index, GtkTreeIter *iter)
{
    return gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(storeOf(w)), iter, nullptr, index) != FALSE;
}

// Mutes the change handlers of one window for the guard's scope, early returns included. It counts
// instead of setting a flag, so an inner guard that ends does not unmute an outer one. The record
// must outlive the guard.
struct Quiet {
    Window &w;
    explicit Quiet(Window &window) : w(window) { w.quiet++; }
    ~Quiet() { w.quiet--; }
};

} // namespace

void GtkBackend::tag(GtkWidget *widget, qvWinHandle handle)
{
    g_object_set_data(G_OBJECT(widget), "qv-window-handle", asData(handle));
}

// Returns the outer widget and stores the one that takes the input in w.field. The two are the
// same for a single-line edit and a plain combo; a multi-line edit or list sits in a scrolled
// window, and an editable combo's field is its child entry. Other kinds return null and leave
// w.field as it was.
GtkWidget *GtkBackend::makeField(Window &w, const qvWinCreate &spec)
{
    const bool readOnly = (spec.style & QV_WS_READ_ONLY) != 0;
    switch (spec.kind) {
    case QV_WIN_EDIT: {
        w.field = gtk_entry_new();
        gtk_entry_set_visibility(GTK_ENTRY(w.field), (spec.style & QV_WS_PASSWORD) == 0);
        gtk_editable_set_editable(GTK_EDITABLE(w.field), !readOnly);
        // An entry asks for a much wider default size; one character lets it shrink to a narrow
        // rectangle.
        gtk_entry_set_width_chars(GTK_ENTRY(w.field), 1);
        return w.field;
    }
    case QV_WIN_MULTILINE_EDIT:
        w.field = gtk_text_view_new();
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(w.field), GTK_WRAP_WORD_CHAR);
        gtk_text_view_set_editable(GTK_TEXT_VIEW(w.field), !readOnly);
        return scrolled(w.field);
    case QV_WIN_LIST: {
        GtkListStore *store = gtk_list_store_new(1, G_TYPE_STRING);
        w.field = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
        // The view holds its own reference, so dropping this one leaves the view as the store's
        // owner.
        g_object_unref(store);
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(w.field), FALSE);
        gtk_tree_view_set_enable_search(GTK_TREE_VIEW(w.field), FALSE);
        gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(w.field), -1, "", gtk_cell_renderer_text_new(), "text", 0,
                                                    nullptr);
        gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(w.field)), GTK_SELECTION_SINGLE);
        return scrolled(w.field);
    }
    case QV_WIN_COMBO:
        w.field = gtk_combo_box_text_new();
        return w.field;
    case QV_WIN_COMBO_EDITABLE: {
        GtkWidget *combo = gtk_combo_box_text_new_with_entry();
        w.field = gtk_bin_get_child(GTK_BIN(combo));
        gtk_entry_set_width_chars(GTK_ENTRY(w.field), 1);
        return combo;
    }
    default:
        return nullptr;
    }
}

GdkRectangle GtkBackend::shownRect(const Window &w)
{
    int height = w.height;
    if (w.kind == QV_WIN_COMBO || w.kind == QV_WIN_COMBO_EDITABLE) {
        // The field is the toolkit's 18 pixels at the screen's resolution.
        int dpiY = 96;
        dpi(nullptr, &dpiY);
        // Scales the 18 pixels by the resolution but never exceeds the given height: at 192 dpi
        // the field is 36 high, yet a height of 30 stays 30.
        height = std::min(height, qvWinMulDiv(18, dpiY, 96));
    }
    return GdkRectangle{w.x, w.y, w.width, height};
}

void GtkBackend::connectField(Window &w)
{
    if (w.field == nullptr) return;
    const gpointer data = asData(w.handle);
    // Where the input widget is not the outer one, it needs the handle as well, since the focus
    // rests on the inner widget.
    if (w.field != w.widget) tag(w.field, w.handle);
    switch (w.kind) {
    case QV_WIN_EDIT:
    case QV_WIN_COMBO_EDITABLE:
        g_signal_connect(w.field, "changed", G_CALLBACK(onEntryChanged), data);
        break;
    case QV_WIN_MULTILINE_EDIT:
        g_signal_connect(bufferOf(w), "changed", G_CALLBACK(onBufferChanged), data);
        break;
    case QV_WIN_LIST:
        g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(w.field)), "changed", G_CALLBACK(onSelectionChanged), data);
        g_signal_connect(w.field, "row-activated", G_CALLBACK(onRowActivated), data);
        break;
    default:
        break;
    }
    // An editable combo has both this handler and the entry's. The active row decides which one
    // reports: with a row active it is the combo with QV_CBN_SELCHANGE, without one the entry with
    // QV_CBN_EDITCHANGE.
    if (GTK_IS_COMBO_BOX(w.widget)) g_signal_connect(w.widget, "changed", G_CALLBACK(onComboChanged), data);
    if (w.kind == QV_WIN_EDIT || w.kind == QV_WIN_MULTILINE_EDIT) {
        g_signal_connect(w.field, "focus-in-event", G_CALLBACK(onEditFocus), data);
        g_signal_connect(w.field, "focus-out-event", G_CALLBACK(onEditFocus), data);
    }
}

bool GtkBackend::setFieldText(Window &w, const std::string &utf8)
{
    // Replacing text can emit "changed" twice, for the deletion and for the insertion. The guard
    // swallows both and one notification follows. It is sent after the guard's scope has closed,
    // so changes made by the parent in answer are not muted.
    if (GtkTextBuffer *buffer = bufferOf(w)) {
        {
            Quiet quiet(w);
            gtk_text_buffer_set_text(buffer, utf8.data(), static_cast<gint>(utf8.size()));
        }
        backend()->notifyParent(w, QV_EN_CHANGE);
        return true;
    }
    if (GtkEntry *entry = entryOf(w)) {
        {
            Quiet quiet(w);
            gtk_entry_set_text(entry, utf8.c_str());
        }
        if (w.kind == QV_WIN_EDIT) backend()->notifyParent(w, QV_EN_CHANGE);
        return true;
    }
    // A plain combo and a list take no text of their own; the call counts as handled and changes
    // nothing.
    return w.kind == QV_WIN_COMBO || w.kind == QV_WIN_LIST;
}

bool GtkBackend::fieldText(Window &w, std::string *out)
{
    if (GtkTextBuffer *buffer = bufferOf(w)) {
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        // This is a newly allocated copy that must be freed, unlike the entry's text below, which
        // belongs to the entry.
        gchar *text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        *out = fromUtf8(text);
        g_free(text);
        return true;
    }
    if (GtkEntry *entry = entryOf(w)) {
        *out = fromUtf8(gtk_entry_get_text(entry));
        return true;
    }
    // The text comes from rows and not from the widget, so the caller gets the original bytes
    // instead of the converted display text. Without an active row it is empty.
    if (w.kind == QV_WIN_COMBO) {
        const int active = gtk_combo_box_get_active(GTK_COMBO_BOX(w.widget));
        *out = active >= 0 && active < static_cast<int>(w.rows.size()) ? w.rows[static_cast<size_t>(active)] : "";
        return true;
    }
    return false;
}

bool GtkBackend::setEditSelection(qvWinHandle edit, int start, int end)
{
    Window *w = record(edit);
    if (w == nullptr) return false;
    if (GtkTextBuffer *buffer = bufferOf(*w)) {
        // The caret goes where the toolkit puts it, scrolled into view.
        GtkTextIter from, to;
        gtk_text_buffer_get_iter_at_offset(buffer, &from, start);
        gtk_text_buffer_get_iter_at_offset(buffer, &to, end);
        // The first position is the caret, the second the anchor: a selection from 2 to 5 puts the
        // caret at 5. Offsets count characters, not bytes, and -1 as the end means the end of the
        // text, here as in the entry below.
        gtk_text_buffer_select_range(buffer, &to, &from);
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(w->field), gtk_text_buffer_get_insert(buffer));
        return true;
    }
    if (GtkEntry *entry = entryOf(*w)) {
        gtk_editable_select_region(GTK_EDITABLE(entry), start, end);
        return true;
    }
    return false;
}

bool GtkBackend::setEditReadOnly(qvWinHandle edit, bool readOnly)
{
    Window *w = record(edit);
    if (w == nullptr) return false;
    if (GtkEntry *entry = entryOf(*w)) {
        gtk_editable_set_editable(GTK_EDITABLE(entry), !readOnly);
    } else if (bufferOf(*w) != nullptr) {
        gtk_text_view_set_editable(GTK_TEXT_VIEW(w->field), !readOnly);
    } else {
        return false;
    }
    // Recorded only once the widget has been changed, so that the style bit and the widget agree.
    w->setStyleBit(QV_WS_READ_ONLY, readOnly);
    return true;
}

bool GtkBackend::setControlFont(qvWinHandle control, const char *face, int height, int weight, bool italic)
{
    Window *w = record(control);
    if (w == nullptr) return false;
    // The font goes on the input widget, not on the scrolled window around it.
    GtkWidget *target = w->field != nullptr ? w->field : w->widget;
    GtkStyleContext *context = gtk_widget_get_style_context(target);
    // At most one font provider stays attached per control. Clearing the key runs the
    // g_object_unref stored with it, so the provider is taken off the style context first, while
    // the reference held here still keeps it alive.
    if (auto *old = static_cast<GtkStyleProvider *>(g_object_get_data(G_OBJECT(target), fontKey))) {
        gtk_style_context_remove_provider(context, old);
        g_object_set_data(G_OBJECT(target), fontKey, nullptr);
    }
    if (face == nullptr) return true; // the theme's font
    std::string css = "* { font-family: \"";
    for (const char *p = face; *p != '\0'; p++) {
        // Escapes quotes and backslashes so that they stay inside the quoted CSS string: A"B
        // becomes A\"B.
        if (*p == '"' || *p == '\\') css += '\\';
        css += *p;
    }
    css += "\";";
    // Zero or negative heights and weights are left out, so the theme's values stay. A height of
    // 16 and a weight of 950 give "font-size: 16px; font-weight: 900;".
    if (height > 0) css += " font-size: " + std::to_string(height) + "px;";
    if (weight > 0) css += " font-weight: " + std::to_string(std::clamp(weight, 100, 900)) + ";";
    css += italic ? " font-style: italic; }" : " font-style: normal; }";
    GtkCssProvider *provider = gtk_css_provider_new();
    if (!gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr)) {
        g_object_unref(provider);
        return false;
    }
    // Above the back end's compact style, whose more specific selector
    // would otherwise keep its own font size.
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    // Hands the creation reference to the widget's data, which releases it when the key is
    // replaced or the widget goes away.
    g_object_set_data_full(G_OBJECT(target), fontKey, provider, g_object_unref);
    return true;
}

int GtkBackend::insertRow(qvWinHandle list, int index, const char *text)
{
    Window *w = record(list);
    if (w == nullptr || !qv::window::hasRows(w->kind) || text == nullptr) return -1;
    // The resolved slot serves both the widget and rows, which keeps them parallel. It must lie
    // between 0 and the number of rows, because it becomes an iterator offset below.
    index = w->rowSlot(index);
    Quiet quiet(*w);
    const std::string shown = displayText(text, w->kind == QV_WIN_LIST);
    if (w->kind == QV_WIN_LIST) {
        gtk_list_store_insert_with_values(storeOf(*w), nullptr, index, 0, shown.c_str(), -1);
    } else {
        gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(w->widget), index, shown.c_str());
    }
    // Keeps the bytes as given, not the converted text, for fieldText and selectRow to use.
    w->rows.insert(w->rows.begin() + index, text);
    return index;
}

bool GtkBackend::removeRow(qvWinHandle list, int index)
{
    Window *w = record(list);
    if (w == nullptr || !qv::window::hasRows(w->kind) || index < 0 || index >= static_cast<int>(w->rows.size())) return false;
    // Removing the selected row changes the selection; the guard keeps that from being reported as
    // the user's choice.
    Quiet quiet(*w);
    GtkTreeIter iter;
    if (rowIter(*w, index, &iter)) gtk_list_store_remove(storeOf(*w), &iter);
    w->rows.erase(w->rows.begin() + index);
    return true;
}

bool GtkBackend::clearRows(qvWinHandle list)
{
    Window *w = record(list);
    if (w == nullptr || !qv::window::hasRows(w->kind)) return false;
    Quiet quiet(*w);
    gtk_list_store_clear(storeOf(*w));
    w->rows.clear();
    return true;
}

bool GtkBackend::selectRow(qvWinHandle list, int index, bool selected)
{
    Window *w = record(list);
    if (w == nullptr || !qv::window::hasRows(w->kind)) return false;
    // Only an index past the end is refused; a negative one passes as a request to clear the
    // selection.
    if (index >= static_cast<int>(w->rows.size())) return false;
    const bool clear = index < 0 || !selected;
    Quiet quiet(*w);
    if (w->kind == QV_WIN_LIST) {
        GtkTreeSelection *selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(w->field));
        GtkTreeIter iter;
        if (clear) {
            gtk_tree_selection_unselect_all(selection);
        } else if (rowIter(*w, index, &iter)) {
            gtk_tree_selection_select_iter(selection, &iter);
            GtkTreePath *path = gtk_tree_model_get_path(GTK_TREE_MODEL(storeOf(*w)), &iter);
            // With alignment off, the two zeros are ignored and the view scrolls just far enough
            // to show the row.
            if (gtk_widget_get_realized(w->field)) gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(w->field), path, nullptr, FALSE, 0, 0);
            gtk_tree_path_free(path);
        }
    } else {
        gtk_combo_box_set_active(GTK_COMBO_BOX(w->widget), clear ? -1 : index);
        // The entry shows the row's own bytes as text.
        if (!clear && entryOf(*w) != nullptr)
            gtk_entry_set_text(entryOf(*w), toUtf8(w->rows[static_cast<size_t>(index)].c_str()).c_str());
    }
    return true;
}

int GtkBackend::selectedRow(qvWinHandle list)
{
    Window *w = record(list);
    if (w == nullptr || !qv::window::hasRows(w->kind)) return -1;
    if (w->kind != QV_WIN_LIST) return gtk_combo_box_get_active(GTK_COMBO_BOX(w->widget));
    GtkTreeModel *model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(w->field)), &model, &iter)) return -1;
    GtkTreePath *path = gtk_tree_model_get_path(model, &iter);
    // The store is flat, so the path has a single index, the row's number.
    const int index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return index;
}

bool GtkBackend::rowSelected(qvWinHandle list, int index)
{
    // The test for a negative index matters: selectedRow returns -1 for no selection, which would
    // otherwise equal an index of -1.
    return index >= 0 && selectedRow(list) == index;
}

// Keeps a key back from a text control until replayKey releases it; on true, onKey stops GTK's
// handling of the event. Keys without a virtual code are refused because onKey posts no message
// for them, so nothing would ever ask for their replay.
bool GtkBackend::holdKey(qvWinHandle control, GdkEventKey *event)
{
    Window *w = record(control);
    if (replaying || w == nullptr || virtualKeyOf(event->keyval) == 0) return false;
    if (w->kind != QV_WIN_EDIT && w->kind != QV_WIN_MULTILINE_EDIT && w->kind != QV_WIN_COMBO_EDITABLE) return false;
    // GTK frees the event after the handler returns, so the queue owns a copy, which replayKey
    // frees.
    w->heldKeys.push_back(gdk_event_copy(reinterpret_cast<GdkEvent *>(event)));
    return true;
}

// Gives GTK the oldest held event with this type and key, discarding those before it. With presses
// of A and B held, a replay of B frees A undelivered and dispatches B. Without a match the whole
// queue is emptied.
void GtkBackend::replayKey(Window &w, unsigned kind, int key)
{
    const GdkEventType type = kind == QV_WM_KEYDOWN ? GDK_KEY_PRESS : GDK_KEY_RELEASE;
    // Keys before this one that never came back were dropped by the toolkit.
    while (!w.heldKeys.empty()) {
        GdkEvent *event = w.heldKeys.front();
        // Taken off the queue before dispatch, so that code run by the event does not meet it
        // again.
        w.heldKeys.pop_front();
        const bool match = event->type == type && virtualKeyOf(event->key.keyval) == key;
        if (match) {
            // While this is set, onKey lets the event through to GTK instead of posting and
            // holding it a second time.
            replaying = true;
            gtk_main_do_event(event);
            replaying = false;
        }
        gdk_event_free(event);
        if (match) return;
    }
}

} // namespace qv::gtk
