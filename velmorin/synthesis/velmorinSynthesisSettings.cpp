// The synthesis settings of each engine version.
#include "velmorin/synthesis/velmorinSynthesisSettings.h"

velmorin::SynthesisSettings velmorin::synthesis::defaultsFor(long versionId)
{
    SynthesisSettings d;
    d.sigmoidAP = versionId >= 1002 ? QV_TRUE : QV_FALSE;
    return d;
}
