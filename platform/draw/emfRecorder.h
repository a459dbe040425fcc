#ifndef QV_PLATFORM_DRAW_EMF_RECORDER_H
#define QV_PLATFORM_DRAW_EMF_RECORDER_H

#include <cstdint>

#include "platform/draw/drawInternal.h"

// The recording side of the device context: each primitive of a context
// whose recorder is set hands its logical arguments here and draws nothing.

namespace qv::draw {

void recordRectangle(qvDrawContext *dc, int64_t left, int64_t top, int64_t right, int64_t bottom);
void recordArc(qvDrawContext *dc, bool pie, int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t sx, int64_t sy,
               int64_t ex, int64_t ey);
void recordMoveTo(qvDrawContext *dc, int64_t x, int64_t y);
void recordLineTo(qvDrawContext *dc, int64_t x, int64_t y);
void recordPixel(qvDrawContext *dc, int64_t x, int64_t y, unsigned long pixel);
bool recordPolygon(qvDrawContext *dc, const qvDCPoint *points, int count);
void recordText(qvDrawContext *dc, int64_t x, int64_t y, const char *text);
void recordCopyArea(qvDrawContext *dc, cairo_surface_t *source, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                    int dh);
// The mapping as records (the context's own mapping is set by the caller).
bool recordMapMode(qvDrawContext *dc, int mode);
bool recordWindowExt(qvDrawContext *dc, long cx, long cy);
bool recordViewportExt(qvDrawContext *dc, long cx, long cy);
bool recordWindowOrg(qvDrawContext *dc, long x, long y);
bool recordViewportOrg(qvDrawContext *dc, long x, long y);
// Finishes the file and frees the recorder; true when the file is complete.
bool endRecording(qvDrawContext *dc);

} // namespace qv::draw

#endif
