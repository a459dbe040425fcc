#include "platform/desktop.h"
#include "platform/gtk/gtkBackend.h"

namespace qv::gtk {

// A help file is an HTML page; a topic is a page beside it, possibly with a
// "#fragment". The desktop's handler opens it as a file URI.
bool GtkBackend::openHelp(const char *path, const char *topic)
{
    if (path == nullptr || *path == '\0') return false;
    std::string page = path;
    std::string fragment;
    if (topic != nullptr && *topic != '\0') {
        std::string name = topic;
        const size_t hash = name.find('#');
        if (hash != std::string::npos) {
            fragment = name.substr(hash);
            name.erase(hash);
        }
        if (!name.empty()) page = page.substr(0, page.rfind('/') + 1) + name;
    }
    if (!g_path_is_absolute(page.c_str())) {
        gchar *absolute = g_canonicalize_filename(page.c_str(), nullptr);
        page = absolute;
        g_free(absolute);
    }
    gchar *uri = g_filename_to_uri(page.c_str(), nullptr, nullptr);
    if (uri == nullptr) return false;
    const std::string target = std::string(uri) + fragment;
    g_free(uri);
    return qv::platform::openWithDefaultHandler(target);
}

} // namespace qv::gtk
