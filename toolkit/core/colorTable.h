/*
 * Declares the table of named colours, one byte per channel, that color.cpp searches in both
 * directions.
 */
#ifndef QV_TOOLKIT_COLOR_TABLE_H
#define QV_TOOLKIT_COLOR_TABLE_H

namespace qv::toolkit {

struct NamedColor {
    const char *name;
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};

extern const NamedColor namedColors[];
extern const int namedColorCount;

} // namespace qv::toolkit

#endif
