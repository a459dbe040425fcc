// The processors a process may use: its affinity mask, held to a control
// group's CPU quota, read here from cgroup trees made in a scratch folder.
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/processors.h"

namespace {

namespace fs = std::filesystem;
using qv::platform::cgroupProcessorLimit;

// A cgroup file system of files written on request, removed at the end.
class FakeCgroups {
public:
    FakeCgroups() : root_(fs::temp_directory_path() / ("qvcgroups." + std::to_string(getpid())))
    {
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~FakeCgroups() { fs::remove_all(root_); }
    FakeCgroups(const FakeCgroups &) = delete;
    FakeCgroups &operator=(const FakeCgroups &) = delete;

    void write(const std::string &relative, const std::string &text) const
    {
        const fs::path file = root_ / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }
    void makeGroup(const std::string &relative) const { fs::create_directories(root_ / relative); }
    std::string root() const { return root_.string(); }

private:
    fs::path root_;
};

TEST(Processors, CgroupV2QuotaOfTheGroupAndItsAncestors)
{
    const FakeCgroups v2;
    v2.write("cgroup.controllers", "cpu memory");
    v2.write("user/job/cpu.max", "max 100000");
    EXPECT_EQ(cgroupProcessorLimit(v2.root(), "0::/user/job\n"), 0) << "no quota set";
    v2.write("user/job/cpu.max", "150000 100000");
    EXPECT_EQ(cgroupProcessorLimit(v2.root(), "0::/user/job\n"), 2) << "1.5 processors count 2";
    // A tighter quota further up wins; the process's own group may be
    // missing from this mount (another namespace): its ancestors still count.
    v2.write("user/cpu.max", "100000 100000");
    EXPECT_EQ(cgroupProcessorLimit(v2.root(), "0::/user/job\n"), 1);
    EXPECT_EQ(cgroupProcessorLimit(v2.root(), "0::/user/elsewhere/deeper\n"), 1);
    EXPECT_EQ(cgroupProcessorLimit(v2.root(), "0::/\n"), 0);
}

TEST(Processors, CgroupV1QuotaInTheCpuHierarchy)
{
    const FakeCgroups v1;
    v1.makeGroup("unified");
    v1.write("cpu,cpuacct/box/cpu.cfs_quota_us", "-1");
    v1.write("cpu,cpuacct/box/cpu.cfs_period_us", "100000");
    const std::string membership = "9:memory:/box\n4:cpu,cpuacct:/box\n0::/\n";
    EXPECT_EQ(cgroupProcessorLimit(v1.root(), membership), 0) << "-1 is no quota";
    v1.write("cpu,cpuacct/box/cpu.cfs_quota_us", "250000");
    EXPECT_EQ(cgroupProcessorLimit(v1.root(), membership), 3);
    // Only the cpu controller's hierarchy counts.
    v1.write("memory/box/cpu.cfs_quota_us", "100000");
    v1.write("memory/box/cpu.cfs_period_us", "100000");
    EXPECT_EQ(cgroupProcessorLimit(v1.root(), membership), 3);
    // A v2 limit beside the v1 one: the smaller grant.
    v1.write("unified/cgroup.controllers", "");
    v1.write("unified/cpu.max", "200000 100000");
    EXPECT_EQ(cgroupProcessorLimit(v1.root(), membership), 2);
}

TEST(Processors, UnreadableOrMalformedQuotasCountAsNone)
{
    const FakeCgroups tree;
    tree.write("cgroup.controllers", "cpu");
    for (const char *text : {"", "max", "abc 100000", "100000 0", "0 100000", "-5 100000", "100000"}) {
        tree.write("g/cpu.max", text);
        EXPECT_EQ(cgroupProcessorLimit(tree.root(), "0::/g\n"), 0) << '"' << text << '"';
    }
    EXPECT_EQ(cgroupProcessorLimit(tree.root(), "garbage\n::\n"), 0);
    EXPECT_EQ(cgroupProcessorLimit(tree.root() + "/missing", "0::/g\n"), 0);
}

TEST(Processors, UsableProcessorsFollowTheAffinityMask)
{
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    const long inMask = CPU_COUNT(&mask);
    EXPECT_GE(qv::platform::usableProcessors(), 1);
    EXPECT_LE(qv::platform::usableProcessors(), inMask);
}

} // namespace
