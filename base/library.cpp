/*
 * Wraps the platform's dynamic libraries and directory reader in handles for C-style callers.
 * Failures come back as null, and for libraries the reason goes only to the debug output. A
 * directory handle from qvOpenDir is read by qvReadDir until null and must be released with
 * qvCloseDir.
 */
#include <string>

#include "base/qvDebug.h"
#include "base/qvLibrary.h"
#include "platform/directory.h"
#include "platform/dynamicLibrary.h"

void *qvOpenLibrary(const char *filename)
{
    if (filename == nullptr || filename[0] == '\0') return nullptr;
    qvDebug(30, "qvOpenLibrary", "filename = %s\n", filename);
    std::string error;
    void *library = qv::platform::openLibrary(filename, &error);
    if (library == nullptr) qvDebug(10, "qvOpenLibrary", "load library error: %s\n", error.c_str());
    return library;
}

void *qvGetSymbolAddress(void *library, const char *name)
{
    if (library == nullptr || name == nullptr || name[0] == '\0') return nullptr;
    void *address = qv::platform::findSymbol(library, name, nullptr);
    if (address == nullptr) qvDebug(10, "qvGetSymbolAddress", "GetProcAddress of %s failed\n", name);
    return address;
}

void qvCloseLibrary(void *library)
{
    if (library != nullptr) qv::platform::closeLibrary(library);
}

struct _qvDir {
    std::string path;
    qv::platform::DirectoryReader reader;
    bool finished = false;
};

qvDir *qvOpenDir(const char *path)
{
    if (path == nullptr) return nullptr;
    // Nothing is opened yet, so a path that cannot be read still gets a handle, and the failure
    // shows as null from the first qvReadDir.
    return new _qvDir{path, {}, false};
}

const char *qvReadDir(qvDir *dir)
{
    if (dir == nullptr || dir->finished) return nullptr;
    // A failed open is not remembered, so the next call tries again; the end of the listing is,
    // through finished.
    if (!dir->reader.isOpen() && !dir->reader.open(dir->path.c_str())) return nullptr;
    const char *name = dir->reader.next();
    if (name == nullptr) dir->finished = true;
    return name;
}

int qvCloseDir(qvDir *dir)
{
    if (dir == nullptr) return -1;
    delete dir;
    return 0;
}
