#ifndef QV_FILE_H
#define QV_FILE_H

// Typed binary file I/O and byte order.
#include "base/qvBase.h"
#include "base/qvByteSwap.h"

#endif
