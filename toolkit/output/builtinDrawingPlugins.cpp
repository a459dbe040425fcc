/*
 * Hands the built-in drawing plug-in records to the plug-in host and takes them back, remembering
 * the registration result so that repeated calls do not add the records twice.
 */
#include "base/qvPlugin.h"
#include "toolkit/qvBuiltinDrawingPlugins.h"

// The registration of the built-in drawing plug-ins with the plug-in host.

namespace {

// The built-in records, in registration order.
struct Builtin {
    qvDrawingPluginRec *record;
    const char *name;
};
const Builtin builtins[] = {
    {&qvPSDrawingPluginRec, "Postscript"},
    {&qvEmfDrawingPlugin, "EMF"},
    {&qvPrinterPluginRec, "Printer"},
};

int registered = 0;

} // namespace

int qvRegisterBuiltinDrawingPlugins(void)
{
    if (registered != 0) return registered;
    for (const Builtin &b : builtins) {
        if (b.record == nullptr) continue;
        const int result = _qvAddPluginRec(&b.record->head, b.name);
        // The last nonzero result is kept; if each call gives 0, a later call walks the table
        // again.
        if (result != 0) registered = result;
    }
    return registered;
}

int qvUnregisterBuiltinDrawingPlugins(void)
{
    int result = 0;
    for (const Builtin &b : builtins) {
        if (b.record != nullptr && qvRemovePluginRecList(&b.record->head) == 1) result = 1;
    }
    registered = 0;
    return result;
}
