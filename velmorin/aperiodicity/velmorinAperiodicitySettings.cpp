// The aperiodicity settings of each engine version.
#include "velmorin/aperiodicity/velmorinAperiodicitySettings.h"

velmorin::AperiodicitySettings velmorin::aperiodicity::defaultsFor(long versionId)
{
    AperiodicitySettings d;
    d.sigmoidFlag = versionId >= 1002 ? QV_TRUE : QV_FALSE;
    d.versionId = versionId;
    return d;
}
