/*
 * Implements the list class and the row operations used for both lists and combo boxes. The public
 * calls first resolve the component to a list or combo box and take its window handle; without a
 * handle they give -1 or null. Rows live in the native control and are read from it on demand,
 * while the last selection read is also stored in the primitive's index. Creation adds its strings
 * through the same public calls, so it runs them after the native control exists.
 */
#include <cstddef>
#include <string>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/componentInternal.h"

// Lists, and the list operations that lists and combo boxes share.

using qv::toolkit::backend;

namespace {

#define LIST_FIELD(f) (offsetof(qvListRec, list) + offsetof(qvListPart, f))

const qvParamRec listParams[] = {
    {"LListStrings", 5, LIST_FIELD(LListStrings), nullptr},
    {"iSelectedListIndex", 1, LIST_FIELD(iSelectedListIndex), "-1"},
};

bool isListKind(qvComponent c)
{
    return qvIsComponentType(c, "List") || qvIsComponentType(c, "ComboBox");
}

qvComponent resolveList(qvComponent c)
{
    return qv::toolkit::resolveTarget(c, isListKind);
}

// A result of 0 covers both a component that resolves to no list and a list not yet created, so
// callers need a single test.
qvWinHandle listHandle(qvComponent c)
{
    qvComponent list = resolveList(c);
    return list != nullptr ? qvPrimitiveOf(list).hwnd : 0;
}

void listPartInit(qvComponent c)
{
    qvComponentOf(c).bSpacingOn = 1;
}

// Compares whole texts, folding only A to Z; other bytes must match exactly. With "Ab" and "aBc"
// the loop ends after two equal bytes, and the final test fails because the second text goes on.
bool equalIgnoringAsciiCase(const std::string &a, const char *b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; i++) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// Asks for the length first, then for the text. The length leaves out the terminator: a row of 5
// characters gets a buffer of 6 bytes, which is cut back to 5 afterwards. A negative length means
// the row cannot be read, and out is left as it was.
bool rowText(qvWinHandle hwnd, int index, std::string *out)
{
    qvWinBackendInterface &b = backend();
    const int length = b.rowText(hwnd, index, nullptr, 0);
    if (length < 0) return false;
    out->assign(static_cast<size_t>(length) + 1, '\0');
    b.rowText(hwnd, index, out->data(), length + 1);
    out->resize(static_cast<size_t>(length));
    return true;
}

qvBool listCreate(qvComponent c)
{
    qvPrimitiveSetDefaultSize(c);
    if (!qvComponentOf(c).bDisableInitialScaling) qvScaleComponentSize(c);
    if (qvCreateNativeArch(c, QV_WIN_LIST, 0, "") == 0) return 0;
    qvSetToolTip(c);
    qvListPart &l = qvListOf(c);
    if (l.LListStrings != nullptr) {
        auto **strings = static_cast<const char **>(l.LListStrings);
        int i = 0;
        // Strings are added until the null pointer that ends the array, and before the selection,
        // which needs its row to exist.
        for (; strings[i] != nullptr; i++) {
            qvDebug(100, "qvListCreate", "add strings[%d] = %s\n", i, strings[i]);
            qvAddListItem(c, strings[i]);
        }
        qvDebug(100, "qvListCreate", "add strings done: i = %d\n", i);
        // The default of -1 skips this and leaves the list without an initial selection made here.
        if (l.iSelectedListIndex >= 0) qvSetSelectedListIndex(c, l.iSelectedListIndex);
    }
    qvComponentPart &p = qvComponentOf(c);
    if (p.FCallbackFunc != nullptr)
        qvAddCallback(c, QV_ACTIVATE_CALLBACK | QV_VALUE_CHANGED_CALLBACK, reinterpret_cast<qvCallbackFunc>(p.FCallbackFunc),
                      p.PCallbackData);
    return 1;
}

// Called for its side effect: it copies the native selection into the primitive's index.
void listUpdate(qvComponent c)
{
    qvGetSelectedListIndex(c);
}

} // namespace

qvPrimitiveSubclassRec qvListClassRecord = {
    {"List", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvListRec),
     static_cast<int>(sizeof listParams / sizeof listParams[0]), listParams, listPartInit, nullptr, 0, nullptr, nullptr,
     listCreate, nullptr, nullptr, listUpdate},
    qvInheritedComponentPart(1, 0, 0),
    {nullptr},
    {nullptr},
};

qvBool qvIsList(qvComponent c)
{
    return c != nullptr && isListKind(c);
}

int qvAddListItem(qvComponent c, const char *text)
{
    const qvWinHandle hwnd = listHandle(c);
    if (hwnd == 0 || text == nullptr) return -1;
    qvDebug(80, "qvAddListItem", "item = %s\n", text);
    const int index = backend().insertRow(hwnd, -1, text);
    // Any negative answer from the back end is reported as -1, so callers can test for that one
    // value.
    return index < 0 ? -1 : index;
}

// Only a negative index is rejected here; one past the end is left to removeRow, whose refusal
// becomes -1. On success the index of the removed row is returned.
int qvDeleteListItem(qvComponent c, int index)
{
    const qvWinHandle hwnd = listHandle(c);
    if (hwnd == 0 || index < 0) return -1;
    return backend().removeRow(hwnd, index) ? index : -1;
}

// Replaces a row by removing it and inserting the new text at the same place: replacing row 1 of
// A, B, C with X goes through A, C to A, X, C. For the last row the index equals the row count
// after the removal, so the new row goes at the end.
int qvReplaceListItem(qvComponent c, const char *text, int index)
{
    const qvWinHandle hwnd = listHandle(c);
    if (hwnd == 0 || text == nullptr || index < 0 || index >= backend().rowCount(hwnd)) return -1;
    qvWinBackendInterface &b = backend();
    // Read before the removal, since the selected row is about to disappear; the new row is
    // selected again only if the old one was.
    const bool selected = b.selectedRow(hwnd) == index;
    if (!b.removeRow(hwnd, index)) return -1;
    const int inserted = b.insertRow(hwnd, index, text);
    if (inserted < 0) return -1;
    if (selected) b.selectRow(hwnd, inserted, true);
    return inserted;
}

// An empty list gives 0, while -1 means there is no list control to count in.
int qvGetNumListItem(qvComponent c)
{
    if (c != nullptr && !isListKind(c)) qvDebug(100, "qvGetNumListItem", "component is not list\n");
    const qvWinHandle hwnd = listHandle(c);
    if (hwnd == 0) return -1;
    return backend().rowCount(hwnd);
}

int qvGetSelectedListIndex(qvComponent c)
{
    qvComponent list = resolveList(c);
    if (list == nullptr || qvPrimitiveOf(list).hwnd == 0) return -1;
    const int index = backend().selectedRow(qvPrimitiveOf(list).hwnd);
    const int result = index < 0 ? -1 : index;
    // The stored index follows the native control at each query and is -1 when no row is selected.
    qvPrimitiveOf(list).index = result;
    return result;
}

// The two kinds of bad index differ: a negative one changes nothing, while one past the end clears
// the selection. With 3 rows, -1 keeps the current row and 3 leaves none selected; both return -1.
int qvSetSelectedListIndex(qvComponent c, int index)
{
    const qvWinHandle hwnd = listHandle(c);
    if (hwnd == 0 || index < 0) return -1;
    qvWinBackendInterface &b = backend();
    if (index >= b.rowCount(hwnd)) {
        b.selectRow(hwnd, -1, true);
        return -1;
    }
    return b.selectRow(hwnd, index, true) ? index : -1;
}

// Selects the first row whose whole text matches without regard to ASCII case, so among duplicates
// the lowest index wins. If no row matches, the selection is cleared and -1 returned.
int qvSelectListItemByString(qvComponent c, const char *text)
{
    const qvWinHandle hwnd = listHandle(c);
    if (hwnd == 0 || text == nullptr) return -1;
    qvWinBackendInterface &b = backend();
    const int count = b.rowCount(hwnd);
    std::string item;
    for (int i = 0; i < count; i++) {
        if (rowText(hwnd, i, &item) && equalIgnoringAsciiCase(item, text)) return b.selectRow(hwnd, i, true) ? i : -1;
    }
    b.selectRow(hwnd, -1, true);
    return -1;
}

// Null means there is no such row; an existing row with no text gives an empty string instead.
char *xqvGetListItem(qvComponent c, int index)
{
    const qvWinHandle hwnd = listHandle(c);
    if (hwnd == 0 || index < 0 || index >= backend().rowCount(hwnd)) return nullptr;
    std::string item;
    if (!rowText(hwnd, index, &item)) return nullptr;
    // The caller gets a clone because the local string ends with this call.
    return xqvStrClone(item.c_str());
}

// Asks the native control for the selection, which also refreshes the stored index, and then
// copies that row's text.
char *xqvGetSelectedListItem(qvComponent c)
{
    const int index = qvGetSelectedListIndex(c);
    return index < 0 ? nullptr : xqvGetListItem(c, index);
}
