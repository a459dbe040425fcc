/*
 * Formats diagnostic texts and sends them to an installed print callback or, without one, to a C
 * stream. Debug, warning and message texts need an installed stream and are dropped without one,
 * even when a callback is set, while qvFatalError falls back to the process's stderr. The error
 * functions print first and then call an exit function. The settings are separate atomics, so they
 * can be changed while other threads print.
 */
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/exitPath.h"
#include "base/installedStreams.h"
#include "base/qvDebug.h"

namespace {

constexpr int textSize = 1024;

// Starts below zero, so messages of level 0 and up stay silent until a level is set. A message
// passes when its level is at most this value.
std::atomic<int> debugLevel{-1};
std::atomic<int> warningFlag{1};
std::atomic<int> messageFlag{1};
std::atomic<int> debugStdoutFlag{0};
std::atomic<qvPrintFunc> printFunc{nullptr};
std::atomic<FILE *> stdinFile{nullptr};
std::atomic<FILE *> stdoutFile{nullptr};
std::atomic<FILE *> stderrFile{nullptr};

// One callback call or one fputs per text, so lines from several threads do
// not interleave inside a text.
void emit(const char *text, FILE *stream)
{
    // Loaded once, so a callback cleared by another thread after the test cannot turn the call
    // into one through null.
    if (qvPrintFunc func = printFunc.load()) {
        func(text);
    } else {
        fputs(text, stream);
    }
}

// Formats "name: message" (or the message alone for a null or empty name),
// cutting the whole text at the buffer.
void formatNamed(char *out, const char *name, const char *format, va_list args)
{
    // Stays at 1023 or less, which keeps a place for the terminator. A name of 1022 characters
    // still gets its colon, but neither the blank nor any of the message.
    size_t used = 0;
    if (name != nullptr && name[0] != '\0') {
        used = strlen(name);
        if (used > textSize - 1) used = textSize - 1;
        memcpy(out, name, used);
        for (char c : {':', ' '}) {
            if (used < textSize - 1) out[used++] = c;
        }
    }
    out[used] = '\0';
    vsnprintf(out + used, textSize - used, format, args);
}

// The caller starts and ends args; formatting uses it up, so it cannot be formatted a second time
// here.
void printGated(const std::atomic<int> &flag, const char *format, va_list args)
{
    FILE *err = stderrFile.load();
    if (flag.load() == 0 || err == nullptr) return;
    char text[textSize];
    vsnprintf(text, sizeof text, format, args);
    emit(text, err);
}

// Returns the value now stored, not the earlier one: 5 is kept and returned as 1.
int storeFlag(std::atomic<int> &flag, int value)
{
    const int stored = value != 0 ? 1 : 0;
    flag.store(stored);
    return stored;
}

} // namespace

void qvDebug(int level, const char *name, const char *format, ...)
{
    if (level > debugLevel.load()) return;
    // If stdout is chosen but none is installed, the text is dropped rather than sent to stderr.
    FILE *stream = debugStdoutFlag.load() != 0 ? stdoutFile.load() : stderrFile.load();
    if (stream == nullptr) return;
    char text[textSize];
    va_list args;
    va_start(args, format);
    formatNamed(text, name, format, args);
    va_end(args);
    emit(text, stream);
}

void qvWarning(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    printGated(warningFlag, format, args);
    va_end(args);
}

void qvMessage(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    printGated(messageFlag, format, args);
    va_end(args);
}

// A missing stderr loses only the text; the exit is requested all the same.
void qvError(int status, const char *format, ...)
{
    if (FILE *err = stderrFile.load()) {
        char text[textSize];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        emit(text, err);
    }
    qvExit(status);
}

void qvPrintError(const char *name, const char *format, ...)
{
    if (FILE *err = stderrFile.load()) {
        char text[textSize];
        va_list args;
        va_start(args, format);
        formatNamed(text, name, format, args);
        va_end(args);
        emit(text, err);
    }
    qvExit(1);
}

void qvFatalError(const char *name, const char *format, ...)
{
    char text[textSize];
    va_list args;
    va_start(args, format);
    formatNamed(text, name, format, args);
    va_end(args);
    emit(text, qvGetStderr());
    qv::exitThroughHook(1);
}

// The text goes out uncut, since it does not pass through a textSize buffer. A null stream means
// the installed stderr, then the process's stdout.
void qvPrintString(const char *text, FILE *stream)
{
    if (text == nullptr) return;
    if (stream == nullptr) stream = stderrFile.load();
    if (stream == nullptr) stream = stdout;
    emit(text, stream);
}

void qvSetDebugLevel(int level) { debugLevel.store(level); }
int qvGetDebugLevel(void) { return debugLevel.load(); }
int qvSetWarningFlag(int flag) { return storeFlag(warningFlag, flag); }
int qvSetMessageFlag(int flag) { return storeFlag(messageFlag, flag); }
int qvSetDebugStdout(int flag) { return storeFlag(debugStdoutFlag, flag); }
void qvSetPrintFunc(qvPrintFunc func) { printFunc.store(func); }

// Passing null uninstalls a stream: qvGetStderr then returns the process's own, while warnings and
// messages go quiet.
void qvSetStdFiles(FILE *in, FILE *out, FILE *err)
{
    stdinFile.store(in);
    stdoutFile.store(out);
    stderrFile.store(err);
}

// Null means that no stream is installed, which qvGetStdin hides by its fallback.
FILE *qvstreams::installedStdin()
{
    return stdinFile.load();
}

FILE *qvstreams::installedStdout()
{
    return stdoutFile.load();
}

FILE *qvGetStdin(void)
{
    FILE *f = stdinFile.load();
    return f != nullptr ? f : stdin;
}

FILE *qvGetStdout(void)
{
    FILE *f = stdoutFile.load();
    return f != nullptr ? f : stdout;
}

FILE *qvGetStderr(void)
{
    FILE *f = stderrFile.load();
    return f != nullptr ? f : stderr;
}
