/*
 * Builds one row of a settings panel from toolkit widgets and keeps the row's parameters and those
 * widgets in step. Creation chooses the widgets by eFieldType and stores their pointers in the
 * record, where the later steps find them. Input comes back through the slider, number, check box
 * and button callbacks, which work on the record before a value change goes on to the user's
 * function; text and combo fields call that function directly. Parameter changes travel the other
 * way in paramFieldSetParams, and paramFieldUpdate reads live values back. Track bar values are
 * integers in the record, and the two helpers at the end convert them to and from decimal text.
 */
#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvNumber.h"
#include "base/qvPath.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/core/qvStringKeys.h"
#include "toolkit/dialogs/forwarding.h"
#include "toolkit/dialogs/qvChooser.h"
#include "toolkit/dialogs/qvParamField.h"
#include "toolkit/qvButton.h"

// Parameter fields: a row of widgets in a box beside the ParamField in its
// parent. The main field is the ParamField's child parent, so the value
// operations of the widgets act on it.

namespace {

// The offset counts from the start of the whole record, so the part's own offset is added to the
// field's offset within the part.
#define FIELD(f) (offsetof(qvParamFieldRec, param_field) + offsetof(qvParamFieldPart, f))

// The last column is the starting value as text, or nullptr where there is none.
// iSelectedListIndex starts at -1, which makeTrackBar reads as no selection, because 0 is a valid
// entry.
const qvParamRec paramFieldParams[] = {
    {"eFieldType", 5, FIELD(eFieldType), "0"},
    {"bSet", 7, FIELD(bSet), "1"},
    {"iSize", 5, FIELD(iSize), "0"},
    {"bEditable", 7, FIELD(bEditable), "1"},
    {"bUseCheckBox", 5, FIELD(bUseCheckBox), "0"},
    {"bUseDimensionButton", 5, FIELD(bUseDimensionButton), "0"},
    {"iFieldOffset", 5, FIELD(iFieldOffset), "0"},
    {"iFieldSize", 5, FIELD(iFieldSize), "0"},
    {"iDimensionSize", 5, FIELD(iDimensionSize), "0"},
    {"STextString", 7, FIELD(STextString), nullptr},
    {"LListStrings", 7, FIELD(LListStrings), nullptr},
    {"iSelectedListIndex", 1, FIELD(iSelectedListIndex), "-1"},
    {"SDimension", 7, FIELD(SDimension), nullptr},
    {"bShowScale", 5, FIELD(bShowScale), "0"},
    {"bShowValue", 5, FIELD(bShowValue), "0"},
    {"bTrackCallbackOn", 7, FIELD(bTrackCallbackOn), "0"},
    {"iValue", 7, FIELD(iValue), "0"},
    {"iMinimum", 7, FIELD(iMinimum), "0"},
    {"iMaximum", 7, FIELD(iMaximum), "100"},
    {"iPageSize", 7, FIELD(iPageSize), "100"},
    {"iIncrement", 7, FIELD(iIncrement), "10"},
    {"iPageIncrement", 7, FIELD(iPageIncrement), "100"},
    {"iDecimalPoints", 7, FIELD(iDecimalPoints), "0"},
    {"LFileFilters", 7, FIELD(LFileFilters), nullptr},
    {"LFileTypes", 7, FIELD(LFileTypes), nullptr},
    {"PFileFilterIndex", 7, FIELD(PFileFilterIndex), nullptr},
    {"SInitialDir", 7, FIELD(SInitialDir), nullptr},
    {"SInitialFont", 7, FIELD(SInitialFont), nullptr},
    {"SInitialColor", 7, FIELD(SInitialColor), nullptr},
    {"bDisableShortcut", 5, FIELD(bDisableShortcut), "0"},
    {"bSelectOnly", 5, FIELD(bSelectOnly), "0"},
    {"eKeyboardType", 5, FIELD(eKeyboardType), "0"},
    {"bBorderOn", 5, FIELD(bBorderOn), "0"},
};

bool empty(const char *text)
{
    return text == nullptr || text[0] == '\0';
}

// For these kinds f.field is a slider, so the slider calls in update and set-params are made
// behind this test. Kind 15 is a progress bar with its own calls and must stay out.
bool isTrackKind(long kind)
{
    return kind == 10 || kind == 11 || kind == 12;
}

// These kinds get a button that opens a chooser. The switch in buttonCallback handles 4, 5, 7 and
// 8 by name and kind 3 by its default branch, so a new chooser kind has to be added in both
// places.
bool hasChooserButton(long kind)
{
    return kind == 3 || kind == 4 || kind == 5 || kind == 7 || kind == 8;
}

// Replaces a text the record owns. The copy is made before the old text is freed, so text may
// point at the field's own string; null leaves the field null.
void setOwned(char *&field, const char *text)
{
    char *copy = text != nullptr ? xqvStrClone(text) : nullptr;
    xqvFree(field);
    field = copy;
}

// The widget pointers start as null because applyEnabling, rewriteNumber and paramFieldDestroy
// test them to learn which parts the row has.
void paramFieldPartInit(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    p.eOrientation = 0;
    p.iMarginWidth = p.iMarginHeight = p.iSpacing = 7;
    p.bSpacingOn = 1;
    qvParamFieldPart &f = qvParamFieldOf(c);
    f.box = f.title = f.field = f.number_text = f.dimension = nullptr;
}

// Greys out or enables the row's value widgets after bSet. The title is left out on purpose: it
// may be the check box itself, which must stay usable to switch the row on again. A bSet other
// than 1 counts as off.
void applyEnabling(qvComponent c)
{
    qvParamFieldPart &f = qvParamFieldOf(c);
    const qvBool on = f.bSet == 1 ? 1 : 0;
    for (qvComponent k : {f.field, f.dimension, f.number_text}) {
        if (k != nullptr) qvSetSensitive(k, on);
    }
}

// The user's callback with the row's reason set while it runs.
void callUser(qvComponent c, qvComponent component, int reason)
{
    // The component argument is what the user's function sees as the sender: trackBarCallback
    // passes the bar, while the number and button callbacks pass the row. With no function set,
    // call_reason is not touched.
    qvComponentPart &p = qvComponentOf(c);
    if (p.FCallbackFunc == nullptr) return;
    p.call_reason = reason;
    reinterpret_cast<qvCallbackFunc>(p.FCallbackFunc)(component, p.PCallbackData);
    if (qvGetComponentOfId(p.component_id) == c) p.call_reason = QV_CR_NONE;
}

// Shows f.iValue in the number widget, so callers must store the new value first. Kind 10 has no
// such widget and returns at once. With iDecimalPoints 2, an iValue of 125 is written as 1.25.
void rewriteNumber(qvComponent c)
{
    qvParamFieldPart &f = qvParamFieldOf(c);
    if (f.number_text == nullptr) return;
    const std::string text = getTrackBarTextString(c, f.iValue);
    qvDebug(80, "qvParamFieldTrackBarCallback", "value = %d, buf = %s\n", f.iValue, text.c_str());
    qvSetTextString(f.number_text, text.c_str());
}

// Only the record and the enabling change here; the user's function is not called for a click on
// the title check box.
void checkBoxCallback(qvComponent check, void *data)
{
    auto c = static_cast<qvComponent>(data);
    qvBool state = 0;
    qvGetToggleState(check, &state);
    qvParamFieldOf(c).bSet = state;
    applyEnabling(c);
}

void trackBarCallback(qvComponent bar, void *data)
{
    auto c = static_cast<qvComponent>(data);
    qvParamFieldPart &f = qvParamFieldOf(c);
    int value = 0;
    qvGetSliderValue(bar, &value);
    qvDebug(80, "qvParamFieldTrackBarCallback", "value = %d, QvParamFieldPart(param_field).value = %d\n", value, f.iValue);
    // An unchanged value ends the matter here. That also stops an echo: numberTextCallback stores
    // its value before it moves the bar, so a callback from the bar with that same value goes no
    // further.
    if (value == f.iValue) return;
    // Stored before the text is rewritten and the user is called, since rewriteNumber reads
    // f.iValue and the user's function may ask for the row's value.
    f.iValue = value;
    rewriteNumber(c);
    callUser(c, bar, QV_CR_VALUE_CHANGED);
    qvDebug(80, "qvParamFieldTrackBarCallback", "done\n");
}

// Serves both the text field of kind 11 and the combo box of kind 12. The text is scaled to the
// record's integer form, so 1.25 with two decimals becomes 125, and the bar then follows. The
// typed text itself is not reformatted.
void numberTextCallback(qvComponent text, void *data)
{
    auto c = static_cast<qvComponent>(data);
    qvParamFieldPart &f = qvParamFieldOf(c);
    char *copy = xqvGetTextString(text);
    qvDebug(80, "qvParamFieldTextCallback", "string = %s\n", copy != nullptr ? copy : "");
    const int value = qvScaledNumber(copy, f.iDecimalPoints);
    xqvFree(copy);
    if (value == f.iValue) return;
    f.iValue = value;
    qvSetSliderValue(f.field, value); // the bar holds its own value to its range
    callUser(c, c, QV_CR_VALUE_CHANGED);
}

// stat follows symbolic links, so a link to a folder counts as a folder. A missing path, or an
// empty one, answers false.
bool isDirectory(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Handles a press on the button at the row's end. It either reports the press to the user or runs
// the chooser for the kind, puts the choice in the field and reports a value change.
void buttonCallback(qvComponent, void *data)
{
    auto c = static_cast<qvComponent>(data);
    qvParamFieldPart &f = qvParamFieldOf(c);
    // A unit button with a text belongs to the user: the press is passed on as QV_CR_ACTIVATE and
    // no chooser opens, even for a chooser kind.
    if (f.bUseDimensionButton == 1 && !empty(f.SDimension)) {
        callUser(c, c, QV_CR_ACTIVATE);
        return;
    }
    const long kind = f.eFieldType;
    // A reference to the parameter itself, not a copy of its pointer, so that clearing it after a
    // choice changes the record. Kinds 3, 4 and 5 share SInitialDir.
    char *&startParam = kind == 8 ? f.SInitialFont : kind == 7 ? f.SInitialColor : f.SInitialDir;
    std::string start = startParam != nullptr ? startParam : "";
    // With no initial value the chooser starts from the field's present text. That text is also
    // kept in STextString, which the save chooser receives as its initial file name.
    if (start.empty()) {
        char *text = xqvGetTextString(f.field);
        setOwned(f.STextString, text);
        start = text != nullptr ? text : "";
        xqvFree(text);
        // File choosers want a folder to start in, so a path that is not a folder is cut at its
        // last slash: /home/a/b.txt gives /home/a, and b.txt gives an empty start. For /b.txt the
        // slash is at 0 and one character is kept, giving / rather than nothing.
        if ((kind == 4 || kind == 5) && !isDirectory(start)) {
            const size_t slash = start.rfind('/');
            start = slash == std::string::npos ? std::string() : start.substr(0, slash == 0 ? 1 : slash);
        }
    }
    qvComponent window = qvComponentOf(c).window;
    char *chosen = nullptr;
    switch (kind) {
    case 4:
        chosen = xqvGetOpenFileName(window, "", "bPathMustExist", 1, "bFileMustExist", 1, "LFileFilters", f.LFileFilters,
                                    "LFileTypes", f.LFileTypes, "PFileFilterIndex", f.PFileFilterIndex, "SInitialDir",
                                    start.c_str(), nullptr);
        break;
    case 5:
        // Unlike opening, saving passes bFileMustExist as 0, since the file to be written may not
        // exist yet.
        chosen = xqvGetSaveFileName(window, "", "bPathMustExist", 1, "bFileMustExist", 0, "bOverwritePrompt", 1,
                                    "LFileFilters", f.LFileFilters, "LFileTypes", f.LFileTypes, "PFileFilterIndex",
                                    f.PFileFilterIndex, "SInitialDir", start.c_str(), "SInitialFileName", f.STextString,
                                    nullptr);
        break;
    case 8:
        chosen = xqvChooseFont(window, "", "SInitialFont", start.c_str(), nullptr);
        break;
    case 7:
        chosen = xqvChooseColor(window, "", "SInitialColor", start.c_str(), nullptr);
        break;
    // Kind 3 comes here and picks a folder, starting from the field's text as it stands.
    default:
        chosen = xqvGetSelectedDirName(window, "", "bPathMustExist", 1, "SInitialDir", start.c_str(), nullptr);
        break;
    }
    // Null means the user cancelled, so the field and the initial parameter keep their values and
    // no change is reported.
    if (chosen == nullptr) return;
    qvSetTextString(f.field, chosen);
    xqvFree(chosen);
    // Later presses start from the field's text.
    setOwned(startParam, nullptr);
    // Called last, when the field already shows the choice; nothing in the record is used here
    // after the user's function has run.
    callUser(c, c, QV_CR_VALUE_CHANGED);
}

// The height of the row's contents without margins. Only kind 10 shows its value within the bar,
// so it alone asks for a thickness that depends on bShowValue; kinds 11 and 12 show the number
// beside the bar and use 19.
int defaultHeight(const qvParamFieldPart &f)
{
    if (f.eFieldType == 10) return qvGetTrackBarThickness(0, f.bShowValue == 1 ? 1 : 0);
    if (f.eFieldType == 15) return 15;
    return 19;
}

// STextString wins over the initial value of a folder, colour or font row. Kinds 4 and 5 get no
// such fallback, because their SInitialDir is the chooser's starting folder and not a file name.
// The result still belongs to the record.
const char *initialText(const qvParamFieldPart &f)
{
    if (!empty(f.STextString)) return f.STextString;
    if (f.eFieldType == 3) return f.SInitialDir;
    if (f.eFieldType == 7) return f.SInitialColor;
    if (f.eFieldType == 8) return f.SInitialFont;
    return nullptr;
}

// Creates the slider and, for kinds 11 and 12, the number widget beside it, which is stored in
// f.number_text. The slider is returned and becomes the main field.
qvComponent makeTrackBar(qvComponent c, int height)
{
    qvParamFieldPart &f = qvParamFieldOf(c);
    qvComponentPart &p = qvComponentOf(c);
    const long kind = f.eFieldType;
    int width = f.iFieldSize, textWidth = 0;
    if (kind != 10) {
        // The number widget is iDimensionSize wide, or 58 by default. Only a negative iFieldSize
        // with no iDimensionSize differs: its magnitude is the room for the number and two gaps,
        // so -100 with a spacing of 7 gives 100 - 14 = 86.
        if (f.iFieldSize >= 0 || f.iDimensionSize != 0) {
            textWidth = f.iDimensionSize != 0 ? f.iDimensionSize : 58;
        } else {
            textWidth = -f.iFieldSize - (p.bSpacingOn ? 2 * p.iSpacing : 0);
        }
        auto **items = static_cast<const char **>(f.LListStrings);
        // A selected list entry overrides iValue before either widget exists, so bar and combo box
        // start out equal. The entry 2.5 with one decimal sets iValue to 25. An index past the
        // null that ends the list leaves iValue alone.
        if (kind == 12 && items != nullptr && f.iSelectedListIndex >= 0) {
            int count = 0;
            while (items[count] != nullptr) count++;
            if (f.iSelectedListIndex < count) f.iValue = qvScaledNumber(items[f.iSelectedListIndex], f.iDecimalPoints);
        }
        qvDebug(80, "qvParamFieldCreate", "track bar with text: field_size = %d, text_width = %d\n", f.iFieldSize, textWidth);
    }
    // The value is shown in the bar for kind 10 only; the other kinds would show it twice. The
    // callback goes to trackBarCallback with the row as its data, so the record and number are
    // updated before the user hears of a change.
    qvComponent bar = qvCreateTrackBar(f.box, "_ParamField_TrackBar", "iWidth", width, "iHeight", height, "bShowScale",
                                       f.bShowScale, "bShowValue", kind == 10 ? f.bShowValue : 0, "bTrackCallbackOn",
                                       f.bTrackCallbackOn, "iValue", f.iValue, "iMinimum", f.iMinimum, "iMaximum", f.iMaximum,
                                       "iPageSize", f.iPageSize, "iIncrement", f.iIncrement, "iPageIncrement",
                                       f.iPageIncrement, "iDecimalPoints", f.iDecimalPoints, "SDescription", p.SDescription,
                                       "PUserData", p.PUserData, "SHelpPath", p.SHelpPath, "FCallbackFunc", trackBarCallback,
                                       "PCallbackData", c, nullptr);
    qvDebug(80, "qvParamFieldCreate", "track bar: field_size = %d, value = %d\n", f.iFieldSize, f.iValue);
    const std::string text = getTrackBarTextString(c, f.iValue);
    if (kind == 11) {
        f.number_text = qvCreateTextField(f.box, "_ParamField_TrackBarTextField", "iWidth", textWidth, "iHeight", 18,
                                          "eKeyboardType", 4, "STextString", text.c_str(), "SDescription", p.SDescription,
                                          "SHelpPath", p.SHelpPath, "FCallbackFunc", numberTextCallback, "PCallbackData", c,
                                          nullptr);
    } else if (kind == 12) {
        f.number_text = qvCreateComboBox(f.box, "_ParamField_TrackBarComboBox", "iWidth", textWidth, "iHeight", 18,
                                         "eKeyboardType", 4, "LListStrings", f.LListStrings, "iSelectedListIndex",
                                         f.iSelectedListIndex, "STextString", text.c_str(), "SDescription", p.SDescription,
                                         "SHelpPath", p.SHelpPath, "FCallbackFunc", numberTextCallback, "PCallbackData", c,
                                         nullptr);
    }
    return bar;
}

// Chooses the value widget by kind. Text and combo fields are given the user's function and data
// directly, so it is called with the inner widget. Track bars go through this code's own
// callbacks, and the progress bar has none. Kinds not named here, the chooser kinds among them,
// become text fields.
qvComponent makeMainField(qvComponent c, int height)
{
    qvParamFieldPart &f = qvParamFieldOf(c);
    qvComponentPart &p = qvComponentOf(c);
    switch (f.eFieldType) {
    case 1:
        qvDebug(80, "qvParamFieldCreate", "combo: field_size = %d\n", f.iFieldSize);
        return qvCreateComboBox(f.box, "_ParamField_ComboBox", "iWidth", f.iFieldSize, "iHeight", 18, "bEditable",
                                f.bEditable, "bDisableShortcut", f.bDisableShortcut, "eKeyboardType", f.eKeyboardType,
                                "LListStrings", f.LListStrings, "iSelectedListIndex", f.iSelectedListIndex, "bSelectOnly",
                                f.bSelectOnly, "STextString", f.STextString, "SDescription", p.SDescription, "FCallbackFunc",
                                p.FCallbackFunc, "PCallbackData", p.PCallbackData, "PUserData", p.PUserData, "SHelpPath",
                                p.SHelpPath, nullptr);
    case 10:
    case 11:
    case 12:
        return makeTrackBar(c, height);
    case 15:
        return qvCreateProgressBar(f.box, "_ParamField_ProgressBar", "iWidth", f.iFieldSize, "iHeight", height,
                                   "SDescription", p.SDescription, "iValue", f.iValue, "iMinimum", f.iMinimum, "iMaximum",
                                   f.iMaximum, "iIncrement", f.iIncrement, nullptr);
    default:
        qvDebug(80, "qvParamFieldCreate", "text: field_size = %d\n", f.iFieldSize);
        return qvCreateTextField(f.box, "_ParamField_TextField", "iWidth", f.iFieldSize, "iHeight", 18, "bEditable",
                                 f.bEditable, "bDisableShortcut", f.bDisableShortcut, "eKeyboardType", f.eKeyboardType,
                                 "STextString", initialText(f), "SDescription", p.SDescription, "FCallbackFunc",
                                 p.FCallbackFunc, "PCallbackData", p.PCallbackData, "PUserData", p.PUserData, "SHelpPath",
                                 p.SHelpPath, nullptr);
    }
}

// Builds the box, title, main field and unit in that order. It answers 0 when there is no parent
// or the box cannot be made.
qvBool paramFieldCreate(qvComponent c)
{
    qvParamFieldPart &f = qvParamFieldOf(c);
    qvComponentPart &p = qvComponentOf(c);
    qvComponent parent = p.parent;
    if (parent == nullptr) return 0;
    const int height = defaultHeight(f);
    qvDebug(80, "qvParamFieldCreate", "default_height = %d\n", height);
    p.x = p.y = 0;
    // iSize runs along the parent's direction: a height in a parent of orientation 1, otherwise a
    // width. The other dimension is 0.
    if (qvComponentOf(parent).eOrientation == 1) {
        // A height of 0 is filled in from the contents: a text row takes 19 plus two margins of 7,
        // which is 33. In the other orientation a size of 0 stays 0.
        if (f.iSize == 0) f.iSize = height + (p.bSpacingOn ? 2 * p.iMarginHeight : 0);
        p.iWidth = 0;
        p.iHeight = f.iSize;
    } else {
        p.iWidth = f.iSize;
        p.iHeight = 0;
    }
    const char *name = c->object.name != nullptr ? c->object.name : "";
    // The box is a child of the parent, not of this component. Showing, sizing, enabling and
    // destroying the row must therefore be passed on to it by hand.
    f.box = qvCreateBox(parent, name, f.iSize, "bDisableInitialScaling", p.bDisableInitialScaling, "eOrientation", 0,
                        "iMarginWidth", p.iMarginWidth, "iMarginHeight", p.iMarginHeight, "iSpacing", p.iSpacing,
                        "bBorderOn", f.bBorderOn, "bVisible", p.bVisible, nullptr);
    if (f.box == nullptr) return 0;
    // A row without a title shows its component name.
    const char *title = !empty(p.STitle) ? p.STitle : name;
    qvDebug(80, "qvParamFieldCreate", "string = %s\n", title);
    if (f.bUseCheckBox == 1) {
        f.title = qvCreateCheckBox(f.box, "_ParamField_TitleLabel", "STitle", title, "bSet", f.bSet, "iWidth", f.iFieldOffset,
                                   "iHeight", height, "FCallbackFunc", checkBoxCallback, "PCallbackData", c, nullptr);
    } else {
        f.title = qvCreateLabel(f.box, "_ParamField_TitleLabel", "STitle", title, "eAlignment", 0, "iWidth", f.iFieldOffset,
                                "iHeight", height, nullptr);
    }
    qvDebug(80, "qvParamFieldCreate", "create label done\n");
    f.field = makeMainField(c, height);
    qvDebug(80, "qvParamFieldCreate", "create field done\n");
    const long kind = f.eFieldType;
    const int unitWidth = f.iDimensionSize != 0 ? f.iDimensionSize : 58;
    if (hasChooserButton(kind) || (f.bUseDimensionButton == 1 && !empty(f.SDimension))) {
        // Stored only after makeMainField has run, because makeTrackBar takes a zero
        // iDimensionSize as a sign to work out its own text width. Set earlier, it would turn the
        // 86 of an iFieldSize of -100 into 58.
        if (f.iDimensionSize == 0) f.iDimensionSize = 58;
        // The user's unit text has priority. Without it, kind 3 gets the folder wording and the
        // other chooser kinds, colour and font included, share the file wording.
        const char *label = !empty(f.SDimension) ? f.SDimension
                                                 : qvGetString(kind == 3 ? QV_DIR_SELECTION_BUTTON : QV_FILE_SELECTION_BUTTON);
        f.dimension = qvCreatePushButton(f.box, "_ParamField_DimensionLabel", "STitle", label, "iWidth", unitWidth, "iHeight",
                                         height, "FCallbackFunc", buttonCallback, "PCallbackData", c, nullptr);
    } else if (!isTrackKind(kind) && !empty(f.SDimension)) {
        // A plain unit label is made for non-track rows only. In track rows iDimensionSize is the
        // width of the number widget.
        f.dimension = qvCreateLabel(f.box, "_ParamField_DimensionLabel", "STitle", f.SDimension, "eAlignment", 0, "iWidth",
                                    f.iDimensionSize, "iHeight", height, nullptr);
    }
    qvDebug(80, "qvParamFieldCreate", "create dimension done\n");
    p.child_parent = f.field;
    // Done last, since it needs the field, number and unit to exist. A bSet of 0 has no effect on
    // a row without a check box.
    if (f.bUseCheckBox == 1) applyEnabling(c);
    return 1;
}

// Destroys the row through its box, which is not this component's child. The pointers into it are
// then cleared, child_parent included, so that later tests for null find no widgets.
int paramFieldDestroy(qvComponent c)
{
    qvParamFieldPart &f = qvParamFieldOf(c);
    if (f.box != nullptr) qvDestroyComponent(f.box, 0);
    f.box = f.title = f.field = f.number_text = f.dimension = nullptr;
    qvComponentOf(c).child_parent = nullptr;
    return 1;
}

// Compares contents, not pointers. A null new text counts as unchanged, so a text is cleared by
// passing an empty string instead.
bool changedText(const char *now, const char *before)
{
    if (now == nullptr) return false;
    return before == nullptr || strcmp(now, before) != 0;
}

// Carries changed parameters to the widgets by comparing the record with saved_copy, its earlier
// state. Without that copy there is nothing to compare and the call succeeds.
qvBool paramFieldSetParams(qvComponent c)
{
    const auto *old = static_cast<const qvParamFieldRec *>(c->object.saved_copy);
    if (old == nullptr) return 1;
    qvParamFieldPart &f = qvParamFieldOf(c);
    const qvParamFieldPart &o = old->param_field;
    qvComponentPart &p = qvComponentOf(c);
    if (changedText(p.STitle, old->component.STitle) && f.title != nullptr) qvSetParams(f.title, "STitle", p.STitle, nullptr);
    if (changedText(f.STextString, o.STextString) && f.field != nullptr) qvSetTextString(f.field, f.STextString);
    if (changedText(f.SDimension, o.SDimension) && f.dimension != nullptr)
        qvSetParams(f.dimension, "STitle", f.SDimension, nullptr);
    // Comes after the STextString step, so if both change in one call the folder field ends up
    // showing SInitialDir.
    if (f.eFieldType == 3 && changedText(f.SInitialDir, o.SInitialDir)) qvSetTextString(f.field, f.SInitialDir);
    if (f.bUseCheckBox == 1 && f.bSet != o.bSet) {
        qvSetToggleState(f.title, f.bSet);
        applyEnabling(c);
    }
    if (f.bEditable != o.bEditable && f.field != nullptr) qvSetParams(f.field, "bEditable", f.bEditable, nullptr);
    if (isTrackKind(f.eFieldType) && f.field != nullptr) {
        // Passed on without comparing, so the bar gets the full set whichever parameter changed.
        qvSetParams(f.field, "bTrackCallbackOn", f.bTrackCallbackOn, "iMinimum", f.iMinimum, "iMaximum", f.iMaximum,
                    "iPageSize", f.iPageSize, "iIncrement", f.iIncrement, "iPageIncrement", f.iPageIncrement,
                    "iDecimalPoints", f.iDecimalPoints, "iValue", f.iValue, nullptr);
        // The number may need new text even when iValue is the same: going from no decimals to one
        // turns 125 into 12.5.
        rewriteNumber(c);
    }
    if (f.eFieldType == 15 && f.field != nullptr) {
        // The range goes in before the value. Moving from 0..100 to 0..200 with value 150 would
        // otherwise offer 150 to a bar that still ends at 100.
        if (f.iMinimum != o.iMinimum || f.iMaximum != o.iMaximum || f.iIncrement != o.iIncrement)
            qvSetParams(f.field, "iMinimum", f.iMinimum, "iMaximum", f.iMaximum, "iIncrement", f.iIncrement, nullptr);
        if (f.iValue != o.iValue) qvSetProgressBarValue(f.field, f.iValue);
    }
    return 1;
}

// Copies the live widget state into the record, by kind. For text, the string from
// xqvGetTextString is kept as it is, so the record takes over its ownership and the old one is
// freed first.
void paramFieldUpdate(qvComponent c)
{
    qvParamFieldPart &f = qvParamFieldOf(c);
    if (isTrackKind(f.eFieldType)) {
        qvGetSliderValue(f.field, &f.iValue);
    } else if (f.eFieldType == 15) {
        qvGetProgressBarValue(f.field, &f.iValue);
    } else {
        char *text = xqvGetTextString(f.field);
        xqvFree(f.STextString);
        f.STextString = text;
    }
}

// Also the template argument of ForwardSize in the class record, which directs the size calls at
// the box.
qvComponent boxOf(qvComponent c)
{
    return qvParamFieldOf(c).box;
}

void paramFieldMap(qvComponent c)
{
    qvMapComponent(boxOf(c));
}

void paramFieldUnmap(qvComponent c)
{
    qvUnmapComponent(boxOf(c));
}

qvBool paramFieldSetSensitive(qvComponent c, qvBool flag)
{
    const qvBool done = qvSetSensitive(boxOf(c), flag);
    // Enabling the row must not wake up fields that an unticked check box keeps off, so the check
    // box state is applied again on top.
    if (flag == 1 && qvParamFieldOf(c).bUseCheckBox == 1) applyEnabling(c);
    return done;
}

} // namespace

// Map, unmap, size and sensitivity slots are filled because the visible row is the separate box;
// create, destroy, set-params and update keep the record and its widgets together.
qvComponentSubclassRec qvParamFieldClassRecord = {
    {"ParamField", reinterpret_cast<qvComponentClass>(&qvComponentClassRecord), sizeof(qvParamFieldRec),
     static_cast<int>(sizeof paramFieldParams / sizeof paramFieldParams[0]), paramFieldParams, paramFieldPartInit, nullptr, 0,
     nullptr, nullptr, paramFieldCreate, paramFieldDestroy, paramFieldSetParams, paramFieldUpdate},
    {0, 0, 1, paramFieldMap, paramFieldUnmap, qv::toolkit::ForwardSize<boxOf>::setSize, qv::toolkit::ForwardSize<boxOf>::getSize,
     qv::toolkit::ForwardSize<boxOf>::clientSize,
     paramFieldSetSensitive, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr},
};

// Creates a row in a container that already exists and is created; any other parent gives null.
qvComponent qvCreateParamFieldArg(qvComponent parent, const char *name, int size, const qvArg *args, int count)
{
    if (parent == nullptr || !qvIsObjectCreated(parent) || !qv::toolkit::isContainerClass(parent)) return nullptr;
    // One slot more than the caller's limit, because iSize takes the first and a full list must
    // still fit. Arguments beyond that are dropped, and a null list leaves just iSize.
    qvArg all[QV_MAX_PARAM_ARGS + 1] = {};
    all[0] = {"iSize", size};
    int n = 1;
    for (int i = 0; i < count && args != nullptr && n < QV_MAX_PARAM_ARGS + 1; i++) all[n++] = args[i];
    return qvCreateComponentArg(reinterpret_cast<qvComponentClass>(&qvParamFieldClassRecord), "ParamField", name, parent, all, n);
}

// A null component, or zero or negative decimals, gives the plain integer. With one decimal, -5
// becomes -0.5.
std::string getTrackBarTextString(qvComponent c, int value)
{
    const int d = c != nullptr ? qvParamFieldOf(c).iDecimalPoints : 0;
    std::string text;
    if (d >= 1) {
        const double scaled = value / std::pow(10.0, d);
        // The first call only measures. The second also writes a closing null, hence the extra
        // character, which the resize then removes.
        const int length = snprintf(nullptr, 0, "%.*f", d, scaled);
        text.assign(static_cast<size_t>(length) + 1, '\0');
        snprintf(text.data(), text.size(), "%.*f", d, scaled);
        text.resize(static_cast<size_t>(length));
    } else {
        text = std::to_string(value);
    }
    qvDebug(80, "getTrackBarTextString", "buf = %s\n", text.c_str());
    return text;
}

// The inverse of getTrackBarTextString: 2.5 with one decimal gives 25. atof stops at the first
// character that does not fit, so 12abc reads as 12, and null reads as 0.
int qvScaledNumber(const char *text, int decimals)
{
    const double number = text != nullptr ? atof(text) : 0.0;
    const double scaled = qvRound(number * std::pow(10.0, decimals));
    // NaN is the one value not equal to itself. atof can return it for the text nan, and the range
    // tests below would let it through.
    if (!(scaled == scaled)) return 0;
    // The limits are tested before the cast, because converting a double outside the int range is
    // undefined. 3000000000 becomes 2147483647.
    if (scaled <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (scaled >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(scaled);
}
