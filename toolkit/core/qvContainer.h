#ifndef QV_TOOLKIT_CONTAINER_H
#define QV_TOOLKIT_CONTAINER_H

#include "toolkit/qvComponent.h"

// Boxes: plain windows that lay out their children in a row or a column,
// optionally with an etched border and a title.

typedef struct {
    int bBorderOn;
    int bTitleOn;
    int bUseTextHeight;
    int iSize;
} qvContainerPart; // iTabItemIndex is kept in the Primitive index word

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvContainerPart container;
} qvContainerRec;

extern qvPrimitiveSubclassRec qvContainerClassRecord;

inline qvContainerPart &qvContainerOf(qvComponent c)
{
    return reinterpret_cast<qvContainerRec *>(c)->container;
}

qvComponent qvCreateBoxArg(qvComponent parent, const char *name, int size, const qvArg *args, int count);

template <typename... Pairs>
qvComponent qvCreateBox(qvComponent parent, const char *name, int size, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateBoxArg(parent, name, size, args, count);
}

#endif
