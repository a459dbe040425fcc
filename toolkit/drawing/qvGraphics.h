#ifndef QV_TOOLKIT_GRAPHICS_H
#define QV_TOOLKIT_GRAPHICS_H

#include "platform/draw/qvDrawContext.h"
#include "toolkit/core/qvObject.h"

// Graphics objects: named drawing contexts (colours, line type and width,
// raster mode, font, string alignment and rotation) that canvases and
// drawing plug-ins draw with. Every one is linked into the application
// object's list and found there by name.

typedef struct {
    char *SFontName;
    char *SForeground;
    char *SBackground;
    long lForegroundPixel;
    long lBackgroundPixel;
    long eLineType;        // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, other: no line
    int iLineWidth;
    long eGraphicsMode;    // 0 copy, 1 exclusive or, 2 inverted copy, 3 mask, 4 merge
    long eStringAlignment; // 1 centre, 2 right, other: left
    int iStringRotation;   // degrees, counter-clockwise
    long eStringRotationFailedAlignment;
    int bUseAntiAliasDraw;
    int bUseAntiAliasFont;
    qvComponent next;
    qvComponent prev;
} qvGraphicsPart;

// The native part: what the device context draws with, rebuilt exactly
// when the parameters it comes from change.
typedef struct {
    qvDrawPen pen;
    qvDrawBrush foreground;
    qvDrawBrush background;
    qvDrawFont font;   // its description is owned here
    int rop;           // QV_ROP_
} qvGraphicsArchPart;

typedef struct {
    qvObjectPart object;
    qvGraphicsPart graphics;
    qvGraphicsArchPart arch;
} qvGraphicsRec;

inline qvGraphicsPart &qvGraphicsOf(qvComponent g)
{
    return reinterpret_cast<qvGraphicsRec *>(g)->graphics;
}
inline qvGraphicsArchPart &qvGraphicsArchOf(qvComponent g)
{
    return reinterpret_cast<qvGraphicsRec *>(g)->arch;
}

// The object of that name with the parameters applied, made (and linked at
// the end of the list) when there is none; a null or empty name makes
// "_qvGraphicsUser%d\n" with a running count. Null when it cannot be made.
qvComponent qvCreateGraphicsArg(const char *name, const qvArg *args, int count);
template <typename... Pairs>
qvComponent qvCreateGraphics(const char *name, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateGraphicsArg(name, args, count);
}
// The last object of that name, or null. Before the application object
// exists the program ends with an error.
qvComponent qvFindGraphics(const char *name);
qvBool qvIsGraphics(qvComponent object);

// The system colour of a standard graphics index (0 .. 10); false for the
// indices without one.
qvBool qvGetSystemColorPixel(int index, unsigned long *pixel);
// Follows the system colours: every standard graphics object whose colour
// changed gets it as its foreground pixel.
void qvUpdateStandardGraphics(void);
// Frees every Graphics object (the application object's end).
void qvFreeAllGraphics(void);

#endif
