#ifndef QV_TESTS_POOL_TEST_UTIL_H
#define QV_TESTS_POOL_TEST_UTIL_H

// For the tests of work shared out on the worker pool: a worker count held
// for a test, and the progress an engine entry point reports.
#include <cstdint>
#include <vector>

#include "base/qvTypes.h"
#include "base/qvWorkers.h"

namespace testsupport {

// The pool's count for the life of the object; the default after it.
struct WorkerCount {
    explicit WorkerCount(long count) { qvSetWorkerCount(count); }
    ~WorkerCount() { qvSetWorkerCount(0); }
    WorkerCount(const WorkerCount &) = delete;
    WorkerCount &operator=(const WorkerCount &) = delete;
};

// The percentages reported, in order; the report of refuseAt is refused.
struct Reports {
    std::vector<long> percents;
    long refuseAt = -1;
};

// An engine callback that records into the Reports its user data points to.
inline qvBool recordReport(int, void *arg, void *userData)
{
    auto *r = static_cast<Reports *>(userData);
    const auto percent = static_cast<long>(reinterpret_cast<intptr_t>(arg));
    r->percents.push_back(percent);
    return percent == r->refuseAt ? QV_FALSE : QV_TRUE;
}

} // namespace testsupport

#endif
