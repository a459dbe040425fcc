#ifndef QV_TOOLKIT_PS_WRITER_INTERNAL_H
#define QV_TOOLKIT_PS_WRITER_INTERNAL_H

#include "base/qvDebug.h"
#include "toolkit/output/qvPSFile.h"

// What the PostScript writer's files share.

// Formatted output in the C locale, whatever the program's numeric locale:
// a decimal comma would break every number of the file.
void psPrint(qvPSFile ps, const char *format, ...) QV_PRINTF_LIKE(2, 3);

// A page is open: drawing and the writing of state changes are allowed.
inline bool psInPage(qvPSFile ps)
{
    return ps != nullptr && ps->fp != nullptr && ps->page_count > 0 && ps->ended == 0;
}

// Drawing commands: a page is open and no polygon definition is.
inline bool psCanDraw(qvPSFile ps)
{
    return psInPage(ps) && ps->defining == 0;
}

// Logical coordinates to device units.
long psX(qvPSFile ps, long x);
long psY(qvPSFile ps, long y);

// Strokes the pending path.
void psStrokePending(qvPSFile ps);

// Writes the line style (with the current width) before the first drawing
// of a page and after each width change.
void psApplyLineStyle(qvPSFile ps);

// "/name findfont size scalefont setfont".
void psWriteFontLine(qvPSFile ps);

#endif
