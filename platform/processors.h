#ifndef QV_PLATFORM_PROCESSORS_H
#define QV_PLATFORM_PROCESSORS_H

#include <string>

namespace qv::platform {

// The processors this process may run on: the CPUs of its affinity mask
// (taskset, a container's cpuset), no more than its control group's CPU
// quota grants, rounded up (a quota of 1.5 processors counts 2). At least 1.
// The mask is read on every call, the quota once per process.
long usableProcessors();

// The processors a control-group CPU quota grants, rounded up, or 0 when no
// quota is set. `membership` is the text of /proc/<pid>/cgroup; the groups
// are looked for under `root` (normally /sys/fs/cgroup): cgroup v2's cpu.max
// ("max 100000" or "150000 100000") in the unified hierarchy, v1's
// cpu.cfs_quota_us over cpu.cfs_period_us in the hierarchy that holds the
// "cpu" controller. Every group from the process's own up to the root of
// its hierarchy counts; the smallest grant wins. Files that are missing or
// unreadable count as no quota.
long cgroupProcessorLimit(const std::string &root, const std::string &membership);

} // namespace qv::platform

#endif
