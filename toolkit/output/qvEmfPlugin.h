#ifndef QV_TOOLKIT_EMF_PLUGIN_H
#define QV_TOOLKIT_EMF_PLUGIN_H

#include "toolkit/drawing/qvDrawingPluginRec.h"

// The built-in drawing plug-in "EMF": a plug-in canvas recorded into an
// enhanced metafile whose reference device is the screen.
extern qvDrawingPluginRec qvEmfDrawingPlugin;

#endif
