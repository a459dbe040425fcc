#ifndef QV_PLATFORM_H
#define QV_PLATFORM_H

// Our own thin layer over the POSIX and Linux services that the base runtime
// needs. Only the base library includes it.
#include "platform/charset.h"
#include "platform/desktop.h"
#include "platform/folders.h"

#endif
