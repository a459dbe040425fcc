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

// The absolute path (symbolic links resolved) of the shared library whose
// code or data holds the address; empty when the program itself holds it,
// when nothing loaded does, or for null.
std::string sharedObjectPath(const void *address);

} // namespace qv::platform

#endif
