/*
 * Tests text fields, text areas, lists and combo boxes by driving them through the toolkit's calls
 * and through simulated input, then comparing the toolkit's answers with the headless native
 * controls. The fixture shows a frame with one column, in which the tests create their controls.
 * Callbacks go through record into the shared list calls, which has to be cleared before an action
 * whose callbacks are counted. Simulated input is followed by pump before results are read.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvMemory.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"

namespace {

struct Call {
    qvComponent component;
    int reason;
};
// Global because record is a plain function without access to the fixture; SetUp empties it so
// that no test sees the calls of another.
std::vector<Call> calls;

// Reads the reason while the callback is running and stores it with the component, so a test can
// check it afterwards.
void record(qvComponent c, void *)
{
    calls.push_back({c, qvGetCallbackReason(c)});
}

// Takes ownership of the string: it is copied first and then freed. Null becomes "<null>", which
// keeps a missing string apart from an empty one.
std::string taken(char *text)
{
    std::string out = text != nullptr ? text : "<null>";
    xqvFree(text);
    return out;
}

struct Texts : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;
    qvComponent column = nullptr;

    // The base set-up comes first, because it resets the desktop and creates the application that
    // the frame needs.
    void SetUp() override
    {
        ToolkitFixture::SetUp();
        calls.clear();
        frame = qvCreateFrame("frame", nullptr);
        column = qvCreateBox(frame, "column", 0, nullptr);
        qvPopupWindow(frame);
    }

    qvWinHandle hwnd(qvComponent c) { return qvGetWindowHandle(c); }

    std::vector<std::string> rows(qvComponent c) { return native(c).rows; }
};

// The closing null ends the list for LListStrings, so three items reach the control.
const char *fruit[] = {"Apple", "banana", "Cherry", nullptr};

TEST_F(Texts, ATextAreaKeepsSingleLineFeedsAndAFieldShowsItsKind)
{
    qvComponent area = qvCreateTextArea(column, "area", "STextString", "first\nsecond", nullptr);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(native(area).kind, QV_WIN_MULTILINE_EDIT);
    EXPECT_STREQ(qvGetTextString(area), "first\nsecond");
    // 5 + 1 + 6 characters make 12; a line feed turned into a carriage return and line feed would
    // give 13.
    EXPECT_EQ(native(area).selectionStart, 12); // the caret at the end

    qvComponent password = qvCreateTextField(column, "pw", "eKeyboardType", 16, "bEditable", 0, nullptr);
    EXPECT_EQ(native(password).kind, QV_WIN_EDIT);
    EXPECT_NE(native(password).style & QV_WS_PASSWORD, 0u);
    EXPECT_NE(native(password).style & QV_WS_READ_ONLY, 0u);
    // The style has to change on the existing window, without creating the field again.
    qvSetParams(password, "bEditable", 1, nullptr);
    EXPECT_EQ(native(password).style & QV_WS_READ_ONLY, 0u);

    // xqvGetTextString gives a copy of its own.
    char *copy = xqvGetTextString(area);
    // Changes the area while the copy is held; a pointer into the area's own text would no longer
    // read "first\nsecond".
    qvSetTextString(area, "other");
    EXPECT_EQ(taken(copy), "first\nsecond");
    EXPECT_EQ(taken(xqvGetTextString(area)), "other");
    EXPECT_FALSE(qvSetTextString(area, nullptr));
    EXPECT_EQ(qvGetTextString(column), nullptr);
}

TEST_F(Texts, ASelectOnlyComboSelectsTheEqualItemIgnoringCase)
{
    // Asks for both select-only and editable; select-only wins, as bEditable reads back 0.
    qvComponent combo = qvCreateComboBox(column, "combo", "LListStrings", fruit, "bSelectOnly", 1, "bEditable", 1, nullptr);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(native(combo).kind, QV_WIN_COMBO);
    int editable = -1;
    qvGetParams(combo, "bEditable", &editable, nullptr);
    EXPECT_EQ(editable, 0);
    EXPECT_EQ(qvGetTextString(combo), nullptr); // nothing selected yet

    // The match ignores case, but the text then reads as the item is spelled, "Cherry".
    EXPECT_TRUE(qvSetTextString(combo, "CHERRY"));
    EXPECT_EQ(qvGetSelectedListIndex(combo), 2);
    EXPECT_STREQ(qvGetTextString(combo), "Cherry");

    // A text that equals no item clears the selection, and since the shown text follows the
    // selection it becomes null. The STextString parameter still keeps what was asked for.
    EXPECT_FALSE(qvSetTextString(combo, "durian"));
    EXPECT_EQ(qvGetSelectedListIndex(combo), -1);
    EXPECT_EQ(qvGetTextString(combo), nullptr);
    const char *kept = nullptr;
    qvGetParams(combo, "STextString", &kept, nullptr);
    EXPECT_STREQ(kept, "durian");

    // An editable combo takes any text into its edit part.
    qvComponent editable2 = qvCreateComboBox(column, "edit", "LListStrings", fruit, "STextString", "kiwi", nullptr);
    EXPECT_EQ(native(editable2).kind, QV_WIN_COMBO_EDITABLE);
    EXPECT_STREQ(qvGetTextString(editable2), "kiwi");
    EXPECT_EQ(qvGetSelectedListIndex(editable2), -1);
    // Choosing a row replaces the typed text: "kiwi" gives way to "banana".
    qvSetSelectedListIndex(editable2, 1);
    EXPECT_STREQ(qvGetTextString(editable2), "banana");
}

TEST_F(Texts, ASelectionAtCreationNeedsTheInitialItems)
{
    // Index 0 has no item to refer to at creation and is not kept for later, so adding "one" does
    // not select it.
    qvComponent bare = qvCreateComboBox(column, "bare", "iSelectedListIndex", 0, nullptr);
    qvAddListItem(bare, "one");
    EXPECT_EQ(qvGetSelectedListIndex(bare), -1);
    qvComponent filled = qvCreateComboBox(column, "filled", "LListStrings", fruit, "iSelectedListIndex", 1, nullptr);
    EXPECT_EQ(qvGetSelectedListIndex(filled), 1);
    qvComponent list = qvCreateList(column, "list", "LListStrings", fruit, "iSelectedListIndex", 2, nullptr);
    EXPECT_EQ(rows(list), (std::vector<std::string>{"Apple", "banana", "Cherry"}));
    EXPECT_EQ(qvGetSelectedListIndex(list), 2);
}

TEST_F(Texts, ListOperationsKeepTheSelectionWhereItBelongs)
{
    // The list and the combo box must give the same answers, so one body runs for both and the
    // trace names the kind that fails.
    for (const char *kind : {"List", "ComboBox"}) {
        SCOPED_TRACE(kind);
        qvComponent list = std::string(kind) == "List" ? qvCreateList(column, "list", "LListStrings", fruit, nullptr)
                                                       : qvCreateComboBox(column, "combo", "LListStrings", fruit, nullptr);
        EXPECT_EQ(qvAddListItem(list, "date"), 3);
        EXPECT_EQ(qvGetNumListItem(list), 4);
        // The rows are now Apple, banana, Cherry, date, with banana selected.
        EXPECT_EQ(qvSetSelectedListIndex(list, 1), 1);

        // Replacing the selected item selects the new one; replacing another
        // leaves the selection alone.
        EXPECT_EQ(qvReplaceListItem(list, "blueberry", 1), 1);
        EXPECT_EQ(qvGetSelectedListIndex(list), 1);
        EXPECT_EQ(qvReplaceListItem(list, "apricot", 0), 0);
        EXPECT_EQ(qvGetSelectedListIndex(list), 1);
        EXPECT_EQ(taken(xqvGetSelectedListItem(list)), "blueberry");

        // Removing a row ahead of the selection shifts its index from 1 to 0, still on
        // "blueberry".
        EXPECT_EQ(qvDeleteListItem(list, 0), 0);
        EXPECT_EQ(qvGetSelectedListIndex(list), 0);
        // The rows left are blueberry, Cherry, date, so "DATE" is found at 2. A mere beginning
        // such as "dat" does not match, and the failed search clears the selection.
        EXPECT_EQ(qvSelectListItemByString(list, "DATE"), 2);
        EXPECT_EQ(qvSelectListItemByString(list, "dat"), -1);
        EXPECT_EQ(qvGetSelectedListIndex(list), -1);
        EXPECT_EQ(taken(xqvGetSelectedListItem(list)), "<null>");

        const int count = qvGetNumListItem(list);
        EXPECT_EQ(taken(xqvGetListItem(list, count - 1)), "date");
        EXPECT_EQ(taken(xqvGetListItem(list, count)), "<null>");
        EXPECT_EQ(taken(xqvGetListItem(list, -1)), "<null>");
        // Selects a row first, so that the next call shows an index one past the end removing an
        // existing selection and not just returning -1.
        EXPECT_EQ(qvSetSelectedListIndex(list, 0), 0);
        EXPECT_EQ(qvSetSelectedListIndex(list, count), -1);
        EXPECT_EQ(qvGetSelectedListIndex(list), -1);
        EXPECT_EQ(qvSetSelectedListIndex(list, -2), -1);
        EXPECT_EQ(qvDeleteListItem(list, -1), -1);
        EXPECT_EQ(qvReplaceListItem(list, "x", -1), -1);
        EXPECT_EQ(qvReplaceListItem(list, nullptr, 0), -1);
        EXPECT_EQ(qvAddListItem(list, nullptr), -1);
        qvDestroyComponent(list, 0);
    }
    qvComponent field = qvCreateTextField(column, "field", nullptr);
    EXPECT_EQ(qvAddListItem(field, "x"), -1);
    // A field that is no list answers -1, which differs from the 0 of an empty list.
    EXPECT_EQ(qvGetNumListItem(field), -1);
    EXPECT_FALSE(qvIsList(field));
}

TEST_F(Texts, AListKeepsTheBytesOfItsItems)
{
    // The byte 0xE9 followed by a dot is not valid UTF-8, so a conversion on the way in or out
    // would change the string.
    const std::string latin1 = "caf\xe9.wav";
    qvComponent list = qvCreateList(column, "list", nullptr);
    qvAddListItem(list, latin1.c_str());
    EXPECT_EQ(taken(xqvGetListItem(list, 0)), latin1);
    // The letters around 0xE9 differ in case, but that byte is the same on both sides.
    EXPECT_EQ(qvSelectListItemByString(list, "CAF\xe9.WAV"), 0);
}

TEST_F(Texts, NumericFieldsTakeOnlyNumbers)
{
    // The keys pressed are 1, A, Tab, minus, period and keypad 5. A plain area takes them all,
    // while a plain field leaves out the Tab. Keyboard type 4 also drops the letter, unless
    // bDisableShortcut is 1: then "a" gets through again.
    const struct {
        const char *name;
        bool area;
        long keyboard;
        int disable;
        std::string typed;
    } cases[] = {
        {"plain field", false, 0, 0, "1a-.5"},
        {"numeric field", false, 4, 0, "1-.5"},
        {"numeric without shortcuts", false, 4, 1, "1a-.5"},
        {"plain area", true, 0, 0, "1a\t-.5"},
        {"numeric area", true, 4, 0, "1-.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qvComponent text = c.area ? qvCreateTextArea(column, c.name, "eKeyboardType", c.keyboard, "bDisableShortcut", c.disable, nullptr)
                                  : qvCreateTextField(column, c.name, "eKeyboardType", c.keyboard, "bDisableShortcut", c.disable, nullptr);
        driver.focus(hwnd(text));
        for (int key : {int{'1'}, int{'A'}, int{QV_VK_TAB}, int{QV_VK_OEM_MINUS}, int{QV_VK_OEM_PERIOD}, QV_VK_NUMPAD0 + 5}) driver.key(key);
        // Lets the waiting key messages run, since the text is complete only after that.
        pump();
        EXPECT_EQ(std::string(qvGetTextString(text)), c.typed);
        qvDestroyComponent(text, 0);
    }
}

TEST_F(Texts, ReturnActivatesAListAndAFieldOutsideDialogs)
{
    qvComponent list = qvCreateList(column, "list", "LListStrings", fruit, "FCallbackFunc", record, nullptr);
    qvComponent field = qvCreateTextField(column, "field", "FCallbackFunc", record, nullptr);
    driver.activate(hwnd(frame));
    driver.focus(hwnd(list));
    driver.key(QV_VK_RETURN);
    pump();
    // Exactly one call: Return must not raise a value change besides the activation.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].component, list);
    EXPECT_EQ(calls[0].reason, QV_CR_ACTIVATE);

    calls.clear();
    driver.focus(hwnd(field));
    driver.key(QV_VK_RETURN);
    pump();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].component, field);
    EXPECT_EQ(calls[0].reason, QV_CR_ACTIVATE);
}

// Changes made by the program report as the native controls do: a text
// written into a field raises value-changed, a selection made by the
// program raises nothing; the user's edits and picks raise it.
TEST_F(Texts, ValueChangedFollowsTheNativeControls)
{
    qvComponent field = qvCreateTextField(column, "field", "FCallbackFunc", record, nullptr);
    qvComponent list = qvCreateList(column, "list", "LListStrings", fruit, "FCallbackFunc", record, nullptr);
    qvComponent combo = qvCreateComboBox(column, "combo", "LListStrings", fruit, "FCallbackFunc", record, nullptr);
    qvComponent only = qvCreateComboBox(column, "only", "LListStrings", fruit, "bSelectOnly", 1, "FCallbackFunc", record, nullptr);
    // Creating the controls, even with items, must not have raised a callback.
    EXPECT_TRUE(calls.empty());

    // The cases run in order on the same four controls, so a later one starts from what the
    // earlier ones left. The select-only combo stands on "banana" when the last case picks row 0,
    // which makes that pick a real change.
    const struct {
        const char *action;
        std::function<void()> run;
        qvComponent expected; // null: no call
    } cases[] = {
        {"program text", [&] { qvSetTextString(field, "x"); }, field},
        {"program list selection", [&] { qvSetSelectedListIndex(list, 1); }, nullptr},
        {"program combo selection", [&] { qvSelectListItemByString(combo, "apple"); }, nullptr},
        {"program select-only text", [&] { qvSetTextString(only, "banana"); }, nullptr},
        {"typed text", [&] { driver.focus(hwnd(field)); driver.type("y"); }, field},
        {"typed combo text", [&] { driver.focus(hwnd(combo)); driver.type("z"); }, combo},
        {"picked row", [&] { backend.selectRowNow(hwnd(list), 2); }, list},
        {"picked combo row", [&] { backend.selectRowNow(hwnd(only), 0); }, only},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Drops the calls of the case before, so that the count belongs to this action alone.
        calls.clear();
        c.run();
        pump();
        if (c.expected == nullptr) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].component, c.expected);
            EXPECT_EQ(calls[0].reason, QV_CR_VALUE_CHANGED);
        }
    }
    EXPECT_STREQ(qvGetTextString(only), "Apple");
}

TEST_F(Texts, AFieldsFontComesFromItsFontName)
{
    // An X logical font description: family courier, weight bold (700), slant i for italic, and 20
    // in the pixel size field.
    qvComponent field = qvCreateTextField(column, "field", "SFontName", "-*-courier-bold-i-*-*-20-*", nullptr);
    EXPECT_EQ(native(field).fontFace, "courier");
    EXPECT_EQ(native(field).fontHeight, 20);
    EXPECT_EQ(native(field).fontWeight, 700);
    EXPECT_TRUE(native(field).fontItalic);
    qvSetParams(field, "SFontName", "", nullptr);
    EXPECT_EQ(native(field).fontFace, "");
    // A name without the dashes of a font description is taken as the face itself.
    qvSetParams(field, "SFontName", "Serif", nullptr);
    EXPECT_EQ(native(field).fontFace, "Serif");
}

} // namespace
