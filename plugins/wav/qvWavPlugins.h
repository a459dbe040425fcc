#ifndef QV_WAV_PLUGINS_H
#define QV_WAV_PLUGINS_H

// The WAV plug-ins: "input_wav" reads RIFF/WAVE files (PCM of 8, 16, 24 and
// 32 bits, 32- and 64-bit floats, the extensible form, any channel count),
// "output_wav" writes them (PCM of 16, 24 and 32 bits, 32- and 64-bit
// floats). A program linked with them finds both by name and by file without
// further set-up; they are also built as plug-in libraries. Both records are
// named "wav", which makes them each other's related plug-in.

#include "base/qvIoPluginRec.h"

qvIoPluginRec *qvWavInputPluginRec(void);
qvIoPluginRec *qvWavOutputPluginRec(void);

#endif
