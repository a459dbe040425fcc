// A child made by fork after the worker pool started has none of its
// threads: its jobs must still run to the end, on threads of its own.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <gtest/gtest.h>

#include "base/qvWorkers.h"

namespace {

void count(long begin, long end, long, void *data)
{
    static_cast<std::atomic<long> *>(data)->fetch_add(end - begin);
}

// Every item of a job on four workers, counted.
bool jobRuns()
{
    std::atomic<long> items{0};
    return qvRunWork(1000, 10, 4, count, nullptr, &items) == QV_TRUE && items.load() == 1000;
}

TEST(WorkersFork, AChildRunsJobsOnAPoolOfItsOwn)
{
    qvSetWorkerCount(4);
    ASSERT_TRUE(jobRuns()); // the parent's pool has its threads now
    const pid_t child = fork();
    if (child == 0) {
        alarm(30); // a job waiting for threads the child lacks would hang
        _exit(jobRuns() && jobRuns() ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(jobRuns());
    qvSetWorkerCount(0);
}

} // namespace
