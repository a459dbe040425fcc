#ifndef QV_TOOLKIT_TAB_BOX_H
#define QV_TOOLKIT_TAB_BOX_H

#include "toolkit/core/qvContainer.h"

// Tab boxes: a tab strip whose pages (tab items) are boxes; the page of the
// selected tab is shown, the others are hidden.

typedef struct {
    int iSelectedTabIndex;
    int iSize;
    int num_item;
} qvTabBoxPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvTabBoxPart tab;
} qvTabBoxRec;

extern qvPrimitiveSubclassRec qvTabBoxClassRecord;

inline qvTabBoxPart &qvTabBoxOf(qvComponent c)
{
    return reinterpret_cast<qvTabBoxRec *>(c)->tab;
}

qvComponent qvCreateTabBoxArg(qvComponent parent, const char *name, int size, const qvArg *args, int count);
// A page at index (negative: after the last); null for a tab box that is not
// live or an index beyond the number of pages.
qvComponent qvAddTabItemArg(qvComponent tab_box, const char *name, int index, const qvArg *args, int count);

template <typename... Pairs>
qvComponent qvCreateTabBox(qvComponent parent, const char *name, int size, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateTabBoxArg(parent, name, size, args, count);
}

template <typename... Pairs>
qvComponent qvAddTabItem(qvComponent tab_box, const char *name, int index, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvAddTabItemArg(tab_box, name, index, args, count);
}

int qvGetSelectedTabIndex(qvComponent tab_box);
qvComponent qvGetSelectedTabItem(qvComponent tab_box);
void qvMapTabItem(qvComponent tab_box, int index);
int qvMapTabItemDefault(qvComponent tab_box, int index);
qvBool qvIsTabBox(qvComponent c);
qvBool qvIsTabItem(qvComponent c);
qvComponent qvGetAncestorTabBox(qvComponent c);
qvComponent qvFindTabBox(qvComponent c);

#endif
