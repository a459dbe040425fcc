#include "platform/sound.h"

#include "platform/process.h"

namespace qv::platform {

bool playSoundFile(const char *path, bool wait)
{
    if (path == nullptr || path[0] == '\0') return false;
    // "--" ends the options, so no file name is taken for one.
    const std::vector<std::string> argv{"aplay", "--", path};
    if (!wait) return startProcess(argv) == 0;
    const ProcessOutcome outcome = runProcess(argv);
    return outcome.kind == ProcessOutcome::Exited && outcome.value == 0;
}

} // namespace qv::platform
