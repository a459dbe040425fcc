#ifndef QV_TOOLKIT_APPLICATION_H
#define QV_TOOLKIT_APPLICATION_H

#include <cstdint>

#include "platform/window/qvWinTypes.h"
#include "toolkit/core/qvMainLoop.h"
#include "toolkit/core/qvObject.h"

// The application object (class TopLevel): one per windowed program, made
// by qvInitializeArg before any window. Its creation starts the window
// layer, installs the window procedure, makes the standard graphics and
// registers the built-in drawing plug-ins; it undoes them when it goes.
// Then the window procedure and help. The message loop, the program's end,
// the wait-thread loop and the command line are in toolkit/core/qvMainLoop.h.

typedef int (*qvTopLevelCallbackFunc)(qvComponent application, int reason, void *data);

qvComponent qvInitializeArgArg(int *argcp, char ***argvp, const qvArg *args, int count);

template <typename... Pairs>
qvComponent qvInitializeArg(int *argcp, char ***argvp, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvInitializeArgArg(argcp, argvp, args, count);
}

template <typename... Pairs>
int qvGetTopLevelParams(qvComponent application, Pairs... pairs)
{
    return qvGetParams(application, pairs...);
}

// The window procedure of every toolkit window: the message handling of the
// component families, then the dispatch loop over the window's callback
// table.
intptr_t qvWindowFunc(qvWinHandle hwnd, unsigned message, intptr_t p1, intptr_t p2);

// The help file for the current language, found once per process; null
// when none.
const char *qvGetHelpFileWin(long *cookie);
// Help: the topic path of a component, and showing it.
const char *qvGetHelpPath(qvComponent c);
qvBool qvDisplayHelpArch(qvComponent c, const char *topic);

#endif
