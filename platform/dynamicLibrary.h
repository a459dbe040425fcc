#ifndef QV_PLATFORM_DYNAMIC_LIBRARY_H
#define QV_PLATFORM_DYNAMIC_LIBRARY_H

#include <string>

namespace qv::platform {

// Shared objects. A name with a slash is loaded from that path; a bare name
// goes through the system loader's own search (which never looks in the
// working directory by itself). Failures give null and the loader's reason.
void *openLibrary(const char *fileName, std::string *error);
void *findSymbol(void *library, const char *name, std::string *error);
void closeLibrary(void *library);

} // namespace qv::platform

#endif
