#ifndef QV_PLATFORM_EMF_RECORDER_H
#define QV_PLATFORM_EMF_RECORDER_H

#include <cstdint>
#include <cstdio>

#include "platform/draw/qvDrawContext.h"

// Enhanced metafiles: a device context that records, instead of drawing,
// every primitive of qvDrawContext.h as the records of the published
// enhanced-metafile format (little-endian, 32-bit coordinates). Pen, brush,
// font, raster mode and text colour are written as objects and state records
// just before the first shape that uses them. The recorder keeps the bounds
// of everything drawn, in reference-device pixels, for the header.

// The reference device: its size in pixels and its resolution.
typedef struct {
    int width;  // HORZRES
    int height; // VERTRES
    int dpi_x;  // LOGPIXELSX
    int dpi_y;  // LOGPIXELSY
} qvEmfReference;

// A recording context writing into the caller's stream from its present
// place (the stream must be seekable: the header, written last, goes there),
// or null for a null stream or a reference that is not a device (sizes or
// resolutions below 1). The context has no surface. The stream stays the
// caller's: this layer makes no file, so the caller commits or discards the
// file it belongs to by the answer of qvCloseEmfDrawContext.
qvDrawContext *qvCreateEmfDrawContext(FILE *stream, const qvEmfReference *reference);
// Writes the end record and the final header, flushes the stream and frees
// the context; true when every byte reached the stream. qvFreeDrawContext on
// a recording context finishes the recording the same way.
bool qvCloseEmfDrawContext(qvDrawContext *dc);
bool qvIsEmfDrawContext(const qvDrawContext *dc);
// The reference device of a recording context (false for any other).
bool qvGetEmfReference(const qvDrawContext *dc, qvEmfReference *reference);
// Records written so far, the header included; 0 for any other context.
uint32_t qvEmfRecordCount(const qvDrawContext *dc);

// The mapping (qvSetMapMode and the origins and extents of qvDrawContext.h)
// set on a recording context is written as records; the recorder follows it
// for the bounds, in reference-device pixels.

#endif
