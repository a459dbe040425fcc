/*
 * Drives the toolkit's menus through a headless window backend and compares the native menu
 * entries, accelerators, popups and status texts with what the components were told. The fixture
 * builds a frame with a menu bar and one File menu; a test adds items, shows the frame if it needs
 * input, sends keys or menu choices through the driver, and pumps before it looks at the result.
 * Warnings, callback counts and toggle states are gathered in globals. SetUp clears the warnings,
 * while a test that uses the other two resets them itself.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvTopLevel.h"
#include "toolkit/menus/qvToolBar.h"
#include "toolkit/qvMenu.h"

namespace {

// Holds what was printed since the last clear. Tests compare the whole string, so the order of
// messages and their newlines count.
std::string warnings;

// Appends rather than replaces, so a call that warns twice is seen as two lines in their order.
void collectWarning(const char *text)
{
    warnings += text;
}

struct Menus : qvtest::ToolkitFixture {
    // The three components that SetUp makes for each test. The frame is not shown yet; a test that
    // needs input or popups calls qvPopupWindow itself.
    qvComponent frame = nullptr;
    qvComponent bar = nullptr;
    qvComponent file = nullptr;
    // What qvSetWarningFlag returned in SetUp. TearDown hands it back so that the setting does not
    // leak into later tests.
    int previousWarningFlag = 0;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        warnings.clear();
        previousWarningFlag = qvSetWarningFlag(1);
        // Installed before the first component is created, so that warnings given during creation
        // are collected too.
        qvSetPrintFunc(collectWarning);
        frame = qvCreateFrame("frame", nullptr);
        bar = qvCreateMenuBar(frame, "bar", nullptr);
        file = qvCreatePulldownMenu(bar, "File", nullptr);
    }

    void TearDown() override
    {
        qvSetPrintFunc(nullptr);
        qvSetWarningFlag(previousWarningFlag);
        ToolkitFixture::TearDown();
    }

    qvWinHandle frameHandle() { return qvGetWindowHandle(frame); }
    // The lookup result is dereferenced directly, so the menu must already have its native
    // counterpart.
    const qv::window::HeadlessMenu &nativeMenu(qvComponent menu) { return *backend.menu(qvPrimitiveOf(menu).menu); }
    // Lists the entries in native order. A separator shows up as an empty string, which lets one
    // comparison check both texts and positions.
    std::vector<std::string> texts(qvComponent menu)
    {
        std::vector<std::string> out;
        for (const auto &entry : nativeMenu(menu).entries) out.push_back(entry.text);
        return out;
    }
    // Searches the native menu of the item's parent for the item's component id. A hidden or
    // destroyed item has no entry and fails the test. The reference points into the backend's own
    // list, so read it at once and fetch it again after a change.
    const qv::window::HeadlessMenuEntry &entry(qvComponent item)
    {
        for (const auto &e : nativeMenu(qvGetComponentParent(item)).entries) {
            if (e.id == qvComponentOf(item).component_id) return e;
        }
        // ADD_FAILURE does not leave the function, so something must still be returned; being
        // static, the blank entry outlives the call.
        static const qv::window::HeadlessMenuEntry none;
        ADD_FAILURE() << "no entry for " << qvGetComponentName(item);
        return none;
    }
    // Radio, check and plain items share one class record; the type name given here is what makes
    // the item a radio item.
    qvComponent radio(qvComponent menu, const char *name)
    {
        return qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvMenuItemClassRecord), "RadioButtonMenuItem", name,
                                 menu, nullptr);
    }
};

// Not reset by SetUp: a test that counts calls sets it to 0 first, and one that records states
// clears the vector below.
int calls = 0;
std::vector<int> statesSeen;

void countCall(qvComponent, void *)
{
    calls++;
}

void recordState(qvComponent c, void *)
{
    // Starts at -1, so a query that stored nothing would be recorded as -1 and not pass for "off".
    qvBool state = -1;
    qvGetToggleState(c, &state);
    statesSeen.push_back(state);
}

TEST_F(Menus, ShortcutTextsGiveTheirKeysModifiersAndLabels)
{
    struct Case {
        const char *text;
        int flags;
        int key;
        const char *label;
    };
    // Bit 0x01 is set in every row. A- and Alt- add 0x08 and are labelled Ctrl, C- and M- add 0x10
    // and are labelled Alt, and S- adds 0x04 for Shift. So "A-o" gives 0x08 | 0x01 = 0x09. Letters
    // come back as capitals, F5 is four past F1, and the comma gives 0xBC instead of its character
    // code.
    const Case cases[] = {
        {"A-o", 0x09, 'O', "Ctrl+O"},         {"C-q", 0x11, 'Q', "Alt+Q"},          {"M-x", 0x11, 'X', "Alt+X"},
        {"S-F5", 0x05, QV_VK_F1 + 4, "Shift+F5"}, {"q", 0x01, 'Q', "Q"},              {"7", 0x01, '7', "7"},
        {"BackSpace", 0x01, QV_VK_BACK, "Backspace"}, {"Delete", 0x01, QV_VK_DELETE, "Delete"},
        {"A-RET", 0x09, QV_VK_RETURN, "Ctrl+Return"}, {"S-Next", 0x05, QV_VK_NEXT, "Shift+Next"},
        {"A-F12", 0x09, QV_VK_F1 + 11, "Ctrl+F12"}, {"A-,", 0x09, 0xBC, "Ctrl+,"},     {"Alt-z", 0x09, 'Z', "Ctrl+Z"},
    };
    for (const Case &c : cases) {
        int flags = 0, key = 0;
        std::string label;
        EXPECT_EQ(getShortcutKey(c.text, &flags, &key, &label), 1) << c.text;
        EXPECT_EQ(flags, c.flags) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_EQ(label, c.label) << c.text;
    }
    // Checked once after the loop: none of the accepted texts may have warned.
    EXPECT_TRUE(warnings.empty()) << warnings;

    // An empty text is refused silently. A bad prefix gives one warning, while a bad key gives
    // two, first for the key and then for the whole text. Key names depend on case: "backspace" is
    // refused although "BackSpace" is accepted above.
    const std::pair<const char *, const char *> refused[] = {
        {"", ""},
        {"X-a", "unknown shortcut: X-a\n"},
        {"A-Foo", "unknown key symbol: Foo\nunknown shortcut: A-Foo\n"},
        {"F13", "unknown key symbol: F13\nunknown shortcut: F13\n"},
        {"backspace", "unknown key symbol: backspace\nunknown shortcut: backspace\n"},
    };
    for (const auto &[text, warning] : refused) {
        warnings.clear();
        // The -1 must survive, since a refused text leaves the caller's flags alone. The key and
        // label outputs are null here, which the function has to accept.
        int flags = -1;
        EXPECT_EQ(getShortcutKey(text, &flags, nullptr, nullptr), 0) << text;
        EXPECT_EQ(flags, -1) << text;
        EXPECT_EQ(warnings, warning) << text;
    }
}

TEST_F(Menus, AShortcutShowsItsLabelAndControlOActivatesTheItemOnce)
{
    calls = 0;
    qvComponent add = qvCreateMenuItem(file, "add", "STitle", "Add File", "SShortcut", "A-o", "FCallbackFunc", countCall,
                                       nullptr);
    qvComponent plain = qvCreateMenuItem(file, "plain", "SShortcut", "X-a", nullptr);
    // The label follows the title after a tab. An item with a refused shortcut is still created,
    // but shows its bare text and adds no accelerator.
    EXPECT_EQ(texts(file), (std::vector<std::string>{"Add File\tCtrl+O", "plain"}));
    EXPECT_EQ(warnings, "unknown shortcut: X-a\n");
    // An ASSERT, because the lines below index the first element.
    ASSERT_EQ(native(frame).accelerators.size(), 1u);
    EXPECT_EQ(native(frame).accelerators[0].modifiers, static_cast<unsigned>(QV_MK_CONTROL));
    EXPECT_EQ(native(frame).accelerators[0].key, 'O');
    EXPECT_EQ(native(frame).accelerators[0].id, qvComponentOf(add).component_id);
    EXPECT_NE(native(frame).accelerators[0].id, qvComponentOf(plain).component_id);

    qvPopupWindow(frame);
    EXPECT_EQ(backend.window(frameHandle())->menuBar, qvPrimitiveOf(bar).menu);
    driver.activate(frameHandle());
    // Near misses come first: O alone, with Shift added to Control, and with Alt instead. The
    // modifiers must match exactly, so none of the three may reach the callback.
    driver.key('O');
    driver.chord('O', QV_MK_CONTROL | QV_MK_SHIFT);
    driver.chord('O', QV_MK_ALT);
    pump();
    EXPECT_EQ(calls, 0);
    driver.chord('O', QV_MK_CONTROL);
    pump();
    EXPECT_EQ(calls, 1);

    // A greyed item's key does nothing; a destroyed item's entry stays in
    // the table and matches nothing.
    qvSetSensitive(add, 0);
    EXPECT_FALSE(entry(add).enabled);
    driver.chord('O', QV_MK_CONTROL);
    pump();
    EXPECT_EQ(calls, 1);
    qvDestroyComponent(add, 0);
    EXPECT_EQ(texts(file), std::vector<std::string>{"plain"});
    driver.chord('O', QV_MK_CONTROL);
    pump();
    EXPECT_EQ(calls, 1);
}

TEST_F(Menus, TheAltControlSwapTurnsCIntoControlAndAIntoAlt)
{
    // Set before the items are made. Without the swap "C-q" would be labelled Alt+Q and "A-w"
    // Ctrl+W; label and accelerator must change together.
    qvTopLevelOf(app).bAltCtrlSwap = 1;
    qvComponent quit = qvCreateMenuItem(file, "Quit", "SShortcut", "C-q", nullptr);
    qvComponent other = qvCreateMenuItem(file, "Other", "SShortcut", "A-w", nullptr);
    EXPECT_EQ(entry(quit).text, "Quit\tCtrl+Q");
    EXPECT_EQ(entry(other).text, "Other\tAlt+W");
    ASSERT_EQ(native(frame).accelerators.size(), 2u);
    EXPECT_EQ(native(frame).accelerators[0].modifiers, static_cast<unsigned>(QV_MK_CONTROL));
    EXPECT_EQ(native(frame).accelerators[1].modifiers, static_cast<unsigned>(QV_MK_ALT));
}

TEST_F(Menus, AShortcutOnAPushButtonExtendsItsText)
{
    calls = 0;
    qvComponent column = qvCreateBox(frame, "column", 0, nullptr);
    qvComponent save = qvCreatePushButton(column, "Save", "FCallbackFunc", countCall, nullptr);
    // Here the shortcut is added to a finished button. An unknown prefix or a null component
    // returns false, and the text checked below shows that the refused call changed nothing.
    EXPECT_TRUE(qvAddShortcutArch(save, "A-s"));
    EXPECT_FALSE(qvAddShortcutArch(save, "Q-s"));
    EXPECT_FALSE(qvAddShortcutArch(nullptr, "A-s"));
    EXPECT_EQ(native(save).text, "Save\tCtrl+S");
    qvPopupWindow(frame);
    driver.activate(frameHandle());
    // The chord alone must run the button's callback; the button itself is not clicked.
    driver.chord('S', QV_MK_CONTROL);
    pump();
    EXPECT_EQ(calls, 1);
}

TEST_F(Menus, ACheckItemFlipsBeforeItsCallbackAndRadioItemsAreExclusive)
{
    statesSeen.clear();
    qvComponent check = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvMenuItemClassRecord), "CheckBoxMenuItem",
                                          "check", file, "FCallbackFunc", recordState, nullptr);
    qvComponent options = qvCreatePulldownMenu(bar, "Options", nullptr);
    qvComponent first = radio(options, "first");
    qvComponent second = radio(options, "second");
    qvComponent third = radio(options, "third");
    EXPECT_EQ(nativeMenu(options).entries[0].type, QV_MENU_RADIO);
    EXPECT_EQ(entry(check).type, QV_MENU_CHECK);
    qvPopupWindow(frame);

    // The item starts off, so three choices give 1, 0, 1. recordState asks for the state inside
    // the callback; if the flip came after the callback, it would have recorded 0, 1, 0.
    for (int expected : {1, 0, 1}) {
        EXPECT_TRUE(driver.chooseMenuItem(frameHandle(), qvComponentOf(check).component_id));
        pump();
        EXPECT_EQ(entry(check).checked, expected == 1);
    }
    EXPECT_EQ(statesSeen, (std::vector<int>{1, 0, 1}));

    // After each choice all three items are checked, in the toolkit's state and in the native
    // mark, so a former choice that stayed on would fail.
    for (qvComponent chosen : {second, third, first}) {
        driver.chooseMenuItem(frameHandle(), qvComponentOf(chosen).component_id);
        pump();
        for (qvComponent k : {first, second, third}) {
            qvBool state = -1;
            qvGetToggleState(k, &state);
            EXPECT_EQ(state, k == chosen ? 1 : 0);
            EXPECT_EQ(entry(k).checked, k == chosen);
        }
    }
}

TEST_F(Menus, APopupMenuOpensOnItsButtonOnly)
{
    qvComponent column = qvCreateBox(frame, "column", 0, nullptr);
    qvComponent left = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvMenuClassRecord), "PopupMenu", "left", column,
                                         "ePopupButton", 0, nullptr);
    qvCreateMenuItem(left, "one", nullptr);
    qvPopupWindow(frame);
    // The cursor is placed away from the click at 5, 5 to show that the popup opens at the cursor
    // position, 300, 200.
    backend.setCursor(300, 200);
    const qvWinHandle box = qvGetWindowHandle(column);
    // The menu was made for button 0, so a click with button 1 on the same spot must open nothing.
    driver.press(box, 1, 5, 5);
    driver.release(box, 1, 5, 5);
    pump();
    EXPECT_TRUE(backend.popups().empty());
    driver.press(box, 0, 5, 5);
    driver.release(box, 0, 5, 5);
    pump();
    ASSERT_EQ(backend.popups().size(), 1u);
    EXPECT_EQ(backend.popups()[0].menu, qvPrimitiveOf(left).menu);
    // The popup belongs to the window of the box, the menu's parent, and not to the frame.
    EXPECT_EQ(backend.popups()[0].owner, box);
    EXPECT_EQ(backend.popups()[0].x, 300);
    EXPECT_EQ(backend.popups()[0].y, 200);
}

TEST_F(Menus, TheTrayMenuOpensOnlyFromTheTrayIcon)
{
    qvComponent tray = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvMenuClassRecord), "PopupMenu", "tray", frame,
                                         "bTaskTrayMenu", 1, nullptr);
    // Creating the menu with bTaskTrayMenu is enough for the frame to record it; no further call
    // links the two.
    EXPECT_EQ(qvFrameOf(frame).tray_menu, tray);
    qvPopupWindow(frame);
    // An ordinary click with button 1 on the frame must not open the tray menu.
    driver.press(frameHandle(), 1, 5, 5);
    driver.release(frameHandle(), 1, 5, 5);
    pump();
    EXPECT_TRUE(backend.popups().empty());
    // Stands for a right press on the tray icon: a QV_WM_TASKTRAY message whose last argument
    // carries the mouse message.
    backend.post(backend.message(frameHandle(), QV_WM_TASKTRAY, 0, QV_WM_RBUTTONDOWN));
    pump();
    ASSERT_EQ(backend.popups().size(), 1u);
    EXPECT_EQ(backend.popups()[0].menu, qvPrimitiveOf(tray).menu);
    EXPECT_EQ(backend.activeWindow(), frameHandle());
}

TEST_F(Menus, LaterTitlesRenameMenusAndItemsKeepingTheShortcutLabel)
{
    qvComponent open = qvCreateMenuItem(file, "open", "STitle", "&Open", "SShortcut", "A-o", nullptr);
    qvComponent sub = qvCreatePulldownMenu(file, "More", nullptr);
    EXPECT_EQ(texts(bar), std::vector<std::string>{"File"});
    EXPECT_EQ(nativeMenu(bar).entries[0].submenu, qvPrimitiveOf(file).menu);
    EXPECT_TRUE(backend.menu(qvPrimitiveOf(bar).menu)->bar);
    // A menu's title is the text of its entry in the parent, so renaming File alters the bar and
    // renaming the submenu alters File. The item's new title must keep the tab and the shortcut
    // label.
    qvSetParams(file, "STitle", "&Datei", nullptr);
    qvSetParams(sub, "STitle", "Mehr", nullptr);
    qvSetParams(open, "STitle", "&Öffnen", nullptr);
    EXPECT_EQ(texts(bar), std::vector<std::string>{"&Datei"});
    EXPECT_EQ(texts(file), (std::vector<std::string>{"&Öffnen\tCtrl+O", "Mehr"}));
    qvSetParams(open, "SShortcut", "S-F2", nullptr);
    EXPECT_EQ(entry(open).text, "&Öffnen\tShift+F2");
    // Two shortcuts were set on the item, A-o and S-F2, and two entries are expected: the title
    // changes in between must add none.
    EXPECT_EQ(native(frame).accelerators.size(), 2u);
}

// Parameters set on a live menu bar or separator make no second native one:
// the frame keeps its bar with its menus, the menu its one separator.
TEST_F(Menus, ParametersSetOnALiveBarOrSeparatorChangeNothingNative)
{
    qvComponent a = qvCreateMenuItem(file, "a", nullptr);
    qvComponent line = qvCreateMenuSeparator(file, "line", nullptr);
    // Within this test the name hides the fixture's native() helper, so that helper cannot be
    // called here.
    const qvWinMenu native = qvPrimitiveOf(bar).menu;
    qvSetParams(bar, "STitle", "bar", "SDescription", "the bar", nullptr);
    qvSetParams(line, "STitle", "line", nullptr);
    EXPECT_EQ(qvPrimitiveOf(bar).menu, native);
    EXPECT_EQ(qvPrimitiveOf(frame).menu, native);
    EXPECT_EQ(texts(bar), std::vector<std::string>{"File"});
    // The separator still reads as an empty text although it was given a title.
    EXPECT_EQ(texts(file), (std::vector<std::string>{"a", ""}));
    qvSetParams(a, "STitle", "b", nullptr);
    EXPECT_EQ(texts(file), (std::vector<std::string>{"b", ""}));
    qvPopupWindow(frame);
    EXPECT_EQ(backend.window(frameHandle())->menuBar, native);
}

TEST_F(Menus, HiddenItemsLeaveTheMenuAndComeBackToTheirPlace)
{
    qvComponent a = qvCreateMenuItem(file, "a", nullptr);
    qvCreateMenuSeparator(file, "line", nullptr);
    qvComponent b = qvCreateMenuItem(file, "b", "SShortcut", "A-b", nullptr);
    qvComponent c = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvMenuItemClassRecord), "CheckBoxMenuItem", "c",
                                      file, "bSet", 1, nullptr);
    EXPECT_EQ(texts(file), (std::vector<std::string>{"a", "", "b\tCtrl+B", "c"}));
    EXPECT_EQ(nativeMenu(file).entries[1].type, QV_MENU_SEPARATOR);
    // Items are hidden and shown in different orders, so their places cannot come from the order
    // of the calls. With just the separator left, c returns after it, a before it, and b between
    // the separator and c.
    qvUnmapComponent(b);
    qvUnmapComponent(a);
    qvUnmapComponent(c);
    EXPECT_EQ(texts(file), std::vector<std::string>{""});
    qvMapComponent(c);
    qvMapComponent(a);
    qvMapComponent(b);
    EXPECT_EQ(texts(file), (std::vector<std::string>{"a", "", "b\tCtrl+B", "c"}));
    // The check mark set at creation must survive the item's removal and return.
    EXPECT_TRUE(entry(c).checked);
}

TEST_F(Menus, AHighlightedItemShowsItsDescriptionInTheStatusBar)
{
    // Static, so the address passed as PItemSizes stays valid through TearDown as well.
    static const int sizes[] = {100, 0};
    qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvStatusBarClassRecord), "StatusBar", "status", frame,
                      "PItemSizes", sizes, "iHelpItemIndex", 1, nullptr);
    qvComponent described = qvCreateMenuItem(file, "open", "SDescription", "Opens a file", nullptr);
    qvComponent bare = qvCreateMenuItem(file, "bare", nullptr);
    qvPopupWindow(frame);
    // The creator's result was not kept; the frame's own status_bar field leads to the window.
    const qvWinHandle status = qvGetWindowHandle(qvFrameOf(frame).status_bar);
    driver.highlightMenuItem(frameHandle(), qvComponentOf(described).component_id);
    pump();
    // iHelpItemIndex counts from 0, so the description lands in the second part and the first
    // stays empty.
    EXPECT_EQ(backend.window(status)->statusTexts, (std::vector<std::string>{"", "Opens a file"}));
    // An item without a description must clear the text left by the one before.
    driver.highlightMenuItem(frameHandle(), qvComponentOf(bare).component_id);
    pump();
    EXPECT_EQ(backend.window(status)->statusTexts[1], "");
    // The help part is already empty at this point. Writing "x" first makes sure that the
    // highlight with id 0 is what clears it.
    qvSetStatusHelpText(frame, "x");
    driver.highlightMenuItem(frameHandle(), 0);
    pump();
    EXPECT_EQ(backend.window(status)->statusTexts[1], "");
}

TEST_F(Menus, CreatorsNeedACreatedParent)
{
    EXPECT_EQ(qvCreateMenuBar(nullptr, "bar", nullptr), nullptr);
    qvComponent column = qvCreateBox(frame, "column", 0, nullptr);
    // A box is no parent for a menu item: the creator returns null here, while the same call under
    // File succeeds below.
    EXPECT_EQ(qvCreateMenuItem(column, "item", nullptr), nullptr);
    EXPECT_EQ(qvCreatePulldownMenu(nullptr, "menu", nullptr), nullptr);
    EXPECT_TRUE(qvIsMenu(file));
    EXPECT_FALSE(qvIsMenuItem(file));
    EXPECT_TRUE(qvIsMenuItem(qvCreateMenuItem(file, "item", nullptr)));
}

} // namespace
