/*
 * Exercises dialog boxes: the button row each type gets, the labels in two languages, modal
 * mapping, the reasons handed to the callback, and titles. Callbacks append their reasons to one
 * global list, which the tests compare as a whole, so a missing, repeated or misordered call
 * fails. Clicks, keys and close requests come from the fixture's driver. For a modal box they must
 * be queued before it is mapped, because the map call blocks until the box is hidden.
 */
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvStringKeys.h"
#include "toolkit/dialogs/qvDialogBox.h"
#include "toolkit/qvButton.h"

namespace {

std::vector<int> reasons;
// The box that answer hides. It must be set before a box using answer is mapped, or the modal map
// would have nothing to end it.
qvComponent shown = nullptr;

void record(qvComponent c, void *)
{
    reasons.push_back(qvGetCallbackReason(c));
}

// Hides the dialog box on every button but Apply.
void answer(qvComponent c, void *data)
{
    record(c, data);
    if (qvGetCallbackReason(c) != QV_CR_APPLY) qvUnmapComponent(shown);
}

struct DialogBoxes : qvtest::ToolkitFixture {
    void SetUp() override
    {
        ToolkitFixture::SetUp();
        // The list is global and would otherwise carry reasons over from an earlier test.
        reasons.clear();
    }
    void TearDown() override
    {
        qvSetLanguange("C");
        ToolkitFixture::TearDown();
    }

    // Slots a type does not use are null and are skipped, so the result holds just the buttons
    // made, in slot order. A button without a name gives an empty string.
    std::vector<std::string> buttonNames(qvComponent box)
    {
        std::vector<std::string> names;
        for (qvComponent b : qvDialogBoxOf(box).buttons) {
            if (b != nullptr) names.emplace_back(qvGetComponentName(b) != nullptr ? b->object.name : "");
        }
        return names;
    }
};

TEST_F(DialogBoxes, EachTypeHasItsButtonRowWithDefaultAndCancel)
{
    // Types 0 to 5 each have their own row. Type 9 stands for a value outside that range and must
    // fall back to the single OK button of type 0.
    const struct {
        long type;
        std::vector<std::string> names;
        std::vector<const char *> labels;
    } cases[] = {
        {0, {"_OkButton"}, {QV_OK_LABEL}},
        {1, {"_OkButton", "_CancelButton"}, {QV_OK_LABEL, QV_CANCEL_LABEL}},
        {2, {"_YesButton", "_NoButton"}, {QV_YES_LABEL, QV_NO_LABEL}},
        {3, {"_YesButton", "_NoButton", "_CancelButton"}, {QV_YES_LABEL, QV_NO_LABEL, QV_CANCEL_LABEL}},
        {4, {"_RetryButton", "_CancelButton"}, {QV_RETRY_LABEL, QV_CANCEL_LABEL}},
        {5, {"_OkButton", "_CancelButton", "_ApplyButton"}, {QV_OK_LABEL, QV_CANCEL_LABEL, QV_APPLY_LABEL}},
        {9, {"_OkButton"}, {QV_OK_LABEL}},
    };
    for (const auto &c : cases) {
            SCOPED_TRACE("type " + std::to_string(c.type));
            qvComponent box = qvCreateDialogBox(nullptr, "box", "eDialogBoxButtonType", c.type, nullptr);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(buttonNames(box), c.names);
            const qvComponent frame = qvDialogBoxOf(box).frame;
            EXPECT_EQ(qvFrameOf(frame).eWindowType, 1);
            // The first slot is the default button whichever type is made: OK, Yes or Retry.
            EXPECT_EQ(qvFrameOf(frame).default_button, qvDialogBoxOf(box).buttons[0]);
            qvComponent cancel = nullptr;
            for (size_t i = 0; i < c.labels.size(); i++) {
                qvComponent button = qvDialogBoxOf(box).buttons[i];
                EXPECT_EQ(native(button).text, qvGetString(c.labels[i]));
                if (c.names[i] == "_CancelButton") cancel = button;
            }
            // For a type without a Cancel button, such as 2 with Yes and No, cancel is still null
            // here, so the frame must have no cancel button either.
            EXPECT_EQ(qvFrameOf(frame).cancel_button, cancel);
            qvDestroyComponent(box, 0);
    }
}

// Japanese stays the internal language once chosen: the check runs in a
// child process of its own.
TEST_F(DialogBoxes, JapaneseLabels)
{
    // This call just probes whether the locale exists. The next one goes back to "C", so the child
    // starts from there and picks Japanese through the toolkit.
    if (setlocale(LC_ALL, "ja_JP.UTF-8") == nullptr) GTEST_SKIP() << "ja_JP.UTF-8 is not installed (scripts/setup.sh makes it)";
    setlocale(LC_ALL, "C");
    EXPECT_EXIT(
        {
            qvSetLanguange("ja_JP.UTF-8");
            qvComponent box = qvCreateDialogBox(nullptr, "box", "eDialogBoxButtonType", 3, nullptr);
            const qvComponent *b = qvDialogBoxOf(box).buttons;
            const bool ok = native(b[0]).text == "はい" && native(b[1]).text == "いいえ" && native(b[2]).text == "キャンセル";
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The modal map returns only once the callback hides the box; Escape
// presses Cancel; children go into the main box.
TEST_F(DialogBoxes, AModalBoxReturnsWhenItsCallbackHidesIt)
{
    qvComponent box = qvCreateDialogBox(nullptr, "box", "eDialogBoxButtonType", 5, "FCallbackFunc", answer, nullptr);
    shown = box;
    qvComponent field = qvCreateTextField(box, "field", nullptr);
    EXPECT_EQ(qvGetComponentParent(field), qvDialogBoxOf(box).main_box);
    const qvComponent *buttons = qvDialogBoxOf(box).buttons;
    // Apply in slot 2 is clicked first and leaves the box up; OK in slot 0 then hides it and lets
    // the map call return. Had Apply ended the modal loop, the list would lack QV_CR_OK.
    backend.whenIdle([&] { driver.click(qvGetWindowHandle(buttons[2])); });
    backend.whenIdle([&] { driver.click(qvGetWindowHandle(buttons[0])); });
    qvMapComponent(box);
    EXPECT_EQ(reasons, (std::vector<int>{QV_CR_APPLY, QV_CR_OK}));
    EXPECT_FALSE(native(qvDialogBoxOf(box).frame).visible);

    reasons.clear();
    // The same box is mapped a second time, which shows that hiding it leaves it usable. The frame
    // is activated first so that the key goes to it.
    backend.whenIdle([&] {
        driver.activate(qvGetWindowHandle(qvDialogBoxOf(box).frame));
        driver.key(QV_VK_ESCAPE);
    });
    qvMapComponent(box);
    EXPECT_EQ(reasons, (std::vector<int>{QV_CR_CANCEL}));
    qvDestroyComponent(box, 0);
}

TEST_F(DialogBoxes, ButtonsAndTheCloseBoxGiveTheirReasons)
{
    const struct {
        long type;
        std::vector<int> reasons;
qvComponent shown = nullptr;
    } cases[] = {
        {3, {QV_CR_YES, QV_CR_NO, QV_CR_CANCEL}},
        {4, {QV_CR_RETRY, QV_CR_CANCEL}},
        {5, {QV_CR_OK, QV_CR_CANCEL, QV_CR_APPLY}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        reasons.clear();
        // With popup style 0 the map call returns at once, so the clicks can follow it in plain
        // order. Close style 3 leaves the box in place after a close request, and the test
        // destroys it itself.
        qvComponent box = qvCreateDialogBox(nullptr, "box", "eDialogBoxButtonType", c.type, "ePopupStyle", 0, "eCloseStyle", 3,
                                            "FCallbackFunc", record, nullptr);
        qvMapComponent(box);
        for (qvComponent b : qvDialogBoxOf(box).buttons) {
            if (b != nullptr) driver.click(qvGetWindowHandle(b));
        }
        pump();
        std::vector<int> expected = c.reasons;
        EXPECT_EQ(reasons, expected);
        reasons.clear();
        driver.close(qvGetWindowHandle(qvDialogBoxOf(box).frame));
        pump();
        // The close box reports its own reason, not that of Cancel, even for types that have a
        // Cancel button.
        EXPECT_EQ(reasons, (std::vector<int>{QV_CR_CLOSE}));
        qvDestroyComponent(box, 0);
    }
}

TEST_F(DialogBoxes, ALaterTitleRenamesTheFrame)
{
    qvComponent box = qvCreateDialogBox(nullptr, "box", nullptr);
    const qvComponent frame = qvDialogBoxOf(box).frame;
    // Without an STitle the frame takes the component's name as its title.
    EXPECT_EQ(native(frame).text, "box");
    qvSetParams(box, "STitle", "Settings", nullptr);
    EXPECT_EQ(native(frame).text, "Settings");
    qvDestroyComponent(box, 0);
}

} // namespace
