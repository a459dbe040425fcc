#ifndef QV_PROCESS_H
#define QV_PROCESS_H

// Sleeps and the process id. The sleeps are not cut short by signals; they
// return 0 once the time has passed, or -1 when the system cannot sleep.
int qvMSleep(long milliseconds);
int qvSleep(int seconds);
long qvGetProcessId(void);

#endif
