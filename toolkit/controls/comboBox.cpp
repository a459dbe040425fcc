/*
 * Implements the combo box class as a text component with a native drop-down list. comboCreate
 * builds the control, then fills it in order: rows, selection, callback, text. The list calls it
 * uses, such as qvAddListItem, also serve plain lists and reach the control through its window
 * handle, so they work only after native creation. comboSetParams compares the record with its
 * saved copy to pass on later changes of editability and text.
 */
#include <cstddef>
#include <string_view>

#include "base/qvDebug.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/componentInternal.h"

// Combo boxes: a text with a drop-down list, editable or select-only.

using qv::toolkit::backend;

namespace {

#define COMBO_FIELD(f) (offsetof(qvComboBoxRec, combo) + offsetof(qvComboBoxPart, f))

const qvParamRec comboParams[] = {
    {"LListStrings", 5, COMBO_FIELD(LListStrings), nullptr},
    {"iSelectedListIndex", 1, COMBO_FIELD(iSelectedListIndex), "-1"},
    {"iSize", 5, COMBO_FIELD(iSize), "120"},
    {"bSelectOnly", 5, COMBO_FIELD(bSelectOnly), "0"},
};

bool selectOnly(qvComponent c)
{
    return qvComboBoxOf(c).bSelectOnly == 1;
}

// Does nothing before the native control exists; comboCreate calls it again once there is a
// handle.
void applyReadOnly(qvComponent c)
{
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd == 0) return;
    if (!backend().setEditReadOnly(hwnd, qvTextOf(c).bEditable == 0))
        qvDebug(60, "qvSetComboBoxEditable", "CB_GETCOMBOBOXINFO failed\n");
}

qvBool comboCreate(qvComponent c)
{
    qvDebug(60, "qvComboBoxCreate", "in\n");
    qvComboBoxPart &box = qvComboBoxOf(c);
    qvTextPart &t = qvTextOf(c);
    // A select-only box is never editable, whatever bEditable was set to.
    if (selectOnly(c)) t.bEditable = 0;
    qvPrimitiveSetDefaultSize(c);
    if (!qvComponentOf(c).bDisableInitialScaling) qvScaleComponentSize(c);
    const int kind = selectOnly(c) ? QV_WIN_COMBO : QV_WIN_COMBO_EDITABLE;
    // The native height is the whole drop-down extent.
    const int height = qvComponentOf(c).current_height;
    // The record's height is replaced by iSize just for the native creation and then put back:
    // with a height of 24 and an iSize of 120, the control is created 120 high while the component
    // still counts as 24. The restore comes before the failure test, so it happens in both cases.
    qvComponentOf(c).current_height = box.iSize;
    const qvWinHandle hwnd = qvCreateNativeArch(c, kind, 0, "");
    qvComponentOf(c).current_height = height;
    if (hwnd == 0) return 0;
    if (!selectOnly(c)) applyReadOnly(c);
    qvSetControlFontWin(c);
    qvSetToolTip(c);
    if (box.LListStrings != nullptr) {
        // The array ends with a null pointer. Rows must be in place before the selection, because
        // qvSetSelectedListIndex turns down an index past the last row.
        for (auto **s = static_cast<const char **>(box.LListStrings); *s != nullptr; s++) qvAddListItem(c, *s);
        qvDebug(60, "qvComboBoxCreate", "index = %d\n", box.iSelectedListIndex);
        if (box.iSelectedListIndex >= 0) qvSetSelectedListIndex(c, box.iSelectedListIndex);
    }
    qvComponentPart &p = qvComponentOf(c);
    if (p.FCallbackFunc != nullptr) {
        // An editable box also reports activation; a select-only one reports just the changed
        // value. The callback is added after the initial selection, which therefore does not reach
        // it.
        const long types = selectOnly(c) ? QV_VALUE_CHANGED_CALLBACK : QV_ACTIVATE_CALLBACK | QV_VALUE_CHANGED_CALLBACK;
        qvAddCallback(c, types, reinterpret_cast<qvCallbackFunc>(p.FCallbackFunc), p.PCallbackData);
    }
    if (t.STextString != nullptr && t.STextString[0] != '\0') qvSetTextString(c, t.STextString);
    qvDebug(60, "qvComboBoxCreate", "done\n");
    return 1;
}

qvBool comboSetParams(qvComponent c)
{
    const auto *old = static_cast<const qvComboBoxRec *>(c->object.saved_copy);
    // Without a saved copy there is nothing to compare with, so nothing is sent.
    if (old == nullptr) return 1;
    qvTextPart &t = qvTextOf(c);
    // Forcing the value again before the comparison keeps a select-only box from looking changed
    // when a caller sets bEditable.
    if (selectOnly(c)) t.bEditable = 0;
    if (t.bEditable != old->text.bEditable) applyReadOnly(c);
    const char *now = t.STextString, *before = old->text.STextString;
    // Texts are compared by content, not by pointer, so setting an equal string again does not
    // overwrite what the field shows.
    if (now != nullptr && now[0] != '\0' && (before == nullptr || std::string_view(now) != before))
        qvSetTextString(c, now);
    return 1;
}

} // namespace

qvPrimitiveSubSubclassRec qvComboBoxClassRecord = {
    {"ComboBox", reinterpret_cast<qvComponentClass>(&qvTextClassRecord), sizeof(qvComboBoxRec),
     static_cast<int>(sizeof comboParams / sizeof comboParams[0]), comboParams, nullptr, nullptr, 0, nullptr, nullptr,
     comboCreate, nullptr, comboSetParams, nullptr},
    qvInheritedComponentPart(1, 0, 0),
    {nullptr},
    {nullptr},
    {nullptr},
};
