// The warning of a wave with more channels than the one analysed.
#include "velmorin/core/velmorinChannels.h"
#include "base/qvBase.h"

void velmorinWarnFirstChannelOnly(const char *program, const char *file, long channels)
{
    if (channels <= 1) return;
    qvWarning("%s: %s has %ld channels; only the first (left) channel is analysed\n", program, file, channels);
}
