#include "platform/dynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <memory>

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

std::string sharedObjectPath(const void *address)
{
    Dl_info info{};
    link_map *map = nullptr;
    if (address == nullptr || dladdr1(address, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        return {};
    }
    // The program's own entry in the loader's list has an empty name.
    if (map->l_name == nullptr || map->l_name[0] == '\0') return {};
    const std::unique_ptr<char, decltype(&free)> resolved(realpath(map->l_name, nullptr), &free);
    return resolved != nullptr ? resolved.get() : std::string();
}

} // namespace qv::platform
