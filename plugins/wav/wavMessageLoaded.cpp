/*
 * Passes the caller's arguments straight to vfprintf, so no length limit applies.
 */
#include <cstdarg>
#include <cstdio>

#include "plugins/wav/wavMessage.h"

void wavReport(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}
