/*
 * Stores menus by handle in menus_, and bars, buttons, status parts and tabs in the window
 * records. Program calls only update these records, while clickToolButtonNow and pickTabNow play
 * the user, changing the state before they report it. Entries and buttons are found by id through
 * menuEntry and toolButton, whose pointers lead into vectors and hold only until the next insert
 * or removal. Two orders matter: a tool bar's images go in before its buttons, and status parts
 * before their texts.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/window/headless.h"

// Menus, accelerator tables, tool and status bars and tab strips of the
// headless back end: records the toolkit's calls, and the user's side of
// them for the driver.
namespace qv::window {

namespace {

// The picture size of a BMP file, from its headers; false when the file
// cannot be read or is no BMP.
bool bitmapSize(const char *path, int *width, int *height)
{
    FILE *file = fopen(path, "rb");
    if (file == nullptr) return false;
    // 26 bytes reach just past the height: the width occupies bytes 18 to 21 and the height 22 to
    // 25.
    unsigned char header[26] = {};
    const size_t got = fread(header, 1, sizeof header, file);
    fclose(file);
    if (got != sizeof header || header[0] != 'B' || header[1] != 'M') return false;
    auto word = [&](int at) {
        // Puts a little-endian number together, so 40 01 00 00 in hex gives 320. The bytes are
        // widened to unsigned first because shifting a high byte by 24 could overflow a signed
        // int.
        return static_cast<int32_t>(static_cast<uint32_t>(header[at]) | static_cast<uint32_t>(header[at + 1]) << 8 |
                                    static_cast<uint32_t>(header[at + 2]) << 16 | static_cast<uint32_t>(header[at + 3]) << 24);
    };
    *width = word(18);
    *height = std::abs(word(22));
    return *width > 0;
}

} // namespace

const HeadlessMenu *HeadlessBackend::menu(qvWinMenu handle) const
{
    auto it = menus_.find(handle);
    return it == menus_.end() ? nullptr : &it->second;
}

// Finds the menu holding a command id, or 0. Submenu entries carry ids too, but they open a menu
// instead of giving a command, so they are skipped.
qvWinMenu HeadlessBackend::menuOf(intptr_t id) const
{
    for (const auto &[handle, menu] : menus_) {
        for (const HeadlessMenuEntry &entry : menu.entries) {
            if (entry.id == id && entry.type != QV_MENU_SUBMENU) return handle;
        }
    }
    return 0;
}

// Returns the first entry with the id in this one menu, without descending into submenus. Unlike
// menuOf it also finds submenu entries, so they can be enabled or renamed.
HeadlessMenuEntry *HeadlessBackend::menuEntry(qvWinMenu handle, intptr_t id)
{
    auto it = menus_.find(handle);
    if (it == menus_.end()) return nullptr;
    for (HeadlessMenuEntry &entry : it->second.entries) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

qvWinMenu HeadlessBackend::createMenu(bool bar)
{
    // Handles only count up, so a destroyed menu's handle is not given to a later one.
    const qvWinMenu handle = nextMenu_++;
    menus_[handle] = HeadlessMenu{handle, bar, {}};
    return handle;
}

// Erases this menu alone; submenus are records of their own and stay until they are destroyed
// themselves.
bool HeadlessBackend::destroyMenu(qvWinMenu handle)
{
    return menus_.erase(handle) == 1;
}

bool HeadlessBackend::insertMenuItem(qvWinMenu handle, int position, int type, intptr_t id, const char *text,
                                     qvWinMenu submenu)
{
    auto it = menus_.find(handle);
    if (it == menus_.end()) return false;
    std::vector<HeadlessMenuEntry> &entries = it->second.entries;
    HeadlessMenuEntry entry;
    entry.type = type;
    entry.id = id;
    entry.text = text != nullptr ? text : "";
    entry.submenu = submenu;
    // A negative position or one past the end appends: with 3 entries, both -1 and 7 give slot 3.
    const size_t at = position < 0 ? entries.size() : std::min(entries.size(), static_cast<size_t>(position));
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
    return true;
}

// Removes every entry with the id, whereas the calls that go through menuEntry change just the
// first. The size comparison tells whether anything matched.
bool HeadlessBackend::removeMenuItem(qvWinMenu handle, intptr_t id)
{
    auto it = menus_.find(handle);
    if (it == menus_.end()) return false;
    std::vector<HeadlessMenuEntry> &entries = it->second.entries;
    const auto before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(), [id](const HeadlessMenuEntry &e) { return e.id == id; }),
                  entries.end());
    return entries.size() != before;
}

bool HeadlessBackend::enableMenuItem(qvWinMenu handle, intptr_t id, bool enabled)
{
    HeadlessMenuEntry *entry = menuEntry(handle, id);
    if (entry == nullptr) return false;
    entry->enabled = enabled;
    return true;
}

bool HeadlessBackend::checkMenuItem(qvWinMenu handle, intptr_t id, bool checked)
{
    HeadlessMenuEntry *entry = menuEntry(handle, id);
    if (entry == nullptr) return false;
    entry->checked = checked;
    return true;
}

bool HeadlessBackend::menuItemChecked(qvWinMenu handle, intptr_t id)
{
    HeadlessMenuEntry *entry = menuEntry(handle, id);
    return entry != nullptr && entry->checked;
}

bool HeadlessBackend::setMenuItemText(qvWinMenu handle, intptr_t id, const char *text)
{
    HeadlessMenuEntry *entry = menuEntry(handle, id);
    if (entry == nullptr) return false;
    entry->text = text != nullptr ? text : "";
    return true;
}

bool HeadlessBackend::setMenuBar(qvWinHandle handle, qvWinMenu menu)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr || w->kind != QV_WIN_TOPLEVEL) return false;
    w->menuBar = menu;
    return true;
}

// Records the request and returns at once; no entry is chosen here.
bool HeadlessBackend::popupMenu(qvWinHandle owner, qvWinMenu handle, int x, int y)
{
    if (record(owner) == nullptr || menus_.count(handle) == 0) return false;
    popups_.push_back({owner, handle, x, y});
    return true;
}

// Replaces the whole table with a copy, so the caller's array need not outlive the call. A count
// of zero or less empties the table.
bool HeadlessBackend::setAccelerators(qvWinHandle handle, const qvWinAccelerator *entries, int count)
{
    HeadlessWindow *w = record(handle);
    if (w == nullptr) return false;
    w->accelerators.assign(entries, entries + std::max(count, 0));
    return true;
}

// Separators are passed over, so one that shares an id with a real button cannot hide it.
HeadlessToolButton *HeadlessBackend::toolButton(qvWinHandle bar, intptr_t id)
{
    HeadlessWindow *w = record(bar);
    if (w == nullptr) return nullptr;
    for (HeadlessToolButton &button : w->toolButtons) {
        if (button.id == id && button.style != QV_TOOL_SEPARATOR) return &button;
    }
    return nullptr;
}

bool HeadlessBackend::setToolBarImages(qvWinHandle bar, const char *path, int width, int height, int count)
{
    HeadlessWindow *w = record(bar);
    int stripWidth = 0, stripHeight = 0;
    if (w == nullptr || path == nullptr || !bitmapSize(path, &stripWidth, &stripHeight)) return false;
    w->imagePath = path;
    // Counts only images that fit whole: a strip 100 wide with images 16 wide holds 6, so a count
    // of 10 becomes 6. The size tests come first and keep the division from meeting a zero width.
    // A strip that is too low gives 0 images, and the call still succeeds.
    w->imageCount = width > 0 && height > 0 && stripHeight >= height ? std::min(std::max(count, 0), stripWidth / width) : 0;
    return true;
}

bool HeadlessBackend::addToolButton(qvWinHandle bar, intptr_t id, int image, int style)
{
    HeadlessWindow *w = record(bar);
    if (w == nullptr) return false;
    HeadlessToolButton button;
    button.id = id;
    // The index is checked against the images known now, so images set later do not give a picture
    // to a button already added. With 6 images, index 6 is stored as -1, meaning none.
    button.image = style != QV_TOOL_SEPARATOR && image >= 0 && image < w->imageCount ? image : -1;
    button.style = style;
    w->toolButtons.push_back(button);
    return true;
}

bool HeadlessBackend::enableToolButton(qvWinHandle bar, intptr_t id, bool enabled)
{
    HeadlessToolButton *button = toolButton(bar, id);
    if (button == nullptr) return false;
    button->enabled = enabled;
    return true;
}

bool HeadlessBackend::checkToolButton(qvWinHandle bar, intptr_t id, bool checked)
{
    HeadlessToolButton *button = toolButton(bar, id);
    if (button == nullptr) return false;
    button->checked = checked;
    return true;
}

bool HeadlessBackend::toolButtonChecked(qvWinHandle bar, intptr_t id)
{
    HeadlessToolButton *button = toolButton(bar, id);
    return button != nullptr && button->checked;
}

// A disabled or unknown button ignores the click. A check button toggles before the click is
// reported, so a handler asking toolButtonChecked gets the new state.
void HeadlessBackend::clickToolButtonNow(qvWinHandle bar, intptr_t id)
{
    HeadlessToolButton *button = toolButton(bar, id);
    if (button == nullptr || !button->enabled) return;
    if (button->style == QV_TOOL_CHECK) button->checked = !button->checked;
    toolButtonClicked(*record(bar), id);
}

// Asks for the text anew at each call and copies it into the result. An unknown id, a separator or
// a null answer gives an empty string.
std::string HeadlessBackend::toolTipOf(qvWinHandle bar, intptr_t id)
{
    HeadlessWindow *w = record(bar);
    if (w == nullptr || toolButton(bar, id) == nullptr) return "";
    const char *text = askToolTip(*w, id);
    return text != nullptr ? text : "";
}

bool HeadlessBackend::setStatusParts(qvWinHandle bar, const int *edges, int count)
{
    HeadlessWindow *w = record(bar);
    if (w == nullptr || w->kind != QV_WIN_STATUS_BAR) return false;
    w->statusEdges.assign(edges, edges + std::max(count, 0));
    // Keeps one text per part: going from 3 parts to 2 drops the third text, and added parts start
    // empty. setStatusText accepts part numbers by this size.
    w->statusTexts.resize(w->statusEdges.size());
    return true;
}

bool HeadlessBackend::setStatusText(qvWinHandle bar, int part, const char *text)
{
    HeadlessWindow *w = record(bar);
    if (w == nullptr || part < 0 || part >= static_cast<int>(w->statusTexts.size())) return false;
    w->statusTexts[static_cast<size_t>(part)] = text != nullptr ? text : "";
    return true;
}

// An index equal to the tab count appends; anything outside that range is refused, not clamped as
// in insertMenuItem. With tab 1 selected, inserting at 1 makes the selection 2.
bool HeadlessBackend::insertTab(qvWinHandle strip, int index, const char *text)
{
    HeadlessWindow *w = record(strip);
    if (w == nullptr || w->kind != QV_WIN_TAB_STRIP || index < 0 || index > static_cast<int>(w->tabs.size())) return false;
    w->tabs.insert(w->tabs.begin() + index, text != nullptr ? text : "");
    // The first tab is selected; a tab inserted before the selected one
    // moves the selection with its tab.
    if (w->selectedTab < 0) {
        w->selectedTab = 0;
    } else if (index <= w->selectedTab) {
        w->selectedTab++;
    }
    return true;
}

// Selects without telling the parent; pickTabNow adds the report for a user's pick.
bool HeadlessBackend::selectTab(qvWinHandle strip, int index)
{
    HeadlessWindow *w = record(strip);
    if (w == nullptr || index < 0 || index >= static_cast<int>(w->tabs.size())) return false;
    w->selectedTab = index;
    return true;
}

int HeadlessBackend::selectedTab(qvWinHandle strip)
{
    HeadlessWindow *w = record(strip);
    return w == nullptr ? -1 : w->selectedTab;
}

// An index out of range reports nothing, but picking the tab already selected is reported again.
void HeadlessBackend::pickTabNow(qvWinHandle strip, int index)
{
    HeadlessWindow *w = record(strip);
    if (w == nullptr || !selectTab(strip, index)) return;
    tabPicked(*w);
}

} // namespace qv::window
