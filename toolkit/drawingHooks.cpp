/*
 * Fills the core's hook table with the drawing family's functions, so that the core can reach
 * graphics objects, canvases, images and plug-ins through pointers. Local adapters stand in where
 * an entry needs a check or a second step.
 */
#include "toolkit/qvCanvas.h"
#include "toolkit/qvGraphics.h"
#include "toolkit/qvHooks.h"
#include "toolkit/qvImage.h"
#include "toolkit/qvPluginCanvas.h"

// The drawing family's entries into the core.

namespace {

void redrawCanvas(qvComponent canvas)
{
    qvRedrawCanvas(canvas);
}

qvBool canvasBorderOn(qvComponent canvas)
{
    // The class test must stay first: the canvas part is read only once the component is known to
    // be a canvas.
    return qvIsCanvas(canvas) && qvCanvasOf(canvas).bBorderOn == 1;
}

void registerDrawingPlugins()
{
    qvRegisterBuiltinDrawingPlugins();
}

void unregisterDrawingPlugins()
{
    qvUnregisterBuiltinDrawingPlugins();
    // Index -1 drops the name list too, so no list built before the unregistering stays behind.
    qvGetDrawingPluginName(-1, 0);
}

} // namespace

void qvInstallDrawingHooks(void)
{
    // The table is changed in place; slots not assigned below keep their values.
    qvToolkitHooks *hooks = qvGetToolkitHooks();
    hooks->update_standard_graphics = qvUpdateStandardGraphics;
    hooks->free_graphics = qvFreeAllGraphics;
    hooks->redraw_canvas = redrawCanvas;
    hooks->canvas_border_on = canvasBorderOn;
    hooks->canvas_scrolls = qvIsScrollCanvas;
    hooks->canvas_exposed = qvCanvasExposed;
    hooks->canvas_scroll = qvCanvasScrollMessage;
    hooks->canvas_wheel = qvCanvasWheelMessage;
    hooks->image_create = qvImageCreate;
    hooks->show_image = qvShowImageArch;
    hooks->register_drawing_plugins = registerDrawingPlugins;
    hooks->unregister_drawing_plugins = unregisterDrawingPlugins;
}
