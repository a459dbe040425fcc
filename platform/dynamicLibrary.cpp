#include "platform/dynamicLibrary.h"

#include <dlfcn.h>

namespace qv::platform {

namespace {

void storeError(std::string *error)
{
    const char *reason = dlerror();
    if (error != nullptr) *error = reason != nullptr ? reason : "unknown error";
}

} // namespace

void *openLibrary(const char *fileName, std::string *error)
{
    // Symbols stay private to each library, so two plug-ins may export the
    // same entry point names.
    void *library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) storeError(error);
    return library;
}

void *findSymbol(void *library, const char *name, std::string *error)
{
    dlerror();
    void *address = dlsym(library, name);
    if (address == nullptr) storeError(error);
    return address;
}

void closeLibrary(void *library)
{
    dlclose(library);
}

} // namespace qv::platform
