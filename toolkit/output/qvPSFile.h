#ifndef QV_TOOLKIT_PS_FILE_H
#define QV_TOOLKIT_PS_FILE_H

#include <cstdio>

#include "base/qvTypes.h"
#include "toolkit/drawing/qvDrawingPluginRec.h"

namespace qv {
class AtomicFile;
}

// The PostScript writer: PostScript and Encapsulated PostScript files from
// drawing operations in integer logical units. A small graphics state (line
// style and width, colour, font, string alignment and rotation) is kept so
// that an operator is written only when its value changes; consecutive lines
// share one path. Under a Japanese locale strings are split into single-byte
// runs (Latin font) and double-byte runs (a Japanese CMap font).
//
// Every call answers 1 on success and 0 for an absent record or stream, or
// when the call is not allowed in the record's state. Drawing and page calls
// need a begun document (and no open polygon definition); setters outside a
// page only store their value, which the next page start uses.

// Options of qvPSOpenFile.
#define QV_PS_GRAY 0x2
#define QV_PS_LANDSCAPE 0x4
#define QV_PS_EPS 0x8
#define QV_PS_HALF_SIZE 0x10
#define QV_PS_TOP_DOWN 0x20
#define QV_PS_DUPLEX 0x100
#define QV_PS_TUMBLE 0x200 // with QV_PS_DUPLEX

#define QV_PS_TEXT_SIZE 192

typedef struct _qvPSFileRec {
    int color;            // the prolog's /Color
    int landscape;
    int eps;
    int half_size;        // k = 0.5
    int top_down;         // logical y grows downward
    int duplex;
    int tumble;
    int copies;
    int collate;
    double scale;         // device units per logical unit (s)
    char creator[QV_PS_TEXT_SIZE];
    char locale[QV_PS_TEXT_SIZE];
    char font_name[QV_PS_TEXT_SIZE];
    int font_size;        // points
    long font_size_du;    // floor(font size × s)
    double x_offset;      // points: the page origin
    double y_offset;
    double width;         // points: the drawable area
    double height;
    double x_factor;
    double y_factor;
    int string_rotation;  // degrees
    int string_alignment; // 0 left, 1 centre, 2 right
    long polygon_counter; // number of the last polygon definition
    int defining;         // a polygon definition is open
    int page_count;
    int segment_count;    // path segments since the last stroke
    int path_open;
    int ended;            // the trailer has been written
    long last_x;          // device units of the path's current point
    long last_y;
    int line_width;       // logical units
    int style_applied;    // the line style has been written on this page
    int line_style;       // 0 .. 4, 10, 11; -1 never set
    double red;           // the colour last written; -1 none on this page
    double green;
    double blue;
    FILE *fp;             // where the writer writes
    qv::AtomicFile *file; // the file fp belongs to; null for a caller's stream
} qvPSFileRec, *qvPSFile;

// A new record writing the file name for a drawable area of width × height
// mm: the file appears whole at qvPSCloseFile, or not at all ("-" and
// "stdout" are the installed standard output, written directly); null when
// the file cannot be made.
qvPSFile qvPSOpenFile(const char *name, double width, double height, long options);
// A new record writing to the caller's stream, which stays the caller's
// (qvPSCloseFile flushes it, never closes it); null for a null stream.
qvPSFile qvPSOpenStream(FILE *stream, double width, double height, long options);
// Writes the missing page end and trailer of a begun document, finishes the
// file (or flushes the caller's stream) and frees the record; false when a
// write or the finish failed, and then a file keeps its previous content.
qvBool qvPSCloseFile(qvPSFile ps);
qvBool qvPSBeginDocument(qvPSFile ps);
qvBool qvPSEndDocument(qvPSFile ps);
qvBool qvPSNewPage(qvPSFile ps);

qvBool qvPSSetLocale(qvPSFile ps, const char *name);
// A family name, or an X logical font description ("-foundry-family-weight-
// slant-...") whose weight, slant, set width, pixel size and spacing choose
// the face and size.
qvBool qvPSSetFont(qvPSFile ps, const char *name);
qvBool qvPSSetLineStyle(qvPSFile ps, int style);
qvBool qvPSSetLineWidth(qvPSFile ps, int width);
qvBool qvPSSetColor(qvPSFile ps, double red, double green, double blue);
qvBool qvPSSetTextAlignment(qvPSFile ps, int alignment);
qvBool qvPSSetTextAngle(qvPSFile ps, int degrees);
// Refused once a page has begun.
qvBool qvPSSetResolution(qvPSFile ps, double x_factor, double y_factor);
qvBool qvPSSetPaperOffset(qvPSFile ps, double x, double y);

// The drawable area in logical units, and in mm.
qvBool qvPSGetSize(qvPSFile ps, long *width, long *height);
qvBool qvPSGetPaperSize(qvPSFile ps, double *width, double *height);

qvBool qvPSDrawLine(qvPSFile ps, long x1, long y1, long x2, long y2);
qvBool qvPSStrokeRectangle(qvPSFile ps, long x, long y, long width, long height);
qvBool qvPSFillRectangle(qvPSFile ps, long x, long y, long width, long height);
// Angles in degrees, counter-clockwise, on the ellipse in the box.
qvBool qvPSStrokeArc(qvPSFile ps, long x, long y, long width, long height, double start, double extent);
qvBool qvPSFillArc(qvPSFile ps, long x, long y, long width, long height, double start, double extent);
// y is the baseline; an empty text fails.
qvBool qvPSDrawString(qvPSFile ps, long x, long y, const char *text);

// Polygons are defined once (numbered from 1) and drawn any number of times,
// on any later page, translated by (dx, dy).
qvBool qvPSBeginPolygonDefinition(qvPSFile ps, long x, long y);
qvBool qvPSAddPolygonPoint(qvPSFile ps, long x, long y);
// The definition's number; 0 when none is open.
long qvPSEndPolygonDefinition(qvPSFile ps);
qvBool qvPSStrokePolygon(qvPSFile ps, long number, long dx, long dy);
qvBool qvPSFillPolygon(qvPSFile ps, long number, long dx, long dy);

// The built-in "Postscript" drawing plug-in over this writer.
extern qvDrawingPluginRec qvPSDrawingPluginRec;

#endif
