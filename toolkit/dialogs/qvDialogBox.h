#ifndef QV_TOOLKIT_DIALOG_BOX_H
#define QV_TOOLKIT_DIALOG_BOX_H

#include "toolkit/qvComponent.h"

// Dialog boxes: a dialog frame whose main box holds the program's
// components, above a row of standard buttons.

typedef struct {
    long ePopupStyle;
    long eCloseStyle;
    long eDialogBoxButtonType;
    int bResizable;
    int bIconfiable;
    int bSimplifiable;
    int bHelpButtonVisible;
    void *PParentWindow;
    void *PSystemWindow;
    qvComponent frame;
    qvComponent main_box;
    qvComponent button_box;
    qvComponent buttons[3];
} qvDialogBoxPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvDialogBoxPart dialog_box;
} qvDialogBoxRec;

typedef struct {
    qvObjectClassPart object;
    qvComponentClassPart component;
    qvReservedClassPart own;
} qvComponentSubclassRec;

extern qvComponentSubclassRec qvDialogBoxClassRecord;

inline qvDialogBoxPart &qvDialogBoxOf(qvComponent c)
{
    return reinterpret_cast<qvDialogBoxRec *>(c)->dialog_box;
}

// Creates a dialog box: parent (or null), name, then name-value pairs.
template <typename... Pairs>
qvComponent qvCreateDialogBox(qvComponent parent, const char *name, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateComponentArg(reinterpret_cast<qvComponentClass>(&qvDialogBoxClassRecord), nullptr, name, parent, args,
                                count);
}

#endif
