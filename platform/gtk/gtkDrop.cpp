/*
 * Delivers files dragged onto a top-level window as a QV_WM_DROPFILES message. setAcceptDrops
 * makes the widget a drag destination and connects onDragData, which passes the received bytes to
 * dropUriList; that parses them with pathsOfUriList and sends the paths. The record's acceptDrops
 * flag keeps the registration in step and gates the delivery.
 */
#include "platform/gtk/gtkDrop.h"

#include <cstring>

#include "platform/gtk/gtkBackend.h"

namespace qv::gtk {

std::vector<std::string> pathsOfUriList(const std::string &uriList)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < uriList.size()) {
        size_t end = uriList.find('\n', start);
        if (end == std::string::npos) end = uriList.size();
        std::string line = uriList.substr(start, end - start);
        // Advances before the skips below, so a skipped line cannot stall the loop. A last line
        // without a newline sets start past the end, which ends it.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        gchar *host = nullptr;
        gchar *path = g_filename_from_uri(line.c_str(), &host, nullptr);
        const bool local = host == nullptr || strcmp(host, "localhost") == 0 || strcmp(host, g_get_host_name()) == 0;
        if (path != nullptr && local) paths.emplace_back(path);
        g_free(path);
        g_free(host);
    }
    return paths;
}

namespace {

const GtkTargetEntry uriTarget = {const_cast<gchar *>("text/uri-list"), 0, 0};

void onDragData(GtkWidget *, GdkDragContext *context, int, int, GtkSelectionData *data, guint, guint time,
                gpointer handle)
{
    const guchar *bytes = gtk_selection_data_get_data(data);
    const int length = gtk_selection_data_get_length(data);
    bool delivered = false;
    if (bytes != nullptr && length > 0) {
        const std::string list(reinterpret_cast<const char *>(bytes), static_cast<size_t>(length));
        delivered = backend()->dropUriList(static_cast<qvWinHandle>(reinterpret_cast<uintptr_t>(handle)), list);
    }
    // FALSE tells the source not to delete its data, even when the action was a move.
    gtk_drag_finish(context, delivered, FALSE, time);
}

} // namespace

bool GtkBackend::setAcceptDrops(qvWinHandle handle, bool accept)
{
    Window *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TOPLEVEL) return false;
    // Acts only on a change of state: connecting twice would deliver one drop twice.
    if (accept && !w->acceptDrops) {
        gtk_drag_dest_set(w->widget, GTK_DEST_DEFAULT_ALL, &uriTarget, 1,
                          static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
        g_signal_connect(w->widget, "drag-data-received", G_CALLBACK(onDragData),
                         reinterpret_cast<gpointer>(static_cast<uintptr_t>(handle)));
    } else if (!accept && w->acceptDrops) {
        gtk_drag_dest_unset(w->widget);
        g_signal_handlers_disconnect_by_func(w->widget, reinterpret_cast<gpointer>(onDragData),
                                             reinterpret_cast<gpointer>(static_cast<uintptr_t>(handle)));
    }
    w->acceptDrops = accept;
    return true;
}

bool GtkBackend::dropUriList(qvWinHandle toplevel, const std::string &uriList)
{
    Window *w = record(toplevel);
    if (w == nullptr || !w->acceptDrops) return false;
    const std::vector<std::string> paths = pathsOfUriList(uriList);
    if (paths.empty()) return false;
    std::vector<const char *> pointers;
    for (const std::string &path : paths) pointers.push_back(path.c_str());
    // Points into paths and pointers, so the message's data is valid only until this function
    // returns.
    const qvWinDrop drop{static_cast<int>(pointers.size()), pointers.data()};
    send(toplevel, QV_WM_DROPFILES, 0, reinterpret_cast<intptr_t>(&drop));
    return true;
}

} // namespace qv::gtk
