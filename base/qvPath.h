#ifndef QV_PATH_H
#define QV_PATH_H

#include <cstdint>
#include <cstdio>

#include "base/qvTypes.h"

// Paths, directories and file-system queries.
//
// Both '/' and '\\' separate components of a path given to these functions;
// paths that they build are joined with '/'. Directory results never end with
// a separator (except the root "/"). Searches for separators and dots never
// take the second byte of a double-byte character for one. Paths are never
// cut: where a result does not fit a caller's buffer, the function fails and
// leaves a path it was given unchanged.
//
// Directory getters return read-only text owned by the library that stays
// valid for the process (a later call may rewrite it); they never return
// null, and fall back to "/" when the system cannot give a usable directory.
// Functions whose names begin with x return a new string freed with _xqvFree.
//
// Threads: the buffers behind the getters are guarded by one lock. The
// program's, home, temporary and library directories are found once and
// never rewritten, so their texts may be used from any thread. The current
// directory's text is rewritten by every qvGetCurrentDir call, and the
// application identity and directories by qvSetApplicationId,
// qvPrepareApplicationDir and qvSetApplicationTempDir: those texts belong to
// the main thread, which sets the identity up before it starts others;
// other threads take the x copies (xqvGetCurrentDir, xqvGetApplicationDir,
// xqvGetApplicationTempDir), made under the lock.

// Directories.
const char *qvGetCurrentDir(void);
const char *qvGetDefaultDir(void);  // the directory of the running program
const char *qvGetHomeDir(void);
const char *qvGetTempDir(void);
const char *qvGetApplicationLibDir(void);
char *xqvGetCurrentDir(void);
char *xqvGetHomeDir(void);
char *xqvGetTempDir(void);

// Application identity "company/application/version" and the per-user
// directories made from it (under $XDG_CONFIG_HOME or ~/.config).
qvBool qvSetApplicationId(const char *id);
const char *qvGetCompanyName(void);
const char *qvGetApplicationName(void);
const char *qvGetVersionName(void);
qvBool qvCreateApplicationDir(char *buf, int buf_size, int *app_dir_flag, const char *application,
                              const char *company, qvBool create_flag);
const char *qvPrepareApplicationDir(int *app_dir_flag, int *version_dir_flag);
const char *qvGetApplicationDir(int *version_dir_flag);
char *xqvGetApplicationDir(int *version_dir_flag);
const char *qvGetApplicationTempDir(void);
qvBool qvSetApplicationTempDir(const char *path);
char *xqvGetApplicationTempDir(void);
qvBool qvMakeTempDirName(char *buf, int buf_size, const char *dir, qvBool tmp_flag, qvBool create_flag);

// Special folders: 0 documents, 1 sources, 2 configs, 3 includes, 10
// pictures, 11 figures, 20 music, 21 sounds, 25 movies, 30 applications, 31
// libraries, 40 downloads, 50 sites; each found as a subfolder of the
// documents folder, or the documents folder itself.
char *xqvGetSpecialDir(int type);
qvBool qvFindSubDir(const char *const *names, char *dir, int dir_size);

// Path texts.
const char *qvGetBaseName(const char *path);
char *qvGetBaseName(char *path);
char *xqvGetBaseName(const char *path);
char *qvStripFileName(char *path);
char *xqvGetDirName(const char *path);
const char *qvGetSuffix(const char *path);
char *qvGetSuffix(char *path);
qvBool qvEqSuffix(const char *path1, const char *path2);
qvBool qvRemoveSuffix(char *path, char *suffix);  // suffix: null or 256 bytes
qvBool qvRemoveSuffixN(char *path, char *suffix, int suffix_size);
qvBool qvChangeSuffix(char *path, const char *suffix);  // path in 256 bytes
qvBool qvChangeSuffixN(char *path, int path_size, const char *suffix);
qvBool qvIsFullPath(const char *path);
char *xqvGetExactName(const char *path);
qvBool qvAddDirSeparator(char *path, int path_size);
qvBool qvRemoveDirSeparator(char *path);

// Path lists: items separated by ';'.
char *xqvGetPathListItem(const char *list, int index);
char *xqvAppendPathList(const char *list, const char *list2);
char *xqvPrependPathList(const char *list, const char *prefix);

// File-system queries and changes.
qvBool qvGetFileInfo(const char *path, int *is_dir, int64_t *size);
qvBool qvIsExist(const char *path);
qvBool qvExistPath(const char *path);
qvBool qvIsDir(const char *path);
qvBool qvIsFile(const char *path);
qvBool qvCreateDir(const char *path);
qvBool qvCreateDirs(const char *path);
qvBool qvMakeSubDir(char *buf, int buf_size, const char *dir, const char *name, qvBool create_flag);
qvBool qvRemoveDir(const char *path);
qvBool qvRemoveFile(const char *path);
qvBool qvRenameFile(const char *from, const char *to);

// Streams: the names "-" (by mode), "stdin" and "stdout" give the library's
// standard streams, which qvCloseFile leaves open (returning 0).
FILE *qvOpenFile(const char *path, const char *mode);
int qvCloseFile(FILE *fp);

// Opens a URL or document (with an optional page below it) with the desktop's
// default handler.
qvBool qvExecBrowser(const char *url, const char *page);

#endif
