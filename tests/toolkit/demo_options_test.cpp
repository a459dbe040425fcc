#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvPath.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/dialogs/qvParamField.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvButton.h"

// The demo's options page on the headless back end: its rows follow the
// option table, values go to the setup file when the frame goes and come
// back in the next build, and Reset shows the variables again.
namespace {

struct DemoOptions : qvtest::ToolkitFixture {
    DemoOptionsPage first{};
    DemoOptionsPage second{};
    std::string home, oldHome, setup;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        const char *old = getenv("HOME");
        oldHome = old != nullptr ? old : "";
        char scratch[] = "/tmp/demo_options_XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        home = scratch;
        setenv("HOME", home.c_str(), 1);
        setup = home + "/" DEMO_SETUP_FILE;
    }
    void TearDown() override
    {
        demoFreeOptionsPage(&first);
        demoFreeOptionsPage(&second);
        ToolkitFixture::TearDown();
        setenv("HOME", oldHome.c_str(), 1);
        std::system(("rm -rf '" + home + "'").c_str());
    }
    qvComponent build(DemoOptionsPage *page, const char *setupName = nullptr)
    {
        qvComponent frame = qvCreateFrame("Options", nullptr);
        demoBuildOptionsPage(frame, page, setupName != nullptr ? setupName : setup.c_str());
        qvPopupWindow(frame);
        pump();
        return frame;
    }
    static std::vector<qvComponent> rows(const DemoOptionsPage &page)
    {
        std::vector<qvComponent> out;
        // A parameter field's inner box sits beside it under the same name.
        for (qvComponent k = qvGetComponentChild(page.page); k != nullptr; k = qvGetComponentNext(k)) {
            if (!qvIsComponentType(k, "Box")) out.push_back(k);
        }
        return out;
    }
    static std::string text(qvComponent row)
    {
        const char *t = qvGetTextString(row);
        return t != nullptr ? t : "(null)";
    }
    // What the rows show: the check box, the texts and the track bar's value.
    static std::vector<std::string> shown(const DemoOptionsPage &page)
    {
        const std::vector<qvComponent> made = rows(page);
        qvBool on = 0;
        EXPECT_TRUE(qvGetToggleState(made[0], &on));
        std::vector<std::string> out{on == 1 ? "on" : "off"};
        for (size_t i = 1; i < 6; i++) out.push_back(text(made[i]));
        int value = -1;
        qvGetParams(page.speed, "iValue", &value, nullptr);
        out.push_back(std::to_string(value));
        return out;
    }
    std::string setupText()
    {
        std::ifstream in(setup);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(DemoOptions, RowsFollowTheTableWithTheDefaults)
{
    build(&first);
    const std::vector<qvComponent> made = rows(first);
    const char *names[] = {"checkBox", "comboBox", "textField", "textField", "fileField", "folderField", "speedField", "Reset"};
    ASSERT_EQ(made.size(), std::size(names));
    for (size_t i = 0; i < made.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(qvGetComponentName(made[i]), names[i]);
        // Every row but the track bar and the button carries its option.
        EXPECT_EQ(qvGetComponentUserData(made[i]), i < 6 ? &qvGetOptionTable(first.options)[i] : nullptr);
    }
    EXPECT_EQ(native(qvParamFieldOf(made[1]).field).rows, (std::vector<std::string>{"male", "female", "child"}));
    EXPECT_EQ(qvParamFieldOf(made[4]).eFieldType, 4);
    EXPECT_EQ(qvParamFieldOf(made[5]).eFieldType, 3);
    EXPECT_EQ(shown(first), (std::vector<std::string>{"on", "female", "0.0", "512", "", "", "100"}));
    EXPECT_EQ(native(qvParamFieldOf(first.speed).number_text).text, "1.00");
}

TEST_F(DemoOptions, ValuesAreWrittenAtExitAndReadBackByTheNextBuild)
{
    build(&first);
    const std::vector<qvComponent> made = rows(first);
    const std::string longInput = "/data/" + std::string(300, 'w') + ".wav";
    qvSetToggleState(made[0], 0);
    qvSetSelectedListIndex(made[1], 2);
    qvSetTextString(made[2], "-6.5");
    qvSetTextString(made[3], "1024");
    qvSetTextString(made[4], longInput.c_str());
    qvSetTextString(made[5], "/out dir");
    qvSetParams(first.speed, "iValue", 150, nullptr);

    // The end of the program destroys the frame, which writes the file.
    qvQuit(0);
    const std::string written = setupText();
    EXPECT_NE(written.find("loop False\n"), std::string::npos) << written;
    EXPECT_NE(written.find("voice child\n"), std::string::npos) << written;
    EXPECT_NE(written.find("speed 150\n"), std::string::npos) << written;
    EXPECT_NE(written.find("input " + longInput + "\n"), std::string::npos);

    app = qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "bExitPrompt", 0, "SLanguage", "C",
                          nullptr);
    ASSERT_NE(app, nullptr);
    build(&second);
    EXPECT_EQ(shown(second), (std::vector<std::string>{"off", "child", "-6.5", "1024", longInput, "/out dir", "150"}));
    EXPECT_EQ(second.frames, 1024);
}

TEST_F(DemoOptions, ResetShowsTheCurrentValuesAgain)
{
    build(&first);
    const std::vector<qvComponent> made = rows(first);
    qvSetToggleState(made[0], 0);
    qvSetSelectedListIndex(made[1], 0);
    qvSetTextString(made[2], "9.5");
    qvSetTextString(made[4], "/elsewhere.wav");
    qvSetParams(first.speed, "iValue", 60, nullptr);
    // The variables change behind the rows' back, as the command line does.
    first.frames = 256;
    qvConvertOptionValue(&first.table[4], "/take.wav");

    driver.click(qvGetWindowHandle(first.reset));
    pump();
    EXPECT_EQ(shown(first), (std::vector<std::string>{"on", "female", "0.0", "256", "/take.wav", "", "100"}));
}

// The program names its setup file bare: it lives in the application folder,
// not in whatever folder the program started in.
TEST_F(DemoOptions, ABareSetupNameLivesInTheApplicationFolder)
{
    const std::string inFolder = std::string(qvGetApplicationDir(nullptr)) + "/" DEMO_SETUP_FILE;
    remove(inFolder.c_str());
    build(&first, DEMO_SETUP_FILE);
    EXPECT_EQ(std::string(first.setup), inFolder);
    ASSERT_TRUE(demoSaveOptions(&first));
    std::ifstream written(inFolder);
    EXPECT_TRUE(written.good());
    remove(inFolder.c_str());
}

} // namespace
