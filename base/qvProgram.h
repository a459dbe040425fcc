#ifndef QV_PROGRAM_H
#define QV_PROGRAM_H

// The start every program of the project makes, first thing in main, so that
// they all write their files and end the same way: the library's standard
// streams are the process's (qvSetStdFiles), running out of memory in a
// container, on any thread, ends the program as a failed xqvMalloc does,
// with a message and status 255 where the C++ library would abort, and an
// interrupt, a termination or a hang-up removes the temporaries of the
// atomic files open at that moment while a write past the file-size limit
// fails with a message instead of ending the process
// (qvRemoveTemporariesOnSignals). 1 when every signal's disposition could be
// set, else 0 (the program runs on all the same).
int qvStartProgram(void);

#endif
