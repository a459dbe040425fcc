/*
 * Starting a drawing cycle does the whole redraw; ending one just answers 1.
 */
#include "toolkit/qvCanvas.h"

// Drawing cycles.

int qvStartDrawing(qvComponent c, const char *)
{
    return qvRedrawCanvas(c);
}

int qvEndDrawing(qvComponent)
{
    return 1;
}
