#ifndef QV_TOOLKIT_DRAWING_H
#define QV_TOOLKIT_DRAWING_H

#include "toolkit/qvComponent.h"

// How a program draws: from its draw function, with a Graphics object, on a
// canvas's off-screen image (shown when the draw function returns, or by
// qvRefreshCanvas) or through a plug-in canvas's plug-in. Coordinates are
// the canvas's pixels (logical units on a plug-in canvas). False when the
// component cannot be drawn on, or the plug-in lacks the operation.

qvBool qvFillRectangle(qvComponent canvas, qvComponent graphics, long x, long y, long width, long height);
qvBool qvDrawRectangle(qvComponent canvas, qvComponent graphics, long x, long y, long width, long height);
// Angles in degrees, counter-clockwise from three o'clock.
qvBool qvFillArc(qvComponent canvas, qvComponent graphics, long x, long y, long width, long height, double start,
                 double extent);
qvBool qvDrawArc(qvComponent canvas, qvComponent graphics, long x, long y, long width, long height, double start,
                 double extent);
qvBool qvDrawLine(qvComponent canvas, qvComponent graphics, long x1, long y1, long x2, long y2);
qvBool qvDrawPoint(qvComponent canvas, qvComponent graphics, long x, long y);
// points holds count (x, y) pairs.
qvBool qvFillPolygon(qvComponent canvas, qvComponent graphics, const long *points, int count);
qvBool qvDrawPolygon(qvComponent canvas, qvComponent graphics, const long *points, int count);
// y is the baseline.
qvBool qvDrawString(qvComponent canvas, qvComponent graphics, long x, long y, const char *text);
qvBool qvGetStringExtent(qvComponent canvas, qvComponent graphics, const char *text, int *left, int *top, int *width,
                         int *height, int *advance);

#endif
