/*
 * Answers questions about paths, creates, removes and renames files and folders, and opens and
 * closes streams, leaving the system's part mostly to the platform layer. Null and empty paths are
 * refused before that layer is reached. The existence and type tests all rest on qvGetFileInfo,
 * and the folder creation functions use those tests in turn to judge their own success.
 */
#include <cerrno>
#include <cstring>
#include <string>

#include "base/installedStreams.h"
#include "base/pathUtil.h"
#include "base/qvBase.h"
#include "base/qvFile.h"
#include "platform/desktop.h"
#include "platform/folders.h"

using namespace qvpath;

qvBool qvGetFileInfo(const char *path, int *is_dir, int64_t *size)
{
    if (isEmpty(path)) return QV_FALSE;
    bool isDirectory;
    std::int64_t bytes;
    if (!qv::platform::fileInfo(path, isDirectory, bytes)) {
        qvDebug(50, "qvGetFileInfo", "GetFileAttributesEx failed\n");
        return QV_FALSE;
    }
    qvDebug(50, "qvGetFileInfo", "GetFileAttributesEx OK\n");
    // The caller's variables are written only on success, and either pointer may be null.
    if (is_dir != nullptr) *is_dir = isDirectory ? 1 : 0;
    if (size != nullptr) *size = bytes;
    return QV_TRUE;
}

qvBool qvIsExist(const char *path)
{
    return qvGetFileInfo(path, nullptr, nullptr);
}

qvBool qvExistPath(const char *path)
{
    return qvIsExist(path);
}

qvBool qvIsDir(const char *path)
{
    int isDirectory;
    return qvGetFileInfo(path, &isDirectory, nullptr) && isDirectory == 1;
}

qvBool qvIsFile(const char *path)
{
    int isDirectory;
    return qvGetFileInfo(path, &isDirectory, nullptr) && isDirectory == 0;
}

qvBool qvCreateDir(const char *path)
{
    if (isEmpty(path)) return QV_FALSE;
    // The result of the call is not used: what counts is that a folder is there afterwards, so one
    // that already existed is a success too.
    qv::platform::makeDirectory(path);
    return qvIsDir(path);
}

qvBool qvCreateDirs(const char *path)
{
    if (isEmpty(path)) return QV_FALSE;
    const size_t length = strlen(path);
    // The system splits only at slashes: every backslash separator becomes
    // one, so that the folders nest as they do with slashes instead of
    // getting names that contain backslashes.
    std::string native(path);
    for (size_t i = 0; i < length; i++) {
        // The pair test reads the untouched path, and a backslash that is the second byte of a
        // double-byte character stays as part of the name.
        if (native[i] == '\\' && (i == 0 || !qvIsMBCharPair(path[i - 1], path[i]))) native[i] = separator;
    }
    // A path of one character is only looked up; nothing is created for it.
    if (length == 1) return qvIsDir(native.c_str());
    // Parents first: each prefix ending at a separator, then the whole path.
    bool handled = false;
    // Starting at 1 keeps a leading separator from becoming a prefix of its own. "a/b/c" gives
    // "a/", "a/b/" and "a/b/c"; the first one that neither exists nor can be created ends the
    // walk, and the parents made so far remain.
    for (size_t i = 1; i < length; i++) {
        const bool atSeparator = isSeparator(path[i]) && !qvIsMBCharPair(path[i - 1], path[i]);
        if (!atSeparator && i != length - 1) continue;
        const std::string prefix = native.substr(0, i + 1);
        if (!qvIsDir(prefix.c_str()) && !qvCreateDir(prefix.c_str())) return QV_FALSE;
        handled = true;
    }
    return handled;
}

qvBool qvMakeSubDir(char *buf, int buf_size, const char *dir, const char *name, qvBool create_flag)
{
    if (isEmpty(name) || dir == nullptr) return QV_FALSE;
    if (!copyWhole(buf, buf_size, join(dir, name))) return QV_FALSE;
    // Without create_flag only the joined name is delivered in buf, and the disk is not touched.
    return create_flag ? qvCreateDir(buf) : QV_TRUE;
}

qvBool qvRemoveDir(const char *path)
{
    return !isEmpty(path) && qv::platform::removeDirectory(path);
}

qvBool qvRemoveFile(const char *path)
{
    return !isEmpty(path) && qv::platform::removeFile(path);
}

qvBool qvRenameFile(const char *from, const char *to)
{
    return !isEmpty(from) && !isEmpty(to) && qv::platform::renameFile(from, to);
}

FILE *qvOpenFile(const char *path, const char *mode)
{
    if (isEmpty(path) || isEmpty(mode)) return nullptr;
    const char *base = qvGetBaseName(path);
    if (base != nullptr) {
        // The streams a program installed, not the process's: a program that
        // never installed any gets null rather than a console it may not own.
        if (strcmp(base, "stdin") == 0 || (mode[0] == 'r' && strcmp(base, "-") == 0)) {
            return qvstreams::installedStdin();
        }
        if (strcmp(base, "stdout") == 0 || (mode[0] == 'w' && strcmp(base, "-") == 0)) {
            return qvstreams::installedStdout();
        }
    }
    FILE *fp = fopen(path, mode);
    if (fp == nullptr) qvWarning("Can't open file: %s (error code = %d)\n", path, errno);
    return fp;
}

int qvCloseFile(FILE *fp)
{
    if (fp == nullptr) return EOF;
    // The standard streams stay open for the rest of the program, so a caller can pass whatever
    // qvOpenFile gave it.
    if (fp == qvGetStdin() || fp == qvGetStdout()) return 0;
    return fclose(fp);
}

qvBool qvExecBrowser(const char *url, const char *page)
{
    if (isEmpty(url)) return QV_FALSE;
    std::string target = url;
    if (!isEmpty(page)) {
        // One trailing separator is dropped before the slash is added, so "docs/" and "docs" with
        // page "a.html" both give "docs/a.html".
        if (endsWithSeparator(target)) target.pop_back();
        target += '/';
        target += page;
    }
    qvDebug(10, "qvExecBrowser", "buf = %s\n", target.c_str());
    return qv::platform::openWithDefaultHandler(target);
}
