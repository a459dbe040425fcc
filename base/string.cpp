/*
 * Copies, joins, compares and formats C strings within given bounds. Writing into a caller's
 * buffer cuts text that does not fit and keeps the terminator, whereas xqvStrConcat allocates room
 * for the whole result. Copying and comparing take null text as empty.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/qvMemory.h"
#include "base/qvString.h"

namespace {

// Copies up to room - 1 characters of src to dst and terminates.
void copyCut(char *dst, size_t room, const char *src)
{
    // room must be at least 1, or room - 1 would wrap around; both callers see to that.
    const size_t length = src != nullptr ? strnlen(src, room - 1) : 0;
    memcpy(dst, src != nullptr ? src : "", length);
    dst[length] = '\0';
}

// Folds ASCII letters only, whatever the locale.
int foldCase(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// limit < 0: no limit.
int compareFolded(const char *a, const char *b, long limit)
{
    const auto *p = reinterpret_cast<const unsigned char *>(a != nullptr ? a : "");
    const auto *q = reinterpret_cast<const unsigned char *>(b != nullptr ? b : "");
    for (long i = 0; limit < 0 || i < limit; i++) {
        // Tested before the next index, so neither string is read past its end. "ab" against "abc"
        // gives 0 minus 'c', which is -99.
        if (p[i] == '\0' || q[i] == '\0') return p[i] - q[i];
        const int difference = foldCase(p[i]) - foldCase(q[i]);
        if (difference != 0) return difference;
    }
    return 0;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

char *qvStrCopy(char *dst, int size, const char *src)
{
    if (dst == nullptr || size < 1) return nullptr;
    copyCut(dst, static_cast<size_t>(size), src);
    return dst;
}

char *qvStrCat(char *dst, int size, const char *src)
{
    if (dst == nullptr || size < 1) return nullptr;
    const size_t room = static_cast<size_t>(size);
    const size_t used = strnlen(dst, room);
    // No terminator within size, so there is no end to append at; the buffer is left unchanged.
    if (used == room) return nullptr;
    copyCut(dst + used, room - used, src);
    return dst;
}

int qvStrCaseCmp(const char *a, const char *b)
{
    return compareFolded(a, b, -1);
}

int qvStrNCaseCmp(const char *a, const char *b, int n)
{
    // Raising n to 1 keeps a negative one from meaning no limit; a count of 0 therefore compares
    // one character.
    return compareFolded(a, b, std::max(n, 1));
}

char *xqvStrConcat(const char *a, const char *b)
{
    if (a == nullptr || a[0] == '\0') return xqvStrClone(b);
    if (b == nullptr) b = "";
    const size_t lengthA = strlen(a);
    const size_t lengthB = strlen(b);
    auto *joined = static_cast<char *>(xqvMallocArray(lengthA + lengthB + 1, 1));
    if (joined == nullptr) return nullptr;
    memcpy(joined, a, lengthA);
    // The extra byte is b's terminator, which ends the joined string.
    memcpy(joined + lengthA, b, lengthB + 1);
    return joined;
}

char *xqvStrCloneOrNull(const char *string)
{
    return xqvStrClone(string);
}

char *xqvStrDupOrNull(const char *string)
{
    return xqvStrClone(string);
}

const char *qvSkipBlanks(const char *string)
{
    if (string == nullptr) return nullptr;
    while (isBlank(*string)) string++;
    return string;
}

char *qvSkipBlanks(char *string)
{
    // The inner cast selects the const overload; without it the function would call itself.
    // Casting const away is sound because the result points into the caller's writable string.
    return const_cast<char *>(qvSkipBlanks(static_cast<const char *>(string)));
}

int qvIsBlankString(const char *string)
{
    // An empty string does not count as blank: "" gives 0, a lone space gives 1.
    if (string == nullptr || string[0] == '\0') return 0;
    return *qvSkipBlanks(string) == '\0' ? 1 : 0;
}

int qvVSPrintf(char *buf, int size, const char *format, va_list args)
{
    if (buf == nullptr || size < 1 || format == nullptr) return -1;
    const int length = vsnprintf(buf, static_cast<size_t>(size), format, args);
    if (length < 0) {
        buf[0] = '\0';
        return -1;
    }
    // vsnprintf answers the length the full text needs, so a cut result is brought down to what
    // was stored: 10 characters into size 8 give 7.
    return std::min(length, size - 1);
}
