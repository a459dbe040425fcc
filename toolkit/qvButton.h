#ifndef QV_TOOLKIT_BUTTON_H
#define QV_TOOLKIT_BUTTON_H

#include "toolkit/qvComponent.h"

// Labels, the button family (push, check, radio, toggle) and progress bars.

typedef struct {
    long eAlignment; // 1 centred, 2 right, other values left
} qvLabelPart;

typedef struct {
    int bSet;
    int bDefaultButton;
    int bCancelButton;
    int bRadioEnd;
    int bDestructiveButton;
    int radio_mark; // 1 first of its group, 2 closes its group, 0 inside
} qvButtonPart;

typedef struct {
    int iValue;
    int iMinimum;
    int iMaximum;
    int iIncrement;
    int bSegmentedProgressBar;
} qvProgressBarPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvLabelPart label;
} qvLabelRec;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvLabelPart label;
    qvButtonPart button;
} qvButtonRec;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvProgressBarPart progress;
} qvProgressBarRec;

extern qvPrimitiveSubclassRec qvLabelClassRecord;
extern qvPrimitiveSubSubclassRec qvButtonClassRecord;
extern qvPrimitiveSubclassRec qvProgressBarClassRecord;

inline qvLabelPart &qvLabelOf(qvComponent c)
{
    return reinterpret_cast<qvLabelRec *>(c)->label;
}
inline qvButtonPart &qvButtonOf(qvComponent c)
{
    return reinterpret_cast<qvButtonRec *>(c)->button;
}
inline qvProgressBarPart &qvProgressBarOf(qvComponent c)
{
    return reinterpret_cast<qvProgressBarRec *>(c)->progress;
}

// Creators: parent, name, then name-value pairs ended by a null name.
qvComponent qvCreateWidgetArg(qvComponentClass widget_class, const char *type_name, qvComponent parent, const char *name,
                              const qvArg *args, int count);

#define QV_DEFINE_WIDGET_CREATOR(function, widget_class, type_name)                                 \
    template <typename... Pairs>                                                                   \
    qvComponent function(qvComponent parent, const char *name, Pairs... pairs)                     \
    {                                                                                              \
        qvArg args[QV_MAX_PARAM_ARGS] = {};                                                        \
        const int count = qvCollectArgs(args, pairs...);                                           \
        return qvCreateWidgetArg(reinterpret_cast<qvComponentClass>(&(widget_class)), type_name, parent, name, args, count); \
    }

QV_DEFINE_WIDGET_CREATOR(qvCreateLabel, qvLabelClassRecord, "Label")
QV_DEFINE_WIDGET_CREATOR(qvCreatePushButton, qvButtonClassRecord, "PushButton")
QV_DEFINE_WIDGET_CREATOR(qvCreateCheckBox, qvButtonClassRecord, "CheckBox")
QV_DEFINE_WIDGET_CREATOR(qvCreateProgressBar, qvProgressBarClassRecord, "ProgressBar")

qvBool qvGetToggleState(qvComponent c, qvBool *state);
qvBool qvSetToggleState(qvComponent c, qvBool state);
void qvCheckRadioButton(qvComponent c);
qvBool qvGetProgressBarValue(qvComponent c, int *value);
qvBool qvSetProgressBarValue(qvComponent c, int value);
// Gives a created button the width its native control needs to show its
// content, so that a column does not stretch it (and its focus frame) over
// the whole row; for a button whose frame is laid out afterwards. 0, nothing
// changed, when the back end cannot tell.
qvBool qvFitButtonToContent(qvComponent c);
qvBool qvIsButton(qvComponent c);
qvBool qvIsRadioButton(qvComponent c);
qvBool qvIsToggleButton(qvComponent c);

#endif
