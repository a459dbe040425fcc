/*
 * Gives all callers the same hooks record, value-initialised and alive until exit.
 */
#include "toolkit/qvHooks.h"

qvToolkitHooks *qvGetToolkitHooks(void)
{
    static qvToolkitHooks hooks = {};
    return &hooks;
}
