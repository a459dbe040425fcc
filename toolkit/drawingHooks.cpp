#include "toolkit/qvGraphics.h"
#include "toolkit/qvHooks.h"

// The drawing family's entries into the core.

void qvInstallDrawingHooks(void)
{
    qvToolkitHooks *hooks = qvGetToolkitHooks();
    hooks->update_standard_graphics = qvUpdateStandardGraphics;
    hooks->free_graphics = qvFreeAllGraphics;
}
