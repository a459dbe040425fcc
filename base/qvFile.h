#ifndef QV_FILE_H
#define QV_FILE_H

// Files: paths, directories and streams; typed binary file I/O and byte order.
#include "base/qvBase.h"
#include "base/qvByteSwap.h"
#include "base/qvPath.h"

#endif
