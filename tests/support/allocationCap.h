#ifndef QV_TESTS_ALLOCATION_CAP_H
#define QV_TESTS_ALLOCATION_CAP_H

// Death-test children whose requests of more than 1 GB fail for real: they
// start afresh, so the sanitizer reads a cap on single requests from the
// environment the fixture sets, and without the sanitizer the child limits
// its own address space (capAddressSpace).
#include <cstdlib>
#include <string>

#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qvtest {

class AllocationCapDeathTest : public testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        setenv("ASAN_OPTIONS", "allocator_may_return_null=1:max_allocation_size_mb=1024", 1);
#endif
    }
};

// In the child.
inline void capAddressSpace()
{
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit limit{size_t{1} << 30, size_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

// The exact text, possibly after the sanitizer's own note on the failed request.
inline testing::Matcher<const std::string &> printedLast(const std::string &message)
{
    return testing::AnyOf(testing::StrEq(message), testing::EndsWith("\n" + message));
}

} // namespace qvtest

#endif
