/*
 * Sleeps for whole requested times despite signals, and gives the process id.
 */
#include <cerrno>
#include <ctime>
#include <unistd.h>

#include "base/qvProcess.h"

int qvMSleep(long milliseconds)
{
    if (milliseconds <= 0) return 0;
    timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // nanosleep puts the unslept time back into remaining, so an interrupted sleep resumes there.
    while (nanosleep(&remaining, &remaining) != 0) {
        if (errno != EINTR) return -1;
    }
    return 0;
}

int qvSleep(int seconds)
{
    return qvMSleep(static_cast<long>(seconds) * 1000);
}

long qvGetProcessId(void)
{
    return static_cast<long>(getpid());
}
