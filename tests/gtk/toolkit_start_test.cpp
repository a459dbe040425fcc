#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "toolkit/qvApplication.h"

namespace {

// Without a display the program says so once, in the back end's words, and
// ends with status 1.
TEST(ToolkitStart, NoDisplayEndsWithOneMessage)
{
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("GDK_BACKEND", "x11", 1);
            qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C", nullptr);
            exit(0);
        },
        testing::ExitedWithCode(1), testing::MatchesRegex("cannot open the display[^\n]*\n"));
}

} // namespace
