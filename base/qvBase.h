#ifndef QV_BASE_H
#define QV_BASE_H

// The base runtime: types, memory, diagnostics and exit.
#include "base/qvTypes.h"
#include "base/qvMemory.h"
#include "base/qvDebug.h"

#endif
