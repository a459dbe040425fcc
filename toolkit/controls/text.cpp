/*
 * Creates native edit controls and moves text between them and the component. STextString holds
 * the text to be set, text holds what was last read back, and font_name records the name the font
 * was last made from. Reads refresh the text buffer from the control, except for a select-only
 * combo box, whose text is its selected list item. The calls that touch the control do nothing
 * until it exists, so creation makes it first and then applies read-only state, font and text.
 */
#include <cstddef>
#include <cstring>
#include <string>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvString.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFont.h"

// Text fields and text areas: the Text class, the text operations shared
// with combo boxes, the control font and the numeric key filter.

using qv::toolkit::backend;

namespace {

#define TEXT_FIELD(f) (offsetof(qvTextRec, text) + offsetof(qvTextPart, f))

const qvParamRec textParams[] = {
    {"STextString", 7, TEXT_FIELD(STextString), nullptr},
    {"bEditable", 7, TEXT_FIELD(bEditable), "1"},
    {"SFontName", 7, TEXT_FIELD(SFontName), nullptr},
    {"bDisableShortcut", 7, TEXT_FIELD(bDisableShortcut), "0"},
    {"eKeyboardType", 5, TEXT_FIELD(eKeyboardType), "0"},
};

bool empty(const char *text)
{
    return text == nullptr || text[0] == '\0';
}

// The copy is made before the old string is freed, so text may point into the field being
// replaced. A null text leaves the field null.
void replaceOwned(char *&field, const char *text)
{
    char *copy = text != nullptr ? xqvStrClone(text) : nullptr;
    xqvFree(field);
    field = copy;
}

void textPartInit(qvComponent c)
{
    qvComponentOf(c).bSpacingOn = 1;
    qvTextPart &t = qvTextOf(c);
    t.font_name = nullptr;
    t.text = nullptr;
}

// Frees only the two strings this class makes for itself; STextString and SFontName are parameters
// and are not released here. The pointers are cleared so that a second call finds nothing to free.
void textPartFree(qvComponent c)
{
    qvTextPart &t = qvTextOf(c);
    xqvFree(t.font_name);
    xqvFree(t.text);
    t.font_name = t.text = nullptr;
}

qvComponent resolveText(qvComponent c)
{
    return qv::toolkit::resolveTarget(c, [](qvComponent k) { return qvIsComponentType(k, "Text") != 0; });
}

bool isSelectOnlyCombo(qvComponent c)
{
    // The type test has to come first, since the combo part exists only in a combo box record. A
    // combo box that is not editable counts as select-only even when bSelectOnly is not set.
    return qvIsComponentType(c, "ComboBox") && (qvComboBoxOf(c).bSelectOnly == 1 || qvTextOf(c).bEditable == 0);
}

// The window layer keeps line feeds as they are: text goes in and comes
// back with single line feeds, so nothing is converted either way.
void writeNative(qvComponent c, const char *text)
{
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd == 0) return;
    qvDebug(80, "qvSetTextStringArch", "string = %s\n", text);
    qvWinBackendInterface &b = backend();
    b.setText(hwnd, text);
    const int length = static_cast<int>(strlen(text));
    qvDebug(80, "qvSetTextStringArch", "len = %d\n", length);
    // An empty selection at the end puts the caret after the new text.
    b.setEditSelection(hwnd, length, length);
    b.invalidate(hwnd);
}

// The control's text into the component's buffer.
void readNative(qvComponent c)
{
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd == 0) return;
    qvWinBackendInterface &b = backend();
    // Asks for the length with no buffer first. A negative length clears the buffer to null, which
    // callers can tell from a control holding empty text.
    const int length = b.getText(hwnd, nullptr, 0);
    if (length < 0) {
        replaceOwned(qvTextOf(c).text, nullptr);
        return;
    }
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    b.getText(hwnd, buffer.data(), length + 1);
    replaceOwned(qvTextOf(c).text, buffer.c_str());
}

void applyReadOnly(qvComponent c)
{
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd != 0) backend().setEditReadOnly(hwnd, qvTextOf(c).bEditable == 0);
}

qvBool textCreate(qvComponent c)
{
    qvPrimitiveSetDefaultSize(c);
    if (!qvComponentOf(c).bDisableInitialScaling) qvScaleComponentSize(c);
    qvTextPart &t = qvTextOf(c);
    const bool area = qvIsComponentType(c, "TextArea");
    unsigned style = t.bEditable == 0 ? static_cast<unsigned>(QV_WS_READ_ONLY) : 0u;
    // Password style applies to single-line fields only; a text area ignores that keyboard type.
    if (!area && t.eKeyboardType == 16) style |= QV_WS_PASSWORD;
    if (qvCreateNativeArch(c, area ? QV_WIN_MULTILINE_EDIT : QV_WIN_EDIT, style, "") == 0) return 0;
    applyReadOnly(c);
    qvSetControlFontWin(c);
    qvSetToolTip(c);
    if (!empty(t.STextString)) writeNative(c, t.STextString);
    qvComponentPart &p = qvComponentOf(c);
    if (p.FCallbackFunc != nullptr) {
        // A text area gets no activate callback, only the value change.
        const long types = area ? QV_VALUE_CHANGED_CALLBACK : QV_ACTIVATE_CALLBACK | QV_VALUE_CHANGED_CALLBACK;
        if (!area) qvDebug(80, "qvTextCreate", "add activate callback for text field\n");
        qvAddCallback(c, types, reinterpret_cast<qvCallbackFunc>(p.FCallbackFunc), p.PCallbackData);
    }
    return 1;
}

bool newText(const char *now, const char *before)
{
    // Null or empty text never counts as new, so a parameter change cannot clear the control.
    if (empty(now)) return false;
    return empty(before) || strcmp(now, before) != 0;
}

bool fontChanged(const char *now, const char *before)
{
    // Null and empty names are equal here, but going from a name to none is a change, so the GUI
    // font is put back.
    if (empty(now) || empty(before)) return !(empty(now) && empty(before));
    return strcmp(now, before) != 0;
}

qvBool textSetParams(qvComponent c)
{
    // The saved copy holds the record as it was before the change; without it there is nothing to
    // compare with.
    const auto *old = static_cast<const qvTextRec *>(c->object.saved_copy);
    if (old == nullptr) return 1;
    qvTextPart &t = qvTextOf(c);
    if (t.bEditable != old->text.bEditable) applyReadOnly(c);
    // Compared with the name last applied rather than the saved copy, so a font that is already in
    // place is not made again.
    if (fontChanged(t.SFontName, t.font_name)) qvSetControlFontWin(c);
    if (newText(t.STextString, old->text.STextString)) writeNative(c, t.STextString);
    return 1;
}

void textUpdate(qvComponent c)
{
    readNative(c);
}

} // namespace

qvPrimitiveSubclassRec qvTextClassRecord = {
    {"Text", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvTextRec),
     static_cast<int>(sizeof textParams / sizeof textParams[0]), textParams, textPartInit, textPartFree, 0, nullptr,
     nullptr, textCreate, nullptr, textSetParams, textUpdate},
    qvInheritedComponentPart(1, 0, 0),
    {nullptr},
    {nullptr},
};

qvBool qvIsText(qvComponent c)
{
    return qvIsComponentType(c, "Text");
}

// The result belongs to the component and lasts only until its text is next read or it is freed;
// xqvGetTextString gives the caller a copy instead.
const char *qvGetTextString(qvComponent c)
{
    qvComponent target = resolveText(c);
    if (target == nullptr) return nullptr;
    if (isSelectOnlyCombo(target)) {
        char *selected = xqvGetSelectedListItem(target);
        replaceOwned(qvTextOf(target).text, selected);
        xqvFree(selected);
    } else {
        readNative(target);
    }
    return qvTextOf(target).text;
}

char *xqvGetTextString(qvComponent c)
{
    const char *text = qvGetTextString(c);
    return text != nullptr ? xqvStrClone(text) : nullptr;
}

qvBool qvSetTextString(qvComponent c, const char *text)
{
    qvComponent target = resolveText(c);
    if (target == nullptr || text == nullptr) return 0;
    qvTextPart &t = qvTextOf(target);
    // When the caller passes the stored string itself, it is left alone, so the pointer stays
    // valid.
    if (t.STextString != text) replaceOwned(t.STextString, text);
    // Success depends on a list item matching the text, yet STextString keeps the new text either
    // way.
    if (isSelectOnlyCombo(target)) return qvSelectListItemByString(target, t.STextString) >= 0 ? 1 : 0;
    writeNative(target, t.STextString);
    return 1;
}

void qvSetControlFontWin(qvComponent c)
{
    if (c == nullptr || !qvIsComponentType(c, "Text")) return;
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd == 0) return;
    qvTextPart &t = qvTextOf(c);
    // Recorded before the name is tried, so an unusable name is not tried again at every parameter
    // change.
    replaceOwned(t.font_name, t.SFontName);
    qvWinBackendInterface &b = backend();
    if (!empty(t.SFontName)) {
        qvLOGFONT font;
        qvFontNameToLOGFONT(t.SFontName, &font);
        // A LOGFONT height may be negative, meaning character height; only its size is passed on,
        // so -13 becomes 13.
        const int height = static_cast<int>(font.height < 0 ? -font.height : font.height);
        if (font.face_name[0] != '\0' &&
            b.setControlFont(hwnd, font.face_name, height, static_cast<int>(font.weight), font.italic != 0))
            return;
    }
    b.setControlFont(hwnd, nullptr, 0, 0, false);
}
