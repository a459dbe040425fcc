/*
 * Fills the main frame with a menu bar, tool bar, status bar and tab box, and keeps the components
 * needed later in a DemoMenus record. The record's address travels to the callbacks as their data;
 * chosen and toggled turn the component's title into a line of text and hand it to report. The
 * label that report writes to is made last, in buildTabs, so the whole build has to finish before
 * events are handled. The record must outlive the components.
 */
#include <string>

#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/menus/qvTabBox.h"
#include "toolkit/menus/qvToolBar.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvDialog.h"
#include "toolkit/qvMenu.h"

// The menus page: menu bar, tool bar, status bar and a tab box. Every menu
// item and tool says what it did on the page's report line.

namespace {

const qvComponentClass menuItemClass = reinterpret_cast<qvComponentClass>(&qvMenuItemClassRecord);
const qvComponentClass toolItemClass = reinterpret_cast<qvComponentClass>(&qvToolItemClassRecord);

// The text in the program's language.
const char *localized(const char *english)
{
    // The English text is the lookup key, ampersand included, so a text changed in this page must
    // change in demoTexts.cpp too, or its Japanese entry is no longer found.
    return qvGetString(english);
}

DemoMenus *menusOf(void *data)
{
    // The cast is unchecked: it holds because the callbacks set in this page are given the
    // DemoMenus pointer as their data.
    return static_cast<DemoMenus *>(data);
}

void report(DemoMenus *menus, const std::string &text)
{
    // The label and part 0 of the status bar take the same text. Menu help goes to part 2, so a
    // report does not overwrite it.
    qvSetParams(menus->report, "STitle", text.c_str(), nullptr);
    qvSetStatusText(menus->report, 0, text.c_str());
}

void chosen(qvComponent c, void *data)
{
    report(menusOf(data), std::string(qvGetComponentTitle(c)) + " chosen");
}

void toggled(qvComponent c, void *data)
{
    qvBool state = 0;
    // One callback serves check tools, check menu items and radio items: the tool query is tried
    // first, and when it returns false the component is asked as a menu item. state starts at 0,
    // so the report reads "off" if neither call fills it.
    if (!qvGetToolItemToggleState(c, &state)) qvGetToggleState(c, &state);
    report(menusOf(data), std::string(qvGetComponentTitle(c)) + (state ? ": on" : ": off"));
}

void quit(qvComponent, void *)
{
    // A declined prompt leaves the demo running; otherwise it ends with exit code 0.
    if (qvQuitPrompt()) qvQuit(0);
}

qvComponent item(qvComponent menu, const char *type, const char *title, const char *shortcut, const char *help,
                 qvCallbackFunc func, DemoMenus *menus)
{
    // title does double duty: untranslated it names the component, localized it is the visible
    // text. The arguments are variadic, so the closing nullptr must stay and each value must have
    // the type its name expects.
    return qvCreateComponent(menuItemClass, type, title, menu, "STitle", localized(title), "SShortcut", shortcut, "SDescription",
                             localized(help), "FCallbackFunc", func, "PCallbackData", menus, nullptr);
}

qvComponent tool(qvComponent bar, const char *type, const char *name, const char *help, qvCallbackFunc func,
                 DemoMenus *menus)
{
    // Unlike item, this sets no title: only the help text is localized, and the name is passed on
    // in English.
    return qvCreateComponent(toolItemClass, type, name, bar, "SDescription", localized(help), "FCallbackFunc", func,
                             "PCallbackData", menus, nullptr);
}

void buildMenuBar(qvComponent frame, DemoMenus *menus)
{
    qvComponent bar = qvCreateMenuBar(frame, "menuBar", nullptr);
    qvComponent file = qvCreatePulldownMenu(bar, "file", "STitle", localized("&File"), nullptr);
    menus->open = item(file, "MenuItem", "&Open", "A-o", "Opens a file", chosen, menus);
    qvCreateMenuSeparator(file, "line", nullptr);
    menus->quit = item(file, "MenuItem", "&Quit", "A-q", "Ends the demo", quit, menus);

    qvComponent options = qvCreatePulldownMenu(bar, "options", "STitle", localized("&Options"), nullptr);
    menus->loop = item(options, "CheckBoxMenuItem", "&Loop", "", "Plays in a loop", toggled, menus);
    // The parent makes this a cascading submenu: it hangs from options, while the other menus hang
    // from the bar.
    qvComponent speed = qvCreatePulldownMenu(options, "speed", "STitle", localized("&Speed"), nullptr);
    const char *speeds[] = {"&Slow", "&Normal", "&Fast"};
    for (int i = 0; i < 3; i++) {
        // Made directly and not through item, because radio items also need bSet. Index 1,
        // "&Normal", starts set.
        menus->speed[i] = qvCreateComponent(menuItemClass, "RadioButtonMenuItem", speeds[i], speed, "STitle", localized(speeds[i]),
                                            "SDescription", localized("Playback speed"), "bSet", i == 1 ? 1 : 0, "FCallbackFunc",
                                            toggled, "PCallbackData", menus, nullptr);
    }

    qvComponent help = qvCreatePulldownMenu(bar, "help", "STitle", localized("&Help"), nullptr);
    item(help, "MenuItem", "&About", "", "About the demo", chosen, menus);
}

void buildBars(qvComponent frame, DemoMenus *menus)
{
    // The images: toolkitdemo.bmp in the program's folder, four of 16 × 16.
    menus->tool_bar = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvToolBarClassRecord), "ToolBar",
                                        "toolkitdemo", frame, "iNumBitmap", 4, nullptr);
    tool(menus->tool_bar, "ToolItem", "New", "New page", chosen, menus);
    tool(menus->tool_bar, "ToolItem", "Open", "Open a file", chosen, menus);
    // The separator has nothing to report, hence the null callback. The other four entries match
    // the 4 given as iNumBitmap.
    tool(menus->tool_bar, "ToolSeparator", "line", "", nullptr, menus);
    menus->tool_loop = tool(menus->tool_bar, "CheckToolItem", "Loop", "Loop playback", toggled, menus);
    tool(menus->tool_bar, "ToolItem", "Stop", "Stop", chosen, menus);

    // Two parts of 100 and 200, then 0 for the rest of the width; help index 2 is that last part.
    // static keeps the array valid after this function returns.
    static const int parts[] = {100, 200, 0};
    menus->status_bar = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvStatusBarClassRecord), "StatusBar",
                                          "status", frame, "PItemSizes", parts, "iHelpItemIndex", 2, nullptr);
}

void buildTabs(qvComponent frame, DemoMenus *menus)
{
    menus->tabs = qvCreateTabBox(frame, "tabs", 90, "bSpacingOn", 1, nullptr);
    menus->pages[0] = qvAddTabItem(menus->tabs, "menusPage", -1, "STitle", localized("Menus"), "eOrientation", 0, nullptr);
    menus->pages[1] = qvAddTabItem(menus->tabs, "aboutPage", -1, "STitle", localized("About"), nullptr);
    // A row of normal height: the button, then the report line over the rest
    // of the page (a negative width stretches).
    qvCreatePushButton(menus->pages[0], "save", "STitle", localized("Save"), "iHeight", 19, "FCallbackFunc", chosen,
                       "PCallbackData", menus, nullptr);
    menus->report = qvCreateLabel(menus->pages[0], "report", "STitle", localized("Right-click here for a menu"), "iWidth", -1,
                                  "iHeight", 20, "eAlignment", 0, nullptr);
    qvCreateLabel(menus->pages[1], "about", "STitle", localized("Menus, tool bar, status bar and tabs"), nullptr);

    // The parent is the first page, so the pop-up menu belongs to that page and not to the whole
    // frame.
    menus->popup = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvMenuClassRecord), "PopupMenu", "popup",
                                     menus->pages[0], nullptr);
    item(menus->popup, "MenuItem", "Cu&t", "", "Cuts", chosen, menus);
    item(menus->popup, "MenuItem", "&Copy", "", "Copies", chosen, menus);
    item(menus->popup, "MenuItem", "&Paste", "", "Pastes", chosen, menus);
}

} // namespace

void demoBuildMenus(qvComponent frame, DemoMenus *menus)
{
    // Creation order decides the layout: the tool bar has to be made before the tab box to lie
    // above it.
    buildMenuBar(frame, menus);
    buildBars(frame, menus);
    buildTabs(frame, menus);
}
