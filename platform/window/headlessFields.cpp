/*
 * Keeps the text, selection and rows of simulated controls in HeadlessWindow records, which the
 * methods taking a handle look up through record(). Setters called by the program change a record
 * silently. User actions come in through editInput and selectRowNow, which change the record first
 * and then call notifyParent, so a handler that reads the control back finds the new state. Row
 * edits adjust selectedRow in the same call, so it keeps naming the same row or becomes -1.
 */
#include <algorithm>

#include "platform/window/headless.h"

// The headless edits, lists and combos: texts and rows in memory, typing as
// an edit control takes it, and the notifications a window system sends.
namespace qv::window {

namespace {

// A plain QV_WIN_COMBO is left out, so typing and the edit calls do not apply to it.
bool isEdit(int kind)
{
    return kind == QV_WIN_EDIT || kind == QV_WIN_MULTILINE_EDIT || kind == QV_WIN_COMBO_EDITABLE;
}

// The character a key-down types, as a keyboard with a US layout gives it;
// 0 for keys that type nothing.
char typedCharacter(int key)
{
    // Digit, letter and space key codes equal their ASCII codes, so the code itself is the
    // character. Letters come out in lower case because no shift state is looked at.
    if ((key >= '0' && key <= '9') || key == ' ') return static_cast<char>(key);
    if (key >= 'A' && key <= 'Z') return static_cast<char>(key - 'A' + 'a');
    if (key >= QV_VK_NUMPAD0 && key <= QV_VK_NUMPAD0 + 9) return static_cast<char>('0' + key - QV_VK_NUMPAD0);
    switch (key) {
    case QV_VK_OEM_MINUS:
    case QV_VK_SUBTRACT:
        return '-';
    case QV_VK_OEM_PERIOD:
    case QV_VK_DECIMAL:
        return '.';
    default:
        return 0;
    }
}

} // namespace

// True means the message was meant for an edit and is used up, even if it typed nothing; false
// leaves it to the caller. The typed text replaces the selection, or goes in at the caret when
// both ends are equal.
bool HeadlessBackend::editInput(HeadlessWindow &w, unsigned kind, intptr_t p1)
{
    if (!isEdit(w.kind) || (kind != QV_WM_KEYDOWN && kind != QV_WM_CHAR && kind != QV_WM_IME_CHAR)) return false;
    std::string typed;
    if (kind == QV_WM_KEYDOWN) {
        if (p1 == QV_VK_TAB && w.kind == QV_WIN_MULTILINE_EDIT) typed = "\t";
        else if (const char c = typedCharacter(static_cast<int>(p1))) typed.assign(1, c);
    } else {
        // The character's bytes are packed into p1 with the first in the lowest place, four at
        // most, ending at a zero byte. For example 0xA9C3 gives C3 then A9, the UTF-8 form of é.
        for (int shift = 0; shift < 32; shift += 8) {
            const char byte = static_cast<char>((static_cast<uint64_t>(p1) >> shift) & 0xFF);
            if (byte == '\0') break;
            typed.push_back(byte);
        }
        // Enter arrives as a carriage return: a multi-line edit stores it as a newline, the other
        // kinds type nothing.
        if (typed == "\r") typed = w.kind == QV_WIN_MULTILINE_EDIT ? "\n" : "";
        // Drops control characters such as backspace. The cast matters where char is signed: bytes
        // from 0x80 up would be negative and count as control characters.
        if (!typed.empty() && static_cast<unsigned char>(typed[0]) < 0x20 && typed != "\n") typed.clear();
    }
    if (typed.empty() || (w.style & QV_WS_READ_ONLY) != 0) return true;
    // The stored ends may be reversed or outside the text, so they are ordered and clamped here.
    // With "abcdef" and a selection of 5 to 2, start is 2 and end is 5, and typing "x" leaves
    // "abxf" with the caret at 3.
    const size_t start = std::min(static_cast<size_t>(std::max(0, std::min(w.selectionStart, w.selectionEnd))), w.text.size());
    const size_t end = std::min(static_cast<size_t>(std::max(0, std::max(w.selectionStart, w.selectionEnd))), w.text.size());
    w.text.replace(start, end - start, typed);
    w.selectionStart = w.selectionEnd = static_cast<int>(start + typed.size());
    notifyParent(w, w.kind == QV_WIN_COMBO_EDITABLE ? QV_CBN_EDITCHANGE : QV_EN_CHANGE);
    return true;
}

// Stores both ends as given, without ordering or clamping; editSelection returns them unchanged,
// and editInput sorts them out when text is typed.
bool HeadlessBackend::setEditSelection(qvWinHandle edit, int start, int end)
{
    HeadlessWindow *w = record(edit);
    if (w == nullptr || !isEdit(w->kind)) return false;
    w->selectionStart = start;
    w->selectionEnd = end;
    return true;
}

bool HeadlessBackend::editSelection(qvWinHandle edit, int *start, int *end)
{
    HeadlessWindow *w = record(edit);
    if (w == nullptr || !isEdit(w->kind)) return false;
    if (start != nullptr) *start = w->selectionStart;
    if (end != nullptr) *end = w->selectionEnd;
    return true;
}

bool HeadlessBackend::setEditReadOnly(qvWinHandle edit, bool readOnly)
{
    HeadlessWindow *w = record(edit);
    if (w == nullptr || !isEdit(w->kind)) return false;
    w->setStyleBit(QV_WS_READ_ONLY, readOnly);
    return true;
}

// A null face resets all four font fields, whatever the other arguments say.
bool HeadlessBackend::setControlFont(qvWinHandle control, const char *face, int height, int weight, bool italic)
{
    HeadlessWindow *w = record(control);
    if (w == nullptr) return false;
    w->fontFace = face != nullptr ? face : "";
    w->fontHeight = face != nullptr ? height : 0;
    w->fontWeight = face != nullptr ? weight : 0;
    w->fontItalic = face != nullptr && italic;
    return true;
}

// Returns the slot really used, which rowSlot may have changed from the index asked for, or -1 on
// failure.
int HeadlessBackend::insertRow(qvWinHandle list, int index, const char *text)
{
    HeadlessWindow *w = record(list);
    if (w == nullptr || !hasRows(w->kind) || text == nullptr) return -1;
    index = w->rowSlot(index);
    w->rows.insert(w->rows.begin() + index, text);
    // The selected row moves down when the new one lands at or above it: with row 2 selected, an
    // insert at 2 makes it 3. No selection, -1, stays -1.
    if (w->selectedRow >= index) w->selectedRow++;
    return index;
}

bool HeadlessBackend::removeRow(qvWinHandle list, int index)
{
    HeadlessWindow *w = record(list);
    if (w == nullptr || !hasRows(w->kind) || index < 0 || index >= static_cast<int>(w->rows.size())) return false;
    w->rows.erase(w->rows.begin() + index);
    // Removing the selected row clears the selection; removing one above it shifts the index, so 3
    // becomes 2. A combo's text is left alone.
    if (w->selectedRow == index) w->selectedRow = -1;
    else if (w->selectedRow > index) w->selectedRow--;
    return true;
}

bool HeadlessBackend::clearRows(qvWinHandle list)
{
    HeadlessWindow *w = record(list);
    if (w == nullptr || !hasRows(w->kind)) return false;
    w->rows.clear();
    w->selectedRow = -1;
    return true;
}

// A negative index clears any selection. Deselecting a row that is not the selected one changes
// nothing, yet still succeeds.
bool HeadlessBackend::selectRow(qvWinHandle list, int index, bool selected)
{
    HeadlessWindow *w = record(list);
    if (w == nullptr || !hasRows(w->kind)) return false;
    if (index < 0 || !selected) {
        if (index < 0 || w->selectedRow == index) w->selectedRow = -1;
        return true;
    }
    if (index >= static_cast<int>(w->rows.size())) return false;
    w->selectedRow = index;
    // A combo's edit part shows the chosen row.
    if (w->kind != QV_WIN_LIST) w->text = w->rows[static_cast<size_t>(index)];
    return true;
}

int HeadlessBackend::selectedRow(qvWinHandle list)
{
    HeadlessWindow *w = record(list);
    return w != nullptr && hasRows(w->kind) ? w->selectedRow : -1;
}

bool HeadlessBackend::rowSelected(qvWinHandle list, int index)
{
    HeadlessWindow *w = record(list);
    // Without the index check, asking for row -1 would match the -1 that stands for no selection.
    return w != nullptr && hasRows(w->kind) && index >= 0 && w->selectedRow == index;
}

// The user's pick: a disabled control or a row past the end is ignored. Picking the row that is
// already selected still notifies the parent.
void HeadlessBackend::selectRowNow(qvWinHandle control, int row)
{
    HeadlessWindow *w = record(control);
    if (w == nullptr || !w->enabled || !selectRow(control, row, true)) return;
    notifyParent(*w, w->kind == QV_WIN_LIST ? QV_LBN_SELCHANGE : QV_CBN_SELCHANGE);
}

} // namespace qv::window
