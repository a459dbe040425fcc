#ifndef QV_TOOLKIT_PARAM_FIELD_H
#define QV_TOOLKIT_PARAM_FIELD_H

#include <string>

#include "base/qvOption.h"
#include "toolkit/dialogs/qvDialogBox.h"
#include "toolkit/qvComponent.h"

// Parameter fields: one labelled row of a settings panel (a title or title
// check box, a value field of one kind, a unit text or button), made of the
// toolkit's widgets in a box of its own; and option panels, one row per
// option of an option table.

typedef struct {
    long eFieldType;
    int bSet;
    int iSize;
    int bEditable;
    int bUseCheckBox;
    int bUseDimensionButton;
    int iFieldOffset;
    int iFieldSize;
    int iDimensionSize;
    char *STextString;
    void *LListStrings;
    int iSelectedListIndex;
    char *SDimension;
    int bShowScale;
    int bShowValue;
    int bTrackCallbackOn;
    int iValue;
    int iMinimum;
    int iMaximum;
    int iPageSize;
    int iIncrement;
    int iPageIncrement;
    int iDecimalPoints;
    void *LFileFilters;
    void *LFileTypes;
    void *PFileFilterIndex;
    char *SInitialDir;
    char *SInitialFont;
    char *SInitialColor;
    int bDisableShortcut;
    int bSelectOnly;
    long eKeyboardType;
    int bBorderOn;
    qvComponent box;
    qvComponent title;
    qvComponent field;
    qvComponent number_text;
    qvComponent dimension;
} qvParamFieldPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvParamFieldPart param_field;
} qvParamFieldRec;

extern qvComponentSubclassRec qvParamFieldClassRecord;

inline qvParamFieldPart &qvParamFieldOf(qvComponent c)
{
    return reinterpret_cast<qvParamFieldRec *>(c)->param_field;
}

qvComponent qvCreateParamFieldArg(qvComponent parent, const char *name, int size, const qvArg *args, int count);
template <typename... Pairs>
qvComponent qvCreateParamField(qvComponent parent, const char *name, int size, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateParamFieldArg(parent, name, size, args, count);
}

// The text of a track-bar row's value: with d decimals the value divided
// by 10 to the power d, else the plain value.
std::string getTrackBarTextString(qvComponent param_field, int value);
// A number text times 10 to the power decimals, rounded half up and held
// to the int range; text that is no number reads as 0.
int qvScaledNumber(const char *text, int decimals);

qvBool qvCreateOptionParamFields(qvComponent parent, qvOptions options);
void qvGetOptionParamFieldsData(qvComponent parent);
void qvResetOptionParamFieldsData(qvComponent parent);

#endif
