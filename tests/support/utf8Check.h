#ifndef QV_TESTS_TOOLKIT_UTF8_CHECK_H
#define QV_TESTS_TOOLKIT_UTF8_CHECK_H

// True when a zero-terminated text is well-formed UTF-8 in its lead and
// continuation bytes.
inline bool isValidUtf8(const char *text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p != 0) {
        const int trail = *p < 0x80 ? 0 : (*p & 0xE0) == 0xC0 ? 1 : (*p & 0xF0) == 0xE0 ? 2 : (*p & 0xF8) == 0xF0 ? 3 : -1;
        if (trail < 0) return false;
        for (int i = 1; i <= trail; i++) {
            if ((p[i] & 0xC0) != 0x80) return false;
        }
        p += trail + 1;
    }
    return true;
}

#endif
