/*
 * Turns a help file and an optional topic into a file URI and opens it with the desktop's handler.
 */
#include "platform/gtk/gtkHelp.h"

#include "platform/desktop.h"
#include "platform/gtk/gtkBackend.h"

namespace qv::gtk {

std::string helpTarget(const char *path, const char *topic)
{
    if (path == nullptr || *path == '\0') return std::string();
    std::string page = path;
    std::string fragment;
    if (topic != nullptr && *topic != '\0') {
        std::string name = topic;
        const size_t hash = name.find('#');
        if (hash != std::string::npos) {
            // The topic "keys.html#f1" splits into the page "keys.html" and the fragment "#f1";
            // "#f1" alone keeps the help file's page.
            fragment = name.substr(hash);
            name.erase(hash);
        }
        if (!name.empty()) page = page.substr(0, page.rfind('/') + 1) + name;
    }
    // g_filename_to_uri needs an absolute path. The fragment is added after the conversion, which
    // would escape its "#".
    gchar *absolute = g_canonicalize_filename(page.c_str(), nullptr);
    gchar *uri = g_filename_to_uri(absolute, nullptr, nullptr);
    g_free(absolute);
    if (uri == nullptr) return std::string();
    const std::string target = std::string(uri) + fragment;
    g_free(uri);
    return target;
}

// Help files are HTML pages, opened by the desktop's handler (no shell).
bool GtkBackend::openHelp(const char *path, const char *topic)
{
    const std::string target = helpTarget(path, topic);
    return !target.empty() && qv::platform::openWithDefaultHandler(target);
}

} // namespace qv::gtk
