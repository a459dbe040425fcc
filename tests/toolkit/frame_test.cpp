/*
 * Exercises frames and what hangs on them: start arguments, the tray icon, help pages, modal
 * frames, file drops, buttons and message boxes. Each test gets a frame with a box in it, sends
 * input through the driver or as backend messages, and calls pump() where queued input must be
 * handled before a check. Results come from the toolkit's getters or from the state the headless
 * backend recorded. Two tests shut the toolkit down themselves, because they look at its start or
 * at the time before it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvMemory.h"
#include "tests/support/capturedStream.h"
#include "tests/support/utf8Check.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvDialog.h"

namespace {

// SetUp does not pop the frame up; tests that need it on screen do so themselves. Children go into
// column, the box inside it.
struct Frames : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;
    qvComponent column = nullptr;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        frame = qvCreateFrame("frame", nullptr);
        column = qvCreateBox(frame, "column", 0, nullptr);
    }
};

// A scratch folder, removed with its files.
struct Scratch {
    std::string path;
    Scratch()
    {
        // mkdtemp fills in the X characters in place, so the template must be a writable array.
        char name[] = "/tmp/qvtoolkitXXXXXX";
        path = mkdtemp(name);
    }
    // The quotes keep the shell from splitting the path; the template puts no quote character into
    // it.
    ~Scratch() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string &name) const
    {
        const std::string full = path + "/" + name;
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // its path is returned.
        std::ofstream(full) << "x";
        return full;
    }
};

TEST_F(Frames, ArgumentsSplitAtBlanksAndPatternsGiveTheirFirstMatch)
{
    Scratch dir;
    const std::string blank = dir.file("a b.wav");
    const std::string first = dir.file("x1.txt");
    dir.file("x2.txt");
    // argv0 comes first when it is given and is left out when null. Quotes keep a blank inside one
    // argument, and an unclosed quote runs to the end. Of x1.txt and x2.txt the pattern yields
    // only x1.txt, while a pattern without a match stays as its own text.
    const struct {
        std::string text;
        const char *argv0;
        std::vector<std::string> expected;
    } cases[] = {
        {"", "prog", {"prog"}},
        {"  \t ", "prog", {"prog"}},
        {"one two  ", "prog", {"prog", "one", "two"}},
        {"\"" + blank + "\" " + dir.path + "/x*.txt", "prog", {"prog", blank, first}},
        {"\"open ended", nullptr, {"open ended"}},
        {dir.path + "/none*.txt", nullptr, {dir.path + "/none*.txt"}},
    };
    for (const auto &c : cases) {
        int count = -1;
        char **argv = qvConvertArgsToArgv(c.text.c_str(), c.argv0, &count);
        std::vector<std::string> got;
        for (int i = 0; i < count; i++) got.emplace_back(argv[i]);
        EXPECT_EQ(got, c.expected) << c.text;
        EXPECT_EQ(argv[count], nullptr);
        // The caller owns the array and its strings, and hands them back together with the count.
        qvFreeArgv(count, argv);
    }
}

TEST_F(Frames, StartArgumentsAreKeptAsGiven)
{
    // Writable arrays, because argv is an array of char pointers and not of const ones.
    char program[] = "prog", blank[] = "a b", pattern[] = "*.wav";
    char *argv[] = {program, blank, pattern, nullptr};
    qvSetStartArgs(3, argv);
    int count = 0;
    char **args = qvGetArgsFromCommandLine(nullptr, &count);
    ASSERT_EQ(count, 3);
    // The first argument is replaced by the module's file name, while the others come through
    // unsplit and unexpanded.
    EXPECT_STREQ(args[0], qvGetModuleFileName());
    EXPECT_STREQ(args[1], "a b");
    EXPECT_STREQ(args[2], "*.wav");
    EXPECT_EQ(args[3], nullptr);
    int again = -1;
    // A second call returns the same array and leaves the count untouched, so the count from the
    // first call has to be kept. The array is therefore freed just once.
    EXPECT_EQ(qvGetArgsFromCommandLine(nullptr, &again), args);
    EXPECT_EQ(again, -1);
    qvFreeArgv(count, args);
}

TEST_F(Frames, TheTrayIconFollowsTheMainFrame)
{
    qvComponent main = qvCreateMainFrame("main", "STitle", "Main", "bTaskTrayVisible", 1, "STaskTrayIcon", "app-icon",
                                         nullptr);
    // Asking for the icon at creation is not enough; it appears when the main frame pops up.
    EXPECT_FALSE(native(main).trayShown);
    qvPopupWindow(main);
    EXPECT_TRUE(native(main).trayShown);
    EXPECT_EQ(native(main).trayIcon, "app-icon");
    // The tip is taken from the frame's title.
    EXPECT_EQ(native(main).trayTip, "Main");
    EXPECT_FALSE(qvSetTaskTrayVisible(frame, 0)); // not a main frame
    EXPECT_TRUE(qvSetTaskTrayVisible(main, 0));
    EXPECT_FALSE(native(main).trayShown);
    int visible = -1;
    qvGetParams(main, "bTaskTrayVisible", &visible, nullptr);
    EXPECT_EQ(visible, 0);
}

TEST_F(Frames, HelpIsLookedUpOnceWithTheLanguageFileFirst)
{
    Scratch dir;
    const std::string localized = dir.file("guide-en.html");
    dir.file("guide.html");
    // The help path is an argument of the start, so the toolkit from SetUp is shut down and
    // started anew. The fixture's frame and column belong to the old one and must not be used
    // below.
    qvQuit(0);
    app = qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C", "SHelpPath",
                          (dir.path + "/guide").c_str(), nullptr);
    long cookie = 0;
    ASSERT_NE(qvGetHelpFileWin(&cookie), nullptr);
    // Both guide-en.html and guide.html exist, and the one with the language suffix wins.
    EXPECT_EQ(qvGetHelpFileWin(nullptr), localized);
    EXPECT_NE(cookie, 0);
    // With the file gone a fresh search could not find it, so the same answer shows that the first
    // result was kept.
    unlink(localized.c_str());
    EXPECT_EQ(qvGetHelpFileWin(nullptr), localized);

    qvComponent f = qvCreateFrame("f", "SHelpPath", "topics/start.html", nullptr);
    qvComponent button = qvCreatePushButton(qvCreateBox(f, "b", 0, nullptr), "button", nullptr);
    // The button has no help path of its own and takes the one of the frame above it.
    EXPECT_STREQ(qvGetHelpPath(button), "topics/start.html");
    EXPECT_TRUE(qvDisplayHelpArch(button, nullptr));
    // F1 over the button asks for the same page.
    backend.post(backend.message(qvGetWindowHandle(f), QV_WM_HELP, QV_HELPINFO_WINDOW,
                                 static_cast<intptr_t>(qvGetWindowHandle(button))));
    pump();
    // One request came from the direct call, the other from the help message.
    ASSERT_EQ(backend.helpRequests().size(), 2u);
    for (const auto &request : backend.helpRequests()) {
        EXPECT_EQ(request.path, localized);
        EXPECT_EQ(request.topic, "topics/start.html");
    }
}

TEST_F(Frames, AModalFrameReturnsWhenHiddenAndOthersComeBackInTheirOwnState)
{
    qvComponent normal = qvCreateFrame("normal", nullptr);
    qvComponent insensitive = qvCreateFrame("insensitive", nullptr);
    qvPopupWindow(normal);
    qvPopupWindow(insensitive);
    // Disabled before the modal frame opens, so the test can tell a restored state from a blanket
    // enabling.
    qvSetSensitive(insensitive, 0);
    qvComponent modal = qvCreateFrame("modal", "ePopupStyle", 1, nullptr);
    qvCallbackFunc hide = [](qvComponent c, void *) { qvPopdownWindow(c); };
    qvComponent done = qvCreatePushButton(qvCreateBox(modal, "b", 0, nullptr), "done", "FCallbackFunc", hide, nullptr);
    bool othersDisabled = false;
    // Popping up the modal frame returns only once it is hidden, so the click that hides it must
    // be queued beforehand. The enabled flags are also read here, since they are restored by the
    // time the call returns.
    backend.whenIdle([&] {
        othersDisabled = !native(normal).enabled && !native(frame).enabled;
        EXPECT_EQ(qvGetModalFrame(), modal);
        EXPECT_TRUE(driver.click(qvGetWindowHandle(done)));
    });
    qvPopupWindow(modal);
    EXPECT_TRUE(othersDisabled);
    EXPECT_FALSE(backend.isVisible(qvGetWindowHandle(modal)));
    EXPECT_EQ(qvGetModalFrame(), nullptr);
    EXPECT_TRUE(native(normal).enabled);
    EXPECT_TRUE(native(frame).enabled);
    // This window was insensitive before the modal frame came up and has to stay so.
    EXPECT_FALSE(native(insensitive).enabled);
}

// Outlives the single test, so the test that uses it clears it first. Each entry is the list of
// names from one drop.
std::vector<std::vector<std::string>> drops;

void dropped(qvComponent, void *, int count, char **names)
{
    // Names are copied into strings, so the record does not depend on the array after the callback
    // returns.
    std::vector<std::string> got;
    for (int i = 0; i < count; i++) got.emplace_back(names[i]);
    drops.push_back(got);
}

TEST_F(Frames, DroppedNamesArriveWholeAndByteForByte)
{
    drops.clear();
    EXPECT_FALSE(qvSetFileDropCallback(column, dropped, nullptr));
    EXPECT_FALSE(qvSetFileDropCallback(frame, nullptr, nullptr));
    // Both registrations above were refused, so the frame does not accept a drop yet.
    EXPECT_FALSE(driver.drop(qvGetWindowHandle(frame), {"/a"}));
    ASSERT_TRUE(qvSetFileDropCallback(frame, dropped, nullptr));
    qvPopupWindow(frame);
    // Holds blanks, two bytes that are not valid UTF-8 and more than 300 characters, so splitting,
    // conversion or a short fixed buffer would change it.
    const std::string odd = "/tmp/dir with blank/\xff\xfe" + std::string(300, 'n') + ".wav";
    // The second drop carries no names and must still arrive, as an empty list.
    const std::vector<std::vector<std::string>> sent = {{"/a.wav", "/b.wav"}, {}, {odd}};
    for (const auto &names : sent) EXPECT_TRUE(driver.drop(qvGetWindowHandle(frame), names));
    pump();
    EXPECT_EQ(drops, sent);
}

TEST_F(Frames, RadioGroupsToggleStatesAndProgressBars)
{
    qvComponent first = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvButtonClassRecord), "RadioButton",
                                          "first", column, nullptr);
    qvComponent second = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvButtonClassRecord), "RadioButton",
                                           "second", column, "bRadioEnd", 1, nullptr);
    qvComponent third = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvButtonClassRecord), "RadioButton",
                                          "third", column, nullptr);
    // The index is the same within a group and grows with the next one. bRadioEnd on the second
    // button closes group 0, so the third starts group 1.
    EXPECT_EQ(qvPrimitiveOf(first).index, 0);
    EXPECT_EQ(qvPrimitiveOf(second).index, 0);
    EXPECT_EQ(qvPrimitiveOf(third).index, 1);
    qvSetToggleState(second, 1);
    qvSetToggleState(third, 1);
    qvPopupWindow(frame);
    // Turns off the second button, which shares its group, and leaves the third alone.
    driver.click(qvGetWindowHandle(first));
    pump();
    qvBool state = -1;
    EXPECT_TRUE(qvGetToggleState(first, &state));
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(qvGetToggleState(second, &state));
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(qvGetToggleState(third, &state));
    EXPECT_EQ(state, 1);

    qvComponent push = qvCreatePushButton(column, "push", nullptr);
    qvComponent check = qvCreateCheckBox(column, "check", nullptr);
    // A push button has no toggle state, so the getter reports failure.
    EXPECT_FALSE(qvGetToggleState(push, &state));
    driver.click(qvGetWindowHandle(check));
    pump();
    EXPECT_TRUE(qvGetToggleState(check, &state));
    EXPECT_EQ(state, 1);

    qvComponent bar = qvCreateProgressBar(column, "bar", "iMinimum", 10, "iMaximum", 50, "iValue", 80, nullptr);
    int value = 0;
    EXPECT_TRUE(qvGetProgressBarValue(bar, &value));
    // The starting value 80 is limited to the maximum of 50.
    EXPECT_EQ(value, 50);
    // Pairs of the value set and the value expected in the range 10 to 50: 5 rises to 10, 60 falls
    // to 50 and 33 stays.
    for (const auto &c : {std::pair{5, 10}, std::pair{60, 50}, std::pair{33, 33}}) {
        EXPECT_TRUE(qvSetProgressBarValue(bar, c.first));
        qvGetProgressBarValue(bar, &value);
        EXPECT_EQ(value, c.second);
        EXPECT_EQ(native(bar).progressPosition, c.second);
    }
    EXPECT_FALSE(qvSetProgressBarValue(push, 3));
}

TEST_F(Frames, DestroyingTheDefaultButtonClearsTheFramesReference)
{
    qvComponent accept = qvCreatePushButton(column, "accept", "bDefaultButton", 1, nullptr);
    qvComponent cancel = qvCreatePushButton(column, "cancel", "bCancelButton", 1, nullptr);
    EXPECT_EQ(qvFrameOf(frame).default_button, accept);
    EXPECT_EQ(qvFrameOf(frame).cancel_button, cancel);
    qvDestroyComponent(accept, 0);
    qvDestroyComponent(cancel, 0);
    // The frame holds plain pointers to these buttons, which would dangle if destroying a button
    // did not reset them.
    EXPECT_EQ(qvFrameOf(frame).default_button, nullptr);
    EXPECT_EQ(qvFrameOf(frame).cancel_button, nullptr);
}

TEST_F(Frames, MessageBoxesMapTheirAnswers)
{
    const struct {
        long buttons;
        int answer;
        int response;
    } cases[] = {
        {2, QV_ANSWER_NO, QV_RESPONSE_NO},
        {2, QV_ANSWER_YES, QV_RESPONSE_YES},
        {1, QV_ANSWER_CANCEL, QV_RESPONSE_CANCEL}, // the close box of an OK/Cancel box
        {4, QV_ANSWER_RETRY, QV_RESPONSE_RETRY},
        {0, QV_ANSWER_OK, QV_RESPONSE_OK},
    };
    for (const auto &c : cases) {
        // The answer is queued first, because creating the box returns its response directly.
        backend.scriptAnswer(c.answer);
        EXPECT_EQ(qvCreateMessageBox(frame, "Title", "text", "eDialogType", 2, "eMessageBoxButtonType", c.buttons, nullptr),
                  c.response);
    }
    ASSERT_EQ(backend.messageBoxes().size(), 5u);
    // Equal to the bare button type, so dialog type 2 adds no icon flag.
    EXPECT_EQ(backend.messageBoxes()[0].type, static_cast<unsigned>(QV_MB_YESNO));
    EXPECT_EQ(backend.messageBoxes()[0].title, "Title");
    // Without a name the type gives the title.
    backend.scriptAnswer(QV_ANSWER_OK);
    // Without a parent or a name the box still appears, with the text formatted from the
    // arguments.
    EXPECT_EQ(qvPopupWarningMessage(nullptr, nullptr, "%s %d", "left", 3), QV_RESPONSE_OK);
    EXPECT_EQ(backend.messageBoxes().back().text, "left 3");
    EXPECT_EQ(backend.messageBoxes().back().title, qvGetString(QV_WARNING_TITLE));
    EXPECT_EQ(backend.messageBoxes().back().type, static_cast<unsigned>(QV_MB_OK | QV_MB_ICONWARNING));
}

// The Japanese texts stay with the process that chose them: the case runs
// in a child of its own.
TEST_F(Frames, AnErrorBoxTakesItsTitleInJapanese)
{
    // The statement runs in a child process, where failed expectations would not reach the parent.
    // All checks are therefore joined into one flag and returned as the exit code. Comparing with
    // "Error" rules out an untranslated title.
    EXPECT_EXIT(
        {
            qvSetLanguange("ja_JP.UTF-8");
            backend.scriptAnswer(QV_ANSWER_OK);
            qvPopupErrorMessage(nullptr, nullptr, "failed: %d", 4);
            const auto &box = backend.messageBoxes().back();
            const bool ok = box.title == qvGetString(QV_ERROR_TITLE) && box.title != "Error" &&
                            isValidUtf8(box.title.c_str()) && box.text == "failed: 4";
            exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Frames, MessagesGoToTheErrorStreamBeforeTheToolkitStarts)
{
    qvQuit(0);
    CapturedStream err;
    FILE *saved = qvGetStderr();
    qvSetStdFiles(qvGetStdin(), qvGetStdout(), err.get());
    // No box can be shown now, so the text goes to the stream and the result is 0 instead of a
    // response.
    EXPECT_EQ(qvPopupErrorMessage(nullptr, nullptr, "boom %d\n", 1), 0);
    // Restored before the checks, so later messages do not go to a stream that ends with this
    // test.
    qvSetStdFiles(qvGetStdin(), qvGetStdout(), saved);
    EXPECT_EQ(err.text(), "boom 1\n");
    EXPECT_TRUE(backend.messageBoxes().empty());
}

} // namespace
