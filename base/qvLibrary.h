#ifndef QV_LIBRARY_H
#define QV_LIBRARY_H

// Dynamic libraries and directory listing.

// A file name with a slash is loaded from that path; a bare name goes through
// the system loader's search of system library directories. Null for a null
// or empty name or when loading fails.
void *qvOpenLibrary(const char *filename);
// Null for a null library, a null or empty name, or a name not exported.
void *qvGetSymbolAddress(void *library, const char *name);
void qvCloseLibrary(void *library);

// An open directory listing. qvReadDir gives the entry names one by one in
// the system's order, every kind of entry alike, "." and ".." included; the
// name stays valid until the next call or qvCloseDir. The directory is first
// read at the first qvReadDir; null there when it cannot be read (a later call
// tries again) and after the last entry.
typedef struct _qvDir qvDir;

qvDir *qvOpenDir(const char *path);
const char *qvReadDir(qvDir *dir);
// 0, or -1 for null.
int qvCloseDir(qvDir *dir);

#endif
