/*
 * Converts between colour text and pixel values: text starting with "#" is read as hex, other text
 * is looked up in the named colour table, and the way back tries that table before it writes hex.
 */
#include <cstdio>
#include <cstring>

#include "base/qvString.h"
#include "toolkit/core/colorTable.h"
#include "toolkit/core/qvColor.h"

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb": the pixel; any other "#" text: 0.
unsigned long hexPixel(const char *text)
{
    // Seven characters are required, so the loop stays inside the text: "#ff8000" is read at
    // indexes 1 to 6 and gives 255, 128 and 0.
    if (strlen(text) != 7) return 0;
    int bytes[3];
    for (int i = 0; i < 3; i++) {
        const int high = hexDigit(text[1 + 2 * i]);
        const int low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return 0;
        bytes[i] = high * 16 + low;
    }
    return QV_RGB(bytes[0], bytes[1], bytes[2]);
}

} // namespace

unsigned long qvColorNameToPixel(const char *name)
{
    if (name == nullptr || name[0] == '\0') return 0;
    if (name[0] == '#') return hexPixel(name);
    for (int i = 0; i < qv::toolkit::namedColorCount; i++) {
        const qv::toolkit::NamedColor &color = qv::toolkit::namedColors[i];
        if (qvStrCaseCmp(color.name, name) == 0) return QV_RGB(color.red, color.green, color.blue);
    }
    return 0;
}

// The buffer must have room for QV_COLOR_NAME_SIZE bytes, however short the result is.
qvBool qvPixelToColorName(unsigned long pixel, char *buffer)
{
    if (buffer == nullptr) return QV_FALSE;
    // Red is the lowest byte: 0x0080ff splits into red 255, green 128 and blue 0. Higher bits are
    // ignored.
    const unsigned red = pixel & 0xFF;
    const unsigned green = (pixel >> 8) & 0xFF;
    const unsigned blue = (pixel >> 16) & 0xFF;
    for (int i = 0; i < qv::toolkit::namedColorCount; i++) {
        const qv::toolkit::NamedColor &color = qv::toolkit::namedColors[i];
        if (color.red == red && color.green == green && color.blue == blue) {
            qvStrCopy(buffer, QV_COLOR_NAME_SIZE, color.name);
            return QV_TRUE;
        }
    }
    snprintf(buffer, QV_COLOR_NAME_SIZE, "#%.2x%.2x%.2x", red, green, blue);
    return QV_TRUE;
}
