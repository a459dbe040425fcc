#ifndef QV_TOOLKIT_TOOL_BAR_H
#define QV_TOOLKIT_TOOL_BAR_H

#include "toolkit/qvComponent.h"

// A frame's tool bar (a row of image buttons cut from a bitmap strip, plain
// or toggling, with separators) and status bar (a row of text parts, one of
// which shows help texts). Both are made with qvCreateComponentArg and their
// type names: "ToolBar" and "StatusBar"; tool items, children of a tool
// bar, are "ToolItem", "CheckToolItem" and "ToolSeparator".

typedef struct {
    int iNumBitmap;
    int iBitmapWidth;
    int iBitmapHeight;
    char *SBitmapPathEnv;
    int iToolBarGroupIndex;
    void *LBitmapData;
    int next_index; // the next free image index
} qvToolBarPart;

typedef struct {
    int bUseLastItem;
    int *PItemSizes;
    int iDefaultItemIndex;
    int iHelpItemIndex;
    int num_parts;
} qvStatusBarPart;

typedef struct {
    int iBitmapIndex; // as given; the image taken is the Primitive index word
    int bSet;
    int bToolItemPrint;
} qvToolItemPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvToolBarPart bar;
} qvToolBarRec;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvStatusBarPart status;
} qvStatusBarRec;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvToolItemPart item;
} qvToolItemRec;

extern qvPrimitiveSubclassRec qvToolBarClassRecord;
extern qvPrimitiveSubclassRec qvStatusBarClassRecord;
extern qvPrimitiveSubclassRec qvToolItemClassRecord;

inline qvToolBarPart &qvToolBarOf(qvComponent c)
{
    return reinterpret_cast<qvToolBarRec *>(c)->bar;
}
inline qvStatusBarPart &qvStatusBarOf(qvComponent c)
{
    return reinterpret_cast<qvStatusBarRec *>(c)->status;
}
inline qvToolItemPart &qvToolItemOf(qvComponent c)
{
    return reinterpret_cast<qvToolItemRec *>(c)->item;
}

// Shows text (null: "") in a part of the status bar of c's frame: index -1
// is iDefaultItemIndex, below -1 iHelpItemIndex, beyond the last part the
// last part. 0 when c is not created or its frame has no status bar.
qvBool qvSetStatusText(qvComponent c, int index, const char *text);
qvBool qvSetStatusHelpText(qvComponent c, const char *text);
qvBool qvIsToolBar(qvComponent c);
qvBool qvIsStatusBar(qvComponent c);
qvBool qvIsToolItem(qvComponent c);
// The state of a "CheckToolItem", read back from its button; 0 for other
// components.
qvBool qvGetToolItemToggleState(qvComponent item, qvBool *state);
qvBool qvSetToolItemToggleState(qvComponent item, qvBool state);

#endif
