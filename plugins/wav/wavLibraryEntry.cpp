// The entry points of a WAV plug-in library; WAV_RECORD names the record.
#include "plugins/wav/qvWavPlugins.h"

extern "C" {

__attribute__((visibility("default"))) qvPluginRec *qvGetPluginRec(void)
{
    return &WAV_RECORD()->head;
}

__attribute__((visibility("default"))) int qvPluginSystemVersion(void)
{
    return QV_PLUGIN_HOST_VERSION;
}

__attribute__((visibility("default"))) int qvPluginSupportedVersion(void)
{
    return QV_PLUGIN_HOST_VERSION;
}

} // extern "C"
