#ifndef QV_BASE_H
#define QV_BASE_H

// The base runtime: types, memory, diagnostics and exit, strings, numbers and
// small utilities, locales and encodings, command-line options, setup files
// and usage.
#include "base/qvTypes.h"
#include "base/qvMemory.h"
#include "base/qvDebug.h"
#include "base/qvString.h"
#include "base/qvNumber.h"
#include "base/qvSeek64.h"
#include "base/qvProcess.h"
#include "base/qvPaper.h"
#include "base/qvLocale.h"
#include "base/qvEscape.h"
#include "base/qvOption.h"
#include "base/qvUsage.h"

#endif
