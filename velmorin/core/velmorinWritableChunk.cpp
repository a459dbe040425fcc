// The judgement of what a parameter file's chunk may hold when written.
#include "velmorin/core/velmorinWritableChunk.h"

#include "base/qvBase.h"

bool velmorin::writableChunk(const char *program, const char *id, const ChunkValues &values)
{
    if (finiteValues(values.track) && finiteSets(values.sets, values.setCount) && finiteValues(values.frames)) {
        return true;
    }
    qvWarning("%s: chunk \"%s\" holds a value that is not a finite number; the file is not written\n", program, id);
    return false;
}
