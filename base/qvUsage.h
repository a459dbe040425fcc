#ifndef QV_USAGE_H
#define QV_USAGE_H

#include "base/qvOption.h"

// Usage text, help line and manual page made from an option table.
//
// The usage goes to the library's output stream: "usage: prog [options...]
// files", "options:" and one line per option that has a flag and a
// description, the option's placeholder and current value in a left column
// of the label width (32 at start). The functions that print the whole
// usage end the process through qvExit with status 1.

void qvPrintUsageHeader(void);
void qvUsage(void);
void qvPrintOptionsAndExit(void);
void qvPrintOptionUsage(const qvOptionRec *option);
void printOptionUsage(const qvOptionRec *option, int width);
// The lines of any options object; 0 for null, else 1.
int qvPrintOptionsUsage(qvOptions options);
void qvSetUsageLabelWidth(int width);

// "prog (section)" in a 24-character column, "- " and the text.
void qvPrintHelp(const char *format, ...) QV_PRINTF_LIKE(1, 2);
// The help line, then qvUsage.
void qvPrintHelpAndUsage(const char *format, ...) QV_PRINTF_LIKE(1, 2);

// Prints the manual page in troff "man" macros to the standard output and
// ends through qvExit with status 0 (so a setup file that is set is
// written).
void qvPrintManual(qvOptions options, const char *description, const char *author);

#endif
