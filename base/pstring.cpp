/*
 * Converts, copies and joins strings whose first byte holds the length, without a terminator; a
 * null argument leaves the destination untouched.
 */
#include <algorithm>
#include <cstring>

#include "base/qvString.h"

namespace {

constexpr size_t maxPStringLength = 255;

} // namespace

void qvCStringToPString(const char *text, unsigned char *dst)
{
    if (text == nullptr || dst == nullptr) return;
    // Longer text is cut to 255 bytes, the most a length byte can hold.
    const size_t length = strnlen(text, maxPStringLength);
    dst[0] = static_cast<unsigned char>(length);
    memcpy(dst + 1, text, length);
}

void qvPStringToCString(const unsigned char *pstring, char *dst)
{
    if (pstring == nullptr || dst == nullptr) return;
    memmove(dst, pstring + 1, pstring[0]);
    dst[pstring[0]] = '\0';
}

void qvPStringCopy(const unsigned char *src, unsigned char *dst)
{
    if (src == nullptr || dst == nullptr) return;
    memmove(dst, src, src[0] + 1u);
}

void qvPStringCat(unsigned char *dst, const unsigned char *src)
{
    if (src == nullptr || dst == nullptr) return;
    // With 250 bytes held and 10 to add, only 5 fit.
    const size_t added = std::min<size_t>(src[0], maxPStringLength - dst[0]);
    memmove(dst + 1 + dst[0], src + 1, added);
    dst[0] = static_cast<unsigned char>(dst[0] + added);
}
