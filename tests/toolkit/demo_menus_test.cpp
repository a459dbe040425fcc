#include <clocale>
#include <cstring>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvComponent.h"

// The demo's menus speak the program's language: English under "C",
// Japanese under a Japanese locale. The language stays for the process once
// chosen, so each case runs in a child process of its own.
namespace {

struct DemoMenusLanguage : qvtest::ToolkitFixture {
    static bool titlesAre(const char *language, const char *open, const char *quit, const char *tab)
    {
        demoRegisterTexts();
        qvSetLanguange(language);
        qvComponent frame = demoCreateFrame();
        DemoMenus menus{};
        demoBuildMenus(frame, &menus);
        return strcmp(qvGetComponentTitle(menus.open), open) == 0 && strcmp(qvGetComponentTitle(menus.quit), quit) == 0 &&
               strcmp(qvGetComponentTitle(menus.pages[0]), tab) == 0;
    }
};

TEST_F(DemoMenusLanguage, EnglishUnderCAndJapaneseUnderAJapaneseLocale)
{
    EXPECT_EXIT(_exit(titlesAre("C", "&Open", "&Quit", "Menus") ? 0 : 1), testing::ExitedWithCode(0), "");
    if (setlocale(LC_ALL, "ja_JP.UTF-8") == nullptr) GTEST_SKIP() << "ja_JP.UTF-8 is not installed (scripts/setup.sh makes it)";
    setlocale(LC_ALL, "C");
    EXPECT_EXIT(_exit(titlesAre("ja_JP.UTF-8", "開く(&O)", "終了(&Q)", "メニュー") ? 0 : 1), testing::ExitedWithCode(0), "");
}

} // namespace
