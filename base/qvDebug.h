#ifndef QV_DEBUG_H
#define QV_DEBUG_H

#include <cstdio>

// Diagnostics, the library's standard streams and the exit path.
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

// Print and end through qvExit; they return only when an exit hook returns.
void qvError(int status, const char *format, ...) QV_PRINTF_LIKE(2, 3);
void qvPrintError(const char *name, const char *format, ...) QV_PRINTF_LIKE(2, 3);

void qvPrintString(const char *text, FILE *stream);

void qvSetDebugLevel(int level);
int qvGetDebugLevel(void);
int qvSetWarningFlag(int flag);
int qvSetMessageFlag(int flag);
int qvSetDebugStdout(int flag);
void qvSetPrintFunc(qvPrintFunc func);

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
