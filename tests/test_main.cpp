// Test entry point: installs the library's standard streams as every program's
// entry point does, and runs death tests in a freshly started child so that
// threads and sanitizer state of the parent do not leak into them.
#include <cstdio>

#include <gtest/gtest.h>

#include "base/qvBase.h"

// Failed allocations must come back as null so that the library's own failure
// rule can be tested under AddressSanitizer.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}

int main(int argc, char **argv)
{
    qvSetStdFiles(stdin, stdout, stderr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
