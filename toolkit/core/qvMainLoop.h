#ifndef QV_TOOLKIT_MAIN_LOOP_H
#define QV_TOOLKIT_MAIN_LOOP_H

#include "platform/window/qvWinTypes.h"
#include "toolkit/core/qvObject.h"

// The running program: the application object once made (by qvInitializeArg,
// toolkit/qvApplication.h), the message loop, the program's end, the
// wait-thread loop and the command line.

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

#endif
