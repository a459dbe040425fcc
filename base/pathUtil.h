#ifndef QV_PATH_UTIL_H
#define QV_PATH_UTIL_H

// Helpers shared by the path functions of the base library; not part of its
// interface.
#include <cstring>
#include <string>

#include "base/qvLocale.h"

namespace qvpath {

constexpr char separator = '/';

inline bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

inline bool endsWithSeparator(const std::string &path)
{
    return !path.empty() && isSeparator(path.back());
}

// The later of the last backslash and the last slash, or null.
template <class Char>
Char *lastSeparator(Char *path)
{
    Char *backslash = qvStrRChr(path, '\\');
    Char *slash = qvStrRChr(path, '/');
    if (backslash == nullptr) return slash;
    if (slash == nullptr) return backslash;
    return backslash > slash ? backslash : slash;
}

// The directory and the name joined by one separator.
inline std::string join(const std::string &dir, const std::string &name)
{
    return endsWithSeparator(dir) ? dir + name : dir + separator + name;
}

// Removes one trailing separator, keeping a lone root separator.
inline void removeTrailingSeparator(std::string &path)
{
    if (path.size() > 1 && isSeparator(path.back())) path.pop_back();
}

// The path cut at the separator at pos; a separator at the very start stays,
// as the root.
inline std::string cutAt(const std::string &path, size_t pos)
{
    return path.substr(0, pos == 0 ? 1 : pos);
}

// Copies the whole text into the buffer, or fails without writing when it
// does not fit.
inline bool copyWhole(char *buf, int bufSize, const std::string &text)
{
    if (buf == nullptr || bufSize <= 0 || text.size() >= static_cast<size_t>(bufSize)) return false;
    memcpy(buf, text.c_str(), text.size() + 1);
    return true;
}

inline bool isEmpty(const char *text)
{
    return text == nullptr || text[0] == '\0';
}

}  // namespace qvpath

#endif
