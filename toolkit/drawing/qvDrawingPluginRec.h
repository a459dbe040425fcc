#ifndef QV_TOOLKIT_DRAWING_PLUGIN_REC_H
#define QV_TOOLKIT_DRAWING_PLUGIN_REC_H

/*
 * The record of a drawing plug-in (kind "drawing 1.1"): the common plug-in
 * head, then 51 words, each a function or a data word. Plain C: a drawing
 * plug-in includes this header and the common record header only. Every
 * slot may be null; the host tests each before calling it.
 *
 * Coordinates are in the canvas's logical units; "graphics" is the
 * toolkit's Graphics object the host draws with (opaque to a plug-in that
 * only forwards it); a slot answers 1 for success unless said otherwise.
 */

#include "base/qvPluginRec.h"

#define QV_DRAWING_PLUGIN_TYPE "drawing 1.1"

/* Flags of the head: the plug-in paces its pages through the host callback. */
#define QV_DRAWING_PLUGIN_SELF_PAGING 0x80000
/* Reasons of the host callback. */
#define QV_DRAWING_PLUGIN_HOST_CR_DRAW 256
#define QV_DRAWING_PLUGIN_HOST_CR_DRAW_PAGE 257

/* Classes of target (the capability word). */
#define QV_DRAWING_PLUGIN_PRINTER 2
#define QV_DRAWING_PLUGIN_FILE 4

/* Drawing-capability bits (get_drawing_caps). */
#define QV_DRAWING_CAPS_PAGES 0x10
#define QV_DRAWING_CAPS_MONOCHROME 0x20

/* Polygon events. */
#define QV_POLYGON_FIRST 0
#define QV_POLYGON_NEXT 1
#define QV_POLYGON_END 2
#define QV_POLYGON_OFFSET 3

/* A polygon for plug-ins without polygon instances: (x, y) pairs. */
typedef struct {
    long *points;
    void *unused;
    long count;
} qvDrawingPointList;

typedef struct _qvDrawingPluginRec {
    qvPluginRec head;
    long capability;                  /* 16: QV_DRAWING_PLUGIN_PRINTER or _FILE */
    void *reserved17[4];
    int (*set_parent)(void *instance, void *parent);
    int (*create_component)(void *instance, uintptr_t parent_window, void *buffer, long reserved);
    int (*destroy_component)(void *instance);
    void *reserved24[2];
    int (*open_setup_dialog)(void *instance);
    int (*set_paper)(void *instance, long paper, long orientation, double left, double right, double top, double bottom);
    int (*get_paper)(void *instance, long *paper, long *orientation, double *left, double *right, double *top,
                     double *bottom);
    int (*set_page_range)(void *instance, long start, long end, long pages);
    int (*get_page_range)(void *instance, long *start, long *end);
    void *reserved31;
    const char *const *file_type_list;
    const char *const *file_description_list;
    const char *const *file_filter_list;
    int (*select_file_type)(void *instance, long index);
    void *reserved36;
    int (*open_target_file)(void *instance, const char *file_name);
    int (*open_target_dialog)(void *instance, void *args, long count);
    int (*close_target)(void *instance);
    int (*is_drawable)(void *instance);
    unsigned long (*get_drawing_caps)(void *instance);
    long (*extra_query)(void *instance);
    int (*set_client_size)(void *instance, long width, long height);
    int (*get_client_size)(void *instance, long *width, long *height);
    int (*get_paper_area)(void *instance, double *width, double *height);
    int (*set_scale)(void *instance, double x, double y);
    int (*start_drawing)(void *instance, const char *document_name);
    int (*end_drawing)(void *instance);
    int (*new_page)(void *instance);
    int (*refresh)(void *instance);
    int (*copy_area)(void *instance, void *source_surface, long sx, long sy, long sw, long sh, long dx, long dy, long dw,
                     long dh);
    int (*fill_rectangle)(void *instance, void *graphics, long x, long y, long width, long height);
    int (*draw_rectangle)(void *instance, void *graphics, long x, long y, long width, long height);
    int (*fill_arc)(void *instance, void *graphics, long x, long y, long width, long height, double start, double extent);
    int (*draw_arc)(void *instance, void *graphics, long x, long y, long width, long height, double start, double extent);
    int (*draw_line)(void *instance, void *graphics, long x1, long y1, long x2, long y2);
    int (*draw_point)(void *instance, void *graphics, long x, long y);
    int (*draw_string)(void *instance, void *graphics, long x, long y, const char *text);
    int (*get_string_extent)(void *instance, void *graphics, const char *text, long *left, long *top, long *width,
                             long *height, long *advance);
    void *polygon_list;               /* 60: owned by the host; null in the record */
    void *(*init_polygon_instance)(void);
    int (*free_polygon_instance)(void *polygon);
    int (*polygon_event)(void *instance, void *polygon, long event, long x, long y);
    int (*fill_polygon)(void *instance, void *graphics, void *polygon);
    int (*draw_polygon)(void *instance, void *graphics, void *polygon);
    void *reserved66;
} qvDrawingPluginRec;

#if UINTPTR_MAX == 0xffffffffffffffffu
static_assert(offsetof(qvDrawingPluginRec, capability) == 112, "qvDrawingPluginRec layout");
static_assert(offsetof(qvDrawingPluginRec, set_parent) == 152, "qvDrawingPluginRec layout");
static_assert(offsetof(qvDrawingPluginRec, open_setup_dialog) == 192, "qvDrawingPluginRec layout");
static_assert(offsetof(qvDrawingPluginRec, file_type_list) == 240, "qvDrawingPluginRec layout");
static_assert(offsetof(qvDrawingPluginRec, start_drawing) == 360, "qvDrawingPluginRec layout");
static_assert(offsetof(qvDrawingPluginRec, polygon_list) == 464, "qvDrawingPluginRec layout");
static_assert(sizeof(qvDrawingPluginRec) == 520, "qvDrawingPluginRec layout");
#endif

#endif
