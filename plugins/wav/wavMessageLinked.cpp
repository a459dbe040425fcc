/*
 * Formats into 1024 bytes, cutting off longer text, then passes it through "%s" so percent signs
 * stay literal.
 */
#include <cstdarg>
#include <cstdio>

#include "base/qvDebug.h"
#include "plugins/wav/wavMessage.h"

void wavReport(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qvWarning("%s", text);
}
