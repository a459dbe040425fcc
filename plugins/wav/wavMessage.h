#ifndef QV_PLUGINS_WAV_MESSAGE_H
#define QV_PLUGINS_WAV_MESSAGE_H

// Where the WAV plug-ins report trouble: the library's warning channel when
// they are linked into a program, the standard error stream when they are
// loaded as libraries of their own.
void wavReport(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
