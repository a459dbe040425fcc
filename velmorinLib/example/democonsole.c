/* The example programs' lines on standard error; see democonsole.h. */
#include "democonsole.h"

#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>

/* The computations that report progress: their progress and done types and
   their names in the lines. */
#define DEMO_KINDS 4
static const struct {
    vzCallbackType progress;
    vzCallbackType done;
    const char *what;
} kinds[DEMO_KINDS] = {{VZ_CALLBACK_F0_PROGRESS, VZ_CALLBACK_F0_DONE, "F0"},
                       {VZ_CALLBACK_AP_PROGRESS, VZ_CALLBACK_AP_DONE, "AP"},
                       {VZ_CALLBACK_SPECGRAM_PROGRESS, VZ_CALLBACK_SPECGRAM_DONE, "spectrogram"},
                       {VZ_CALLBACK_SYNTH_PROGRESS, VZ_CALLBACK_SYNTH_DONE, "synthesis"}};

/* What the terminal shows. The engines report many times a percent, so
   only a changed percentage counts; one that cannot be shown yet waits. */
static struct {
    int percent[DEMO_KINDS]; /* reported last; -1 before the first report */
    int waiting[DEMO_KINDS]; /* that report is not shown yet */
    int open;                /* the kind whose line is unfinished, or -1 */
} screen = {{-1, -1, -1, -1}, {0, 0, 0, 0}, -1};

/* Held while the screen is read or changed and its lines printed: the
   callbacks of jobs running side by side print on their own threads. The
   lock is a plain C11 atomic, held only for a line's printing. */
static atomic_flag busy = ATOMIC_FLAG_INIT;

static void lockScreen(void)
{
    while (atomic_flag_test_and_set_explicit(&busy, memory_order_acquire)) {
    }
}

static void unlockScreen(void)
{
    atomic_flag_clear_explicit(&busy, memory_order_release);
}

/* The kind of a progress type (done 0) or a done type (done 1), or -1. */
static int kindOf(vzCallbackType type, int done)
{
    int kind;
    for (kind = 0; kind < DEMO_KINDS; kind++) {
        if ((done ? kinds[kind].done : kinds[kind].progress) == type) return kind;
    }
    return -1;
}

/* Shows the kind's last percentage on the terminal's line, which stays
   open below 100 %. */
static void showKind(int kind)
{
    const int percent = screen.percent[kind];
    fprintf(stderr, "VELMORIN %s: %d %%\r%s", kinds[kind].what, percent, percent >= 100 ? "\n" : "");
    screen.waiting[kind] = 0;
    screen.open = percent >= 100 ? -1 : kind;
}

/* While no line is open, the kinds that wait show theirs in turn. */
static void showWaiting(void)
{
    int kind;
    for (kind = 0; kind < DEMO_KINDS && screen.open < 0; kind++) {
        if (screen.waiting[kind]) showKind(kind);
    }
}

/* Ends the open line where it stands. */
static void endOpenLine(void)
{
    if (screen.open < 0) return;
    fputc('\n', stderr);
    screen.open = -1;
}

vzBool demoShowProgress(vzCallbackType type, int percent)
{
    const int kind = kindOf(type, 0);
    if (kind < 0) return 0;
    lockScreen();
    if (screen.percent[kind] != percent) {
        screen.percent[kind] = percent;
        screen.waiting[kind] = 1;
        if (screen.open < 0 || screen.open == kind) showKind(kind);
        showWaiting();
    }
    unlockScreen();
    return 1;
}

/* A line after the last progress of kind (unless -1), on a line of its own. */
static void printLineAfter(int kind, const char *format, va_list args)
{
    lockScreen();
    endOpenLine();
    if (kind >= 0 && screen.waiting[kind]) {
        showKind(kind);
        endOpenLine();
    }
    vfprintf(stderr, format, args);
    showWaiting();
    unlockScreen();
}

void demoPrintLine(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    printLineAfter(-1, format, args);
    va_end(args);
}

void demoPrintDoneLine(vzCallbackType doneType, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    printLineAfter(kindOf(doneType, 1), format, args);
    va_end(args);
}
