/*
 * Keeps the callbacks of a window's components in one table that belongs to the window, and works
 * out the details of the message a component is handling. Adding and removing both go through
 * callTypeTable, which turns the requested call types into message and code pairs, so one request
 * can touch several entries. When an entry runs, componentCallbackFunc asks the component's class
 * for a reason and then calls the stored function. The reason, mouse position, key symbol and key
 * text start from the message, p1 and p2 of the component's primitive part, which must be filled
 * in before they are asked for.
 */
#include <cstring>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "toolkit/core/callback.h"
#include "toolkit/core/componentInternal.h"

namespace qv::toolkit {

// Maps a call type bit and a component type to the native message behind it. A call type with
// several rows gives several entries: a key press callback on a Canvas is stored for QV_WM_CHAR,
// QV_WM_IME_CHAR and QV_WM_KEYDOWN. The message and code of a row are copied into the entry and
// compared again on removal.
const CallTypeRow callTypeTable[] = {
    {0, nullptr, 0, 0},
    {QV_KEY_PRESS_CALLBACK, "Canvas", QV_WM_CHAR, 0},
    {QV_KEY_PRESS_CALLBACK, "Canvas", QV_WM_IME_CHAR, 0},
    {QV_KEY_PRESS_CALLBACK, "Canvas", QV_WM_KEYDOWN, 0},
    {QV_KEY_RELEASE_CALLBACK, "Canvas", QV_WM_KEYUP, 0},
    {QV_BUTTON_PRESS_CALLBACK, "Frame", QV_WM_TASKTRAY, 0},
    {QV_BUTTON_PRESS_CALLBACK, "Primitive", QV_WM_LBUTTONDOWN, 0},
    {QV_BUTTON_PRESS_CALLBACK, "Primitive", QV_WM_RBUTTONDOWN, 0},
    {QV_BUTTON_PRESS_CALLBACK, "Primitive", QV_WM_MBUTTONDOWN, 0},
    {QV_BUTTON_RELEASE_CALLBACK, "Primitive", QV_WM_LBUTTONUP, 0},
    {QV_BUTTON_RELEASE_CALLBACK, "Primitive", QV_WM_RBUTTONUP, 0},
    {QV_BUTTON_RELEASE_CALLBACK, "Primitive", QV_WM_MBUTTONUP, 0},
    {QV_POINTER_MOTION_CALLBACK, "Canvas", QV_WM_MOUSEMOVE, 0},
    {QV_BUTTON_MOTION_CALLBACK, "Canvas", QV_WM_MOUSEMOVE, QV_MK_LBUTTON | QV_MK_RBUTTON | QV_MK_MBUTTON},
    {QV_DESTROY_CALLBACK, "Frame", QV_WM_DESTROY, 0},
    {QV_CLOSE_CALLBACK, "Frame", QV_WM_CLOSE, 0},
    {QV_ACTIVATE_CALLBACK, "PushButton", QV_WM_COMMAND, 0},
    {QV_ACTIVATE_CALLBACK, "MenuItem", QV_WM_COMMAND, 0},
    {QV_ACTIVATE_CALLBACK, "ToolItem", QV_WM_COMMAND, 0},
    {QV_ACTIVATE_CALLBACK, "TextField", QV_WM_KEYDOWN, 0},
    {QV_VALUE_CHANGED_CALLBACK, "CheckBox", QV_WM_COMMAND, 0},
    {QV_VALUE_CHANGED_CALLBACK, "RadioButton", QV_WM_COMMAND, 0},
    {QV_VALUE_CHANGED_CALLBACK, "CheckBoxMenuItem", QV_WM_COMMAND, 0},
    {QV_VALUE_CHANGED_CALLBACK, "RadioButtonMenuItem", QV_WM_COMMAND, 0},
    {QV_VALUE_CHANGED_CALLBACK, "CheckToolItem", QV_WM_COMMAND, 0},
    {QV_VALUE_CHANGED_CALLBACK, "Slider", QV_WM_VSCROLL, 0},
    {QV_VALUE_CHANGED_CALLBACK, "Slider", QV_WM_HSCROLL, 0},
    {QV_VALUE_CHANGED_CALLBACK, "TextField", QV_WM_COMMAND, QV_EN_CHANGE},
    {QV_VALUE_CHANGED_CALLBACK, "TextArea", QV_WM_COMMAND, QV_EN_CHANGE},
    {QV_VALUE_CHANGED_CALLBACK, "ComboBox", QV_WM_COMMAND, QV_CBN_EDITCHANGE},
    {QV_VALUE_CHANGED_CALLBACK, "ComboBox", QV_WM_COMMAND, QV_CBN_SELCHANGE},
    {QV_VALUE_CHANGED_CALLBACK, "List", QV_WM_COMMAND, 0},
    {QV_EXPOSE_CALLBACK, "Canvas", QV_WM_PAINT, 0},
    {QV_EXPOSE_CALLBACK, "Container", QV_WM_PAINT, 0},
    {QV_RESIZE_CALLBACK, "Canvas", QV_WM_SIZE, 0},
    {QV_OK_CALLBACK, "PushButton", QV_WM_COMMAND, QV_IDOK},
    {QV_OK_CALLBACK, "Dialog", QV_WM_COMMAND, QV_IDOK},
    {QV_CANCEL_CALLBACK, "PushButton", QV_WM_COMMAND, QV_IDCANCEL},
    {QV_CANCEL_CALLBACK, "Dialog", QV_WM_COMMAND, QV_IDCANCEL},
    {QV_HELP_CALLBACK, "PushButton", QV_WM_COMMAND, QV_IDHELP},
    {QV_HELP_CALLBACK, "Dialog", QV_WM_COMMAND, QV_IDHELP},
    {QV_SCROLL_CALLBACK, "Canvas", QV_WM_HSCROLL, 0},
    {QV_SCROLL_CALLBACK, "Canvas", QV_WM_VSCROLL, 0},
    {QV_CONTROL_WHEEL_CALLBACK, "Canvas", QV_WM_MOUSEWHEEL, 1},
    {QV_WHEEL_CALLBACK, "Canvas", QV_WM_MOUSEWHEEL, 0},
    {QV_WHEEL_CALLBACK, "Canvas", QV_WM_MOUSEHWHEEL, 0},
    {QV_FOCUS_CALLBACK, "Canvas", QV_WM_SETFOCUS, 0},
    {QV_FOCUS_CALLBACK, "Canvas", QV_WM_KILLFOCUS, 0},
};
const int callTypeRows = static_cast<int>(sizeof callTypeTable / sizeof callTypeTable[0]);

namespace {

constexpr int tableStep = 16;

// The id is compared as well as the pointer, because a new component can be given the address of a
// freed one, while ids are handed out once.
bool sameEntry(const qvCallbackEntry &e, qvComponent c, unsigned message, long code, qvCallbackFunc func, void *data)
{
    return e.component == c && e.component_id == qvComponentOf(c).component_id && e.message == message &&
           e.code == code && e.call_func == func && e.data == data;
}

// A slot with neither component nor function counts as free, and addRow fills it again. The id
// becomes -1, which no component has, since ids start at 1.
void clearEntry(qvCallbackEntry &e)
{
    e = {nullptr, nullptr, nullptr, 0, -1, 0, 0};
}

// The table hangs on the window component, not on c, so c needs a primitive window before it can
// have entries.
bool hasTable(qvComponent c)
{
    return c != nullptr && isPrimitive(c) && qvComponentOf(c).window != nullptr && isPrimitive(qvComponentOf(c).window);
}

// Puts one entry into the window's table, taking the first cleared slot before using a new one at
// the end. An equal entry met on the way is not stored twice and answers 0.
int addRow(qvComponent c, const CallTypeRow &row, qvCallbackFunc func, void *data)
{
    if (!hasTable(c)) return 1;
    qvPrimitivePart &w = qvPrimitiveOf(qvComponentOf(c).window);
    int slot = -1;
    for (int i = 0; i < w.num_callback; i++) {
        qvCallbackEntry &e = w.callbacks[i];
        if (e.component == nullptr && e.call_func == nullptr) {
            slot = i;
            break;
        }
        if (sameEntry(e, c, row.message, row.code, func, data)) {
            qvDebug(80, "addCallback", "already added callback\n");
            return 0;
        }
    }
    if (slot < 0) {
        if (w.num_callback >= w.callback_capacity) {
            // The table grows from 0 to 16 to 32 entries and so on. xqvRealloc may move the block,
            // so no pointer or reference to an entry may be kept across an add.
            const int capacity = w.callback_capacity + tableStep;
            auto *grown = static_cast<qvCallbackEntry *>(xqvRealloc(w.callbacks, capacity * static_cast<int>(sizeof(qvCallbackEntry))));
            // The new part of the block holds no defined values, so it is cleared before the table
            // takes it over.
            for (int i = w.callback_capacity; i < capacity; i++) clearEntry(grown[i]);
            w.callbacks = grown;
            w.callback_capacity = capacity;
        }
        slot = w.num_callback++;
    }
    w.callbacks[slot] = {c, func, data, 0, qvComponentOf(c).component_id, row.message, row.code};
    return 1;
}

// Runs apply on every row of the call-type table that call_types selects
// for the type of c; the answer of the last row.
template <typename Apply>
qvBool forSelectedRows(qvComponent c, long call_types, Apply apply)
{
    int result = 0;
    for (int i = 0; i < callTypeRows; i++) {
        const CallTypeRow &row = callTypeTable[i];
        // Call types are bits, so one request can select rows of several kinds. The first row of
        // the table has message 0 and is passed over here.
        if (row.message == 0 || (row.bit & call_types) == 0) continue;
        if (row.type != nullptr && !qvIsComponentType(c, row.type)) continue;
        result = apply(row);
    }
    return result;
}

} // namespace

qvBool primitiveAddCallback(qvComponent c, int, long call_types, qvCallbackFunc func, void *data)
{
    if (func == nullptr || call_types == 0) return 0;
    return forSelectedRows(c, call_types, [&](const CallTypeRow &row) { return addRow(c, row, func, data); });
}

// Entries are cleared in place and not moved up, so num_callback stays as it is and the other
// entries keep their index. With all false the first match ends the search; with all true the
// whole table is scanned, because entries of c and its descendants can lie anywhere in it.
qvBool removeCallback(qvComponent c, unsigned message, long code, qvCallbackFunc func, void *data, bool all)
{
    if (!hasTable(c)) return 0;
    qvPrimitivePart &w = qvPrimitiveOf(qvComponentOf(c).window);
    if (!all && (message == 0 || func == nullptr)) return 0;
    int cleared = 0;
    for (int i = 0; i < w.num_callback; i++) {
        qvCallbackEntry &e = w.callbacks[i];
        if (e.component == nullptr) continue;
        if (all) {
            if (e.component == c || qvIsDescendant(e.component, c)) {
                clearEntry(e);
                cleared = 1;
            }
        } else if (sameEntry(e, c, message, code, func, data)) {
            clearEntry(e);
            return 1;
        }
    }
    return cleared;
}

// Walks the same rows as primitiveAddCallback, so it needs the same function and data to find the
// entries again. The answer is that of the last selected row.
qvBool primitiveRemoveCallback(qvComponent c, long call_types, qvCallbackFunc func, void *data)
{
    if (func == nullptr || call_types == 0) return 0;
    return forSelectedRows(c, call_types,
                           [&](const CallTypeRow &row) { return removeCallback(c, row.message, row.code, func, data, false); });
}

void freeCallbackTable(qvComponent c)
{
    // Here c is the owner of the table itself, not a component inside the window. Pointer and
    // counts are reset together, so a later add starts again from an empty table.
    qvPrimitivePart &p = qvPrimitiveOf(c);
    xqvFree(p.callbacks);
    p.callbacks = nullptr;
    p.num_callback = p.callback_capacity = 0;
}

namespace {

// Turns a native message into a callback reason. Some messages mean different things by component
// type, so those cases ask for the type: a key down is an activation in a TextField but a key
// press elsewhere.
int reasonOfMessage(qvComponent c, unsigned m, intptr_t p1, intptr_t p2)
{
    switch (m) {
    case 0:
        return QV_CR_NONE;
    case QV_WM_KEYDOWN:
        return qvIsComponentType(c, "TextField") ? QV_CR_ACTIVATE : QV_CR_KEY_PRESS;
    case QV_WM_CHAR:
    case QV_WM_IME_CHAR:
        return QV_CR_KEY_PRESS;
    case QV_WM_KEYUP:
        return QV_CR_KEY_RELEASE;
    case QV_WM_LBUTTONDOWN:
        return QV_CR_LEFT_BUTTON_PRESS;
    case QV_WM_RBUTTONDOWN:
        return QV_CR_RIGHT_BUTTON_PRESS;
    case QV_WM_MBUTTONDOWN:
        return QV_CR_MIDDLE_BUTTON_PRESS;
    case QV_WM_LBUTTONUP:
        return QV_CR_LEFT_BUTTON_RELEASE;
    case QV_WM_RBUTTONUP:
        return QV_CR_RIGHT_BUTTON_RELEASE;
    case QV_WM_MBUTTONUP:
        return QV_CR_MIDDLE_BUTTON_RELEASE;
    case QV_WM_TASKTRAY:
        // A tray message carries the mouse message in p2 instead of being one itself.
        if (p2 == QV_WM_LBUTTONDOWN) return QV_CR_LEFT_BUTTON_PRESS;
        if (p2 == QV_WM_RBUTTONDOWN) return QV_CR_RIGHT_BUTTON_PRESS;
        if (p2 == QV_WM_MBUTTONDOWN) return QV_CR_MIDDLE_BUTTON_PRESS;
        return QV_CR_NONE;
    case QV_WM_MOUSEMOVE:
        // The buttons are tested in a fixed order, so with left and right both held the reason is
        // the left button's motion.
        if (p1 & QV_MK_LBUTTON) return QV_CR_LEFT_BUTTON_MOTION;
        if (p1 & QV_MK_RBUTTON) return QV_CR_RIGHT_BUTTON_MOTION;
        if (p1 & QV_MK_MBUTTON) return QV_CR_MIDDLE_BUTTON_MOTION;
        return QV_CR_POINTER_MOTION;
    case QV_WM_COMMAND: {
        // The high word of p1 holds the control's notification code, which tells a double click in
        // a List from a change of selection, and a focus change in a Text from an edit.
        const int code = qvWinHigh(p1);
        if (qvIsComponentType(c, "List")) return code == QV_LBN_DBLCLK ? QV_CR_ACTIVATE : QV_CR_VALUE_CHANGED;
        if (qvIsComponentType(c, "Text")) {
            if (code == QV_EN_SETFOCUS) return QV_CR_FOCUS_IN;
            if (code == QV_EN_KILLFOCUS) return QV_CR_FOCUS_OUT;
            return QV_CR_VALUE_CHANGED;
        }
        if (qvIsComponentType(c, "Button") || qvIsComponentType(c, "MenuItem") || qvIsComponentType(c, "ToolItem"))
            return QV_CR_ACTIVATE;
        return QV_CR_OTHER;
    }
    case QV_WM_HSCROLL:
    case QV_WM_VSCROLL:
        return qvIsComponentType(c, "Canvas") ? QV_CR_SCROLL : QV_CR_VALUE_CHANGED;
    case QV_WM_MOUSEWHEEL:
    case QV_WM_MOUSEHWHEEL: {
        if (!qvIsComponentType(c, "Canvas")) return QV_CR_VALUE_CHANGED;
        // The key state is in the low word of p1. Only the vertical wheel can zoom: with Control
        // held, QV_WM_MOUSEHWHEEL still gives QV_CR_WHEEL.
        const bool control = (qvWinLow(p1) & QV_MK_CONTROL) != 0;
        // A scrolling canvas's own reason method makes this a scroll.
        return m == QV_WM_MOUSEWHEEL && control ? QV_CR_ZOOM : QV_CR_WHEEL;
    }
    case QV_WM_CUT:
    case QV_WM_COPY:
    case QV_WM_PASTE:
    case QV_WM_CLEAR:
    case QV_WM_UNDO:
        return QV_CR_VALUE_CHANGED;
    case QV_WM_PAINT:
        return QV_CR_EXPOSE;
    case QV_WM_SIZE:
        return QV_CR_RESIZE;
    case QV_WM_CLOSE:
        return QV_CR_CLOSE;
    case QV_WM_DESTROY:
        return QV_CR_DESTROY;
    case QV_WM_SETFOCUS:
        return QV_CR_FOCUS_IN;
    case QV_WM_KILLFOCUS:
        return QV_CR_FOCUS_OUT;
    default:
        return QV_CR_OTHER;
    }
}

// Answers -1 when the name is null or not listed, which primitiveCallbackReason takes as "keep the
// reason found so far".
int buttonNameReason(const char *name)
{
    static const struct {
        const char *name;
        int reason;
    } names[] = {
        {"_OkButton", QV_CR_OK},       {"_CancelButton", QV_CR_CANCEL}, {"_YesButton", QV_CR_YES},
        {"_NoButton", QV_CR_NO},       {"_RetryButton", QV_CR_RETRY},   {"_ApplyButton", QV_CR_APPLY},
        {"_HelpButton", QV_CR_HELP},
    };
    for (const auto &n : names) {
        if (name != nullptr && strcmp(name, n.name) == 0) return n.reason;
    }
    return -1;
}

int commandNameReason(const char *name)
{
    if (name == nullptr) return -1;
    if (strcmp(name, "yesButton") == 0) return QV_CR_YES;
    if (strcmp(name, "noButton") == 0) return QV_CR_NO;
    if (strcmp(name, "retryButton") == 0) return QV_CR_RETRY;
    return -1;
}

} // namespace

// Refines the reason of the message by the component's name, in two steps. The names in
// commandNameReason apply to any command message; those in buttonNameReason apply only while the
// reason is still an activation. A push button named "_OkButton" thus goes from QV_WM_COMMAND to
// QV_CR_ACTIVATE to QV_CR_OK.
int primitiveCallbackReason(qvComponent c)
{
    const qvPrimitivePart &p = qvPrimitiveOf(c);
    int reason = reasonOfMessage(c, p.message, p.p1, p.p2);
    if (p.message == QV_WM_COMMAND) {
        const int named = commandNameReason(c->object.name);
        if (named >= 0) reason = named;
    }
    if (reason == QV_CR_ACTIVATE) {
        const int named = buttonNameReason(c->object.name);
        if (named >= 0) reason = named;
    }
    return reason;
}

void componentCallbackFunc(const qvCallbackEntry &entry)
{
    qvComponent c = entry.component;
    // A cleared slot has no component, so it ends here.
    if (c == nullptr) return;
    // Reset first, so that no reason from an earlier callback can be read while the method works
    // out the new one.
    qvComponentOf(c).call_reason = -1;
    qvCallbackReasonProc method = qvNearestComponentMethod(c, &qvComponentClassPart::callback_func);
    const int reason = method != nullptr ? method(c) : -1;
    // Stored before the function runs, so that the function can look up why it was called.
    qvComponentOf(c).call_reason = reason;
    if (reason == -1 || entry.call_func == nullptr) return;
    // This call comes last because the function may destroy c or grow the table that holds entry;
    // nothing after it should read either.
    entry.call_func(c, entry.data);
}

// Either pointer may be null when only the other coordinate is wanted. Answers 0, and writes
// nothing, when both are null or the message has no position.
qvBool primitiveMousePosition(qvComponent c, int *x, int *y)
{
    if (x == nullptr && y == nullptr) return 0;
    const qvPrimitivePart &p = qvPrimitiveOf(c);
    qvWinPoint point;
    if (qvWinIsPointerMessage(p.message)) {
        // Pointer messages pack the position into p2, x in the low word and y in the high word. A
        // tray message uses p2 for the mouse message, so its position is asked from the back end.
        point = {qvWinLow(p.p2), qvWinHigh(p.p2)};
    } else if (p.message == QV_WM_TASKTRAY) {
        backend().cursorPosition(&point);
    } else {
        return 0;
    }
    if (x != nullptr) *x = point.x;
    if (y != nullptr) *y = point.y;
    return 1;
}

long keySymOfVirtualKey(int key)
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= QV_VK_NUMPAD0 && key <= QV_VK_DIVIDE) ||
        key == QV_VK_SPACE)
        return 0x20;
    // The function keys are consecutive in both numberings, so an offset is enough: F5 is 4 after
    // F1 and gives 0xFFBE + 4 = 0xFFC2.
    if (key >= QV_VK_F1 && key <= QV_VK_F24) return 0xFFBE + (key - QV_VK_F1);
    static const struct {
        int key;
        long sym;
    } keys[] = {
        {QV_VK_CANCEL, 0xFF69}, {QV_VK_BACK, 0xFF08},   {QV_VK_TAB, 0xFF09},     {QV_VK_CLEAR, 0xFF0B},
        {QV_VK_RETURN, 0xFF0D}, {QV_VK_SHIFT, 0xFFE1},  {QV_VK_CONTROL, 0xFFE3}, {QV_VK_MENU, 0xFFE9},
        {QV_VK_PAUSE, 0xFF13},  {QV_VK_CAPITAL, 0xFFE5}, {QV_VK_ESCAPE, 0xFF1B}, {QV_VK_PRIOR, 0xFF55},
        {QV_VK_NEXT, 0xFF56},   {QV_VK_END, 0xFF57},    {QV_VK_HOME, 0xFF50},    {QV_VK_LEFT, 0xFF51},
        {QV_VK_UP, 0xFF52},     {QV_VK_RIGHT, 0xFF53},  {QV_VK_DOWN, 0xFF54},    {QV_VK_SELECT, 0xFF60},
        {QV_VK_PRINT, 0xFF61},  {QV_VK_EXECUTE, 0xFF62}, {QV_VK_INSERT, 0xFF63}, {QV_VK_DELETE, 0xFFFF},
        {QV_VK_HELP, 0xFF6A},   {QV_VK_NUMLOCK, 0xFF7F}, {QV_VK_SCROLL, 0xFF14},
    };
    for (const auto &k : keys) {
        if (k.key == key) return k.sym;
    }
    // Any key not covered above gets this one value, so primitiveKeySym still succeeds for it.
    return 0xFF00;
}

// Key up and key down carry a virtual key in p1, which is translated. Character messages carry
// text instead, so they answer the same 0x20 as the keys that type text. key_sym may be null to
// ask only whether this is a key message.
qvBool primitiveKeySym(qvComponent c, long *key_sym)
{
    const qvPrimitivePart &p = qvPrimitiveOf(c);
    long sym = 0;
    if (p.message == QV_WM_KEYDOWN || p.message == QV_WM_KEYUP) sym = keySymOfVirtualKey(static_cast<int>(p.p1));
    else if (p.message == QV_WM_CHAR || p.message == QV_WM_IME_CHAR) sym = 0x20;
    else return 0;
    if (key_sym != nullptr) *key_sym = sym;
    return 1;
}

// Returns the number of bytes written without the terminator, or -1 when the message carries no
// character or there is no room even for a terminator. With p1 = 0xA9C3 the bytes are C3 and A9,
// so a buffer of 3 gets both and the answer is 2; a buffer of 2 gets only C3, the answer is 1 and
// overflow is set to 1.
int primitiveKeyString(qvComponent c, char *buffer, int size, int *overflow)
{
    const qvPrimitivePart &p = qvPrimitiveOf(c);
    if (p.message != QV_WM_CHAR && p.message != QV_WM_IME_CHAR) return -1;
    // The message carries one character's bytes, lowest byte first.
    char text[5] = {};
    int length = 0;
    for (int i = 0; i < 4; i++) {
        const char byte = static_cast<char>((static_cast<uint64_t>(p.p1) >> (8 * i)) & 0xFF);
        // A zero byte ends the character early, so text holds one to four bytes, or none when p1
        // is 0.
        if (byte == '\0') break;
        text[length++] = byte;
    }
    if (buffer == nullptr || size < 1) return -1;
    if (length < size) {
        // The extra byte is the terminator, present because text starts zeroed and is one byte
        // longer than the longest character.
        memcpy(buffer, text, static_cast<size_t>(length) + 1);
        if (overflow != nullptr) *overflow = 0;
        return length;
    }
    memcpy(buffer, text, static_cast<size_t>(size - 1));
    buffer[size - 1] = '\0';
    if (overflow != nullptr) *overflow = 1;
    return size - 1;
}

} // namespace qv::toolkit
