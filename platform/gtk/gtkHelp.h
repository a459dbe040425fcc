#ifndef QV_PLATFORM_GTK_HELP_H
#define QV_PLATFORM_GTK_HELP_H

#include <string>

// The URI a help request opens: the help file, or the topic's page beside
// it, as a file URI with the topic's "#fragment"; empty when there is none.
namespace qv::gtk {

std::string helpTarget(const char *path, const char *topic);

} // namespace qv::gtk

#endif
