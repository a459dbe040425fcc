#ifndef QV_TOOLKIT_TEXT_H
#define QV_TOOLKIT_TEXT_H

#include "toolkit/qvButton.h"
#include "toolkit/qvComponent.h"

// Text fields, text areas, lists and combo boxes.

typedef struct {
    char *STextString;
    int bEditable;
    char *SFontName;
    int bDisableShortcut;
    long eKeyboardType; // 4 numeric entry, 16 password entry
    char *font_name;    // the name the control's font was made from
    char *text;         // what qvGetTextString answers
} qvTextPart;

typedef struct {
    void *LListStrings; // null-ended array of strings, not owned
    int iSelectedListIndex;
} qvListPart;

typedef struct {
    void *LListStrings;
    int iSelectedListIndex;
    int iSize;
    int bSelectOnly;
} qvComboBoxPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvTextPart text;
} qvTextRec;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvListPart list;
} qvListRec;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvTextPart text;
    qvComboBoxPart combo;
} qvComboBoxRec;

extern qvPrimitiveSubclassRec qvTextClassRecord;
extern qvPrimitiveSubclassRec qvListClassRecord;
extern qvPrimitiveSubSubclassRec qvComboBoxClassRecord;

inline qvTextPart &qvTextOf(qvComponent c)
{
    return reinterpret_cast<qvTextRec *>(c)->text;
}
inline qvListPart &qvListOf(qvComponent c)
{
    return reinterpret_cast<qvListRec *>(c)->list;
}
inline qvComboBoxPart &qvComboBoxOf(qvComponent c)
{
    return reinterpret_cast<qvComboBoxRec *>(c)->combo;
}

QV_DEFINE_WIDGET_CREATOR(qvCreateTextField, qvTextClassRecord, "TextField")
QV_DEFINE_WIDGET_CREATOR(qvCreateTextArea, qvTextClassRecord, "TextArea")
QV_DEFINE_WIDGET_CREATOR(qvCreateList, qvListClassRecord, "List")
QV_DEFINE_WIDGET_CREATOR(qvCreateComboBox, qvComboBoxClassRecord, "ComboBox")

// Text operations; a component that is not a text tries its child parent.
const char *qvGetTextString(qvComponent c);
char *xqvGetTextString(qvComponent c);
qvBool qvSetTextString(qvComponent c, const char *text);
qvBool qvIsText(qvComponent c);

// List operations, for lists and combo boxes alike.
int qvAddListItem(qvComponent c, const char *text);
int qvDeleteListItem(qvComponent c, int index);
int qvReplaceListItem(qvComponent c, const char *text, int index);
int qvGetNumListItem(qvComponent c);
int qvGetSelectedListIndex(qvComponent c);
int qvSetSelectedListIndex(qvComponent c, int index);
int qvSelectListItemByString(qvComponent c, const char *text);
char *xqvGetListItem(qvComponent c, int index);
char *xqvGetSelectedListItem(qvComponent c);
qvBool qvIsList(qvComponent c);

// Makes a text control's font from its SFontName (the GUI font when the
// name is empty or names nothing usable).
void qvSetControlFontWin(qvComponent c);

#endif
