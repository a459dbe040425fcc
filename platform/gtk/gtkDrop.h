#ifndef QV_PLATFORM_GTK_DROP_H
#define QV_PLATFORM_GTK_DROP_H

#include <string>
#include <vector>

// The paths of a text/uri-list: each file URI of the local host becomes its
// file-system path as bytes (never forced to UTF-8); other URIs, comments
// and blank lines are skipped.
namespace qv::gtk {

std::vector<std::string> pathsOfUriList(const std::string &uriList);

} // namespace qv::gtk

#endif
