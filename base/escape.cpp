/*
 * Copies text into a caller's buffer while putting a backslash before characters of a set, or
 * taking it out again, and answers how many it added or removed. Both directions look at a byte
 * together with the one before it, so the second half of a double-byte character is not taken for
 * a set character or a backslash.
 */
#include <cstring>

#include "base/qvBase.h"

namespace {

bool isEmpty(const char *text)
{
    return text == nullptr || text[0] == '\0';
}

bool inSet(const char *set, char c)
{
    return c != '\0' && strchr(set, c) != nullptr;
}

bool isSecondByte(const char *text, size_t i)
{
    return i > 0 && qvIsMBCharPair(text[i - 1], text[i]);
}

}  // namespace

int qvStrEncodeEscape(char *buf, int buf_size, const char *text, const char *set)
{
    if (buf == nullptr || buf_size <= 0 || isEmpty(text) || isEmpty(set)) return -1;
    const size_t limit = static_cast<size_t>(buf_size) - 1;
    size_t used = 0;
    int inserted = 0;
    for (size_t i = 0; text[i] != '\0'; i++) {
        const bool escape = inSet(set, text[i]) && !isSecondByte(text, i);
        // The backslash and its character go in together or not at all: with a limit of 2, "a,b"
        // escaped at the comma ends as "a".
        if (used + (escape ? 2 : 1) > limit) break;
        if (escape) {
            buf[used++] = '\\';
            inserted++;
        }
        buf[used++] = text[i];
    }
    buf[used] = '\0';
    return inserted;
}

int qvStrDecodeEscape(char *buf, int buf_size, const char *text, const char *set)
{
    if (buf == nullptr || buf_size <= 0 || isEmpty(text)) return -1;
    const size_t limit = static_cast<size_t>(buf_size) - 1;
    size_t used = 0;
    int removed = 0;
    for (size_t i = 0; text[i] != '\0' && used < limit; i++) {
        // A backslash that ends the text stays, and a null or empty set unescapes whatever
        // character follows.
        if (text[i] == '\\' && !isSecondByte(text, i) && text[i + 1] != '\0' &&
            (isEmpty(set) || inSet(set, text[i + 1]))) {
            removed++;
            i++;
        }
        buf[used++] = text[i];
    }
    buf[used] = '\0';
    return removed;
}
