#ifndef QV_TOOLKIT_DRAW_ROUTINES_H
#define QV_TOOLKIT_DRAW_ROUTINES_H

#include "platform/draw/qvDrawContext.h"
#include "toolkit/core/qvObject.h"

// The drawing routines on device contexts that screen canvases and the
// drawing plug-ins share. Each draws with a Graphics object (pen, brushes,
// font, raster mode, alignment, rotation) and leaves the context's
// selections as it found them. The null pen and brush may be null: the
// empty ones are meant.

// The outline from (x, y) to (x + width, y + height), or the fill of
// width × height pixels; a left or top below 1 starts at -1, so that no
// border line shows at the window's edge.
void qvDrawRectangleWin(qvDrawContext *dc, qvComponent graphics, qvBool fill, const qvDrawPen *null_pen,
                        const qvDrawBrush *null_brush, long x, long y, long width, long height);
// The arc (or pie) of the ellipse in the box of width + 1 by height + 1, from
// the start angle over the extent (degrees, counter-clockwise); ±360 or more:
// the whole ellipse.
void qvDrawArcWin(qvDrawContext *dc, qvComponent graphics, qvBool fill, const qvDrawPen *null_pen,
                  const qvDrawBrush *null_brush, long x, long y, long width, long height, double start, double extent);
// Both end points drawn.
void qvDrawLineWin(qvDrawContext *dc, qvComponent graphics, long x1, long y1, long x2, long y2);
void qvDrawPointWin(qvDrawContext *dc, qvComponent graphics, long x, long y);
qvBool qvDrawPolygonWin(qvDrawContext *dc, qvComponent graphics, qvBool fill, const qvDrawPen *null_pen,
                        const qvDrawBrush *null_brush, const qvDCPoint *points, int count);
// y is the baseline; the alignment moves the text left of x (centre, right)
// and the rotation turns it about (x, y).
void qvDrawStringWin(qvDrawContext *dc, qvComponent graphics, long x, long y, const char *text);
void qvGetStringExtentWin(qvDrawContext *dc, qvComponent graphics, const char *text, int *left, int *top, int *width,
                          int *height, int *advance);
// The shift from (x, y) to the text's top-left corner that qvDrawStringWin
// applies, for an ascent and a text width.
void qvStringShiftWin(long alignment, int rotation, long ascent, long text_width, long *sx, long *sy);

// The drawing capabilities of a screen canvas (the drawing plug-ins' bits).
unsigned long qvGetScreenDrawingCaps(void);

#endif
