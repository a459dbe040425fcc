#ifndef QV_INSTALLED_STREAMS_H
#define QV_INSTALLED_STREAMS_H

// The library's standard streams exactly as qvSetStdFiles installed them,
// null while unset (qvGetStdin and qvGetStdout fall back to the process's
// streams instead); not part of the library's interface.
#include <cstdio>

namespace qvstreams {

FILE *installedStdin();
FILE *installedStdout();

} // namespace qvstreams

#endif
