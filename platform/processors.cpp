/*
 * Works out how many processors to use as the smaller of two limits, the CPUs in the affinity mask
 * and the CPU quota of the process's control groups. cgroupProcessorLimit takes the membership
 * text line by line, picks a mount and a v1 or v2 reader for each, and climbs from the named group
 * to the mount. Throughout the quota code 0 stands for "no limit". usableProcessors joins both
 * limits.
 */
#include "platform/processors.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace qv::platform {

namespace {

bool isDirectory(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The first line of a small file, empty when it cannot be read.
std::string firstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// quota / period rounded up; 0 for anything but two positive numbers.
long grant(long long quota, long long period)
{
    if (quota <= 0 || period <= 0) return 0;
    // 150000 over 100000 gives 249999 / 100000 = 2, and 50000 over 100000 gives 149999 / 100000 =
    // 1.
    return static_cast<long>((quota + period - 1) / period);
}

bool parseNumber(const std::string &text, long long &value)
{
    if (text.empty()) return false;
    char *end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // Without digits strtoll leaves end at the start, so "max" fails here and its group counts as
    // having no quota.
    return end != text.c_str() && (*end == '\0' || *end == ' ' || *end == '\n');
}

// cgroup v2: "max PERIOD" or "QUOTA PERIOD".
long v2Grant(const std::string &dir)
{
    std::istringstream fields(firstLine(dir + "/cpu.max"));
    std::string quota, period;
    long long q = 0, p = 0;
    if (!(fields >> quota >> period) || !parseNumber(quota, q) || !parseNumber(period, p)) return 0;
    return grant(q, p);
}

// cgroup v1: a quota of -1 means none.
long v1Grant(const std::string &dir)
{
    long long q = 0, p = 0;
    if (!parseNumber(firstLine(dir + "/cpu.cfs_quota_us"), q) || !parseNumber(firstLine(dir + "/cpu.cfs_period_us"), p))
        return 0;
    return grant(q, p);
}

// The smallest grant of the group at `path` under the hierarchy mounted at
// `mount` and of its ancestors; 0 when none has one.
template <class Grant>
long smallestGrant(const std::string &mount, std::string path, Grant grantOf)
{
    long smallest = 0;
    // For "/a/b" this looks at mount/a/b, mount/a and, once path is empty, the mount itself.
    for (;;) {
        const std::string dir = mount + path;
        if (const long g = isDirectory(dir) ? grantOf(dir) : 0; g > 0)
            smallest = smallest == 0 ? g : std::min(smallest, g);
        const size_t slash = path.find_last_of('/');
        if (path.empty() || slash == std::string::npos) break;
        path.erase(slash);
    }
    return smallest;
}

bool listsController(const std::string &controllers, const std::string &wanted)
{
    std::istringstream list(controllers);
    for (std::string item; std::getline(list, item, ',');) {
        // Compares whole items: "cpu,cpuacct" lists "cpu", while "cpuset" does not.
        if (item == wanted) return true;
    }
    return false;
}

long combine(long a, long b)
{
    // A 0 has to be sorted out first, or min would take "no limit" for the smallest one.
    if (a == 0) return b;
    if (b == 0) return a;
    return std::min(a, b);
}

long affinityProcessors()
{
    // Sized for the machine's CPU numbers, which may exceed a default set.
    const long configured = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
    // sched_getaffinity fails when the set is smaller than the kernel's own mask, hence at least
    // 1024 bits.
    const int size = static_cast<int>(std::max(configured, 1024L));
    cpu_set_t *set = CPU_ALLOC(size);
    if (set == nullptr) return configured;
    const size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    const long count = sched_getaffinity(0, bytes, set) == 0 ? CPU_COUNT_S(bytes, set) : configured;
    CPU_FREE(set);
    return std::max(1L, count);
}

} // namespace

long cgroupProcessorLimit(const std::string &root, const std::string &membership)
{
    long limit = 0;
    std::istringstream lines(membership);
    for (std::string line; std::getline(lines, line);) {
        // hierarchy-id:controllers:path
        const size_t first = line.find(':');
        // A missing first colon carries over as npos, so one test below skips lines with fewer
        // than two colons. "4:cpu,cpuacct:/a" splits into "4", "cpu,cpuacct" and "/a"; later
        // colons stay in the path.
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string id = line.substr(0, first), controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        // The climb ends at the empty path, so keeping "/" would look at the mount twice.
        if (path == "/") path.clear();
        if (id == "0" && controllers.empty()) {
            // Mounted at the root alone, or beside the v1 hierarchies.
            const std::string mount = exists(root + "/cgroup.controllers") ? root : root + "/unified";
            limit = combine(limit, smallestGrant(mount, path, v2Grant));
        } else if (listsController(controllers, "cpu")) {
            // A v1 mount may carry the full controller list as its name, such as "cpu,cpuacct";
            // otherwise "cpu" is used.
            const std::string mount = isDirectory(root + "/" + controllers) ? root + "/" + controllers : root + "/cpu";
            limit = combine(limit, smallestGrant(mount, path, v1Grant));
        }
    }
    return limit;
}

long usableProcessors()
{
    // Concurrent first callers wait for this one initialization.
    static const long quota = [] {
        std::ifstream in("/proc/self/cgroup");
        std::stringstream text;
        text << in.rdbuf();
        return cgroupProcessorLimit("/sys/fs/cgroup", text.str());
    }();
    const long mask = affinityProcessors();
    return quota > 0 ? std::min(mask, quota) : mask;
}

} // namespace qv::platform
