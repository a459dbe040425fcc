/*
 * Turns shortcut texts into entries of a window's accelerator table and shows their labels to the
 * user. A text is parsed into flags, key and label; the label goes into the control's text or its
 * menu entry, and the key goes into the table of the component's window with the component id as
 * command. Swapping Alt and Ctrl is a separate step on the text, which callers apply before adding
 * the shortcut.
 */
#include <string>

#include "base/qvMemory.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvTopLevel.h"
#include "toolkit/menus/menuFamily.h"
#include "toolkit/qvMenu.h"

// Keyboard shortcuts: each window keeps a table of accelerators (key,
// modifiers, command), which the keyboard step of the main loop matches key
// presses against.

using qv::toolkit::backend;

namespace {

constexpr int tableStep = 16;

unsigned modifiersOf(int flags)
{
    // Bit 0x01, set in each parsed shortcut, stands for no modifier here: 0x09 gives control alone
    // and 0x11 alt alone.
    unsigned modifiers = 0;
    if (flags & 0x04) modifiers |= QV_MK_SHIFT;
    if (flags & 0x08) modifiers |= QV_MK_CONTROL;
    if (flags & 0x10) modifiers |= QV_MK_ALT;
    return modifiers;
}

} // namespace

void addAccelerator(qvComponent window, int flags, int key, long command)
{
    if (window == nullptr || !qv::toolkit::isPrimitive(window)) return;
    qvPrimitivePart &p = qvPrimitiveOf(window);
    const qvWinAccelerator entry = {modifiersOf(flags), key, static_cast<intptr_t>(command)};
    int slot = -1;
    for (int i = 0; i < p.num_accelerator; i++) {
        // Key 0 marks a free slot, which is reused before the table grows; num_accelerator
        // therefore counts free slots as well.
        if (p.accelerators[i].key == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (p.num_accelerator >= p.accelerator_capacity) {
            const int capacity = p.accelerator_capacity + tableStep;
            auto *grown = static_cast<qvWinAccelerator *>(xqvReallocArray(p.accelerators, static_cast<size_t>(capacity), sizeof(qvWinAccelerator)));
            // Reallocation leaves the added slots undefined, so they are set to the free state.
            for (int i = p.accelerator_capacity; i < capacity; i++) grown[i] = {0, 0, 0};
            p.accelerators = grown;
            p.accelerator_capacity = capacity;
        }
        slot = p.num_accelerator++;
    }
    p.accelerators[slot] = entry;
    // The whole table is handed over again because growing may have moved it. Without a native
    // window the entry is only stored.
    if (p.hwnd != 0) backend().setAccelerators(p.hwnd, p.accelerators, p.num_accelerator);
}

qvBool qvAddShortcutArch(qvComponent c, const char *shortcut)
{
    if (c == nullptr) return 0;
    int flags = 0, key = 0;
    std::string label;
    if (!getShortcutKey(shortcut, &flags, &key, &label)) return 0;
    qvComponentPart &p = qvComponentOf(c);
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    qvWinBackendInterface &b = backend();
    if (hwnd != 0) {
        // The control's text keeps every byte: title, tab and label.
        const int length = b.getText(hwnd, nullptr, 0);
        // One byte is added for the terminator and dropped again below: "Open" is read into 5
        // bytes and cut back to 4 before the tab is appended.
        std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        b.getText(hwnd, text.data(), static_cast<int>(text.size()));
        text.resize(text.size() - 1);
        b.setText(hwnd, (text + "\t" + label).c_str());
    } else if (qvIsMenuItem(c) && p.parent != nullptr) {
        // A menu item has no window of its own, so its entry text is rebuilt from title and
        // shortcut and set through the parent's menu.
        b.setMenuItemText(qvPrimitiveOf(p.parent).menu, p.component_id, qv::toolkit::menuEntryText(c).c_str());
    }
    addAccelerator(p.window, flags, key, p.component_id);
    return 1;
}

namespace qv::toolkit {

// With the swap on, "C-x" becomes "A-x" and the reverse, while "S-F5" and "q" stay as they are.
// Null gives an empty text.
std::string swappedShortcut(const char *shortcut)
{
    std::string text = shortcut != nullptr ? shortcut : "";
    qvComponent application = qvGetApplication();
    if (application == nullptr || qvTopLevelOf(application).bAltCtrlSwap != 1 || text.size() < 2 || text[1] != '-')
        return text;
    if (text[0] == 'C') {
        text[0] = 'A';
    } else if (text[0] == 'A') {
        text[0] = 'C';
    }
    return text;
}

} // namespace qv::toolkit
