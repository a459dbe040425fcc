#ifndef QV_PLUGINS_WAV_RECORD_H
#define QV_PLUGINS_WAV_RECORD_H

// What the records of both WAV plug-ins share.

#include "base/qvIoPluginRec.h"

namespace qv::wav {

// A record of the kind with the shared parts filled in: name "wav", one file
// type "wav" with its description and filter, the song fields a LIST/INFO
// chunk keeps, and the file-type slots.
qvIoPluginRec sharedRecord(const char *type);

// Names ending in ".wav" or ".wave", in any case.
bool hasWavSuffix(const char *filename);

} // namespace qv::wav

#endif
