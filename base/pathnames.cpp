/*
 * Takes path names and ';'-separated path lists apart and puts them together as text, accepting
 * both '/' and '\' as separators. The suffix functions rest on qvGetSuffix, which searches only
 * the base name found by qvGetBaseName. Functions that need a complete path go through expand,
 * which resolves "~", "." and ".." at the start against the home or current directory. Functions
 * that edit in place work on the caller's buffer, and those given a size leave the path unchanged
 * when the result does not fit.
 */
#include <string>

#include "base/pathUtil.h"
#include "base/qvBase.h"
#include "base/qvFile.h"

using namespace qvpath;

namespace {

char *newString(const std::string &text)
{
    return xqvStrClone(text.c_str());
}

// Where the suffix (with its dot) begins, or the end of the path.
size_t stemLength(const char *path)
{
    // A dot in a directory does not count: "a.d/file" has no suffix, so its full length is
    // returned.
    const char *suffix = qvGetSuffix(path);
    return suffix != nullptr ? static_cast<size_t>(suffix - path) : strlen(path);
}

// The item of a ';' list at index, with its length; false when there are
// fewer items.
bool findListItem(const char *list, int index, const char **item, size_t *length)
{
    // Empty items count: in "a;;b" index 1 is empty and index 2 is "b". The item points into the
    // list and is not terminated at its end, hence the separate length.
    const char *start = list;
    for (int i = 0; i < index; i++) {
        const char *next = qvStrChr(start, ';');
        if (next == nullptr) return false;
        start = next + 1;
    }
    const char *end = qvStrChr(start, ';');
    *item = start;
    *length = end != nullptr ? static_cast<size_t>(end - start) : strlen(start);
    return true;
}

std::string expand(const std::string &path)
{
    const std::string current = qvGetCurrentDir();
    if (path.empty()) return current;
    if (path[0] == '~') {
        // "~/x" is below the home directory; "~name" names the base name of
        // "name" in the current directory.
        if (path.size() > 1 && isSeparator(path[1])) return join(qvGetHomeDir(), path.substr(2));
        const std::string rest = path.substr(1);
        const char *base = qvGetBaseName(rest.c_str());
        return join(current, base != nullptr ? base : rest);
    }
    const char *currentSeparator = lastSeparator(current.c_str());
    // In "/a/b" the parent is "/a"; in "/a" the separator is at position 0 and cutAt keeps it,
    // giving "/".
    const std::string parent =
        currentSeparator != nullptr ? cutAt(current, currentSeparator - current.c_str()) : current;
    // One level of "..", or of ".", is resolved here; deeper ones are left to
    // the file system.
    if (path == "..") return parent;
    // Requiring a separator after the dots keeps a name such as "..x" an ordinary one. From
    // "/a/b", "../../x" becomes "/a/../x".
    if (path.size() > 2 && path.compare(0, 2, "..") == 0 && isSeparator(path[2])) {
        return join(parent, path.substr(3));
    }
    if (path == ".") return current;
    if (path.size() > 1 && path[0] == '.' && isSeparator(path[1])) return join(current, path.substr(2));
    if (qvIsFullPath(path.c_str())) return path;
    return join(current, path);
}

}  // namespace

const char *qvGetBaseName(const char *path)
{
    if (isEmpty(path)) return nullptr;
    const char *separatorPos = lastSeparator(path);
    if (separatorPos == nullptr) return path;
    // A path ending in a separator has no base name. Otherwise the result points into the path and
    // lives as long as it does.
    return separatorPos[1] != '\0' ? separatorPos + 1 : nullptr;
}

char *qvGetBaseName(char *path)
{
    // The cast to const selects the other overload; without it this function would call itself.
    // Casting const away again is fine because the result points into the caller's writable
    // buffer.
    return const_cast<char *>(qvGetBaseName(static_cast<const char *>(path)));
}

char *xqvGetBaseName(const char *path)
{
    if (isEmpty(path)) return nullptr;
    const char *base = qvGetBaseName(path);
    // Unlike qvGetBaseName, a path ending in a separator gives an empty string here; null is left
    // for a null or empty path.
    return xqvStrClone(base != nullptr ? base : "");
}

char *qvStripFileName(char *path)
{
    if (path == nullptr) return nullptr;
    char *separatorPos = lastSeparator(path);
    if (separatorPos == nullptr) return nullptr;
    // Cuts in place: "/a/b" becomes "/a", while "/b" keeps its root and becomes "/". Without a
    // separator the function returns null and leaves the path alone.
    path[separatorPos == path ? 1 : separatorPos - path] = '\0';
    return path;
}

char *xqvGetDirName(const char *path)
{
    // Expanding first gives a bare name a directory: "x.txt" in "/a/b" becomes "/a/b/x.txt", so
    // the answer is "/a/b".
    const std::string exact = expand(path != nullptr ? path : "");
    const char *separatorPos = lastSeparator(exact.c_str());
    if (separatorPos == nullptr) {
        qvDebug(80, "xqvGetDirName", "dir separator not found: %s\n", exact.c_str());
        return newString("/");
    }
    qvDebug(80, "xqvGetDirName", "dir separator found: %s\n", separatorPos);
    return newString(cutAt(exact, separatorPos - exact.c_str()));
}

const char *qvGetSuffix(const char *path)
{
    const char *base = qvGetBaseName(path);
    // The last dot decides, so "a.tar.gz" has the suffix ".gz".
    return base != nullptr ? qvStrRChr(base, '.') : nullptr;
}

char *qvGetSuffix(char *path)
{
    return const_cast<char *>(qvGetSuffix(static_cast<const char *>(path)));
}

qvBool qvEqSuffix(const char *path1, const char *path2)
{
    const char *suffix1 = qvGetSuffix(path1);
    const char *suffix2 = qvGetSuffix(path2);
    // Letter case is ignored, and two paths that both lack a suffix do not count as equal.
    return suffix1 != nullptr && suffix2 != nullptr && qvStrCaseCmp(suffix1 + 1, suffix2 + 1) == 0;
}

qvBool qvRemoveSuffixN(char *path, char *suffix, int suffix_size)
{
    if (path == nullptr) return QV_FALSE;
    char *dot = qvGetSuffix(path);
    // The copy must come before the cut, because dot points into the path and would read as empty
    // afterwards. A suffix that does not fit fails here with the path still whole.
    if (suffix != nullptr && !copyWhole(suffix, suffix_size, dot != nullptr ? dot : "")) return QV_FALSE;
    if (dot != nullptr) *dot = '\0';
    return QV_TRUE;
}

qvBool qvRemoveSuffix(char *path, char *suffix)
{
    // Assumes a suffix buffer of 256 bytes; callers with a smaller one need qvRemoveSuffixN.
    return qvRemoveSuffixN(path, suffix, 256);
}

qvBool qvChangeSuffixN(char *path, int path_size, const char *suffix)
{
    if (isEmpty(path)) return QV_FALSE;
    std::string newSuffix = suffix != nullptr ? suffix : "";
    // A suffix ending with '*' keeps whatever suffix the path has.
    if (!newSuffix.empty() && newSuffix.back() == '*') return QV_TRUE;
    // A pattern such as "*.wav" turns "a.raw" into "a.wav". No dot is added, so the suffix must
    // bring its own, and a null or empty one just removes the old suffix.
    if (!newSuffix.empty() && newSuffix[0] == '*') newSuffix.erase(0, 1);
    return copyWhole(path, path_size, std::string(path, stemLength(path)) + newSuffix);
}

qvBool qvChangeSuffix(char *path, const char *suffix)
{
    // The path buffer must hold 256 bytes, since that is the limit the longer result is checked
    // against.
    return qvChangeSuffixN(path, 256, suffix);
}

qvBool qvIsFullPath(const char *path)
{
    return !isEmpty(path) && isSeparator(path[0]);
}

char *xqvGetExactName(const char *path)
{
    return newString(expand(path != nullptr ? path : ""));
}

qvBool qvAddDirSeparator(char *path, int path_size)
{
    if (path == nullptr) return QV_FALSE;
    const std::string text = path;
    if (endsWithSeparator(text)) return QV_TRUE;
    return copyWhole(path, path_size, text + separator);
}

qvBool qvRemoveDirSeparator(char *path)
{
    if (path == nullptr) return QV_FALSE;
    const size_t length = strlen(path);
    // Takes off one separator at most and spares a lone root; a path without one still counts as
    // success.
    if (length > 1 && isSeparator(path[length - 1])) path[length - 1] = '\0';
    return QV_TRUE;
}

char *xqvGetPathListItem(const char *list, int index)
{
    if (isEmpty(list) || index < 0) return nullptr;
    const char *item;
    size_t length;
    if (!findListItem(list, index, &item, &length)) return nullptr;
    // The item needs its own terminated string, as in the list it may run on into the next one. An
    // empty item expands to the current directory.
    return xqvGetExactName(std::string(item, length).c_str());
}

char *xqvAppendPathList(const char *list, const char *list2)
{
    if (isEmpty(list2)) return xqvStrClone(list);
    if (isEmpty(list)) return xqvStrClone(list2);
    const std::string first = list;
    // A list2 that brings its own leading ';' is joined as it is: "a" and ";b" give "a;b".
    return newString(list2[0] == ';' ? first + list2 : first + ';' + list2);
}

char *xqvPrependPathList(const char *list, const char *prefix)
{
    if (isEmpty(prefix)) return xqvStrClone(list);
    if (isEmpty(list)) return xqvStrClone(prefix);
    const std::string head = prefix;
    // Mirrors xqvAppendPathList, looking for the ';' at the end of the prefix. The tests above
    // ensure head is not empty, which back() requires.
    return newString(head.back() == ';' ? head + list : head + ';' + list);
}
