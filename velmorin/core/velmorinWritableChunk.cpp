// The judgement of what a parameter file's chunk may hold when written.
#include "velmorin/core/velmorinWritableChunk.h"

#include <string>

#include "base/qvBase.h"

bool velmorin::writableChunk(const char *program, const char *id, const ChunkValues &values)
{
    const std::string problem = unusableChunkValues(id, values);
    if (problem.empty()) return true;
    qvWarning("%s: chunk \"%s\" %s; the file is not written\n", program, id, problem.c_str());
    return false;
}
