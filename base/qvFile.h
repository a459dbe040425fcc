#ifndef QV_FILE_H
#define QV_FILE_H

// Files: paths, directories and streams; typed binary file I/O, byte order,
// G.711 companding and sample formats; text files; song and wave information
// and playback of sound files.
#include "base/qvAudioInfo.h"
#include "base/qvBase.h"
#include "base/qvBinaryIo.h"
#include "base/qvByteSwap.h"
#include "base/qvFilePosition.h"
#include "base/qvG711.h"
#include "base/qvPath.h"
#include "base/qvSampleConvert.h"
#include "base/qvSampleLayout.h"
#include "base/qvTextFile.h"

#endif
