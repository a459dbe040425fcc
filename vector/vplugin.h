#ifndef QV_VPLUGIN_H
#define QV_VPLUGIN_H

#include "vector/vtypes.h"

// The process-wide default vector plug-in: vectors allocated without a
// plug-in are bound to it (null while there is none).
qvPlugin qvGetDefaultVectorPlugin(void);

// Element size of a type letter: 8 for 'd' and 'l', 4 for 'f', 2 for 's';
// 0 for any other letter.
int qvsizeof(char type);

#endif
