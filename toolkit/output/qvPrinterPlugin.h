#ifndef QV_TOOLKIT_PRINTER_PLUGIN_H
#define QV_TOOLKIT_PRINTER_PLUGIN_H

#include "platform/draw/qvDrawContext.h"
#include "toolkit/drawing/qvDrawingPluginRec.h"

// The built-in drawing plug-in "Printer": a plug-in canvas drawn on a
// printer chosen in the window layer's print dialog, page by page, with the
// canvas's logical units mapped onto the paper inside the margins.

extern qvDrawingPluginRec qvPrinterPluginRec;

// Millimetres of paper and margins in dots of the printer's device context:
// the left and top margin measured from the printable area's corner (0 when
// the margin lies within the printer's offset) and the width and height
// inside the margins. Every output may be null.
void convertSizeMMToDot(const qvDrawContext *dc, double paper_width, double paper_height, double left, double right,
                        double top, double bottom, long *left_dot, long *top_dot, long *client_width,
                        long *client_height);

// Copies sw × sh of a source surface through a bitmap of that size onto the
// printer at (dx, dy): stretched to dw × dh, or at the source's size when
// the printer cannot stretch. 0 when the bitmap cannot be made.
int qvCopyAreaToPrinter(qvDrawContext *dc, cairo_surface_t *source, long sx, long sy, long sw, long sh, long dx, long dy,
                        long dw, long dh, bool stretch);

#endif
