// Lists both WAV plug-ins when the program starts, so a program linked with
// them opens WAV files by name or by file without further set-up.
#include "base/qvPlugin.h"
#include "plugins/wav/qvWavPlugins.h"

namespace {

struct Registration {
    Registration()
    {
        _qvRegisterPluginRec(&qvWavInputPluginRec()->head, "input_wav", QV_PLUGIN_HOST_VERSION, QV_PLUGIN_HOST_VERSION);
        _qvRegisterPluginRec(&qvWavOutputPluginRec()->head, "output_wav", QV_PLUGIN_HOST_VERSION,
                             QV_PLUGIN_HOST_VERSION);
    }
};

const Registration registration;

} // namespace
