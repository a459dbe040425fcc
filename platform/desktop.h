#ifndef QV_PLATFORM_DESKTOP_H
#define QV_PLATFORM_DESKTOP_H

#include <string>

namespace qv::platform {

// Hands a URL or document to the desktop's default handler (xdg-open, found
// on PATH). The target is passed as one argument, never through a shell, and
// the handler runs in the background; true when it could be started.
bool openWithDefaultHandler(const std::string &target);

}  // namespace qv::platform

#endif
