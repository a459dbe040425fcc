#ifndef QV_TOOLKIT_APPLICATION_H
#define QV_TOOLKIT_APPLICATION_H

#include "toolkit/qvObject.h"
#include "platform/window/qvWinTypes.h"

// The application object (class TopLevel): one per windowed program, made
// by qvInitializeArg before any window; the message loop, the program's end,
// the wait-thread loop, the command line and the help file.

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

// The application object, or null.
qvComponent qvGetApplication(void);
qvBool qvIsInitialized(void);
qvBool qvIsPostEventSupported(qvComponent application);
int qvMainLoop(qvComponent application);
// Ends the program: every window, the application object and the string
// tables go, then the process ends through qvExit.
void qvQuit(int status);
int qvWaitThreadLoop(qvComponent application, void *thread);
int qvWaitThreadLoopDefault(qvComponent application, void *thread, int dispatch_flag);
void qvProcessNextEvent(qvComponent application);
// Runs every message already waiting, without waiting for more; the number run.
int qvProcessPendingEvents(qvComponent application);
void qvSetRealized(qvComponent application);
qvBool qvIsRealized(void);

qvBool qvThreadEnterArch(qvComponent application);
qvBool qvThreadLeaveArch(qvComponent application);
qvBool qvSuspendMainLock(qvComponent application);
void qvResumeMainLock(qvComponent application);
qvBool qvIsWinNT(void);
qvBool qvIsWinXPOrLater(void);

// A windowed program's own entry, called by the toolkit's main (the
// qvtoolkitmain library) with the start arguments.
int qvMain(int argc, char **argv);

// The program's start arguments, stored by the toolkit's entry.
void qvSetStartArgs(int argc, char **argv);
// A copy of the start arguments after the program name, as a vector; the
// count goes through argcp. Later calls give the same vector.
char **qvGetArgsFromCommandLine(const char *command_line, int *argcp);
char **qvConvertArgsToArgv(const char *text, const char *argv0, int *argcp);
void qvFreeArgv(int count, char **argv);
const char *qvGetModuleFileName(void);

// The help file for the current language, found once per process; null
// when none.
const char *qvGetHelpFileWin(long *cookie);

#endif
