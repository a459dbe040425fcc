#ifndef QV_TOOLKIT_BUILTIN_DRAWING_PLUGINS_H
#define QV_TOOLKIT_BUILTIN_DRAWING_PLUGINS_H

#include "toolkit/output/qvEmfPlugin.h"
#include "toolkit/output/qvPSFile.h"
#include "toolkit/output/qvPrinterPlugin.h"

// The built-in drawing plug-ins: "Postscript" (PostScript and EPS files),
// "EMF" (enhanced metafiles) and "Printer". The application object
// registers them with the plug-in host when it is made and takes them away
// when it goes.

// Lists the records with the plug-in host once: non-zero when it took one
// (the same answer again on later calls until they are taken away), else 0.
int qvRegisterBuiltinDrawingPlugins(void);
// Takes the records from the host's list: 0 when its list was empty, else 1.
int qvUnregisterBuiltinDrawingPlugins(void);

#endif
