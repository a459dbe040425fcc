/*
 * Sets up the standard streams, allocation-failure handling and signal cleanup, whose result it
 * answers.
 */
#include <cstdio>

#include "base/exitPath.h"
#include "base/qvAtomicFile.h"
#include "base/qvDebug.h"
#include "base/qvProgram.h"

int qvStartProgram(void)
{
    qvSetStdFiles(stdin, stdout, stderr);
    qv::endUncaughtAllocationFailures();
    return qvRemoveTemporariesOnSignals();
}
