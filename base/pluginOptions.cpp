/*
 * Prints a plug-in's options through its record's get_options and set_options, for a handle with
 * an instance or for a plug-in named by the caller.
 */
#include "base/pluginState.h"
#include "base/qvUsage.h"

qvBool qvPrintPluginInstanceOptions(qvPlugin plugin)
{
    qvOptions options = qvGetPluginOptions(plugin);
    if (options == nullptr) return QV_FALSE;
    qvPrintOptionsUsage(options);
    // The plug-in owns the object and takes it back.
    if (plugin->rec->set_options != nullptr) plugin->rec->set_options(plugin->instance, options);
    return QV_TRUE;
}

// True means the plug-in loaded, even if it had no options to print.
qvBool qvPrintPluginOptions(const char *name)
{
    qv::plugin::HostLock lock(qv::plugin::hostMutex());
    qvPlugin plugin = qvLoadPlugin(name);
    if (plugin == nullptr) return QV_FALSE;
    if (plugin->rec->get_options != nullptr && qvInitPluginInstance(plugin)) {
        qvPrintPluginInstanceOptions(plugin);
        qvFreePluginInstance(plugin);
    }
    qvFreePlugin(plugin);
    return QV_TRUE;
}
