#ifndef QV_TESTS_PROCESSOR_PINNING_H
#define QV_TESTS_PROCESSOR_PINNING_H

// A process pinned to fewer processors, as taskset pins it, and the threads
// it has, for the tests of the worker pool's size.
#include <dirent.h>
#include <sched.h>

#include <thread>

namespace testsupport {

// Pins the calling process to the first two processors of its affinity
// mask; false when the mask has fewer.
inline bool pinToTwoProcessors()
{
    cpu_set_t mask;
    if (sched_getaffinity(0, sizeof mask, &mask) != 0 || CPU_COUNT(&mask) < 2) return false;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; cpu++) {
        if (!CPU_ISSET(cpu, &mask)) continue;
        CPU_SET(cpu, &two);
        kept++;
    }
    return sched_setaffinity(0, sizeof two, &two) == 0;
}

// The threads of this process now, -1 when they cannot be listed.
inline long threadCount()
{
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    long count = 0;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') count++;
    }
    closedir(tasks);
    return count;
}

// The threads of this process before it starts threads of its own, once
// the runtime's helpers have started: a sanitizer may start one beside the
// first thread a process makes.
inline long baselineThreadCount()
{
    std::thread([] {}).join();
    return threadCount();
}

} // namespace testsupport

#endif
