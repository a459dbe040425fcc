/*
 * Checks the file, folder, colour and font choosers without a user: a test queues answers on the
 * headless backend, calls a chooser, and then reads back the dialogs that the backend recorded.
 * Answers must be queued before the call, one per dialog, since a refused name opens the chooser
 * again. Names that are checked for existence refer to real files in a temporary folder. Results
 * are strings that the caller frees, or null on cancel.
 */
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvMemory.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/dialogs/qvChooser.h"

namespace {

using qv::window::HeadlessDialogAnswer;

// Takes over the chooser's string: copies it, frees it and returns the copy. Null is replaced
// first, since a std::string must not be built from it, and shows as <null> in a failed
// comparison.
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
        // mkdtemp writes the final name over the X's, so it needs a writable array and not a
        // pointer to a literal.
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
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // its path is returned.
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

// Patterns and their names run in parallel, and null ends both lists.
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
    EXPECT_EQ(backend.dialogs()[0].title, "Save");

    // "*" adds nothing; an existing file asks, No shows the chooser again,
    // Yes takes it.
    const std::string existing = file("old.ps");
    // The suffix is added before the check, so old becomes old.ps, which exists. The answers are
    // used in this order: the name, No to overwriting, then a new name with filter 1.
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
    // The chooser opens with filter 1 and comes back with 0, the one chosen here. The name keeps
    // its .txt although that filter is *.ps, as it already has a suffix.
    answer(dir + "/a.txt", 0);
    EXPECT_EQ(taken(xqvGetSaveFileName(nullptr, "", "LFileFilters", psFilters, "PFileFilterIndex", &index, "SInitialDir",
                                       dir.c_str(), "SInitialFileName", "/elsewhere/start.ps", nullptr)),
              dir + "/a.txt");
    EXPECT_EQ(backend.dialogs().back().filterIndex, 1);
    EXPECT_EQ(backend.dialogs().back().initial, dir);
    // With SInitialDir given, the folder in SInitialFileName is dropped and its last part kept.
    EXPECT_EQ(backend.dialogs().back().initialName, "start.ps");
    EXPECT_EQ(index, 0);
}

TEST_F(Choosers, OpenAndFolderChoosersCheckWhatMustExist)
{
    const std::string present = file("in.wav");
    answer(dir + "/missing.wav"); // refused: the file must exist
    answer(present);
    EXPECT_EQ(taken(xqvGetOpenFileName(nullptr, "Open", "bFileMustExist", 1, nullptr)), present);
    // Two dialogs for one call: the refused name made the chooser open again.
    EXPECT_EQ(backend.dialogs().size(), 2u);
    EXPECT_EQ(backend.dialogs()[0].type, QV_DIALOG_OPEN_FILE);

    answer(dir);
    EXPECT_EQ(taken(xqvGetSelectedDirName(nullptr, "", "STitle", "Pick", "SInitialDir", dir.c_str(), nullptr)), dir);
    EXPECT_EQ(backend.dialogs().back().type, QV_DIALOG_FOLDER);
    EXPECT_EQ(backend.dialogs().back().title, "Pick");
    EXPECT_EQ(backend.dialogs().back().initial, dir);
}

// A chooser of one kind, called with a name and, unless it is null, an
// "STitle".
using Chooser = std::function<char *(const char *name, const char *title)>;

// An argument list cannot be built at run time, so the two possible ones, with and without STitle,
// are written out here, both ending in null. The callable is copied into the lambda, as the result
// outlives the parameter.
template <class Choose>
Chooser titled(Choose choose)
{
    return [choose](const char *name, const char *title) {
        return title != nullptr ? choose(name, "STitle", title, nullptr) : choose(name, nullptr);
    };
}

// A chooser's title is the caller's "STitle", else the name the program
// gave it, else the toolkit's text for its kind.
TEST_F(Choosers, TitlesAreTheCallersTitleElseTheNameElseTheTitleOfTheKind)
{
    const struct {
        const char *kind;
        Chooser choose;
        const char *kindTitle;
    } kinds[] = {
        {"open", titled([](const char *n, auto... p) { return xqvGetOpenFileName(nullptr, n, p...); }), "Open..."},
        {"save", titled([](const char *n, auto... p) { return xqvGetSaveFileName(nullptr, n, p...); }), "Save As..."},
        {"folder", titled([](const char *n, auto... p) { return xqvGetSelectedDirName(nullptr, n, p...); }),
         "Select Directory..."},
        {"colour", titled([](const char *n, auto... p) { return xqvChooseColor(nullptr, n, p...); }),
         "Select Color..."},
        {"font", titled([](const char *n, auto... p) { return xqvChooseFont(nullptr, n, p...); }), "Select Font..."},
    };
    for (const auto &k : kinds) {
        // An empty STitle counts as unset and an empty name as no name, so the last two rows fall
        // through to the title of the kind.
        const struct {
            const char *name;
            const char *title; // "STitle"; null leaves it unset
            const char *shown; // null: the kind's title
        } cases[] = {
            {"Export", "Take the file", "Take the file"},
            {"", "Take the file", "Take the file"},
            {"Export", nullptr, "Export"},
            {"Export", "", "Export"},
            {"", nullptr, nullptr},
            {"", "", nullptr},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << k.kind << " named \"" << c.name << "\" titled "
                                            << (c.title != nullptr ? c.title : "(unset)"));
            // Cancelling gives null, so there is no string to free, while the dialog is recorded
            // with its title all the same.
            cancel();
            EXPECT_EQ(k.choose(c.name, c.title), nullptr);
            ASSERT_FALSE(backend.dialogs().empty());
            EXPECT_EQ(backend.dialogs().back().title, c.shown != nullptr ? c.shown : k.kindTitle);
        }
    }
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
    // The filter index is left alone on cancel.
    EXPECT_EQ(index, 1);
}

TEST_F(Choosers, TheColourChooserKeepsItsCustomColours)
{
    HeadlessDialogAnswer a;
    a.text = "#102030";
    a.customColor0 = 0x123456;
    backend.scriptDialog(a);
    EXPECT_EQ(taken(xqvChooseColor(nullptr, "", "SInitialColor", "#ff0000", nullptr)), "#102030");
    // Colours hold blue in the high byte and red in the low one: #ff0000 is 0x0000FF, and #102030
    // comes back below as 0x302010.
    EXPECT_EQ(backend.dialogs()[0].color, 0x0000FFu);
    EXPECT_EQ(backend.dialogs()[0].customColors[1], 0xFFFFFFu);
    answer("#000000");
    taken(xqvChooseColor(nullptr, "", nullptr));
    EXPECT_EQ(backend.dialogs()[1].color, 0x302010u); // the last choice
    // The custom colour that the first dialog left in slot 0 is offered again by the second.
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
        // The 12 in the font name is read as points: 16 pixels at 96 dpi and 20 at 120.
        EXPECT_EQ(backend.dialogs().back().font.height, qvWinMulDiv(12, dpi, 72));
        EXPECT_STREQ(backend.dialogs().back().font.face, "serif");
        EXPECT_EQ(backend.dialogs().back().font.weight, 700);
        EXPECT_NE(first.find("-Sans-"), std::string::npos) << first;
        answer("Sans");
        taken(xqvChooseFont(nullptr, "", nullptr));
        // A height of 30 is 22.5 points at 96 dpi, so rounding to points and back can move it by a
        // pixel; at 120 dpi it is 18.
        EXPECT_NEAR(backend.dialogs().back().font.height, 30, 1);
        EXPECT_STREQ(backend.dialogs().back().font.face, "Sans");
    }
}

} // namespace
