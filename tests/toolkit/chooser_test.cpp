#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvMemory.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/dialogs/qvChooser.h"

namespace {

using qv::window::HeadlessDialogAnswer;

std::string taken(char *text)
{
    std::string out = text != nullptr ? text : "<null>";
    xqvFree(text);
    return out;
}

struct Choosers : qvtest::ToolkitFixture {
    std::string dir;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        char name[] = "/tmp/qvchooserXXXXXX";
        dir = mkdtemp(name);
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + dir + "'").c_str());
        ToolkitFixture::TearDown();
    }
    std::string file(const std::string &name)
    {
        std::ofstream(dir + "/" + name) << "x";
        return dir + "/" + name;
    }
    void answer(const std::string &text, int filter = -1)
    {
        HeadlessDialogAnswer a;
        a.text = text;
        a.filter = filter;
        backend.scriptDialog(a);
    }
    void cancel()
    {
        HeadlessDialogAnswer a;
        a.cancel = true;
        backend.scriptDialog(a);
    }
};

const char *psFilters[] = {"*.ps", "*", nullptr};
const char *psTypes[] = {"PostScript", "All files", nullptr};

TEST_F(Choosers, ASaveNameTakesTheFilterSuffixAndAnExistingFileIsAskedFor)
{
    // A typed name without suffix gets the chosen filter's.
    answer(dir + "/report");
    EXPECT_EQ(taken(xqvGetSaveFileName(nullptr, "Save", "LFileFilters", psFilters, "LFileTypes", psTypes, nullptr)),
              dir + "/report.ps");
    ASSERT_EQ(backend.dialogs().size(), 1u);
    EXPECT_EQ(backend.dialogs()[0].type, QV_DIALOG_SAVE_FILE);
    EXPECT_EQ(backend.dialogs()[0].filters, "PostScript|*.ps|All files|*");
    EXPECT_EQ(backend.dialogs()[0].filterIndex, 0);
    EXPECT_EQ(backend.dialogs()[0].title, "Save As...");

    // "*" adds nothing; an existing file asks, No shows the chooser again,
    // Yes takes it.
    const std::string existing = file("old.ps");
    answer(dir + "/old");
    backend.scriptAnswer(QV_ANSWER_NO);
    answer(dir + "/plain", 1);
    EXPECT_EQ(taken(xqvGetSaveFileName(nullptr, "", "LFileFilters", psFilters, "bOverwritePrompt", 1, nullptr)), dir + "/plain");
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_NE(backend.messageBoxes()[0].text.find(existing), std::string::npos);
    answer(dir + "/old");
    backend.scriptAnswer(QV_ANSWER_YES);
    EXPECT_EQ(taken(xqvGetSaveFileName(nullptr, "", "LFileFilters", psFilters, "bOverwritePrompt", 1, nullptr)), existing);
    EXPECT_EQ(backend.messageBoxes().size(), 2u);
}

TEST_F(Choosers, TheFilterIndexStartsTheChooserAndComesBack)
{
    long index = 1;
    answer(dir + "/a.txt", 0);
    EXPECT_EQ(taken(xqvGetSaveFileName(nullptr, "", "LFileFilters", psFilters, "PFileFilterIndex", &index, "SInitialDir",
                                       dir.c_str(), "SInitialFileName", "/elsewhere/start.ps", nullptr)),
              dir + "/a.txt");
    EXPECT_EQ(backend.dialogs().back().filterIndex, 1);
    EXPECT_EQ(backend.dialogs().back().initial, dir);
    EXPECT_EQ(backend.dialogs().back().initialName, "start.ps");
    EXPECT_EQ(index, 0);
}

TEST_F(Choosers, OpenAndFolderChoosersCheckWhatMustExist)
{
    const std::string present = file("in.wav");
    answer(dir + "/missing.wav"); // refused: the file must exist
    answer(present);
    EXPECT_EQ(taken(xqvGetOpenFileName(nullptr, "Open", "bFileMustExist", 1, nullptr)), present);
    EXPECT_EQ(backend.dialogs().size(), 2u);
    EXPECT_EQ(backend.dialogs()[0].type, QV_DIALOG_OPEN_FILE);

    answer(dir);
    EXPECT_EQ(taken(xqvGetSelectedDirName(nullptr, "", "STitle", "Pick", "SInitialDir", dir.c_str(), nullptr)), dir);
    EXPECT_EQ(backend.dialogs().back().type, QV_DIALOG_FOLDER);
    EXPECT_EQ(backend.dialogs().back().title, "Pick");
    EXPECT_EQ(backend.dialogs().back().initial, dir);
}

// A chooser's title is the caller's "STitle", else the toolkit's text for its
// kind; the name a program gives the dialog object is never shown.
TEST_F(Choosers, TitlesComeFromTheCallerOrTheStringTableNeverFromTheName)
{
    for (int i = 0; i < 10; i++) cancel();
    xqvGetOpenFileName(nullptr, "addFileDialog", nullptr);
    xqvGetSaveFileName(nullptr, "saveDialog", nullptr);
    xqvGetSelectedDirName(nullptr, "folderDialog", nullptr);
    xqvChooseColor(nullptr, "colourDialog", nullptr);
    xqvChooseFont(nullptr, "fontDialog", nullptr);
    for (const char *title : {"Add File", "Save the take", "Take folder", "Ink", "Letters"}) {
        xqvGetOpenFileName(nullptr, "addFileDialog", "STitle", title, nullptr);
    }
    const std::vector<std::string> expected = {"Open...",  "Save As...",    "Select Directory...", "Select Color...",
                                               "Select Font...", "Add File", "Save the take", "Take folder", "Ink",
                                               "Letters"};
    ASSERT_EQ(backend.dialogs().size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(backend.dialogs()[i].title, expected[i]) << i;
}

TEST_F(Choosers, CancelAnswersNullEverywhere)
{
    long index = 1;
    for (int i = 0; i < 5; i++) cancel();
    EXPECT_EQ(xqvGetOpenFileName(nullptr, "", nullptr), nullptr);
    EXPECT_EQ(xqvGetSaveFileName(nullptr, "", "LFileFilters", psFilters, "PFileFilterIndex", &index, nullptr), nullptr);
    EXPECT_EQ(xqvGetSelectedDirName(nullptr, "", nullptr), nullptr);
    EXPECT_EQ(xqvChooseColor(nullptr, "", nullptr), nullptr);
    EXPECT_EQ(xqvChooseFont(nullptr, "", nullptr), nullptr);
    EXPECT_EQ(index, 1);
}

TEST_F(Choosers, TheColourChooserKeepsItsCustomColours)
{
    HeadlessDialogAnswer a;
    a.text = "#102030";
    a.customColor0 = 0x123456;
    backend.scriptDialog(a);
    EXPECT_EQ(taken(xqvChooseColor(nullptr, "", "SInitialColor", "#ff0000", nullptr)), "#102030");
    EXPECT_EQ(backend.dialogs()[0].color, 0x0000FFu);
    EXPECT_EQ(backend.dialogs()[0].customColors[1], 0xFFFFFFu);
    answer("#000000");
    taken(xqvChooseColor(nullptr, "", nullptr));
    EXPECT_EQ(backend.dialogs()[1].color, 0x302010u); // the last choice
    EXPECT_EQ(backend.dialogs()[1].customColors[0], 0x123456u);
}

// The font is kept in points: a second chooser without a start font opens
// at the first choice's size whatever the resolution.
TEST_F(Choosers, TheFontChooserKeepsTheFirstChoicesSize)
{
    for (int dpi : {96, 120}) {
        SCOPED_TRACE(dpi);
        backend.setDpi(dpi, dpi);
        HeadlessDialogAnswer a;
        a.text = "Sans";
        a.fontHeight = 30;
        backend.scriptDialog(a);
        const std::string first = taken(xqvChooseFont(nullptr, "", "SInitialFont", "-*-serif-bold-r-*-*-12-*", nullptr));
        EXPECT_EQ(backend.dialogs().back().font.height, qvWinMulDiv(12, dpi, 72));
        EXPECT_STREQ(backend.dialogs().back().font.face, "serif");
        EXPECT_EQ(backend.dialogs().back().font.weight, 700);
        EXPECT_NE(first.find("-Sans-"), std::string::npos) << first;
        answer("Sans");
        taken(xqvChooseFont(nullptr, "", nullptr));
        EXPECT_NEAR(backend.dialogs().back().font.height, 30, 1);
        EXPECT_STREQ(backend.dialogs().back().font.face, "Sans");
    }
}

} // namespace
