#ifndef QV_DEBUG_H
#define QV_DEBUG_H

#include <cstdio>

// Diagnostics, the library's standard streams and the exit path.
//
// Threads: qvDebug, qvWarning, qvMessage, qvPrintString, qvError,
// qvPrintError and qvFatalError may be called from any thread; each text
// goes out in one write or one print-callback call, so texts of several
// threads do not mix inside a line (the callback itself must accept calls
// from several threads). The level, flag, stream and callback setters are
// atomic stores, safe from any thread, though a text being printed may
// still use the previous setting. The exit-callback list is guarded by a
// lock: callbacks may be added and removed from any thread. qvExit (and so
// qvError, qvPrintError and qvFatalError) runs the callbacks and exit() on
// the calling thread while the other threads keep running, and exit()
// destroys static objects they may still use: a program ends its other
// threads, or has them stop touching the library, before it exits.
//
// qvDebug prints "name: message" when its level is at most the debug level
// (-1, silent, at start). qvWarning and qvMessage print while their flags are
// on. All of them write to the library's error stream (qvDebug to the output
// stream while the debug-to-output flag is on), or hand the finished text to
// the print callback when one is installed. Nothing is printed while the
// chosen library stream is unset. Every formatted text is cut to 1023
// characters.

#define QV_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

typedef void (*qvPrintFunc)(const char *text);
typedef void (*qvExitCallbackFunc)(void *data);
typedef int (*qvExitFunc)(int status);

void qvDebug(int level, const char *name, const char *format, ...) QV_PRINTF_LIKE(3, 4);
void qvWarning(const char *format, ...) QV_PRINTF_LIKE(1, 2);
void qvMessage(const char *format, ...) QV_PRINTF_LIKE(1, 2);

// Print and end through qvExit; they return only when an exit hook returns,
// so a caller that cannot go on returns right after them.
void qvError(int status, const char *format, ...) QV_PRINTF_LIKE(2, 3);
void qvPrintError(const char *name, const char *format, ...) QV_PRINTF_LIKE(2, 3);

// A programming error (an unknown operator string, vectors of unequal
// length): prints "name: message" to the library's error stream (the
// process's standard error while none is set) and ends with status 1
// through the exit hook when one is installed, else at once. The exit
// callbacks and the setup writer do not run: a process that met a
// programming error has nothing it can trust to save. Never returns: when
// the hook returns, the process ends all the same.
[[noreturn]] void qvFatalError(const char *name, const char *format, ...) QV_PRINTF_LIKE(2, 3);

void qvPrintString(const char *text, FILE *stream);

void qvSetDebugLevel(int level);
int qvGetDebugLevel(void);
int qvSetWarningFlag(int flag);
int qvSetMessageFlag(int flag);
int qvSetDebugStdout(int flag);
// C linkage: applications of the engine API reach it from C (the API's
// header declares it with its contract).
extern "C" void qvSetPrintFunc(qvPrintFunc func);

void qvSetStdFiles(FILE *in, FILE *out, FILE *err);
FILE *qvGetStdin(void);
FILE *qvGetStdout(void);
FILE *qvGetStderr(void);

int qvAddExitCallback(qvExitCallbackFunc func, void *data);
int qvRemoveExitCallback(qvExitCallbackFunc func, void *data);
int qvCallExitCallbacks(void);
int qvSetExitFunc(qvExitFunc func);
int qvExit(int status);

// Set by the options code: on exit it writes the setup file when the status is
// 0 and then forgets the setup-file name.
typedef void (*qvExitSetupFunc)(int status);
void qvSetExitSetupFunc(qvExitSetupFunc func);

#endif
