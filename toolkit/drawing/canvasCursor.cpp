#include "toolkit/core/componentInternal.h"
#include "toolkit/qvCanvas.h"

// The cursor shown over a canvas. The window system asks for it each time
// the pointer enters or moves (QV_WM_SETCURSOR, answered by the dispatch);
// setting it also shows it at once.

qvBool qvSetCanvasCursor(qvComponent canvas, int cursor)
{
    if (!qvIsCanvas(canvas) || !qvWinKnownCursor(cursor)) return 0;
    qvPrimitivePart &cp = qvPrimitiveOf(canvas);
    if (cp.hwnd == 0) return 0;
    cp.cursor = cursor;
    return qv::toolkit::backend().setCursor(cp.hwnd, cursor) ? 1 : 0;
}

int qvGetCanvasCursor(qvComponent canvas)
{
    return qvIsCanvas(canvas) ? qvPrimitiveOf(canvas).cursor : QV_CURSOR_DEFAULT;
}
