/*
 * Builds dialog boxes as one component that stands for a frame holding a main box and a row of
 * push buttons. Creation makes the frame first, then the two boxes inside it, then the buttons
 * chosen by eDialogBoxButtonType, and records the frame as the component's window. From then on
 * showing, hiding, sizing and sensitivity calls go to the frame through frameOf. Destruction takes
 * down the frame and clears the stored pointers.
 */
#include <cstddef>

#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/core/qvStringKeys.h"
#include "toolkit/dialogs/forwarding.h"
#include "toolkit/dialogs/qvDialogBox.h"
#include "toolkit/qvButton.h"

// Dialog boxes: a composition of a dialog frame, two boxes and push
// buttons. The dialog box forwards showing, sizing, sensitivity and its
// title to its frame.

namespace {

#define BOX_FIELD(f) (offsetof(qvDialogBoxRec, dialog_box) + offsetof(qvDialogBoxPart, f))

const qvParamRec dialogBoxParams[] = {
    {"ePopupStyle", 5, BOX_FIELD(ePopupStyle), "1"},
    {"eCloseStyle", 5, BOX_FIELD(eCloseStyle), "0"},
    {"eDialogBoxButtonType", 5, BOX_FIELD(eDialogBoxButtonType), "1"},
    {"bResizable", 5, BOX_FIELD(bResizable), "0"},
    {"bIconfiable", 5, BOX_FIELD(bIconfiable), "0"},
    {"bSimplifiable", 5, BOX_FIELD(bSimplifiable), "0"},
    {"bHelpButtonVisible", 5, BOX_FIELD(bHelpButtonVisible), "0"},
    {"PParentWindow", 5, BOX_FIELD(PParentWindow), nullptr},
    {"PSystemWindow", 5, BOX_FIELD(PSystemWindow), nullptr},
};

// The label is a key for qvGetString, looked up when the button is made, not the text itself.
struct ButtonSpec {
    const char *name;
    const char *label;
};

const ButtonSpec okButton = {"_OkButton", QV_OK_LABEL};
// makeButton recognises the cancel button by this object's address, so rows must point to this one
// and not to a copy.
const ButtonSpec cancelButton = {"_CancelButton", QV_CANCEL_LABEL};
const ButtonSpec yesButton = {"_YesButton", QV_YES_LABEL};
const ButtonSpec noButton = {"_NoButton", QV_NO_LABEL};
const ButtonSpec retryButton = {"_RetryButton", QV_RETRY_LABEL};
const ButtonSpec applyButton = {"_ApplyButton", QV_APPLY_LABEL};

// A row with fewer than three buttons is filled up with null, and creation stops at the first
// null.
struct ButtonRow {
    const ButtonSpec *buttons[3];
};

// The position is the value of eDialogBoxButtonType: 0 is OK alone, 3 is yes, no and cancel.
// Moving a row would change the buttons of existing callers.
const ButtonRow rows[] = {
    {{&okButton, nullptr, nullptr}},
    {{&okButton, &cancelButton, nullptr}},
    {{&yesButton, &noButton, nullptr}},
    {{&yesButton, &noButton, &cancelButton}},
    {{&retryButton, &cancelButton, nullptr}},
    {{&okButton, &cancelButton, &applyButton}},
};

void dialogBoxPartInit(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    p.eOrientation = 1;
    p.iMarginWidth = p.iMarginHeight = p.iSpacing = 7;
    qvDialogBoxPart &d = qvDialogBoxOf(c);
    // Null pointers mark a box that has no frame yet; the destroy and set-parameter methods test
    // for this.
    d.frame = d.main_box = d.button_box = nullptr;
    d.buttons[0] = d.buttons[1] = d.buttons[2] = nullptr;
}

// The first button of a row becomes the default one, and a cancel button further on gets the
// cancel flag. In row 3, yes is the default, no has neither flag and cancel has its own. All of
// them share the dialog box's callback and callback data.
qvComponent makeButton(qvComponent box, const ButtonSpec &spec, bool first, qvComponent dialog)
{
    const qvComponentPart &p = qvComponentOf(dialog);
    const bool cancel = &spec == &cancelButton;
    const char *flag = first ? "bDefaultButton" : cancel ? "bCancelButton" : nullptr;
    const char *label = qvGetString(spec.label);
    // The argument list ends at the first null name, so a null flag passed in the middle would cut
    // off the callback arguments after it. The case without a flag therefore needs its own call.
    if (flag != nullptr)
        return qvCreatePushButton(box, spec.name, "STitle", label, flag, 1, "FCallbackFunc", p.FCallbackFunc, "PCallbackData",
                                  p.PCallbackData, nullptr);
    return qvCreatePushButton(box, spec.name, "STitle", label, "FCallbackFunc", p.FCallbackFunc, "PCallbackData",
                              p.PCallbackData, nullptr);
}

qvBool dialogBoxCreate(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    qvDialogBoxPart &d = qvDialogBoxOf(c);
    const char *name = c->object.name != nullptr ? c->object.name : "";
    // A missing or empty title falls back to the component's name, and a missing name to an empty
    // string.
    const char *title = p.STitle != nullptr && p.STitle[0] != '\0' ? p.STitle : name;
    d.frame = qvCreateFrame(name, "eWindowType", 1, "STitle", title, "ePopupStyle", d.ePopupStyle, "eCloseStyle",
                            d.eCloseStyle, "bResizable", d.bResizable, "bIconfiable", d.bIconfiable, "bSimplifiable",
                            d.bSimplifiable, "PParentWindow", d.PParentWindow, "PSystemWindow", d.PSystemWindow, "lGroupId",
                            p.lGroupId, "PUserData", p.PUserData, "iMarginWidth", 6, "iMarginHeight", 6, "iSpacing", 0,
                            "bHelpButtonVisible", d.bHelpButtonVisible, "SHelpPath", p.SHelpPath, nullptr);
    // Nothing else has been created at this point, so creation can fail without any cleanup.
    if (d.frame == nullptr) return 0;
    // With close style 3, closing the frame runs the same callback, with the same data, as the
    // buttons do.
    if (d.eCloseStyle == 3 && p.FCallbackFunc != nullptr)
        qvAddCallback(d.frame, QV_CLOSE_CALLBACK, reinterpret_cast<qvCallbackFunc>(p.FCallbackFunc), p.PCallbackData);
    // The main box takes the orientation, margins and spacing set on the dialog box itself, while
    // the button box keeps fixed values and does not follow them.
    d.main_box = qvCreateBox(d.frame, "_DialogBox_MainBox", -31, "eOrientation", p.eOrientation, "iMarginWidth",
                             p.iMarginWidth, "iMarginHeight", p.iMarginHeight, "bSpacingOn", p.bSpacingOn, "iSpacing",
                             p.iSpacing, nullptr);
    d.button_box = qvCreateBox(d.frame, "_DialogBox_ButtonBox", 0, "eOrientation", 0, "iMarginWidth", 6, "iMarginHeight", 6,
                               "iSpacing", 7, nullptr);
    // The caller's children belong in the main box, apart from the buttons. Setting window to the
    // frame lets code that starts from this component, such as a chooser looking for its owner,
    // reach the native window.
    p.child_parent = d.main_box;
    p.window = d.frame;
    const long type = d.eDialogBoxButtonType;
    // A type outside the table gets the first row, a single OK button.
    const ButtonRow &row = type >= 0 && type < static_cast<long>(sizeof rows / sizeof rows[0]) ? rows[type] : rows[0];
    for (int i = 0; i < 3 && row.buttons[i] != nullptr; i++) d.buttons[i] = makeButton(d.button_box, *row.buttons[i], i == 0, c);
    return 1;
}

// The boxes and buttons were created inside the frame, so only the frame is destroyed by name.
// Clearing the pointers afterwards keeps later calls from using components that are gone.
int dialogBoxDestroy(qvComponent c)
{
    qvDialogBoxPart &d = qvDialogBoxOf(c);
    if (d.frame != nullptr) qvDestroyWindow(d.frame);
    d.frame = d.main_box = d.button_box = nullptr;
    d.buttons[0] = d.buttons[1] = d.buttons[2] = nullptr;
    qvComponentOf(c).child_parent = nullptr;
    qvComponentOf(c).window = nullptr;
    return 1;
}

qvBool dialogBoxSetParams(qvComponent c)
{
    qvDialogBoxPart &d = qvDialogBoxOf(c);
    // Of the parameters only the title is passed on to an existing frame. Before creation there is
    // no frame, and dialogBoxCreate reads the title itself.
    if (d.frame != nullptr) qvSetParams(d.frame, "STitle", qvComponentOf(c).STitle, nullptr);
    return 1;
}

// Also serves as the template argument of ForwardSize, so its signature must stay as it is. The
// result is null before creation and after destruction.
qvComponent frameOf(qvComponent c)
{
    return qvDialogBoxOf(c).frame;
}

void dialogBoxMap(qvComponent c)
{
    qvPopupWindow(frameOf(c));
}

void dialogBoxUnmap(qvComponent c)
{
    qvPopdownWindow(frameOf(c));
}

qvBool dialogBoxSetSensitive(qvComponent c, qvBool flag)
{
    return qvSetSensitive(frameOf(c), flag);
}

// Answers to the name "Dialog" although the class record derives straight from the component class
// and not from the Dialog class.
qvBool dialogBoxIsType(qvComponent, const char *name)
{
    return qvStringEqual(name, "Dialog");
}

} // namespace

qvComponentSubclassRec qvDialogBoxClassRecord = {
    {"DialogBox", reinterpret_cast<qvComponentClass>(&qvComponentClassRecord), sizeof(qvDialogBoxRec),
     static_cast<int>(sizeof dialogBoxParams / sizeof dialogBoxParams[0]), dialogBoxParams, dialogBoxPartInit, nullptr, 0,
     nullptr, nullptr, dialogBoxCreate, dialogBoxDestroy, dialogBoxSetParams, nullptr},
    {0, 1, 1, dialogBoxMap, dialogBoxUnmap, qv::toolkit::ForwardSize<frameOf>::setSize, qv::toolkit::ForwardSize<frameOf>::getSize,
     qv::toolkit::ForwardSize<frameOf>::clientSize, dialogBoxSetSensitive,
     dialogBoxIsType, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr},
};
