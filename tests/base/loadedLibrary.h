#ifndef QV_TESTS_BASE_LOADED_LIBRARY_H
#define QV_TESTS_BASE_LOADED_LIBRARY_H

#include <dlfcn.h>

#include <string>

// Whether the library is in the process, asked without loading it.
inline bool isLibraryLoaded(const std::string &path)
{
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library != nullptr) dlclose(library);
    return library != nullptr;
}

#endif
