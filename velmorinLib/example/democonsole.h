#ifndef VELMORIN_LIB_EXAMPLE_DEMOCONSOLE_H
#define VELMORIN_LIB_EXAMPLE_DEMOCONSOLE_H

/* The lines the example programs print on standard error, from any thread.

   A progress line ("VELMORIN AP: 40 %") rewrites one line of the terminal
   with a carriage return each time its computation's whole percentage
   changes, and is finished by a line end at 100 %. Only one computation
   owns that line at a time: a computation that reports while another's
   line is unfinished (the aperiodicity and the spectrogram jobs run side by
   side) shows its line once the other's is finished, from where it then
   stands. Every other line first ends an unfinished progress line, so that
   no line is written over another. */

#include <velmorin.h>

/* Shows the percentage of a progress type (1, 4, 16 or 64) when it differs
   from the one reported last for that type; answers whether the type was a
   progress type. */
vzBool demoShowProgress(vzCallbackType type, int percent);

/* Prints a line (the format ends with its own line end). */
void demoPrintLine(const char *format, ...);

/* Prints the line of a done type (2, 8, 32 or 128): that computation's
   last progress line first, when it still waited for the terminal. */
void demoPrintDoneLine(vzCallbackType doneType, const char *format, ...);

#endif
