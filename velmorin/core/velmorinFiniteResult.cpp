// The warning of a computation's result that is not finite.
#include "velmorin/core/velmorinFiniteResult.h"

#include "base/qvBase.h"

bool velmorin::finiteOrReported(bool finite, const char *what)
{
    if (!finite) qvWarning("velmorin: the %s holds a value that is not a finite number\n", what);
    return finite;
}
