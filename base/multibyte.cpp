#include <cstring>

#include "base/qvBase.h"
#include "platform/charset.h"

namespace {

// True when every occurrence of the byte c in a text of the process code page
// is a character of its own, so that the plain byte search answers.
bool isSearchPlain(unsigned char c)
{
    switch (qv::platform::ansiCharsetKind()) {
    case qv::platform::CharsetKind::singleByte:
        return true;
    case qv::platform::CharsetKind::utf8:
        return c < 0x80;
    case qv::platform::CharsetKind::multiByte:
        break;
    }
    return false;
}

// Walks the text character by character, a double-byte character as one
// step, and answers the first or the last byte equal to c that is not the
// second byte of a double-byte character.
const char *searchCharacter(const char *string, unsigned char c, bool last)
{
    const char *found = nullptr;
    for (const char *p = string; *p != '\0'; p++) {
        if (static_cast<unsigned char>(*p) == c) {
            if (!last) return p;
            found = p;
        }
        if (p[1] != '\0' && qvIsMBCharPair(p[0], p[1])) p++;
    }
    return c == '\0' ? string + strlen(string) : found;
}

const char *findCharacter(const char *string, int c, bool last)
{
    if (string == nullptr) return nullptr;
    const auto byte = static_cast<unsigned char>(c);
    if (isSearchPlain(byte)) return last ? strrchr(string, byte) : strchr(string, byte);
    return searchCharacter(string, byte, last);
}

}  // namespace

qvBool qvIsMBCharPair(int prev_c, int c)
{
    return qv::platform::isLeadTrailPair(static_cast<unsigned char>(prev_c), static_cast<unsigned char>(c));
}

const char *qvStrChr(const char *string, int c)
{
    return findCharacter(string, c, false);
}

char *qvStrChr(char *string, int c)
{
    return const_cast<char *>(findCharacter(string, c, false));
}

const char *qvStrRChr(const char *string, int c)
{
    return findCharacter(string, c, true);
}

char *qvStrRChr(char *string, int c)
{
    return const_cast<char *>(findCharacter(string, c, true));
}

qvBool qvGetUTF8TrailCount(int c, int *count)
{
    const auto byte = static_cast<unsigned char>(c);
    int trail = 0;
    if (byte >= 0x80) {
        if ((byte & 0xC0) == 0x80) return QV_FALSE;
        for (unsigned mask = 0x40; (byte & mask) != 0 && trail < 5; mask >>= 1) trail++;
    }
    if (count != nullptr) *count = trail;
    return QV_TRUE;
}
