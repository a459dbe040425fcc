#ifndef QV_TOOLKIT_HOOKS_H
#define QV_TOOLKIT_HOOKS_H

#include "toolkit/qvComponent.h"

// Calls into the widget families that come with later parts of the toolkit
// (menus, tool and status bars, tab boxes, canvases, images, graphics,
// drawing plug-ins). Each family fills its slots when it is linked; an empty
// slot means the family is not there, and the caller goes on without it.
typedef struct {
    qvBool (*menu_bar_create)(qvComponent menu_bar);
    qvBool (*menu_separator_create)(qvComponent separator);
    qvBool (*image_create)(qvComponent image);
    void (*redraw_canvas)(qvComponent canvas);
    qvBool (*canvas_border_on)(qvComponent canvas);
    qvBool (*canvas_scrolls)(qvComponent canvas);
    qvComponent (*frame_tool_bar)(qvComponent frame);
    qvComponent (*frame_status_bar)(qvComponent frame);
    void (*map_tab_item)(qvComponent tab_box, int index);
    int (*selected_tab_index)(qvComponent tab_box);
    qvComponent (*selected_tab_item)(qvComponent tab_box);
    void (*update_standard_graphics)(void);
    void (*register_drawing_plugins)(void);
    void (*unregister_drawing_plugins)(void);
    void (*free_graphics)(void);
    void (*set_status_help_text)(qvComponent component, const char *text);
    qvBool (*process_scroll)(qvComponent target, unsigned message, intptr_t p1);
    // Canvases: whether one has had its first exposure; its scroll messages
    // (true: consumed); its wheel messages (QV_HOOK_CONSUME, QV_HOOK_PASS, or
    // the flag to dispatch with).
    qvBool (*canvas_exposed)(qvComponent canvas);
    qvBool (*canvas_scroll)(qvComponent canvas, unsigned message, intptr_t p1);
    int (*canvas_wheel)(qvComponent canvas, unsigned message, intptr_t p1);
    // An Image moved, shown or hidden: its picture shown at its place or
    // taken away.
    void (*show_image)(qvComponent image, qvBool shown);
} qvToolkitHooks;

#define QV_HOOK_CONSUME (-1)
#define QV_HOOK_PASS (-2)

qvToolkitHooks *qvGetToolkitHooks(void);

// Fills the slots of the drawing family (graphics, canvases, drawing
// plug-ins); the application object's creation calls it.
void qvInstallDrawingHooks(void);

#endif
