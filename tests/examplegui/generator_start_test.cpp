#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/examplegui/generatorFixture.h"

// The program itself, started as a user starts it.
namespace {

bool localeInstalled(const char *name)
{
    const bool installed = setlocale(LC_ALL, name) != nullptr;
    setlocale(LC_ALL, "C");
    return installed;
}

// Without a display the program says so in one line and ends with status 1,
// whatever the locale: C.UTF-8 (that of most container images) has no table
// of its own and must not add a warning about it.
TEST(GeneratorStart, WithoutADisplayItSaysSoInOneLine)
{
    for (const char *lang : {"C.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(lang);
        if (!localeInstalled(lang)) continue;
        ScratchDir dir;
        const std::string errors = dir / "stderr.txt";
        // GTK's own memory, kept for the process's life, is not the program's.
        const std::string command = std::string("cd \"") + dir.path() +
                                    "\" && env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES GDK_BACKEND=x11 "
                                    "LSAN_OPTIONS=suppressions=" QV_SOURCE_DIR "/tests/gtk/lsan.supp:print_suppressions=0"
                                    " LANG=" + lang + " HOME=\"" + dir.path() + "\" \"" GENERATEVLF_PROGRAM "\" 2>\"" +
                                    errors + "\" >/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(gentest::fileText(errors),
                  "cannot open the display: windows need a running X server or Wayland compositor\n");
    }
}

// A start refused by its options (an unknown one, the usage asked for)
// frees the file arguments it collected, which the program never takes
// (under the leak sanitizer a leak would end it with another status and a
// report).
TEST(GeneratorStart, RefusedStartsFreeTheFileNamesTheyCollected)
{
    for (const char *args : {"stray.wav -zz", "stray.wav other.wav -help"}) {
        SCOPED_TRACE(args);
        ScratchDir dir;
        const std::string errors = dir / "stderr.txt";
        const std::string command = std::string("cd \"") + dir.path() +
                                    "\" && env -u DISPLAY -u WAYLAND_DISPLAY HOME=\"" + dir.path() +
                                    "\" \"" GENERATEVLF_PROGRAM "\" " + args + " 2>\"" + errors + "\" >/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(gentest::fileText(errors).find("LeakSanitizer"), std::string::npos) << gentest::fileText(errors);
    }
}

} // namespace
