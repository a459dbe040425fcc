#ifndef QV_TOOLKIT_COLOR_H
#define QV_TOOLKIT_COLOR_H

#include "base/qvTypes.h"

// Colour names and colour values.
//
// A colour value ("pixel") is 0x00BBGGRR: red in the lowest byte. A colour
// name is a name of the toolkit's colour table (white, black, max, min and
// the X Window System colour names, compared ignoring case) or "#" and three
// two-digit hexadecimal numbers for red, green and blue.

#define QV_RGB(r, g, b) \
    ((unsigned long)(unsigned char)(r) | ((unsigned long)(unsigned char)(g) << 8) | \
     ((unsigned long)(unsigned char)(b) << 16))

// Room for every name qvPixelToColorName writes, with the terminator.
#define QV_COLOR_NAME_SIZE 32

// 0 (black) for a null, empty or unknown name and for any other "#" text.
unsigned long qvColorNameToPixel(const char *name);
// Writes the first table name with exactly that colour, else "#rrggbb" in
// lower-case hexadecimal, into buffer (QV_COLOR_NAME_SIZE bytes). False only
// for a null buffer.
qvBool qvPixelToColorName(unsigned long pixel, char *buffer);

#endif
